-- The battle's interface: what the player's mouse and keys do on the battle
-- screen.  Every handler only asks the level for an order (selection, send,
-- pause, speed); the level turns it into a command, so a network game gives
-- the same order on every machine.
--
-- Mouse, over the sea and sky (the element TL/Main/MainPanel):
--   left click         select the unit under the cursor (Shift adds to the selection)
--   left drag          select every own unit inside the rectangle
--   right click        send the selection to the point (Ctrl attacks, Shift protects)
-- The action panel's buttons act by themselves once units are selected.
--
-- Mouse, on the minimap (the element TL/Main/Minimap):
--   left click         the mission's minimap script runs
--   right click        send the selection to that point of the sea
--
-- Keys (the group TL/INTERFACE of the key binder):
--   Pause, F12         pause or resume the battle (the pause panel shows)
--   =                  game speed doubled, up to 16
--   -                  game speed halved, down to 1/4
--   F11                the battle's statistics

local MAIN_PANEL = "TL/Main/MainPanel"
local MINIMAP = "TL/Main/Minimap"
-- The unit flag of whatever a player may pick.
local SELECTABLE = 1
local SPEED_MIN = 0.25
local SPEED_MAX = 16
-- A held key repeats no faster than this (milliseconds).
local KEY_REPEAT = 400

local function tl_interface_player ()
    return tl_get_my_player ()
end

-- The names of the selection, for the log: what the player now commands.
local function tl_interface_log_selection ()
    local names = {}
    for _, unit in ipairs (tl_get_selected_units (tl_interface_player ()) or {}) do
        names[#names + 1] = unit:get_name ()
    end
    table.sort (names)
    log_message ("tl_interface: selected " .. table.concat (names, ","))
end

function tl_interface_on_press (event)
    if event:is_button_down (ME_BTN_MBUTTON0) then
        tl_begin_selection (event)
    end
end

function tl_interface_on_drag (event)
    if event:is_button_down (ME_BTN_MBUTTON0) then
        tl_continue_selection (event)
    end
end

function tl_interface_on_release (event)
    if event:is_button_down (ME_BTN_MBUTTON0) then
        tl_end_selection (event)
        -- A click leaves a small rectangle at the cursor: it picks the unit
        -- there, as a drag picks every unit it covers.
        if not event:is_shift_down () then
            tl_unselect_all (tl_interface_player ())
        end
        tl_select_by_rect (SELECTABLE, false, false)
        tl_interface_log_selection ()
    elseif event:is_button_down (ME_BTN_MBUTTON1) then
        tl_send_units_to_point ({x = event:get_x (), y = event:get_y ()}, 0)
        log_message ("tl_interface: sent to " .. string.format ("%.3f %.3f", event:get_x (), event:get_y ()))
    end
end

function tl_interface_on_minimap_click (event)
    if event:is_button_down (ME_BTN_MBUTTON0) then
        tl_handle_minimap_click (event:get_x (), event:get_y ())
    elseif event:is_button_down (ME_BTN_MBUTTON1) then
        tl_handle_minimap_right_click (event:get_x (), event:get_y ())
        log_message ("tl_interface: sent by the minimap " ..
                     string.format ("%.4f %.4f", event:get_x (), event:get_y ()))
    end
end

function tl_interface_toggle_pause ()
    tl_set_paused (not tl_is_paused (), false)
    log_message ("tl_interface: paused " .. tostring (tl_is_paused ()))
end

function tl_interface_set_speed (speed)
    speed = math.max (SPEED_MIN, math.min (SPEED_MAX, speed))
    tl_set_game_speed (speed)
    log_message ("tl_interface: game speed " .. tostring (tl_get_game_speed ()))
end

-- The hot keys' scripts (the level calls them by name): the digit keys
-- store the selection as a group (with Ctrl) and select a group again; M
-- folds the minimap away and back.
function tl_main_gui_group_selection (name)
    tl_group_selection (tl_interface_player (), name)
end

function tl_main_gui_select_group (name)
    tl_unselect_all (tl_interface_player ())
    tl_select_group (tl_interface_player (), name)
end

function tl_main_gui_toggle_minimap ()
    local minimap = ge_get (MINIMAP)
    tl_show_minimap (not (minimap and minimap:is_visible ()))
end

set_on_mouse_pressed (MAIN_PANEL, "tl_interface_on_press")
set_on_mouse_dragged (MAIN_PANEL, "tl_interface_on_drag")
set_on_mouse_released (MAIN_PANEL, "tl_interface_on_release")
-- A click lands on the topmost of the panel's pictures, not on the panel.
for _, layer in ipairs ({"", "/Map", "/Frustum", "/Units"}) do
    set_on_mouse_clicked (MINIMAP .. layer, "tl_interface_on_minimap_click")
end

-- The button "Landing" opens and closes the landing window of a battle for
-- a base; elsewhere the window stays shut.
function tl_interface_on_landing_click (event)
    if event:is_button_down (ME_BTN_MBUTTON0) then
        tl_desant_toggle ()
    end
end

set_on_mouse_clicked ("TL/Main/Landing", "tl_interface_on_landing_click")

-- F11 opens the battle's statistics (each side's losses and what sank
-- them); the battle goes on behind the window until its OK closes it.
function tl_interface_show_statistics ()
    tl_show_statistics ()
    log_message ("tl_interface: statistics shown")
