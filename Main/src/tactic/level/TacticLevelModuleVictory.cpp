/*
 * Decides when a tactical battle is over and what the player is told about it. A countdown over
 * unpaused steps starts each check, which asks the mission's script function when mMode is 0 and
 * applies the automatic rules when it is 1. Those rules branch into network, single and campaign
 * battles, in that order of precedence. mContPlayAfterWinMis is the latch they share: once it is
 * set, neither kind of rule is evaluated again, so the branches that set it announce their result
 * once. Results reach the player through a timed script message or an end box whose buttons carry
 * script calls.
 */
#include "TacticLevelModule.h"

#include "Log.h"
#include "MessageBox.h"
#include "MsgBox.h"
#include "NetDebugInfo.h"
#include "QMCC.h"
#include "QMTimerManager.h"
#include "ScriptBinding.h"
#include "ScriptContext.h"
#include "TLBattleOnBase.h"
#include "TLBattlePlacerView.h"
#include "TLModuleServices.h"
#include "TLScriptFunctions.h"
#include "TLUIMinimap.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TacticLevelModuleNetworkInfo.h"
#include "TreeValues.h"

#include <OgreColourValue.h>

#include <cmath>
#include <map>

std::int32_t gMissionCheckCount = 0;
// While set, it lets the automatic rules run without a current profile. A campaign end that sets
// the return status clears it again.
bool gVictoryDebugEnabled = false;

namespace
{
const char* const CHECK = "TacticLevelModule::checkVictoryCondition";
const char* const FOUND_ENEMY = "FoundEnemy";
const char* const CAMPAIGN_ACTIONS =
    "MsgBox/Yes|close_mission_and_exit_to_strateg ()|MsgBox/No|tl_set_paused (false, true)";
const char* const TASK_ACTIONS = "MsgBox/Yes|tl_mission_failed ()|MsgBox/No|toggle_pause ()";
const char* const WRONG_RATIO_ACTIONS = "MsgBox/Yes|tl_mission_failed ()";
const char* const LEAVE_ACTIONS = "MsgBox/OK|tl_mission_failed ()";
const char16_t* const WRONG_RATIO_TEXT = u"Неправильное соотношение юнитов!!!";

// These numbers are the contract with the mission's script function, which returns one of them.
// Another number, or the -1 that stands in for a failed call, leaves the battle undecided.
enum MissionResult
{
    MISSION_WON = 0,
    MISSION_LOST = 1,
    MISSION_WRONG_RATIO = 2,
    MISSION_WON_GOES_ON = 3
};

// Compared with the GameTask of the battle placer's descriptor, so the values must stay as they
// are.
enum Task
{
    TASK_DESTROY_ALL = 0,
    TASK_HOLD_OUT = 1,
    TASK_CAPTURE = 2,
    TASK_DEFEND = 3
};

StringW resultText(bool won)
{
    return getTacticLevelText(won ? "IDS_YOU_WIN_BATTLE" : "IDS_YOU_LOSE_BATTLE");
}

// The result is script text that the timer holds: a victory with second unset gives
// "tl_show_miss_vict_def_msg (true,false)".
std::string endMessageScript(bool victory, bool second)
{
    return std::string("tl_show_miss_vict_def_msg (") + (victory ? "true," : "false,") + (second ? "true)" : "false)");
}

void startEndMessageTimer(const std::string& script)
{
    QMTimerManager* timers = QMTimerManager::getSingletonPtr();
    if (timers == nullptr)
    {
        logError(CHECK, "no timer manager: the end message '" + script + "' is not shown");
        return;
    }
    timers->addTimer(script, TacticLevelModule::END_MESSAGE_DELAY_SECONDS, false, false);
}
}

void TacticLevelModule::runVictoryCountdown()
{
    if (mPaused)
        return;
    // Paused steps do not count. From 3, the check runs on the third unpaused call; a counter that
    // starts at zero or below checks on the first one.
    --mCountEntrance;
    if (mCountEntrance > 0)
        return;
    checkVictoryCondition();
    mCountEntrance = VICTORY_CHECK_STEPS;
}

