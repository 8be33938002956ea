-- The island behind the main menu: the sample island's ground, moved north
-- so that the menu's camera, high over the origin, looks at open sea with
-- the menu's ships on it.  Its battle zone is the sample island's.
tl_create_terrain_from_heightmap ("wake", "sample_isle.png", "Sample/Terrain", 64,
    {x = -4000, y = -20, z = -14000}, {x = 8000, y = 400, z = 8000, is_size = true})

local zone = tl_create_area ("BattleZone", "Rectangular", "Invisible")
if zone then
    zone:set_dimensions (24000, 24000)
    zone:set_position (0, 0)
end
