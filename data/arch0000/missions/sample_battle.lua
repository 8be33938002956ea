-- The sample battle's script: runs once while the mission loads, before the
-- units of the mission file are made.  It gives no orders: both sides find
-- their targets and fight by themselves.

-- Tells anyone checking the sample that the mission script ran to its end.
sample_battle_loaded = true

-- The aircraft the battle starts with on its decks and airfields: four
-- fighters in the carrier's hangar, the seaplane on the cruiser's catapult
-- and two torpedo bombers on the island's airfield.  The units are made
-- after this script has run, so the first victory check stocks them; the
-- flag is a global, kept in a saved battle, so that a loaded battle never
-- stocks them twice.
function sample_battle_stock ()
    if sample_battle_stocked then
        return
    end
    sample_battle_stocked = true
    tl_add_airplane_to_airstrip ("Carrier1", "SampleFighter", "4")
    tl_add_airplane_to_airstrip ("Cruiser1", "SampleSeaplane", "1")
    tl_add_airplane_to_airstrip ("Airfield2", "SampleTorpedoBomber", "2")
end

-- The victory check, asked about once a second: the battle is lost (1)
-- once none of the player's ships is afloat, also when the last ships of
-- both sides went down together, and won (0) once no enemy ship is; until
-- then it is undecided (-1).  The mission's end texts say the same.
function sample_battle_check ()
    sample_battle_stock ()
    if tl_get_my_units_by_type ("Ship") == 0 then
        return 1
    end
    if tl_get_enemy_units_by_type ("Ship") == 0 then
        return 0
    end
    return -1
end