void TacticLevelModule::checkVictoryCondition()
{
    // In the editor nothing is checked and the loading screen is left alone. A mode other than 0
    // or 1 decides nothing but still reaches the hiding of the loading screen.
    const NetDebugInfo scope(CHECK);
    if (mShell->isEditorMode())
        return;
    if (mMode == 0)
        checkMissionRules();
    else if (mMode == 1)
        checkAutomaticRules();
    // A network battle has no other moment that ends its loading.
    hideLoadingScreenIfShown();
}

void TacticLevelModule::checkMissionRules()
{
    ScriptContext* context = getScriptContext();
    if (mContPlayAfterWinMis || mPaused || context == nullptr || mMissionInfo.luaFunction.empty())
        return;
    const LuaObject function = context->getGlobal(mMissionInfo.luaFunction);
    if (function.isNil())
        return;
    LuaObject answer;
    // Starting from -1 means that both logged failures below fall through to the default case, and
    // the function is asked again at the next check.
    std::int32_t result = -1;
    if (context->callFunctionForResult(answer, function) != 0)
        logError(CHECK, "the victory function '" + mMissionInfo.luaFunction + "' failed: " + context->getLastError());
    else if (!answer.isNumber() || !std::isfinite(answer.getNumber()))
        // An answer that is no number decides nothing rather than a victory.
        logError(CHECK, "the victory function '" + mMissionInfo.luaFunction + "' answered " + answer.typeName() +
                            ", not a number");
    else
        result = ScriptBinding::toInteger<std::int32_t>(answer.getNumber());
    refreshPendingMinimap();
    // The dump must come before the increment: it is written while the counter is still zero,
    // which gives a network battle a record of its units at that check.
    if (gMissionCheckCount == 0 && hasNetClient())
        dumpNetworkState();
    ++gMissionCheckCount;
    // The function has already been called by now, so its side effects happen even under the main
    // menu. Its answer is dropped without closing the latch, and a later check asks again.
    if (mShell->isMainMenuActive())
        return;
    switch (result)
    {
    case MISSION_WON:
        showVictoryMessageLater(true);
        mContPlayAfterWinMis = true;
        break;
    case MISSION_LOST:
        showDefeatMessageLater();
        mContPlayAfterWinMis = true;
        break;
    case MISSION_WRONG_RATIO:
    {
        StringW text = mMissionsText.getText("DontRightMission");
        if (text.empty())
            text = WRONG_RATIO_TEXT;
        showEndBox(text, MsgBox::TYPE_YES_NO, WRONG_RATIO_ACTIONS, "S_MenuExit", "S_Continue", false, "");
        mContPlayAfterWinMis = true;
        break;
    }
    // The latch stays open here, unlike in the other cases, so the mission's function keeps being
    // asked after this message.
    case MISSION_WON_GOES_ON:
        showVictoryMessageLater(false);
        break;
    default:
        break;
    }
}

void TacticLevelModule::refreshPendingMinimap()
{
    if (!mInterfaceRefreshPending)
        return;
    if (mMinimap != nullptr)
        mMinimap->invalidate();
    // Cleared even when there is no minimap, so a request does not wait for one to appear.
    mInterfaceRefreshPending = false;
}

void TacticLevelModule::checkAutomaticRules()
{
    if (mShell->isMainMenuActive() || (!gVictoryDebugEnabled && getCurrentProfile() == nullptr) ||
        mContPlayAfterWinMis || mPaused || mOnFrameStartedCount < AUTOMATIC_RULES_FIRST_STEP)
        return;
    // The network test comes first, so a battle with a net client never reaches the campaign or
    // placer rules.
    if (hasNetClient())
    {
        checkNetworkBattleEnd();
        refreshPendingMinimap();
        return;
    }
    if (!mShell->isCampaignRunning())
    {
        checkPlacerVictory();
        return;
    }
    checkCampaignRules();
}

