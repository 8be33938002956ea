-- Runs each time the campaign is set up, before it starts.

require ("res://sl_windows.lua")

-- The drawing tools lying on the table beside the chart.
sl_create_decoration ("Pencil1", "Pencil.mesh", 4330, 0, 800, 30)
sl_create_decoration ("Compass1", "Compass.mesh", 4330, 0, 1700, 0)

-- Where the USA's second starting division sails before it turns home.
sl_usa_far_point = {x = 3500, y = 800}

-- Each side's daily look at the war; the sample campaign notes the day, and
-- the USA's second starting division turns home once it stands at its far
-- point.
function sl_usa_daily ()
    log_message ("sample campaign: a day of the USA")
    sl_call_sample_division_home ()
    sl_usa_turn_far_division_home ()
    sl_set_sample_government_task ()
end

-- The home government's sample task: a radar at Pearl Harbor within ten
-- days, for money, or money is taken.  The first daily look comes as the
-- second day begins, and the task is set then.  Found by its function, not
-- by a note, so a game loaded that day sets no second one.
function sl_set_sample_government_task ()
    if sl_get_game_min () >= 2 * 24 * 60 or sl_rt_have_tasks_with_this_function ("sl_rt_sample_task") then
        return
    end
    local task = sl_rt_registry_task ("sl_rt_sample_task", "", "")
    sl_rt_add_task_param_int (task, "PlusMoney", 1000)
    sl_rt_add_task_param_int (task, "MinusMoney", 500)
    sl_rt_add_task_desc (task, 10, "IDS_RANDOM_TASK_SAMPLE_RADAR", "U_Radar", "", "")
    -- What the government could ask next; the sample campaign only notes it.
    local building = sl_rt_get_params_for_make_building_on_base ()
    local upgrade = sl_rt_get_params_for_make_upgrade ()
    local target = sl_rt_get_params_for_destroy_building ()
    log_message ("sample campaign: tasks to come: " .. tostring (building.have) .. " " .. building.building
                 .. " on " .. building.base .. ", " .. tostring (upgrade.have) .. " " .. upgrade.upgrade .. ", "
                 .. tostring (target.have) .. " " .. target.building .. " on " .. target.base)
end

-- Done once Pearl Harbor has a radar; failed when its days are up.
function sl_rt_sample_task (task)
    local home = get_base ("PearlHarbor")
    if home and home:get_building_count ("Radar") > 0 then
        sl_rt_on_task_complete (task)
        sl_rt_remove_task (task)
    elseif sl_rt_get_task_last_time (task) <= 0 then
        sl_rt_on_task_failed (task)
        sl_rt_remove_task (task)
    end
end

-- Found by where it stands, not by a note the script keeps: a campaign
-- loaded in a new session has none of the script's notes, and must turn the
-- division home as the unsaved one would.
function sl_usa_turn_far_division_home ()
    local home = get_base ("PearlHarbor")
    if not home then
        return
    end
    local division = sl_first_formation (function (formation)
        local at = formation:get_position ()
        local dx, dy = at.x - sl_usa_far_point.x, at.y - sl_usa_far_point.y
        return not formation:on_base () and formation:get_player_id () == home:get_player_id ()
               and dx * dx + dy * dy <= 4
    end)
    if division then
        division:go_to_base (home:get_id ())
        log_message ("sample campaign: the USA's second division turns home")
    end
end

function sl_japan_daily ()
    log_message ("sample campaign: a day of Japan")
end

-- Japan sets out to take Midway's zone for the first time.
function sl_japan_captures_midway ()
    log_message ("sample campaign: Japan sets out for Midway")
end

-- Starts the sample campaign for the player's nation ("USA" or "Japan").
function sl_create_game (nation)
    if type (nation) ~= "string" then
        log_message ("sl_create_game: no nation")
        return
    end
    log_message ("sample campaign: " .. nation)
    sl_usa_player = sl_create_player ("USA")
    sl_japan_player = sl_create_player ("Japan")
    sl_set_relationship ("USA", "Japan", "enemy")
    sl_set_my_player (nation)
    sl_usa_player:set_game_script ("sl_usa_daily")
    sl_japan_player:set_game_script ("sl_japan_daily")
    sl_usa_player:set_defeat_condition ("sl_usa_defeat")
    sl_japan_player:set_defeat_condition ("sl_japan_defeat")
end

-- A side that holds no zone has lost the war.
function sl_usa_defeat ()
    if sl_usa_player:get_zones_count () == 0 then
        return "IDS_MainUSADefeatCondition"
    end
    return "NoDefeat"
end

function sl_japan_defeat ()
    if sl_japan_player:get_zones_count () == 0 then
        return "IDS_MainJapanDefeatCondition"
    end
    return "NoDefeat"
end

