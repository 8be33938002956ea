-- The sample island for a battle both sides deploy by the battle placer:
-- the island as the sample map makes it, with its first pair of deployment
-- areas, and a second area for each side, as large, east of the first and
-- clear of the island's shore, where later waves may come in.
require ("res://sample_isle.lua")

local function second_area (name, x, z)
    local area = tl_create_area (name, "Rectangular", "Solid")
    if area then
        area:set_dimensions (3000, 1100)
        area:set_position (x, z)
    end
end
-- The attacker's south of the island, the defender's north of it, both east
-- of the first pair and so nearer each other than the first areas are: a
-- fleet deploys in its side's area farthest from the rival's, the first,
-- while the placer opens on the nearest pair, where the carriers go.
second_area ("Attack2", 3000, 3200)
second_area ("Defend2", 3000, -3200)

-- The battle's own script.
require ("res://sample_deploy_battle.lua")
