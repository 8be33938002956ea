-- The sample island's ground, which every map on the island stands on: one
-- island, 8000 units square and up to 400 units high, centred on the origin;
-- its lowest ground (the sea floor around it) lies 20 units under the sea.
tl_create_terrain_from_heightmap ("isle", "sample_isle.png", "Sample/Terrain", 64,
    {x = -4000, y = -20, z = -4000}, {x = 8000, y = 400, z = 8000, is_size = true})

-- The battle zone: units leave the battle across its border, and retreating
-- ships and aircraft head for it.  It is never drawn.
local zone = tl_create_area ("BattleZone", "Rectangular", "Invisible")
if zone then
    zone:set_dimensions (24000, 24000)
    zone:set_position (0, 0)
end

-- A deployment area of a map on the island, centred at (x, z): wide enough
-- for a fleet's formation, drawn filled in its side's colour while the
-- placer shows it.
function sample_isle_deployment_area (name, x, z)
    local area = tl_create_area (name, "Rectangular", "Solid")
    if area then
        area:set_dimensions (3000, 1100)
        area:set_position (x, z)
    end
end