-- The end of the war's box: the campaign is over, back to the main menu.
function sl_close_end_message_btn ()
    log_message ("sample campaign: the war is over")
end

-- The popup of one of the player's bases.  Each character of the flags
-- enables one entry: make it the main base (only a home-country base that is
-- not the main base yet), open the base, show the base's formations.
function sl_make_base_popup (menu, flags)
    add_item_to_popup_menu (menu, "sl_menuitem_to_make_main_base", "IDS_MakeMainBase", "", "IDS_MakeMainBaseHint",
                            string.sub (flags, 1, 1) == "1")
    add_item_to_popup_menu (menu, "sl_menuitem_open_base", "IDS_OpenBase", "", "IDS_OpenBaseHint",
                            string.sub (flags, 2, 2) == "1")
    add_item_to_popup_menu (menu, "sl_menuitem_base_formations", "IDS_BaseFormations", "", "IDS_BaseFormationsHint",
                            string.sub (flags, 3, 3) == "1")
end

-- The popup of one of the player's formations.  Each character of the flags
-- enables one entry; the fifth, founding a base, is off while the campaign
-- forbids new bases.
function make_formation_popup (menu, flags)
    local items = {
        {"sl_menuitem_formation_move", "IDS_FormationMove"},
        {"sl_menuitem_formation_patrol", "IDS_FormationPatrol"},
        {"sl_menuitem_formation_stop", "IDS_FormationStop"},
        {"sl_menuitem_formation_attack", "IDS_FormationAttack"},
        {"sl_menuitem_formation_found_base", "IDS_FormationFoundBase"},
        {"sl_menuitem_formation_supply", "IDS_FormationSupply"},
        {"sl_menuitem_formation_join", "IDS_FormationJoin"},
        {"sl_menuitem_formation_split", "IDS_FormationSplit"},
        {"sl_menuitem_formation_info", "IDS_FormationInfo"},
    }
    for k, item in ipairs (items) do
        add_item_to_popup_menu (menu, item[1], item[2], "", item[2] .. "Hint", string.sub (flags, k, k) == "1")
    end
end

-- The main screen's buttons: each calls the function of its name.
function sl_main_pausebtn ()
    sl_set_time_scale (0)
end

function sl_main_timescalebtn1 ()
    sl_set_time_scale (1)
end

function sl_main_timescalebtn2 ()
    sl_set_time_scale (2)
end

function sl_main_timescalebtn3 ()
    sl_set_time_scale (3)
end

function sl_main_timescalebtn4 ()
    sl_set_time_scale (4)
end

function sl_main_task_btn ()
    sl_show_task_info_overlay ()
end

-- The map's hot keys give the selected formation these orders; the sample
-- campaign only notes them.
function sl_menuitem_escort ()
    log_message ("sl_menuitem_escort")
end

function sl_menuitem_patrol ()
    log_message ("sl_menuitem_patrol")
end

function sl_menuitem_stop_formation ()
    log_message ("sl_menuitem_stop_formation")
end

function sl_menuitem_zone_capture ()
    log_message ("sl_menuitem_zone_capture")
end

function sl_menuitem_go_to_base ()
    log_message ("sl_menuitem_go_to_base")
end

function sl_menuitem_go_to_base_and_report ()
    log_message ("sl_menuitem_go_to_base_and_report")
end

function sl_close_task_info ()
    hide_overlay ("SL/TaskInfo")
end

function sl_close_historic_message ()
    hide_overlay ("SL/HistoricMessage")
end

-- A tutorial or mission ends (also before a restart).
function sl_on_tutorial_exit ()
    log_message ("sample campaign: tutorial exit")
end

-- Walks through the module's functions once with harmless arguments, for a
-- quick check of a new build from the console.  Leaving the campaign
-- (sl_restart_game, sl_deactivate_on_next_frame) is left out.
function sl_try_module_functions ()
    set_material_diffuse ("SL/SelectedZone", 1, 1, 1, 1)
    set_material_ambient ("SL/SelectedZone", 1, 1, 1, 1)
    set_material_specular ("SL/SelectedZone", 0, 0, 0, 1)
    sl_deactivate_strateg_level (0)
    sl_set_light_direction (0, -1, -1)
    sl_set_light_specular (1, 1, 1)
    sl_set_button_press_state ("sl_main_pausebtn", false)
    sl_set_cursor ("QM/Cursors/Motion")
    sl_set_lua_func_on_click ("Try", "")
    sl_add_message_to_messages ("IDS_MISSION_SAMPLE_NAME", true)
    local mission = sl_is_mission ()
    local indicator = sl_set_indicator_to_point ({x = 2000, y = 0, z = 1500})
    sl_set_indicator_time_to_live (indicator, 10, false)
    sl_remove_indicator (indicator)
    sl_center_camera_to_pos ({x = 2000, y = 0, z = 1500})
    sl_set_attack_enable (true)
    local game_type = sl_get_game_type ()
    sl_set_fuel_percent (0.01)
    local base = sl_get_base_name_by_zone_name ("Zone1")
    sl_set_debug_mode (false)
    sl_debug_allseeing (false)
    log_message ("module functions tried: " .. game_type .. " " .. tostring (mission) .. " " .. tostring (base))
    sl_try_player_functions ()
