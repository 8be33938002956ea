-- The cooperative sample's script: every human player commands side 0
-- against the computer's side 1; runs once while the mission loads.

sample_coop_loaded = true

-- Once a second of battle time the first cruiser drifts a little, and every
-- fifth time a fighter joins, named by a draw: the drifts, the names and the
-- seconds themselves are the same on every machine of a network battle.
sample_coop_drifts = 0

function sample_coop_drift ()
    sample_coop_drifts = sample_coop_drifts + 1
    local cruiser = tl_get_unit ("CoopCruiser1")
    if cruiser ~= nil then
        local place = cruiser:get_position ()
        cruiser:set_position ({x = place.x + RangeRandom (-40, 40), y = place.y, z = place.z + RangeRandom (-40, 40)})
    end
    if sample_coop_drifts % 5 == 0 then
        local name = "CoopWingman" .. math.floor (RangeRandom (0, 100000))
        tl_create_unit ("SampleFighter", name, RangeRandom (-500, 500), 300, 3000)
    end
end

add_timer ("sample_coop_drift ()", 1, true)

-- The victory check: 3 keeps the battle going; the sample never ends by
-- itself.
function sample_coop_check ()
    return 3
end
