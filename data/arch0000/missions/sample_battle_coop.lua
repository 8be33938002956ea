-- The cooperative sample battle: every human player commands side 0 against
-- the computer's side 1.  The forces and the fight are those of the single
-- play battle, so its script is run as it is.
require ("res://sample_battle.lua")

sample_battle_coop_loaded = sample_battle_loaded

function sample_battle_coop_check ()
    return sample_battle_check ()
end
