-- The cooperative sample's script: every human player commands side 0
-- against the computer's side 1; runs once while the mission loads.

sample_coop_loaded = true

-- The victory check: 3 keeps the battle going; the sample never ends by
-- itself.
function sample_coop_check ()
    return 3
end
