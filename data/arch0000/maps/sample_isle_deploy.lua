-- The sample island for a battle both sides deploy by the battle placer:
-- the island's ground and buildings as the sample map has them, and two
-- deployment areas a side off its eastern shore, where the sides' fleets
-- stand within sight of each other.  The areas lie in a line from south to
-- north, the attacker's south of the defender's, each side's second area
-- nearer the middle: the placer opens on the nearest pair, where a carrier
-- goes, and deploys a fleet in its side's area farthest from the rival's,
-- the first, from where it can reach the rival's fleet.
require ("res://sample_isle_ground.lua")

sample_isle_deployment_area ("Attack1", 4500, 1725)
sample_isle_deployment_area ("Attack2", 4500, 575)
sample_isle_deployment_area ("Defend2", 4500, -575)
sample_isle_deployment_area ("Defend1", 4500, -1725)

tl_restore_units ("sample_isle")

-- The battle's own script.
require ("res://sample_deploy_battle.lua")
