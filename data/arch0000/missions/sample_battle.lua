-- The sample battle's script: runs once while the mission loads.  It gives
-- no orders: both sides find their targets and fight by themselves.

-- Tells anyone checking the sample that the mission script ran to its end.
sample_battle_loaded = true

-- The victory check, asked about once a second: the battle is won (0)
-- once no enemy ship is afloat; until then it is undecided (-1).
function sample_battle_check ()
    if tl_get_enemy_units_by_type ("Ship") == 0 then
        return 0
    end
    return -1
end
