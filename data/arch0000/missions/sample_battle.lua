-- The sample battle's script: runs once while the mission loads.  It gives
-- no orders: both sides find their targets and fight by themselves.

-- Tells anyone checking the sample that the mission script ran to its end.
sample_battle_loaded = true

-- The victory check: 3 keeps the battle going; the sample battle never
-- ends by itself.
function sample_battle_check ()
    return 3
end