std::int32_t TacticLevelModule::countPlacerUnits(int player) const
{
    const TLBattlePlacerView* placer = mUnitManager != nullptr ? mUnitManager->getBattlePlacer() : nullptr;
    return placer != nullptr ? placer->countPlayerUnits(player, true, true) : 0;
}

std::int32_t TacticLevelModule::countForces(int player) const
{
    // Units still held by the placer count as forces: a player with nothing alive and two units to
    // deploy has 2, and is not beaten yet.
    const std::int32_t alive = mUnitManager != nullptr ? mUnitManager->countAliveUnits(player, true) : 0;
    return alive + countPlacerUnits(player);
}

void TacticLevelModule::checkCampaignRules()
{
    const std::int32_t forces0 = countForces(0);
    const std::int32_t forces1 = countForces(1);
    if (forces0 > 0 && forces1 > 0)
        return;
    const std::int32_t side = getMySidePlayerNum();
    // With forces 3 against 0, side 0 has won and side 1 has lost. When both are at zero, neither
    // side wins.
    const bool won = (side == 0 && forces0 > 0) || (side == 1 && forces1 > 0);
    const bool baseToSeize = mBattleOnBase != nullptr && mBattleOnBase->getBaseOwner() != 0;
    mContPlayAfterWinMis = true;
    writeBattleResult();
    // This branch returns before the return status and the next module are set, because the battle
    // may still go on. Past it, a base to seize implies that the battle was not won.
    if (won && baseToSeize)
    {
        // The player leaves now or goes on to seize the base, whose seizure
        // writes the result the campaign reads.
        showEndBox(getTacticLevelText("YOU_WIN_BUT_CAN_BASE_SEIZE"), MsgBox::TYPE_YES_NO, CAMPAIGN_ACTIONS,
                   "IDS_MSG_BASE_SEIZE_QUESTION_EXIT", "IDS_MSG_BASE_SEIZE_QUESTION_CONTINUE", true, FOUND_ENEMY);
        sendSetPause(true);
        return;
    }
    showEndBox(resultText(won) + u" " + getTacticLevelText("IDS_MSG_KILL_ALL_UNITS_EXIT_QUESTION"),
               MsgBox::TYPE_YES_NO, CAMPAIGN_ACTIONS, "IDS_MSG_BASE_SEIZE_QUESTION_EXIT",
               "IDS_MSG_BASE_SEIZE_QUESTION_CONTINUE", true, FOUND_ENEMY);
    setReturnStatus(composeReturnStatus(won, baseToSeize, side, forces0));
    mShell->setNextModuleName(mShell->isCampaignRunning() ? "StrategLevel" : "MainMenu");
    sendSetPause(true);
    gVictoryDebugEnabled = false;
}

std::string TacticLevelModule::composeReturnStatus(bool won, bool baseToSeize, std::int32_t side,
                                                   std::int32_t forces0) const
{
    // A win by side 0 with no base to seize gives "Win_0", a loss gives "Win_-1", and a loss with
    // a base to seize gives "Return-1".
    std::string status = (baseToSeize ? "Return" : "Win_") + std::to_string(won ? side : -1);
    // A side that still has forces saw the other's last ship sail away.
    const std::int32_t retreating = forces0 > 0 ? 1 : -1;
    if (mUnitManager == nullptr)
        return status;
    // One living unit that left the battle is enough to replace the win or loss text. If player 0
    // still has forces and such a unit belongs to player 1, the status is "Retreat_1".
    for (const auto& entry : mUnitManager->getUnits())
    {
        const TLUnit& unit = *entry.second;
        if (!unit.isDead() && (unit.Flags & TLUnit::UF_LEFT_BATTLE) != 0 && unit.getPlayerId() == retreating)
            return "Retreat_" + std::to_string(retreating);
    }
    return status;
}

