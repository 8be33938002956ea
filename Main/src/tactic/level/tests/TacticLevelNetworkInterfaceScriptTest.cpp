// The interface scripts' functions in a network battle: an interface script
// runs them on one machine only, so they send nothing and leave the
// synchronised stream where it stands.

#include "TLLoopbackBattle.h"

#include "ScriptManager.h"
#include "TLScriptFunctions.h"

#include "OgreExt/Math.h"

#include <string>

namespace
{
using TacticLevelNetworkInterfaceScriptTest = LoopbackBattleTest;
}

// The whole script runs on the host between two cycles, so whatever it changes can be told apart
// from what the battle does by itself.
TEST_F(TacticLevelNetworkInterfaceScriptTest, interfaceFunctionsSendNothingAndLeaveTheSynchronisedStream)
{
    TacticLevelModule& module = startGame(1, false);
    ASSERT_TRUE(runCyclesUntil(3));
    ASSERT_NE(nullptr, module.getScriptFunctions());
    // Counted only once cycle 3 is reached, so commands that ran during the start are part of the
    // baseline.
    const std::size_t commandsBefore = ranCommands().size();
    const std::uint16_t synchronised = OgreExt::Math::GetRandomPos();
    ScriptContext& context = *ScriptManager::getSingleton().getCurrentContext();
    // One chunk, because the local `a` carries the indicator's name from the call that creates it
    // to those that label and disable it.
    const int failed = context.doString(
        "tl_add_message ('IDS_GAME_SPEED', 5) tl_add_message ('hello') tl_set_msg_line_prefix ('TL/Main/Message') "
        "tl_show_message_log (true) tl_show_message_log (false) tl_message_log_is_visible () "
        "tl_i18n ('IDS_GAME_SPEED') tl_i18nMTT ('nope') "
        "local a = tl_set_indicator ({pos = {x = 10, y = 0, z = 20}}) "
        "tl_set_indicator_text (a.indname, 'IDS_GAME_SPEED') tl_set_indicator ({enable = false, indname = a.indname}) "
        "tl_set_cursor ('QM/Cursors/Default') "
        "tl_enable_landing_window (false) tl_enable_kamikaze_mode (false) tl_set_only_direct_action (false) "
        "tl_light_group_icons (true) tl_set_icons_type (2) "
        "tl_show_directions () tl_hide_directions () tl_show_ranges () tl_hide_ranges () "
        "tl_desant_toggle () tl_desant_close () tl_toggle_reinforcement () "
        "tl_get_progress_bar ()");
    ASSERT_EQ(0, failed) << context.getLastError();
    // Compared before any further cycle, since the battle's own steps draw from this stream too.
    EXPECT_EQ(synchronised, OgreExt::Math::GetRandomPos());
    // A record runs two cycles after it is given, so a stray one would not show at once; four
    // cycles leave it time to be counted.
    for (int cycle = 0; cycle < 4; ++cycle)
        ASSERT_TRUE(runCycle());
    EXPECT_EQ(commandsBefore, ranCommands().size());
}