end

-- The players' functions once each, with arguments that change nothing: no
-- such person, template, base, zone or formation; the player's own name for
-- its home zones; no oil.  All formations are destroyed only where there
-- are none.
function sl_try_player_functions ()
    local zone = sl_get_selected_zone ()
    local picked = sl_pickup_zone (-1, -1)
    local formation = sl_get_selected_formation ()
    sl_show_daily_profit ("Atlantis")
    sl_menuitem_to_make_main_base ()
    local free = sl_get_near_free_zone ()
    local owner = sl_get_zone_player ("Zone1")
    local centre = sl_get_zone_center ("Zone1")
    local developed = sl_is_developed ("U_Radar")
    local available = sl_is_available_technology ("U_Radar")
    local days = sl_get_days_to_make_technology ("Radar")
    local sonars = sl_get_count_units_with_sonar ()
    local player = sl_get_my_player_id () == 0 and sl_usa_player or sl_japan_player
    local name = sl_get_my_player_id () == 0 and "USA" or "Japan"
    local appointed = player:appoint_general_commander ("Nobody")
    local zones = player:get_zones_count ()
    local home = player:get_metropoly_zones_count ()
    local formations = player:get_formations_count ()
    if formations == 0 then
        player:destroy_all_formations ()
    end
    player:set_player_for_metropoly_zones (name)
    local ordered = player:add_to_production ("Ships.Nothing.Nothing", 1, 0)
    local made = player:create_formation_on_base ("NoSuchTemplate", "Atlantis")
    local madeHome = player:create_formation_on_main_base ("NoSuchTemplate")
    player:destroy_formation (-1)
    player:attack_zone ("Atlantis")
    player:add_oil_on_main_base (0)
    local money = player:get_resources ("Money")
    log_message ("player functions tried: " .. tostring (zone == nil) .. " " .. tostring (picked) .. " "
                 .. tostring (formation == nil) .. " " .. tostring (free) .. " " .. owner .. " " .. centre.y .. " "
                 .. tostring (developed) .. " " .. tostring (available) .. " " .. days .. " " .. sonars .. " "
                 .. tostring (appointed) .. " " .. zones .. " " .. home .. " " .. tostring (ordered) .. " "
                 .. tostring (made) .. " " .. tostring (madeHome) .. " " .. money)
end

-- Gives the sample bases their starting forces, stores and people, and the
-- formations lying on them their first orders: the user's formations rest
-- after the crossing, the computer player's bases run by themselves.
function sl_give_sample_bases_forces ()
    local reserves = {PearlHarbor = "Ships.SampleDestroyer.Prototype", Yokosuka = "Airplanes.SampleFighter.Prototype"}
    for name, reserve in pairs (reserves) do
        local base = get_base (name)
        if base then
            base:create_forces ()
            base:add_cargo ("Resources", "Oil", 5000, 0)
            base:add_units (reserve, 2)
            base:add_men ("Engineers", 2, 40)
            base:add_men ("Soldiers", 1, 100)
            if base:get_player_id () ~= sl_get_my_player_id () then
                base:full_ai_control (true)
            end
        end
    end
    -- Formations made without units are destroyed at once and leave gaps
    -- among the ids; a long run of empty ids ends the list.
    local id, missing = 0, 0
    while missing < 32 do
        local formation = get_formation (id)
        if formation then
            missing = 0
            -- Tankers and transports start with empty holds: the cargo
            -- runs between the bases are what fills them.
            if formation:on_base () then
                formation:rest ()
            end
        else
            missing = missing + 1
        end
        id = id + 1
    end
    log_message ("sample bases given their forces")
end

-- The first formation, in id order, for which `wanted` (formation) is true,
-- or nil.  Formations made without units are destroyed at once and leave
-- gaps among the ids; a long run of empty ids ends the list.
function sl_first_formation (wanted)
    local id, missing = 0, 0
    while missing < 32 do
        local formation = get_formation (id)
        if formation then
            missing = 0
            if wanted (formation) then
                return formation
            end
        else
            missing = missing + 1
        end
        id = id + 1
    end
    return nil
end

-- The first formation of the base's owner that lies on a base, or nil.
function sl_first_formation_on_base (base)
    return sl_first_formation (function (formation)
        return formation:on_base () and formation:get_player_id () == base:get_player_id ()
    end)
