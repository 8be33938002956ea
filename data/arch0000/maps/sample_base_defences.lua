-- A battle for the sample island's base: the island of the sample map with
-- the map's generic base defences on its plateau west of the ridge, three guns and two
-- big bunkers, which a campaign base's buildings replace or remove.
tl_create_terrain_from_heightmap ("isle", "sample_isle.png", "Sample/Terrain", 64,
    {x = -4000, y = -20, z = -4000}, {x = 8000, y = 400, z = 8000, is_size = true})

local zone = tl_create_area ("BattleZone", "Rectangular", "Invisible")
if zone then
    zone:set_dimensions (24000, 24000)
    zone:set_position (0, 0)
end

tl_restore_units ("sample_base_defences")
