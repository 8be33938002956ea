/*
 * Runs the tactic level's script functions from Lua without a window and checks what they do to
 * the Lua context, to the console's completion list and to the game's own state. The fixture
 * builds a facade over a fake host; building it registers the functions and eight script classes
 * in the level's Lua context, and a test then runs code and looks either at Lua globals or at the
 * C++ side. The level has to exist before the facade, because without a script manager nothing is
 * registered. Destroying the facade takes its names away again, while the constants and hide_all
 * stay. Some functions change static state, which outlives a test, so those tests set it first.
 */
#include "TLScriptFunctions.h"

#include "GameConsole.h"
#include "HeadlessEngine.h"
#include "SelectionRectangle.h"
#include "TLAreaAppearanceScriptClass.h"
#include "TLAreaScriptClass.h"
#include "TLForestBrushScriptClass.h"
#include "TLMissileUnit.h"
#include "TLProgressBarScriptClass.h"
#include "TLRiverScriptClass.h"
#include "ScriptArgs.h"
#include "TLScriptRegistrations.h"
#include "TLScriptTestSupport.h"
#include "TLStaticObjectScriptClass.h"
#include "TLTerrainScriptClass.h"
#include "TLUIUnitBar.h"
#include "TLUnitScriptClass.h"
#include "TLUserInterface.h"

#include <OgreExt/GuiManager.h>
#include <OgreExt/GuiSystem.h>
#include <OgreExt/Math.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <vector>

namespace
{
// The value is a double because that is how it is read back from Lua; the constants themselves are
// whole numbers.
struct Constant
{
    const char* name;
    double value;
};

// Used twice: for the values while the facade lives and again after its deletion, which must leave
// them alone. The UF_ values are single bits (1, 2, 8, 128) that can be combined, except UF_ALL,
// whose -1 has all bits set.
const Constant LEVEL_CONSTANTS[] = {
    {"FOG_NONE", 0},        {"FOG_EXP", 1},           {"FOG_EXP2", 2},
    {"FOG_LINEAR", 3},      {"UF_ALL", -1},           {"UF_SELECTABLE", 1},
    {"UF_UPDATEABLE", 2},   {"UF_EDITABLE", 8},       {"MSGID_GAME_SPEED", 12},
    {"MSGID_MINIMAP_SCALE", 11}, {"IM_HIDE", 0},      {"IM_SHOW_VISIBLES", 1},
    {"IM_SHOW_VISIBLES_AND_ARROWS", 2}, {"IM_SHOW_ALL", 3}, {"IM_HIDE_ALL", 4},
    {"UF_IS_PLANE", 128},
};

// The facade is made in the constructor's body, after the members it works with. Tests may reset
// it early to look at what is left behind.
class TLScriptFunctionsTest : public testing::Test
{
protected:
    TLScriptFunctionsTest()
    {
        // The host gets its target before the facade sees the host. Building the facade does not
        // make it listen to that target; a test asks for that with listenTo().
        host.target = &target;
        facade = std::make_unique<TLScriptFunctions>(&host);
    }
    int run(const std::string& code) { return level.context->doString(code); }

    // Every method global of the eight classes.
    std::vector<std::string> methodGlobals() const
    {
        // A method lives in Lua under a global name that its class makes with uniqueName(), so the
        // names have to be asked for and cannot be written down here. Call this while the facade
        // exists, since it reads the classes through it.
        std::vector<std::string> names;
        // The parameter is auto because the eight classes are different types that share these two
        // calls. Pointers are not tested for null, so it needs a facade that was built with a
        // script manager.
        auto add = [&names](const auto* scriptClass) {
            for (const std::string& method : scriptClass->getMethodNames())
                names.push_back(scriptClass->uniqueName(method));
        };
        add(facade->getUnitScriptClass());
        add(facade->getTerrainScriptClass());
        add(facade->getRiverScriptClass());
        add(facade->getForestBrushScriptClass());
        add(facade->getStaticObjectScriptClass());
        add(facade->getProgressBarScriptClass());
        add(facade->getAreaScriptClass());
        add(facade->getAreaAppearanceScriptClass());
        return names;
    }

    // Destroyed in reverse order: the facade goes first, while the host, the target it may listen
    // to, and the Lua context still exist.
    HeadlessEngine engine{HeadlessEngine::withOverlays()};
    ScriptLevelEnvironment level;
    ListenerOnlyTarget target;
    FakeScriptHost host;
    std::unique_ptr<TLScriptFunctions> facade;
};
}

TEST_F(TLScriptFunctionsTest, levelConstantsHaveTheirValues)
{
    for (const Constant& constant : LEVEL_CONSTANTS)
    {
        SCOPED_TRACE(constant.name);
        // Asked first and with ASSERT, so that a missing constant is reported as missing and not
        // as a wrong value.
        ASSERT_TRUE(level.context->getGlobal(constant.name).isNumber());
        EXPECT_EQ(constant.value, level.number(constant.name));
    }
}

