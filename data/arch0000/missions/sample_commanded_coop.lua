-- The cooperative commanded battle: the players give every order through
-- the battle screen; the script gives none.

-- Tells anyone checking the sample that the mission script ran to its end.
sample_commanded_coop_loaded = true

-- A network game must not ask for the local player's enemies: the battle
-- goes on until its players leave it.
function sample_commanded_coop_check ()
    return -1
end