void TacticLevelModule::checkPlacerVictory()
{
    if (mUnitManager == nullptr)
        return;
    // In a cooperative battle the forces of player 0 are the ones counted, whatever the local
    // player's number.
    const int side = mCooperative ? 0 : mMyPlayerNum;
    const int enemy = getMySidePlayerNum() == 0 ? 1 : 0;
    // The own side is tested before the task, so if both sides are wiped out together the local
    // side loses.
    if (mUnitManager->countAliveUnits(side, true) == 0)
    {
        // Forces still to be deployed keep the battle going.
        if (countPlacerUnits(side) == 0)
            endTaskBattle(false);
        return;
    }
    const TLBattlePlacerView* placer = mUnitManager->getBattlePlacer();
    if (placer == nullptr)
        return;
    const bool enemyGone = countForces(enemy) == 0;
    bool won = false;
    if (askForPlacerVictory(placer->getGameDescriptor().GameTask, enemyGone, placer->isTimeOff(), won))
        endTaskBattle(won);
}

// True when the task decides the battle; `won` then says for whom.
bool TacticLevelModule::askForPlacerVictory(int task, bool enemyGone, bool timeUp, bool& won) const
{
    const bool baseIsMine = mMissionInfo.basePlayer == getMySidePlayerNum();
    // Time running out loses a destroy or capture task that is not yet fulfilled, but wins a
    // hold-out. Defending ends at once when the base is lost, and is won if the base is still held
    // when time is up. Wiping out the enemy does not by itself end the two base tasks.
    switch (task)
    {
    case TASK_DESTROY_ALL:
        won = enemyGone;
        return enemyGone || timeUp;
    case TASK_HOLD_OUT:
        won = true;
        return enemyGone || timeUp;
    case TASK_CAPTURE:
        won = baseIsMine;
        return baseIsMine || timeUp;
    case TASK_DEFEND:
        won = baseIsMine;
        return !baseIsMine || timeUp;
    default:
        return false;
    }
}

void TacticLevelModule::endTaskBattle(bool won)
{
    mContPlayAfterWinMis = true;
    showEndBox(resultText(won), MsgBox::TYPE_YES_NO, TASK_ACTIONS, "S_MenuExit", "S_Continue", true, FOUND_ENEMY);
    pauseForEndBox();
}

void TacticLevelModule::pauseForEndBox()
{
    if (mScriptFunctions)
        mScriptFunctions->setPaused(true, true);
}

void TacticLevelModule::showVictoryMessageLater(bool second)
{
    startEndMessageTimer(endMessageScript(true, second));
}

void TacticLevelModule::showDefeatMessageLater()
{
    startEndMessageTimer(endMessageScript(false, false));
}

void TacticLevelModule::writeBattleResult()
{
    // The tree is saved here, before the units write their results, and again at the end. Moving
    // this save below those writes would lose the state from before them. A failed save is logged
    // and does not stop the rest.
    const AttributeRef handedOver = mShell->getInterModuleData();
    if (handedOver && !QMCC::saveTree(RESULT_BEFORE_FILE, handedOver))
        logError("TacticLevelModule::writeBattleResult", std::string("cannot write ") + RESULT_BEFORE_FILE);
    if (mUnitManager != nullptr)
    {
        TLUnitManager::UnitVector units;
        mUnitManager->getAllUnits(&units, -1);
        for (TLUnit* unit : units)
            unit->writeBattleResult();
    }
    // Without a handed-over tree the units have still written their results, but there is nothing
    // to add the bomb count to or to save.
    if (!handedOver)
        return;
    if (const ObjectAttributeRef common = getHandedOverCommonInfo())
        writeChildValue<IntegerAttribute>(common, "BioBombUseCount", mBioBombUseCount);
    if (!QMCC::saveTree(RESULT_AFTER_FILE, handedOver))
        logError("TacticLevelModule::writeBattleResult", std::string("cannot write ") + RESULT_AFTER_FILE);
}