TEST_F(TLScriptFunctionsTest, directionTablesChangeOnlyTheComponentsTheyHold)
{
    // `refused` is false unless a case says otherwise. attackers and defenders are the values
    // expected after the call, starting from (1, 0, 0) and (-1, 0, 0).
    struct Case { const char* call; Ogre::Vector3 attackers; Ogre::Vector3 defenders; bool refused = false; };
    // A component left out keeps its old value: {y = 2, z = -3} turns (1, 0, 0) into (1, 2, -3). A
    // 0 that is written counts as present, so {x = 0, y = 0, z = 1} turns (-1, 0, 0) into (0, 0,
    // 1), and the unknown w is ignored. tl_set_ works on the attackers' direction.
    const Case cases[] = {
        {"tl_set_ ({x = 5})", {5, 0, 0}, {-1, 0, 0}},
        {"tl_set_attackers_WD ({x = 5})", {5, 0, 0}, {-1, 0, 0}},
        {"tl_set_attackers_WD ({y = 2, z = -3})", {1, 2, -3}, {-1, 0, 0}},
        {"tl_set_defenders_WD ({z = 4})", {1, 0, 0}, {-1, 0, 4}},
        {"tl_set_defenders_WD ({x = 0, y = 0, z = 1, w = 9})", {1, 0, 0}, {0, 0, 1}},
        {"tl_set_ ()", {1, 0, 0}, {-1, 0, 0}, true},
        {"tl_set_ (7)", {1, 0, 0}, {-1, 0, 0}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Both directions are set again for each case, since a component that a call leaves out
        // would otherwise carry over from the case before.
        host.attackers = Ogre::Vector3::UNIT_X;
        host.defenders = Ogre::Vector3::NEGATIVE_UNIT_X;
        // A call with no table, or with a number in its place, has to raise an error and leave
        // both directions as they were.
        ASSERT_EQ(c.refused ? LUA_ERRRUN : 0, run(c.call));
        EXPECT_EQ(c.attackers, host.attackers);
        EXPECT_EQ(c.defenders, host.defenders);
    }
}

TEST_F(TLScriptFunctionsTest, randomFunctionsDrawFromTheSynchronisedStreamOnly)
{
    // The two expected values are drawn directly first. Building the table again from the same
    // seed puts the stream back to where it began, so the script's draws have to give the same two
    // numbers.
    OgreExt::Math::buildRandTable(1234);
    const float unit = OgreExt::Math::UnitRandom();
    const float ranged = OgreExt::Math::RangeRandom(10.0f, 20.0f);
    OgreExt::Math::buildRandTable(1234);
    // There are two positions, one for the synchronised stream and one for the other. The script's
    // draws may move the first and must leave the second, or games that share the stream would
    // drift apart.
    const std::uint16_t start = OgreExt::Math::GetRandomPos();
    const std::uint16_t noNetStart = OgreExt::Math::getRandPosNoNet();

    ASSERT_EQ(0, run("u = UnitRandom ()"));
    // One call uses up one number, even for a range. The cast brings the sum back to 16 bits, so a
    // start of 65535 would be followed by 0 here as well.
    EXPECT_EQ(std::uint16_t(start + 1), OgreExt::Math::GetRandomPos());
    ASSERT_EQ(0, run("r = RangeRandom (10, 20)"));
    EXPECT_EQ(std::uint16_t(start + 2), OgreExt::Math::GetRandomPos());
    // Lua hands back a double, so it is narrowed to the float that the engine drew before the two
    // are compared.
    EXPECT_FLOAT_EQ(unit, float(level.number("u")));
    EXPECT_FLOAT_EQ(ranged, float(level.number("r")));
    EXPECT_EQ(noNetStart, OgreExt::Math::getRandPosNoNet());
}

TEST_F(TLScriptFunctionsTest, hideAllHidesEveryOverlayThroughTheModalStackAndOutlivesTheFacade)
{
    OgreExt::GuiSystem gui;
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    Ogre::Overlay* plain = overlays.create("Test/Plain");
    Ogre::Overlay* modal = overlays.create("Test/Modal");
    Ogre::Overlay* hidden = overlays.create("Test/Hidden");
    // The second pass runs after the facade is gone and expects the same results, because hide_all
    // is not removed with it. The reset at the end of the second pass finds an empty pointer and
    // does nothing.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "with the facade" : "after the facade");
        plain->show();
        // Shown through the GUI system and not with show(), so that the overlay becomes the
        // current keeper. Hiding it has to clear the keeper too; otherwise the GUI would still
        // regard a hidden dialog as open.
        gui.showModal(modal);
        ASSERT_EQ(modal, gui.getCurrentKeeper());
        // hide_all takes no argument. The check on `plain` right after it shows that the call is
        // refused before anything has been hidden.
        EXPECT_EQ(LUA_ERRRUN, run("hide_all (1)"));
        EXPECT_TRUE(plain->isVisible()) << "a refused call hid the overlays";
        ASSERT_EQ(0, run("hide_all ()"));
        EXPECT_FALSE(plain->isVisible());
        EXPECT_FALSE(modal->isVisible());
        EXPECT_FALSE(hidden->isVisible());
        EXPECT_EQ(nullptr, gui.getCurrentKeeper());
        facade.reset();
    }
}

