/*
 * Closes a battle for the scripts and chooses where the game goes next. showMissionEndMessage
 * settles the text, records a victory, then asks in a box whose buttons run script code, and its
 * yes answer comes back in through missionFailed. That method and closeMissionAndExitToStrateg
 * differ in the code they hand to leaveMission, which runs it at once or after the statistics. The
 * battle is reached through mBattle, which is tested for null before each use.
 */
#include "TLScriptFunctions.h"

#include "Log.h"
#include "MessageBox.h"
#include "MsgBox.h"
#include "Profile.h"
#include "ScriptManager.h"
#include "TLBattleFlowHost.h"
#include "TLScriptHost.h"
#include "TextConvert.h"

#include <OgreColourValue.h>

namespace
{
// Pairs of button and script. Yes runs tl_mission_failed after a victory too, as that function
// does no more than leave for the main menu.
const char* const END_ACTIONS = "MsgBox/Yes|tl_mission_failed ()|MsgBox/No|toggle_pause ()";
// The pause is lifted before the module changes, because the end message left the battle paused.
const char* const TO_MAIN_MENU = "tl_set_paused (false, false) switch_module (\"MainMenu\") first=true";
const char* const TO_STRATEGIC_MAP = "switch_module (\"StrategLevel\")";
}

bool TLScriptFunctions::bindBattleEndFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_show_miss_vict_def_msg")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::showMissionEndMessage);
    else if (name == "tl_mission_failed")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::missionFailed);
    else if (name == "close_mission_and_exit_to_strateg")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::closeMissionAndExitToStrateg);
    else if (name == "make_exit_to_strateg_command")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::makeExitToStrategCommand);
    else if (name == "tl_network_planer_update")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::networkPlanerUpdate);
    else
        return false;
    return true;
}

// The text comes from the first source that has one: the final message already set, the mission's
// text for this outcome, then the fixed words.
void TLScriptFunctions::showMissionEndMessage(bool victory, bool /*second*/)
{
    StringW text = mFinalMessage;
    if (text.empty() && mBattle != nullptr && mHost != nullptr)
    {
        const std::pair<std::string, std::string> keys = mBattle->getMissionTextKeys();
        const std::string& key = victory ? keys.first : keys.second;
        if (!key.empty())
            text = mHost->getMissionText(key);
    }
    if (text.empty())
        text = victory ? u"You win!!!" : u"You defeat!!!";
    // The end of a battle belongs in the player's log, whichever way it went.
    logInfo("TLScriptFunctions::showMissionEndMessage", (victory ? "victory: " : "defeat: ") + utf16ToUtf8(text));
    Profile* profile = mBattle != nullptr ? mBattle->getCurrentProfile() : nullptr;
    if (victory && profile != nullptr)
        profile->addWonMission(mBattle->getMissionName(), getDifficultyLevel());
    if (mBattle != nullptr && mBattle->isInterfaceDisabledByScript())
        mBattle->setInterfaceDisabled(false);
    showMessageBox(text, MsgBox::TYPE_YES_NO, END_ACTIONS, "S_MenuExit", "S_Continue", false, "",
                   Ogre::ColourValue::White);
    // The second argument keeps the pause dialog away and brings up the cursor, which the box
    // needs.
    setPaused(true, true);
}

void TLScriptFunctions::missionFailed()
{
    leaveMission(TO_MAIN_MENU);
}

void TLScriptFunctions::closeMissionAndExitToStrateg()
{
    // Written before leaving, while the battle is still there to report.
    if (mBattle != nullptr)
        mBattle->writeBattleResult();
    leaveMission(TO_STRATEGIC_MAP);
}

// A battle from a base or the editor leaves at once; a plain battle shows
// the player its statistics, whose closing leaves.
void TLScriptFunctions::leaveMission(const std::string& code)
{
    // When the statistics cannot be shown, the call returns false and the code runs at once, so
    // the player is not stuck.
    if (mBattle != nullptr && mBattle->getActivationMode() == 0 && mBattle->showStatisticsThen(code))
        return;
    runHook(code);
}

void TLScriptFunctions::makeExitToStrategCommand()
{
    if (mBattle != nullptr)
        mBattle->exitToStrategicLevel();
}

int TLScriptFunctions::networkPlanerUpdate()
{
    // -1 stands for no battle.
    return mBattle != nullptr ? mBattle->checkNetworkBattleEnd() : -1;
}

int TLScriptFunctions::networkSimulatorUpdate()
{
    return mBattle != nullptr ? mBattle->updateSimulatorGame() : -1;
}
