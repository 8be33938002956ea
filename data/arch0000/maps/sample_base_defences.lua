-- A battle for the sample island's base: the sample map with the map's
-- generic base defences on its plateau west of the ridge, three guns and two
-- big bunkers, which a campaign base's buildings replace or remove.
require ("res://sample_isle.lua")
tl_restore_units ("sample_base_defences")
