-- The sample mission's script: runs once while the mission loads, before
-- the units of the mission file are made.

-- A second cruiser follows the first one, further out to sea.
sample_mission_escort = tl_create_unit ("SampleCruiser", "Cruiser2", -600, 0, 3600)

-- Tells the player's scripts (and anyone checking the sample) that the
-- mission script ran to its end.
sample_mission_loaded = true

-- The victory check: 3 keeps the battle going; the sample never ends by
-- itself.
function sample_mission_check ()
    return 3
end
