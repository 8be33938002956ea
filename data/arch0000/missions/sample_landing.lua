-- The landing sample's script: runs once while the mission loads, before
-- the units of the mission file are made.  Player 0's carrier lies off the
-- island with three of its fighters in the air; the cruiser is the kind
-- that carries a seaplane's catapult, and the seaplane is out west.

sample_landing_loaded = true

-- 3 keeps the battle going: the sample never ends by itself.
function sample_landing_check ()
    return 3
end
