-- The sample map: the sample island (its ground and battle zone), the
-- landing zone off its eastern beach, the deployment areas south and north
-- of it, and its buildings.
require ("res://sample_isle_ground.lua")

-- The landing zone: ships standing off the eastern beach may put soldiers
-- ashore in a battle for the island's base.  Its outline stays clear until
-- the landing window shows it.
local landing = tl_create_area ("LandingZone", "Circular", "Outlined")
if landing then
    landing:set_dimensions (700, 700)
    landing:set_position (2900, 0)
    local look = landing:get_appearance ()
    if look then
        look:set_colour (1, 1, 0, 0)
    end
end

-- The deployment areas of a battle the player deploys in: the attacker's
-- south of the island, the defender's north of it, both on water deep
-- enough for the ships' paths.
local function deployment_area (name, z)
    sample_isle_deployment_area (name, 0, z)
end
deployment_area ("Attack1", 3400)
deployment_area ("Defend1", -3400)
-- A network game's deploying players each have an area of their own, the
-- first player's where the attacker deploys, the second's where the
-- defender does; a battle of one machine leaves them unused and unseen.
deployment_area ("NetworkPlanerPlayer_0", 3400)
deployment_area ("NetworkPlanerPlayer_1", -3400)

-- The island's buildings and the rest of its layout.
tl_restore_units ("sample_isle")
