-- The cooperative sample battle: every human player commands side 0 against
-- the computer's side 1.  The forces and the fight are those of the single
-- play battle, so its script is run as it is.
require ("res://sample_battle.lua")

sample_battle_coop_loaded = sample_battle_loaded

-- The single-play check asks for the local player's enemies, which a
-- network game must not do; the cooperative battle goes on until its
-- players leave it.  Its aircraft are stocked as the single play's are.
function sample_battle_coop_check ()
    sample_battle_stock ()
    return -1
end