end

-- Where the USA's first division sails off its home base.
function sl_sample_division_point (home)
    local at = home:get_position ()
    return at.x + 120, at.y + 120
end

-- The sample campaign's first orders once the bases hold their forces: the
-- bases get their airfields, the USA founds its forward base in the neutral
-- zone (unless `leave_zone_free`: see sl_leave_neutral_zone_free), and the
-- USA's first division sails to a point
-- off its home base; the next day's look at the war calls it home to refuel
-- from the base's tank, which gets the oil for it.  The squadron's patrol is drawn on the map: a script
-- can only give a formation one march.
function sl_start_sample_logistics (leave_zone_free)
    local home = get_base ("PearlHarbor")
    if not home then
        log_message ("sl_start_sample_logistics: the sample bases are missing")
        return
    end
    home:add_cargo ("Resources", "Oil", 10000, 0)
    -- Aircraft land only where an airfield takes them, and a zone yields
    -- only as much as the mines at its base dig.
    for k, name in ipairs ({"PearlHarbor", "Yokosuka"}) do
        local base = get_base (name)
        for j, kind in ipairs ({"Airport", "Mine"}) do
            if base and base:get_building_count (kind) == 0 then
                base:get_player ():add_building (kind, "building", 1, name)
            end
        end
    end
    if leave_zone_free then
        sl_leave_neutral_zone_free (home)
    else
        sl_found_sample_forward_base (home)
    end
    local division = sl_first_formation_on_base (home)
    if division then
        division:send_to (sl_sample_division_point (home))
    end
    log_message ("sample logistics started")
end

-- The neutral zone is left to whoever takes it first: nobody founds a base
-- there, the USA's division bound for its waters is called home, and
-- Yokosuka gets the oil that Japan's ships need to sail out for it.
function sl_leave_neutral_zone_free (home)
    local bound = sl_first_formation (function (formation)
        return not formation:on_base () and formation:get_player_id () == home:get_player_id ()
    end)
    if bound then
        bound:go_to_base (home:get_id ())
    end
    local yokosuka = get_base ("Yokosuka")
    if yokosuka then
        yokosuka:add_cargo ("Resources", "Oil", 20000, 0)
    end
end

-- The home base's owner founds a base in the neutral zone between the two
-- sides, for the supplies its transporters carry out from home.
function sl_found_sample_forward_base (home)
    local zone = sl_get_zone ("Zone3")
    if not zone then
        log_message ("sl_found_sample_forward_base: the neutral zone is missing")
        return
    end
    if zone:get_player_id () ~= home:get_player_id () and not zone:create_base (home:get_player_id ()) then
        log_message ("sl_found_sample_forward_base: no base could be founded")
        return
    end
    -- Docks, a tank and a store to take the goods in, an airfield, and
    -- engineers to build more.
    local player = home:get_player ()
    for k, kind in ipairs ({"Port", "Tank", "Store", "Airport"}) do
        player:add_building (kind, "building", 1, "Midway")
    end
    -- Its first automatic building pass is skipped: what the player queues
    -- there is built first.
    local forward = get_base ("Midway")
    forward:add_men ("Engineers", 2, 8)
    forward:set_cannot_autobuild (true)
    log_message ("sample forward base founded")
end

-- The cargo run out to the forward base: a transport division lies on the
-- home base beside the tanker division, and the home base has ammunition to
-- send.  The orders themselves are given as the base window gives them.
function sl_start_sample_cargo_run ()
    local home = get_base ("PearlHarbor")
    if not home or not get_base ("Midway") then
        log_message ("sl_start_sample_cargo_run: the home or the forward base is missing")
        return
    end
    local at = home:get_position ()
    local transport = sl_create_formation ("USA", "Transport_Ship_Division_usa", at.x, at.y)
    if not transport then
        log_message ("sl_start_sample_cargo_run: no transport division")
        return
    end
    home:add_formation (transport:get_id ())
    home:add_cargo ("Ammos", "Ammo", 3000, 0)
    log_message ("sample cargo run ready")
end

-- Sends the division of the sample orders back to its base once it stands
-- at its point; until then it is left to march.  It is found by where it
-- stands, not by a note the script keeps: a campaign loaded in a new session
-- has none of the script's notes.
function sl_call_sample_division_home ()
    local home = get_base ("PearlHarbor")
    if not home then
        return
    end
    local x, y = sl_sample_division_point (home)
    local division = sl_first_formation (function (formation)
        local at = formation:get_position ()
        return not formation:on_base () and formation:get_player_id () == home:get_player_id ()
               and math.abs (at.x - x) <= 1 and math.abs (at.y - y) <= 1
    end)
    if division then
        division:go_to_base (home:get_id ())
        log_message ("sample division called home")
    end
end
