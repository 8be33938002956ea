-- Runs each time a battle has been built, before its mission loads.
log_message ("tl_init.lua: battle set up")

-- What the player's mouse and keys do in the battle.
require ("res://tl_interface.lua")

-- The end boxes' "Continue": the battle resumes (or pauses) without the
-- pause dialog.
function toggle_pause ()
    tl_set_paused (not tl_is_paused (), true)
end

-- A battle's own script may define deploy_on_interface (), which runs once
-- the opening flight has given the interface back.  The scripts of every
-- battle share this state: an earlier battle's function must not run in the
-- next one.
deploy_on_interface = nil

-- The end of the camera flight that opens a battle with a deployment: the
-- interface hidden during the flight comes back, then the battle's script
-- has its say.
function enable_interface ()
    tl_disable_interface (false)
    if type (deploy_on_interface) == "function" then
        deploy_on_interface ()
    end
end

-- Builds the battle's map: `name` is a mission's map, a battle's map or the
-- file the map list gives for a base; each names the map script
-- res://<name>.lua, which creates the terrain.  The name arrives as a plain
-- argument, so it is only ever used as a resource name.
function tl_load_map (name)
    if type (name) ~= "string" or name == "" then
        log_message ("tl_load_map: no map name")
        return
    end
    log_message ("tl_load_map: " .. name)
    -- A saved battle names the map it is fought on.
    set_tl_map_name (name)
    require ("res://" .. name .. ".lua")
end