end

begin_group ("TL/INTERFACE")
bind_key (KC_F11, "tl_interface_show_statistics ()", KEY_REPEAT)
end_group ()

begin_group ("TL/INTERFACE")
-- Priority 0: the pause panel switches the other keys off, and this key must
-- still end the pause.
bind_key ({KC_PAUSE, priority = 0}, "tl_interface_toggle_pause ()", KEY_REPEAT)
bind_key ({KC_F12, priority = 0}, "tl_interface_toggle_pause ()", KEY_REPEAT)
bind_key (KC_EQUALS, "tl_interface_set_speed (tl_get_game_speed () * 2)", KEY_REPEAT)
bind_key (KC_MINUS, "tl_interface_set_speed (tl_get_game_speed () / 2)", KEY_REPEAT)
end_group ()

-- The battle screen, with the panel that takes the clicks on the sea, is
-- hidden until the interface shows it; the message log opens on request.
tl_disable_interface (false)
local message_log = ge_get ("TL/Main/MessageLog")
if message_log then
    message_log:hide ()
end

-- The text beside a single unit's panel: shown from the battle's first
-- frame on, once the unit bars it needs exist (they come after this script).
add_timer_pause ("tl_show_more_unit_info (true)", 0, false)

-- The mission editor's dialogs (TacticEditor.overlay): OK hands what the
-- player chose in the lists and fields to the level, Cancel closes the
-- dialog and changes nothing.
local ADD_PLANES_DIALOG = "TL/Editor/AddPlaneAirstripDialog"
local ADD_UNIT_DIALOG = "TL/Editor/AddUnitDialog"

function tl_interface_add_planes_ok ()
    tl_add_plane_airstrip_dlg_ok ()
end

function tl_interface_add_unit_ok ()
    tl_add_unit_ok (false)
    hide_overlay (ADD_UNIT_DIALOG)
end

function tl_interface_add_planes_cancel ()
    hide_overlay (ADD_PLANES_DIALOG)
end

function tl_interface_add_unit_cancel ()
    hide_overlay (ADD_UNIT_DIALOG)
end

set_on_mouse_clicked (ADD_PLANES_DIALOG .. "/OK", "tl_interface_add_planes_ok")
set_on_mouse_clicked (ADD_PLANES_DIALOG .. "/Cancel", "tl_interface_add_planes_cancel")
set_on_mouse_clicked (ADD_UNIT_DIALOG .. "/OK", "tl_interface_add_unit_ok")
set_on_mouse_clicked (ADD_UNIT_DIALOG .. "/Cancel", "tl_interface_add_unit_cancel")

log_message ("tl_interface.lua: interface bound")