TEST_F(TLScriptFunctionsTest, theUnitTextPanelIsShownWhereItExistsAndTheBarsFollowOnceTheLocalBarExists)
{
    OgreExt::GuiSystem gui;
    // This flag is static and may be left over from an earlier test, so it is set before the first
    // check.
    TLUIUnitBar::setMoreUnitInfoShown(false);
    // The Lua assert raises an error when its condition fails, so a status of 0 covers both the
    // call and the answer. With no panel the call is accepted and the panel is reported as not
    // visible.
    ASSERT_EQ(0, run("tl_show_more_unit_info (true) assert (tl_more_unit_info_is_visible () == false)"));
    EXPECT_FALSE(TLUIUnitBar::isMoreUnitInfoShown()) << "without the panel nothing changes";
    // The function finds the panel by this name, so an element created under it is enough to stand
    // for the real one.
    Ogre::OverlayElement* panel =
        OgreExt::GuiManager::getSingleton().createGuiElement("Panel", TLUIUnitBar::MORE_UNIT_INFO)->getOverlayElement();
    // Hidden first, so that being visible afterwards can only come from the call.
    panel->hide();
    ASSERT_EQ(0, run("tl_show_more_unit_info (true) assert (tl_more_unit_info_is_visible ())"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(TLUIUnitBar::isMoreUnitInfoShown()) << "no bar of the local side yet";
    {
        // The block ends the registry, and with it the bars, before the panel is destroyed below.
        TLUserInterface registry;
        // The bar of player 3 is in the registry and must not count; the flag follows only once
        // the bar of player 0, the local side here, has been added as well.
        registry.addElement(TLUIElementRef(new TLUIUnitBar(3)));
        ASSERT_EQ(0, run("tl_show_more_unit_info (true)"));
        EXPECT_FALSE(TLUIUnitBar::isMoreUnitInfoShown()) << "another player's bar";
        registry.addElement(TLUIElementRef(new TLUIUnitBar(0)));
        ASSERT_EQ(0, run("tl_show_more_unit_info (true)"));
        EXPECT_TRUE(TLUIUnitBar::isMoreUnitInfoShown());
        // Switching off works on both at once: the panel is hidden and the flag of the bars is
        // cleared.
        ASSERT_EQ(0, run("tl_show_more_unit_info (false) assert (not tl_more_unit_info_is_visible ())"));
        EXPECT_FALSE(panel->isVisible());
        EXPECT_FALSE(TLUIUnitBar::isMoreUnitInfoShown());
    }
    // The panel was created by hand and belongs to no layout, so the test destroys it itself.
    OgreExt::GuiManager::getSingleton().destroyGuiElement(OgreExt::GuiElement::from(panel));
}

TEST_F(TLScriptFunctionsTest, consoleListsEachNameWithItsHelpText)
{
    struct Case { const char* name; const char* help; };
    // A function without a help text is still listed, with an empty one. The first two show the
    // form of a full text: result, name and typed arguments.
    const Case cases[] = {
        {"RangeRandom", "float RangeRandom (float Min, float Max)"},
        {"UnitRandom", "float UnitRandom ()"},
        {"tl_set_", ""},
        {"tl_set_attackers_WD", ""},
        {"tl_set_defenders_WD", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // ASSERT, because entries.at() below throws on a name that is not there.
        ASSERT_TRUE(level.completions.has(c.name));
        EXPECT_EQ(c.help, level.completions.entries.at(c.name));
    }
    // hide_all can be called from Lua but is kept out of the console's list.
    EXPECT_FALSE(level.completions.has("hide_all"));
}

TEST_F(TLScriptFunctionsTest, registeredNamesKeepTheTableOrderAndLeaveOutFamiliesNotBuilt)
{
    // Compared as a whole, so order counts as much as presence: a newly built function belongs at
    // its place in the registration table and not at the end. hide_all stands second in that table
    // but is left out here, since this list holds what the facade removes when it is destroyed.
    const std::vector<std::string> expected = {"tl_set_",
                                               "tl_set_attackers_WD",
                                               "tl_set_defenders_WD",
                                               "tl_create_unit",
                                               "tl_create_terrain_from_heightmap",
                                               "tl_create_terrain_from_mesh",
                                               "set_tl_map_name",
                                               "tl_load_mission_from_file",
                                               "tl_create_terrain_object",
                                               "tl_save_units_for_mission",
                                               "tl_create_mission_info",
                                               "tl_get_my_units_by_type",
                                               "tl_get_enemy_units_by_type",
                                               "tl_get_enemy_death_units_by_type",
                                               "tl_get_my_death_units_by_type",
                                               "tl_get_my_ill_units_by_type",
                                               "tl_get_enemy_ill_units_by_type",
                                               "tl_add_airplane_to_airstrip",
                                               "tl_add_airplane_to_airstrip_player",
                                               "tl_save_mission_info_ok",
                                               "tl_mission_failed",
                                               "close_mission_and_exit_to_strateg",
                                               "tl_get_unit",
                                               "tl_select_unit",
                                               "tl_unselect_unit",
                                               "tl_unselect_all",
                                               "tl_get_selected_units",
                                               "tl_assign_controller",
                                               "tl_set_fog",
                                               "tl_set_paused",
                                               "tl_is_paused",
                                               "tl_add_unit_ok",
                                               "tl_set_visible_units",
                                               "tl_set_fool_koef_for_units",
                                               "tl_set_fool_no_move_for_units",
                                               "tl_set_fool_no_move_for_unit",
                                               "make_exit_to_strateg_command",
                                               "tl_show_msg_box",
                                               "tl_show_msg_box_picture",
                                               "tl_show_msg_box_center",
                                               "tl_send_unit_to_point",
                                               "tl_is_unit_reach_target",
                                               "tl_set_indicator",
                                               "tl_set_indicator_text",
                                               "tl_player_to_plane",
                                               "tl_get_active_cockpit",
                                               "tl_set_difficulty",
                                               "tl_set_tech_developed",
                                               "tl_is_was_paused",
                                               "tl_set_was_paused",
                                               "tl_is_modal_dialog_visible",
                                               "tl_set_modal_dialog_visible",
                                               "tl_get_count_planes_wth_bombs",
                                               "tl_get_number_of_planes_with_ammo",
                                               "tl_link_camera_to_last_plane",
                                               "tl_link_camera_to_unit",
                                               "tl_link_camera_to_random_unit",
                                               "tl_send_empty_plane_to_point",
                                               "tl_get_camera_pos",
                                               "tl_get_all_units",
                                               "tl_get_all_movable_units",
                                               "tl_get_camera_dir",
                                               "tl_set_camera_dir",
                                               "tl_activate_cc",
                                               "tl_get_active_cc",
                                               "tl_get_mission_name",
                                               "tl_set_only_direct_action",
                                               "tl_save_units",
                                               "tl_restore_units",
                                               "tl_remove_unit",
                                               "tl_begin_selection",
                                               "tl_continue_selection",
                                               "tl_end_selection",
                                               "tl_select_by_rect",
                                               "tl_group_selection",
                                               "tl_can_select_groups",
                                               "tl_select_group",
                                               "tl_get_group_units",
                                               "tl_set_cursor",
                                               "tl_send_units_to_point",
                                               "tl_terrain_ray_query",
                                               "tl_get_terrains",
                                               "tl_get_terrain",
                                               "tl_add_control_point",
                                               "tl_set_script_one_point",
                                               "tl_set_script_all_point",
                                               "tl_handle_minimap_click",
                                               "tl_handle_minimap_right_click",
                                               "tl_set_minimap_scale",
                                               "tl_get_minimap_scale",
                                               "tl_set_func_minimap_click",
                                               "tl_get_point_under_cursor",
                                               "tl_show_mission_info",
                                               "tl_show_statistics",
                                               "tl_move_camera_to",
                                               "tl_get_object",
                                               "tl_set_planner_timer_is_off",
                                               "tl_add_triangle_planes",
                                               "tl_add_nine_planes",
                                               "tl_add_three_nine_planes",
                                               "tl_add_eight_nine_planes",
                                               "tl_add_six_nine_planes",
                                               "tl_add_romb_plane",
                                               "tl_add_three_romb_plane_and_two",
                                               "tl_add_two_triangle_and_pair",
                                               "tl_up_plane",
                                               "tl_set_plane_rack",
                                               "tl_set_plane_kamikadze",
                                               "tl_set_plane_auto_reload",
                                               "tl_add_list_airplanes",
                                               "tl_add_list_ships",
                                               "tl_rename_all_selected",
                                               "tl_add_plane_airstrip_dlg_ok",
                                               "tl_add_list_airstrip",
                                               "tl_get_last_pos_nuclear",
                                               "tl_set_sky_dome_texture",
                                               "tl_set_air_kamikadze",
                                               "tl_get_air_kamikadze",
                                               "tl_is_nuclear_in_radius",
                                               "tl_add_link_units",
                                               "tl_get_link_units",
                                               "tl_remove_link",
                                               "tl_remove_all_links_from",
                                               "tl_remove_all_links",
                                               "tl_is_exist_link",
                                               "tl_set_base_player",
                                               "tl_network_get_base_player",
                                               "tl_setfunc_on_unpaused",
                                               "tl_set_script_on_group_select",
                                               "tl_set_script_on_select_by_hotkey",
                                               "tl_set_script_on_action",
                                               "tl_set_script_on_action_height",
                                               "tl_add_to_mission_info",
                                               "tl_set_units_can_fire",
                                               "tl_set_ground_units_fire",
                                               "tl_set_script_on_act_controller",
                                               "tl_get_count_scout_on_ship",
                                               "tl_show_minimap",
                                               "tl_set_on_toggle_minimap",
                                               "tl_set_on_toggle_game_menu",
                                               "tl_show_more_unit_info",
                                               "tl_more_unit_info_is_visible",
                                               "tl_set_game_speed",
                                               "tl_get_game_speed",
                                               "tl_add_message",
                                               "tl_set_msg_line_prefix",
                                               "tl_show_message_log",
                                               "tl_message_log_is_visible",
                                               "tl_enable_landing_window",
                                               "tl_enable_kamikaze_mode",
                                               "is_bomb_on_rack",
                                               "get_diff_bombs_count",
                                               "set_drop_bomb_from",
                                               "tl_set_script_on_landing",
                                               "tl_set_autoreload_guns_for_units",
                                               "tl_get_progress_bar",
                                               "tl_create_environment",
                                               "tl_i18n",
                                               "tl_i18nMTT",
                                               "tl_restart_game",
                                               "tl_show_miss_vict_def_msg",
                                               "tl_get_dificult",
                                               "tl_create_area",
                                               "tl_desant_close",
                                               "tl_desant_toggle",
                                               "tl_calc_weather",
                                               "tl_change_units_speed",
                                               "tl_toggle_camera_tracking",
                                               "tl_have_visible_enemy_units",
                                               "tl_get_all_units_by_type",
                                               "tl_toggle_reinforcement",
                                               "add_to_test",
                                               "tl_get_fog",
                                               "tl_create_explosion",
                                               "tl_get_height_at",
                                               "tl_set_shadow_color",
                                               "tl_get_shadow_color",
                                               "tl_set_sea_noise_strength",
                                               "tl_set_sea_noise_scale",
                                               "tl_set_sea_noise_falloff",
                                               "tl_set_sea_noise_animspeed",
                                               "tl_set_sea_noise_timemulti",
                                               "tl_set_sea_proj_elevation",
                                               "tl_set_sun_shininess",
                                               "tl_set_sun_strength",
                                               "tl_set_water_colour",
                                               "tl_set_reflected_sun_colour",
                                               "tl_set_sea_displace",
                                               "tl_set_reflected_light_direction",
                                               "tl_set_ambient_light",
                                               "tl_set_diffuse_light",
                                               "tl_set_light_direction",
                                               "tl_set_debug_mode",
                                               "tl_get_debug_mode",
                                               "tl_set_qtvr_cam",
                                               "instant_shutdown",
                                               "generate_building_info",
                                               "tl_set_armor_piercing_multiplier",
                                               "tl_toggle_direct_control",
                                               "tl_light_group_icons",
                                               "tl_camera_cpp_have",
                                               "tl_camera_cpp_add",
                                               "tl_camera_cpp_clear",
                                               "tl_camera_cpp_set_cicled",
                                               "tl_camera_cpp_set_func",
                                               "tl_disable_interface",
                                               "tl_get_units_in_hangar",
                                               "tl_take_off",
                                               "tl_create_unit_default",
                                               "tl_set_script_on_unit_death",
                                               "tl_set_script_on_object_death",
                                               "tl_set_final_message",
                                               "tl_set_self_damaging",
                                               "tl_set_player_damage_multiplier",
                                               "tl_set_icons_type",
                                               "tl_get_my_player",
                                               "tl_get_players_count",
                                               "UnitRandom",
                                               "RangeRandom",
                                               "tl_main_gui_retreat_selected",
                                               "tl_set_retreating_disabled",
                                               "tl_show_directions",
                                               "tl_hide_directions",
                                               "tl_show_ranges",
                                               "tl_hide_ranges",
                                               "tl_network_simulator_update",
                                               "tl_network_planer_update",
                                               "tl_test",
                                               "tl_reward_player"};
    EXPECT_EQ(expected, facade->getRegisteredNames());
    EXPECT_TRUE(level.env.log.contains("Registering tactic level script functions..."));
    for (const TLScriptRegistration& entry : getTacticLevelRegistrations())
    {
        SCOPED_TRACE(entry.name);
        // An entry counts as built if it belongs to the facade's own family or is in the list
        // above. The first condition is needed for hide_all, which is bound as a function without
        // being in the list.
        const bool built = entry.family == TLScriptFamily::Facade ||
                           std::find(expected.begin(), expected.end(), entry.name) != expected.end();
        // Compares in both directions: a name of a family that is not built must not be a function
        // either, so a script sees it as absent.
        EXPECT_EQ(built, level.context->getGlobal(entry.name).isFunction());
        // Completions follow the same rule with hide_all as the exception. A bound function
        // missing from the console would show up here.
        EXPECT_EQ(built && std::string(entry.name) != "hide_all", level.completions.has(entry.name));
    }
}

TEST_F(TLScriptFunctionsTest, registrationTableHoldsEachNameOnceAndTheFacadeFunctionsWithTheirTexts)
{
    // emplace() reports false in `second` when the name is already there, so a name entered twice
    // fails with that name in the message. The map also serves the lookups further down.
    std::map<std::string, const TLScriptRegistration*> byName;
    for (const TLScriptRegistration& entry : getTacticLevelRegistrations())
        EXPECT_TRUE(byName.emplace(entry.name, &entry).second) << entry.name;
    // The order of the table is fixed at its start: tl_set_ first, then hide_all.
    EXPECT_EQ("tl_set_", std::string(getTacticLevelRegistrations().front().name));
    EXPECT_EQ("hide_all", std::string(getTacticLevelRegistrations()[1].name));
    // The editor's list ends with the one name the main list also holds.
    EXPECT_EQ("tl_test", std::string(getEditorRegistrations().back().name));
    EXPECT_EQ(1u, byName.count("tl_test"));
    EXPECT_EQ(std::string("[object] tl_get_unit ([string] name)"), byName.at("tl_get_unit")->help);
    // An entry without a help text holds an empty string; building a std::string from a null
    // pointer would not be allowed.
    EXPECT_EQ(std::string(""), byName.at("tl_load_mission_from_file")->help);
    // A malformed shape would stop the level's registration.
    for (const auto* table : {&getTacticLevelRegistrations(), &getEditorRegistrations()})
        for (const TLScriptRegistration& entry : *table)
            EXPECT_TRUE(entry.args != nullptr && isValidScriptShape(entry.args)) << entry.name;
}

TEST_F(TLScriptFunctionsTest, everyBoundNameHasAShapeAndOneWithoutIsFound)
{
    // With the facade built, the search through the context must come back empty: a bound function
    // without a shape would have no description of its arguments to be checked against.
    EXPECT_EQ(std::vector<std::string>{}, TLScriptFunctions::findUnshapedNames(*level.context));
    // A function under a name of the table that carries no shape yet.
    ASSERT_EQ(0, run("tl_toggle_game_menu = function () end"));
    EXPECT_EQ(std::vector<std::string>{"tl_toggle_game_menu"},
              TLScriptFunctions::findUnshapedNames(*level.context));
}

TEST_F(TLScriptFunctionsTest, deletingTheFacadeRemovesWhatItRegisteredButKeepsConstantsAndHideAll)
{
    // Both lists are copied now, because they can be read only through the facade, which is
    // deleted below.
    const std::vector<std::string> names = facade->getRegisteredNames();
    const std::vector<std::string> methods = methodGlobals();
    // An empty list would let the loops over it pass without checking anything.
    ASSERT_FALSE(methods.empty());
    for (const std::string& method : methods)
        ASSERT_TRUE(level.context->getGlobal(method).isFunction()) << method;
    // Listening has to be asked for, and it is checked here so that the check after the deletion
    // means something.
    facade->listenTo(&target);
    ASSERT_TRUE(target.isListening(facade.get()));

    // Taken while the facade lives, because facade.get() is null after the reset. Afterwards it
    // serves only as the address to ask the target about.
    const Ogre::RenderTargetListener* listener = facade.get();
    facade.reset();

    EXPECT_FALSE(target.isListening(listener));
    for (const std::string& name : names)
    {
        EXPECT_TRUE(level.isNil(name)) << name;
        EXPECT_FALSE(level.completions.has(name)) << name;
    }
    for (const std::string& method : methods)
        EXPECT_TRUE(level.isNil(method)) << method;
    // hide_all and the constants belong to the level and not to the facade, so scripts can go on
    // using them after it is gone.
    EXPECT_TRUE(level.context->getGlobal("hide_all").isFunction());
    for (const Constant& constant : LEVEL_CONSTANTS)
        EXPECT_EQ(constant.value, level.number(constant.name)) << constant.name;
    EXPECT_EQ(2, level.number("SS_MAX_DEPTH"));
}

TEST_F(TLScriptFunctionsTest, facadeListensToOneTargetAtMostOnce)
{
    // A local, so it is destroyed before the fixture's facade. The steps end with nullptr, which
    // leaves the facade holding no pointer to it.
    ListenerOnlyTarget other;
    const Ogre::RenderTargetListener* listener = facade.get();
    EXPECT_EQ(0, target.registrations(listener)) << "made without listening";
    // onTarget and onOther are the numbers of registrations expected on the two targets after the
    // step. Counting them, and not just asking yes or no, is what finds a double registration.
    struct Step
    {
        const char* label;
        Ogre::RenderTarget* listenTo;
        long onTarget;
        long onOther;
    };
    // Each step starts from the state the one before left, so their order matters. The second
    // "first" must leave the count at 1 and not make it 2, going to `other` has to leave `target`
    // first (0 and 1), and nullptr leaves both at 0, also when repeated.
    const Step steps[] = {
        {"first", &target, 1, 0},
        {"same again", &target, 1, 0},
        {"another", &other, 0, 1},
        {"back", &target, 1, 0},
        {"none", nullptr, 0, 0},
        {"none again", nullptr, 0, 0},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.label);
        facade->listenTo(step.listenTo);
        EXPECT_EQ(step.onTarget, target.registrations(listener));
        EXPECT_EQ(step.onOther, other.registrations(listener));
        EXPECT_EQ(step.listenTo, facade->getListenedTarget());
    }
}

TEST_F(TLScriptFunctionsTest, scriptClassesTakeInstanceNumbersInTheirFixedOrder)
{
    // The classes in the order in which they are expected to be built. A new class put between
    // them would shift the numbers of those after it.
    const std::uint32_t ids[] = {
        facade->getUnitScriptClass()->getId(),        facade->getTerrainScriptClass()->getId(),
        facade->getRiverScriptClass()->getId(),       facade->getForestBrushScriptClass()->getId(),
        facade->getStaticObjectScriptClass()->getId(), facade->getProgressBarScriptClass()->getId(),
        facade->getAreaScriptClass()->getId(),        facade->getAreaAppearanceScriptClass()->getId(),
    };
    for (std::size_t i = 1; i < std::size(ids); ++i)
        EXPECT_EQ(ids[0] + i, ids[i]) << i;
    // The singletons are the facade's own objects, so the pointers agree while it lives and are
    // null once it is reset.
    EXPECT_EQ(facade->getUnitScriptClass(), TLUnitScriptClass::getSingletonPtr());
    EXPECT_EQ(facade->getProgressBarScriptClass(), TLProgressBarScriptClass::getSingletonPtr());
    EXPECT_EQ(facade->getAreaAppearanceScriptClass(), TLAreaAppearanceScriptClass::getSingletonPtr());
    facade.reset();
    EXPECT_EQ(nullptr, TLUnitScriptClass::getSingletonPtr());
    EXPECT_EQ(nullptr, TLProgressBarScriptClass::getSingletonPtr());
}

TEST_F(TLScriptFunctionsTest, selectionRectangleStartsHiddenAroundTheScreenCentre)
{
    // Taken by reference and valid while the facade lives. The rectangle has its geometry from the
    // start although it is hidden, so the first selection does not have to build it.
    const SelectionRectangle& rect = facade->getSelectionRect();
    EXPECT_FALSE(rect.isVisible());
    EXPECT_TRUE(rect.hasGeometry());
    // The corners run from -0.5 to 0.5 on both axes, which puts the middle at 0.
    EXPECT_EQ(-0.5f, rect.getX1());
    EXPECT_EQ(-0.5f, rect.getY1());
    EXPECT_EQ(0.5f, rect.getX2());
    EXPECT_EQ(0.5f, rect.getY2());
    EXPECT_FALSE(facade->isUnitBoundsFixed());
}

// A plain TEST without the fixture, because the fixture's ScriptLevelEnvironment would bring the
// script manager that has to be missing here.
TEST(TLScriptFunctions, withoutAScriptManagerNothingIsRegisteredAndNothingBreaks)
{
    ScriptTestEnvironment env;
    HeadlessEngine engine;
    FakeScriptHost host;
    // Construction has to succeed all the same: the facade is usable as an object, but its list of
    // names is empty and its script classes are null, so callers must be ready for null from these
    // getters.
    auto facade = std::make_unique<TLScriptFunctions>(&host);
    EXPECT_TRUE(facade->getRegisteredNames().empty());
    EXPECT_EQ(nullptr, facade->getUnitScriptClass());
    EXPECT_TRUE(env.log.contains("no script manager"));
    // Done inside the body so that the destructor, which has nothing to take back, is plainly part
    // of what is tested.
    facade.reset();
}

TEST_F(TLScriptFunctionsTest, instantShutdownWritesTheConsoleHistoryAndEndsTheProcessWithCodeZero)
{
    // The path is worked out before the child process starts, so that parent and child mean the
    // same file.
    const std::string history = level.env.path("console/history.dat");
    // The statement runs in a child process, since the function ends the process it is called in.
    // If it returned, the child would leave with code 3 and the test would fail. std::_Exit runs
    // no destructors, so the console could not write its history on that way out.
    EXPECT_EXIT(
        {
            GameConsole console(history.c_str(), level.context);
            console.addHistory(u"print (1)");
            run("instant_shutdown ()");
            // Reached only when the function returned.
            std::_Exit(3);
        },
        testing::ExitedWithCode(0), "");
    // The child wrote it: its console was never destroyed.
    EXPECT_TRUE(std::filesystem::exists(history));
}

TEST_F(TLScriptFunctionsTest, anArmourPiercingMultiplierThatIsNoNumberSwitchesItOff)
{
    // `multiplier` is the value expected after the call, starting from 1.5.
    struct Case
    {
        const char* call;
        float multiplier;
    };
    // A proper number is taken as it is. 0/0 is a number to Lua but not a usable one, and becomes
    // 0. Text is refused before anything is set, so the 1.5 from before the call stays.
    const Case cases[] = {
        {"tl_set_armor_piercing_multiplier (2)", 2.0f},
        {"tl_set_armor_piercing_multiplier (0/0)", 0.0f},
        {"tl_set_armor_piercing_multiplier ('strong')", 1.5f},   // refused: the multiplier stays
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Set again for each case: 1.5 differs from the other expected values, so a call that did
        // nothing cannot pass for one that worked.
        TLMissileUnit::setArmourPiercingMultiplier(1.5f);
        // The status is not checked, because the last case is meant to raise an error; the
        // multiplier alone tells the outcome.
        run(c.call);
        EXPECT_EQ(c.multiplier, TLMissileUnit::getArmourPiercingMultiplier());
    }
    // The multiplier is static and would otherwise reach later tests.
    TLMissileUnit::resetArmourPiercingMultiplier();
}

TEST_F(TLScriptFunctionsTest, betweenBattlesTheEnvironmentsFunctionsChangeNothingAndRaiseNoError)
{
    // The host has no scene, no sea and no sun: no battle runs.
    const char* const calls[] = {
        "tl_set_fog (FOG_LINEAR, {}, 1, 2)", "tl_set_shadow_color ({})", "tl_set_sky_dome_texture ('SkyDome1')",
        "tl_set_sea_noise_strength (2)", "tl_set_water_colour ({})", "tl_set_sea_displace (true)",
        "tl_set_reflected_sun_colour ({})", "tl_set_reflected_light_direction ({x = 1})",
        "tl_set_ambient_light ({})", "tl_set_diffuse_light ({})", "tl_set_light_direction ({x = 1})",
        "tl_create_environment ('res://default.env')", "tl_calc_weather (1, 2, true)",
    };
    // Scripts may run these at a moment when no battle exists, so the calls must return normally
    // and find nothing to change. The alert text is added to the message to show which argument or
    // access went wrong.
    for (const char* call : calls)
        EXPECT_EQ(0, run(call)) << call << ": " << level.alerts();
    // The readers have no fog and no colour to report and answer nil. A script has to test for
    // that before it reads a field.
    ASSERT_EQ(0, run("fog = tl_get_fog () shadow = tl_get_shadow_color ()"));
    EXPECT_TRUE(level.isNil("fog"));
    EXPECT_TRUE(level.isNil("shadow"));
    // A wrong mode is the script's fault with or without a battle.
    EXPECT_EQ(LUA_ERRRUN, run("tl_set_fog (4)"));
}

TEST_F(TLScriptFunctionsTest, betweenBattlesTheCameraFunctionsAnswerTheirNeutralValuesAndRaiseNoError)
{
    // No battle: no cameras, no units, no camera to move.
    const char* const calls[] = {
        "tl_set_camera_dir ({x = 1})", "tl_activate_cc ('CCGodView')", "tl_move_camera_to ({x = 1, quick = true})",
        "tl_link_camera_to_last_plane (0)", "tl_link_camera_to_unit ('Cruiser1')", "tl_link_camera_to_random_unit ()",
        "tl_toggle_camera_tracking ()", "tl_camera_cpp_clear ()", "tl_camera_cpp_set_cicled (true)",
        "tl_camera_cpp_set_func ('f')", "tl_set_qtvr_cam ('Cruiser1', 1, 0, 4, 2, {ramax = 360})",
        "tl_add_control_point ({x = 1})", "tl_set_script_one_point ('a = 1')", "tl_set_script_all_point ('b = 1')",
        "tl_set_script_on_act_controller ('f')",
    };
    // Names such as 'Cruiser1' fit no unit here, and that too must pass without an error.
    for (const char* call : calls)
        EXPECT_EQ(0, run(call)) << call << ": " << level.alerts();
    // Each answer takes its own place in the table, so a call that returned nil would leave a gap
    // and fail the comparison below.
    ASSERT_EQ(0, run("answers = {tl_get_active_cc (), tl_camera_cpp_have (), "
                     "tl_camera_cpp_add ({}, {}, 5), tl_get_active_cockpit ('Cruiser1')} "
                     "d = tl_get_camera_dir () p = tl_get_camera_pos ({setpoint = true, length = true})"));
    // The neutral answers are an empty name for the active camera, false, 0 and -1. The direction
    // is a table of zeros and not nil, so a script can read its fields without a check, and the
    // position still carries the length that was asked for.
    EXPECT_EQ(0, run("assert (answers[1] == '' and answers[2] == false and answers[3] == 0 and answers[4] == -1) "
                     "assert (d.x == 0 and d.y == 0 and d.z == 0 and p.length == 0)"))
        << level.alerts();
}
