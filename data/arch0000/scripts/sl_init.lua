-- Runs each time the campaign is set up, before it starts.

-- Starts the sample campaign for the player's nation ("USA" or "Japan").
function sl_create_game (nation)
    if type (nation) ~= "string" then
        log_message ("sl_create_game: no nation")
        return
    end
    log_message ("sample campaign: " .. nation)
end
