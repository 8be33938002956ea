-- The script of the sample battle both sides deploy by the battle placer.
-- It runs while the map loads, before the placer creates any unit; the
-- calls that need the deployed units wait for the end of the opening
-- flight.  Every call notes what it gave in sample_deploy_results, keyed by
-- the call's name, and every failure in sample_deploy_errors.

sample_deploy_results = {}
sample_deploy_errors = {}
-- The units that died, in order, as the death hook received them.
sample_deploy_deaths = {}

-- The carrier and the cruiser that escorts it (the names the hand-over gives).
local CARRIER = "Unit_Carrier"
local ESCORT = "Unit_Cruiser1"

-- Calls the function and keeps its first result, or the error it raised.
local function note (name, call)
    local ok, result = pcall (call)
    if ok then
        if result == nil then
            result = true
        end
        sample_deploy_results[name] = result
    else
        sample_deploy_errors[#sample_deploy_errors + 1] = name .. ": " .. tostring (result)
        log_message ("sample_deploy_battle: " .. name .. " failed: " .. tostring (result))
    end
end

-- The fighters fly with their second rack.
note ("tl_set_plane_rack", function () return tl_set_plane_rack ("SampleFighter", "1") end)
note ("tl_set_fog", function ()
    return tl_set_fog (FOG_LINEAR, {r = 0.7, g = 0.75, b = 0.8}, 3000, 14000)
end)
note ("tl_set_script_on_unit_death", function () return tl_set_script_on_unit_death ("deploy_on_death") end)
note ("tl_add_to_mission_info", function () return tl_add_to_mission_info ("IDS_SAMPLE_MISSION_TASK", 1) end)
note ("tl_set_self_damaging", function () return tl_set_self_damaging (false) end)

-- The death hook: the unit's name and template as the battle hands them.
function deploy_on_death (name, template)
    sample_deploy_deaths[#sample_deploy_deaths + 1] = {name = name, template = template}
end

-- Called by the level script's enable_interface () when the opening flight
-- has given the interface back: the units stand deployed by now.
function deploy_on_interface ()
    note ("tl_add_message", function () return tl_add_message ("IDS_SAMPLE_MISSION_TASK") end)
    note ("tl_get_camera_pos", function () return tl_get_camera_pos ({setpoint = true}) end)
    note ("tl_camera_cpp_have", function () return tl_camera_cpp_have () end)
    local escort = tl_get_unit (ESCORT)
    note ("set_priority_target", function () return escort:set_priority_target (5, 9) end)
    note ("get_health_percent", function () return escort:get_health_percent () end)
    note ("is_in_air", function () return escort:is_in_air () end)
    note ("tl_add_link_units", function () return tl_add_link_units (CARRIER, ESCORT) end)
    note ("tl_get_link_units", function () return tl_get_link_units (CARRIER) end)
    note ("tl_test", function () return tl_test () end)
    -- The map editor's functions exist only in the editor.
    if type (tl_get_all_objects) == "function" then
        note ("tl_get_all_objects", function ()
            local listed = {}
            for _, object in ipairs (tl_get_all_objects () or {}) do
                local class = object.get_template_name and "unit" or "static"
                listed[object:get_name ()] = class
            end
            return listed
        end)
    end
end