std::int32_t TacticLevelModule::checkNetworkEndByLimits()
{
    // Answers -1 while no limit is reached, 0 when the local player reached the frag limit, and 1
    // when time ran out or another player got there.
    const TLBattlePlacerView* placer = mUnitManager != nullptr ? mUnitManager->getBattlePlacer() : nullptr;
    if (placer != nullptr && placer->isTimeOff())
    {
        showEndBox(getTacticLevelText("IDS_NETWORK_END_BY_TIMER"), MsgBox::TYPE_OK, LEAVE_ACTIONS, "S_MenuExit", "",
                   true, FOUND_ENEMY);
        pauseForEndBox();
        return 1;
    }
    const std::int32_t limit = mNetworkInfo ? mNetworkInfo->getFragLimit() : 0;
    // A limit of zero switches the frag rule off. It also covers a missing mNetworkInfo, which is
    // why the pointer can be used below without another test.
    if (limit == 0 || mUnitManager == nullptr)
        return -1;
    const std::int32_t players = static_cast<std::int32_t>(mNetworkInfo->getPlayerCount());
    // The lowest player number is found first if several have reached the limit. With a limit of
    // 10 and frags of 4 and 10, player 1 gets 0 and player 0 gets 1.
    for (std::int32_t player = 0; player < players; ++player)
        if (mUnitManager->getFrags(player) >= limit)
            return player == mMyPlayerNum ? 0 : 1;
    return -1;
}

std::int32_t TacticLevelModule::checkNetworkBattleEnd()
{
    const std::int32_t limits = checkNetworkEndByLimits();
    if (limits != -1)
        return limits;
    if (mUnitManager == nullptr || !mNetworkInfo)
        return -1;
    std::map<std::int32_t, std::int32_t> forces;
    const std::int32_t players = static_cast<std::int32_t>(mNetworkInfo->getPlayerCount());
    // Forces are added up by team, so a beaten player stays in the battle through his allies. If
    // players 0 and 1 share a team and have 2 and 0 while player 2 has 3, two teams are left and
    // the battle goes on.
    for (std::int32_t player = 0; player < players; ++player)
        forces[mNetworkInfo->getPlayerTeam(player)] += countForces(player);
    int teamsLeft = 0;
    std::int32_t lastTeam = -1;
    for (const auto& [team, count] : forces)
        if (count > 0)
        {
            ++teamsLeft;
            lastTeam = team;
        }
    // With one team left, lastTeam is the winner; with none it is still -1 and everybody loses.
    if (teamsLeft >= 2)
        return -1;
    mContPlayAfterWinMis = true;
    // A local player outside the parameters' list has no team to win with.
    const bool won = lastTeam != -1 && mMyPlayerNum >= 0 && mMyPlayerNum < players &&
                     lastTeam == mNetworkInfo->getPlayerTeam(mMyPlayerNum);
    showEndBox(resultText(won), MsgBox::TYPE_OK, LEAVE_ACTIONS, "", "", false, "");
    pauseForEndBox();
    // The end has been shown by now, yet the answer is -1, since the result speaks for the time
    // and frag limits alone.
    return -1;
}

void TacticLevelModule::exitToStrategicLevel()
{
    if (!mShell->isCampaignRunning())
        return;
    // The next module is chosen and the pause sent before the player answers. The No action lifts
    // the pause again, and the latch is not touched, so the victory checks can resume.
    mShell->setNextModuleName("StrategLevel");
    sendSetPause(true);
    showEndBox(getTacticLevelText("IDS_ARE_YOU_SURE_EXIT_TO_STRATEG"), MsgBox::TYPE_YES_NO, CAMPAIGN_ACTIONS, "", "",
               true, "");
}

void TacticLevelModule::showEndBox(const StringW& text, int type, const std::string& actions,
                                   const std::string& yesKey, const std::string& noKey, bool centred,
                                   const std::string& picture)
{
    showMessageBox(text, type, actions, yesKey, noKey, centred, picture, Ogre::ColourValue::White);
}
