// The battle's hot keys as the keyboard delivers them (one event a press).
// Keys are local input: whatever changes the battle leaves through the
// selection, direct-control, pause and speed commands, so a network game
// changes on every machine in the same cycle.  The rows that change the
// battle by themselves act only in single play or with debug controls,
// which a network game never has.

#include "TacticLevelModule.h"

#include "AICJustFlyDistance.h"
#include "AIOExecuteCommands.h"
#include "AIOrdersQueue.h"
#include "GameConsole.h"
#include "MessageBox.h"
#include "MsgBox.h"
#include "NetClient.h"
#include "QMIndicatorManager.h"
#include "ScriptContext.h"
#include "TextConvert.h"
#include "TLAISupervisor.h"
#include "TLCameraControllerManager.h"
#include "TLGodViewCameraController.h"
#include "TLModuleServices.h"
#include "TLScriptFunctions.h"
#include "TLStatisticsWindow.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"

#include "OgreExt/KeyCode.h"
#include "OgreExt/KeyEvent.h"

#include <OgreCamera.h>
#include <OgreOverlayElement.h>

#include <algorithm>
#include <string>

namespace
{
constexpr int LINE_SELECT_GROUP = 25;
constexpr int LINE_GROUP_SELECTION = 26;
constexpr float LEAVING_PLANE_FLIGHT = 200.0f;
constexpr float OVERVIEW_HEIGHT = 1000.0f;
constexpr float KEY_BOMB_RADIUS = 50.0f;
constexpr float KEY_BOMB_POWER = 1000.0f;
constexpr float KEY_BOMB_INNER_RADIUS = 30.0f;
constexpr float EMPTY_TANK = 0.1f;
constexpr std::int32_t ORDER_CLICK_ROTATE = 3;
const char* const PAUSED_BOX_ACTION = "MsgBox/OK|tl_set_paused (false, true)";
const char* const SHOW_PAUSED = "!show_paused!";

// F8's switch is the program's, not a battle's.
bool gWireframe = false;

bool noModifier(const OgreExt::KeyEvent& event)
{
    return !event.isControlDown() && !event.isShiftDown() && !event.isAltDown();
}

// The digit a group key shows: "1" … "9", and "0" for the last key.
char groupDigit(int key)
{
    return key == OgreExt::KC_0 ? '0' : static_cast<char>('1' + key - OgreExt::KC_1);
}

std::string activeController()
{
    return TLCameraControllerManager::activeControllerName();
}
}

bool TacticLevelModule::isOverviewActive() const
{
    return activeController() == "CCGodView";
}

bool TacticLevelModule::controlsUnit() const
{
    return getPlayerUnit(mMyPlayerNum) != nullptr;
}

// The chat line takes every key while it is open; Enter sends it and gives
// the keys back to the battle.
void TacticLevelModule::sendChatLine(OgreExt::KeyEvent& event)
{
    if (theNetClient == nullptr || mChatInputArea == nullptr || !mChatInputArea->isVisible())
        return;
    theNetClient->sendChatMessage(utf8ToUtf16(mChatInputArea->getCaption()));
    mChatInputArea->hide();
    mChatInputArea->setCaption(Ogre::DisplayString());
    event.consume();
    mIsInterfaceDisabledByScript = false;
}

void TacticLevelModule::handleHotKey(OgreExt::KeyEvent& event)
{
    const int key = event.getKey();
    if (key >= OgreExt::KC_1 && key <= OgreExt::KC_0)
    {
        handleGroupKey(event);
        return;
    }
    switch (key)
    {
    case OgreExt::KC_ESCAPE: handleEscapeKey(event); break;
    case OgreExt::KC_TAB: handleNextUnitKey(event); break;
    case OgreExt::KC_W:
        if (event.isControlDown() && !event.isAltDown() && !event.isShiftDown() && mScriptFunctions)
            mScriptFunctions->retreatSelected();
        break;
    case OgreExt::KC_E: handleExplosionKey(event); break;
    case OgreExt::KC_R: handleRotateModeKey(event); break;
    case OgreExt::KC_U: handleDirectControlKey(event); break;
    case OgreExt::KC_I: handleLastMessageKey(event); break;
    case OgreExt::KC_A:
    case OgreExt::KC_S:
    case OgreExt::KC_Z: handleSelectionKey(event); break;
    case OgreExt::KC_D: handleOrderLinesKey(event); break;
    case OgreExt::KC_F: handleFuelAndLaunchKey(event); break;
    case OgreExt::KC_APOSTROPHE: resetGameSpeed(); break;
    case OgreExt::KC_M: runHotKeyScript("tl_main_gui_toggle_minimap", nullptr); event.consume(); break;
    case OgreExt::KC_F1: handleHelpKey(event); break;
    case OgreExt::KC_F8: handleWireframeKey(event); break;
    case OgreExt::KC_HOME: handleOverviewKey(event); break;
    default: break;
    }
}

// A network client's request goes to the host, which alone changes the
// speed; the player who pressed sees his line either way.
void TacticLevelModule::resetGameSpeed()
{
    if (mScriptFunctions)
        mScriptFunctions->setGameSpeed(1.0f);
    constexpr int speedLine = 12;
    addMessage(getTacticLevelText("IDS_GAME_SPEED") + u": 1", speedLine, Ogre::ColourValue::Red);
}

// The game menu of the last case belongs to the front end; until it is
// there Escape only gives up what it can give up.
void TacticLevelModule::handleEscapeKey(OgreExt::KeyEvent& event)
{
    if (msgBoxShown() || (theTLStatisticsWindow != nullptr && theTLStatisticsWindow->isShown()))
        return;
    if (mActivationMode == 1 || mActivationMode == 2)
    {
        if (mScriptFunctions)
            mScriptFunctions->makeExitToStrategCommand();
        event.consume();
        return;
    }
    const std::string camera = activeController();
    if ((camera == "CCShip" || camera == "CCPlane") && !mOnlyDirectAction)
    {
        sendUnitDirectControlClick(mMyPlayerNum, nullptr);
        event.consume();
    }
}

// The script runs in the battle's context; a failing one is the mission
// maker's to fix, the key goes on.
void TacticLevelModule::runHotKeyScript(const char* function, const char* argument) const
{
    ScriptContext* context = getScriptContext();
    if (context == nullptr)
        return;
    const LuaObject callee = context->getGlobal(function);
    if (argument != nullptr)
        context->callFunction(callee, std::string(argument));
    else
        context->callFunction(callee);
}

void TacticLevelModule::handleGroupKey(OgreExt::KeyEvent& event)
{
    if (!isOverviewActive())
        return;
    const int key = event.getKey();
    const std::string group = "default_" + std::to_string(key);
    const bool store = event.isControlDown();
    runHotKeyScript(store ? "tl_main_gui_group_selection" : "tl_main_gui_select_group", group.c_str());
    event.consume();
    if (!store && (mUnitManager == nullptr || mUnitManager->getSelection(mMyPlayerNum).empty()))
        return;
    StringW text = getTacticLevelText(store ? "IDS_GROUP_SELECTION" : "IDS_SELECT_GROUP");
    text += u' ';
    text += static_cast<char16_t>(groupDigit(key));
    addMessage(text, store ? LINE_GROUP_SELECTION : LINE_SELECT_GROUP, Ogre::ColourValue::Red);
}

// Ctrl+Tab hands the controls on along the player's ships, or along his
// aircraft; Shift goes the other way.
void TacticLevelModule::handleNextUnitKey(const OgreExt::KeyEvent& event)
{
    TLUnit* current = getPlayerUnit(mMyPlayerNum);
    if (!event.isControlDown() || current == nullptr || mUnitManager == nullptr)
        return;
    TLUnitManager::UnitVector list;
    if ((current->Flags & TLUnit::UF_SHIP) != 0)
    {
        mUnitManager->getShipsAndPlanes(&list, getMySidePlayerNum());
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const TLUnit* unit) { return (unit->Flags & TLUnit::UF_SHIP) == 0; }),
                   list.end());
    }
    else
    {
        // The flown aircraft is not selectable while flown, but stays in the
        // round.
        mUnitManager->getPlanesByType(&list, std::string(), false, getMySidePlayerNum());
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [current](const TLUnit* unit) { return unit != current && !unit->isSelectable(); }),
                   list.end());
    }
    const auto at = std::find(list.begin(), list.end(), current);
    if (at == list.end())
        return;
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(list.size());
    const std::ptrdiff_t step = event.isShiftDown() ? count - 1 : 1;
    TLUnit* next = list[static_cast<std::size_t>(((at - list.begin()) + step) % count)];
    if (!hasNetClient() && (current->Flags & TLUnit::UF_IS_PLANE) != 0 && current->getOrdersQueue() != nullptr)
    {
        auto* order = new AIOExecuteCommands();
        order->addCommand(new AICJustFlyDistance(LEAVING_PLANE_FLIGHT));
        current->getOrdersQueue()->setOrder(order, false);
    }
    sendUnitDirectControlClick(mMyPlayerNum, nullptr);
    sendUnitDirectControlClick(mMyPlayerNum, next);
}

void TacticLevelModule::handleExplosionKey(OgreExt::KeyEvent& event)
{
    if (!mDebugControlUnits)
        return;
    Ogre::Vector3 point;
    if (mUnitManager != nullptr && pickCursorPoint(point))
        mUnitManager->makeGlobalBombExplosion(point, KEY_BOMB_RADIUS, KEY_BOMB_POWER, KEY_BOMB_INNER_RADIUS, false,
                                              nullptr, mMyPlayerNum);
    event.consume();
}

// Ctrl+R arms the turn-to-point click for a selection with ships in it.
void TacticLevelModule::handleRotateModeKey(OgreExt::KeyEvent& event)
{
    const bool allThree = event.isControlDown() && event.isAltDown() && event.isShiftDown();
    if (!allThree && event.isControlDown() && isOverviewActive() && !isDeployMode(mMyPlayerNum)
        && mUnitManager != nullptr)
    {
        const bool ships = mUnitManager->getSelection(mMyPlayerNum).hasUnitWithFlags(TLUnit::UF_SHIP);
        std::int32_t& mode = mUnitManager->ForcedCursorMode;
        mode = ships && mode != ORDER_CLICK_ROTATE ? ORDER_CLICK_ROTATE : 0;
    }
    event.consume();
}

void TacticLevelModule::handleDirectControlKey(OgreExt::KeyEvent& event)
{
    if (activeController() == "CCMissile" || msgBoxShown() || mOnlyDirectAction)
        return;
    if (event.isShiftDown() && !isMissionInfoVisible() && mUnitManager != nullptr)
    {
        const SharedRef<TLUnit> previous = mUnitManager->getUnit(mPreviousPlayerUnitName);
        if (previous && !previous->isDead())
            sendUnitDirectControlClick(mMyPlayerNum, previous.get());
    }
    else if (noModifier(event))
    {
        sendUnitDirectControlClick(mMyPlayerNum, nullptr);
        event.consume();
    }
}

void TacticLevelModule::handleLastMessageKey(OgreExt::KeyEvent& event)
{
    if (event.isControlDown() && event.isShiftDown() && !event.isAltDown() && mIndicatorManager != nullptr)
        mIndicatorManager->setVisible(!mIndicatorManager->isVisible());
    else if (noModifier(event) && !msgBoxShown() && !mLastMessage.empty())
    {
        std::string action;
        if (!mPaused && mScriptFunctions)
        {
            mScriptFunctions->setPaused(true, true);
            action = PAUSED_BOX_ACTION;
        }
        showMessageBox(mLastMessage, MsgBox::TYPE_OK, action);
    }
    event.consume();
}

// A, S and Z: the selection keys of the overview.
void TacticLevelModule::handleSelectionKey(OgreExt::KeyEvent& event)
{
    if (mUnitManager == nullptr)
        return;
    const bool ctrl = event.isControlDown();
    const bool shift = event.isShiftDown();
    const bool alt = event.isAltDown();
    switch (event.getKey())
    {
    case OgreExt::KC_A:
        if (controlsUnit())
            return;
        mUnitManager->selectAll(mMyPlayerNum, !ctrl, ctrl && shift, false);
        break;
    case OgreExt::KC_S:
        if (!isOverviewActive())
            return;
        if (ctrl && shift && !alt)
            mUnitManager->selectAll(mMyPlayerNum, false, false, true);
        else if (alt && shift && !hasNetClient())
            handleVictoryDebugKey(ctrl);
        break;
    default:
        if (!isOverviewActive() || controlsUnit())
            return;
        mUnitManager->selectSameTypes(mMyPlayerNum, !ctrl);
        break;
    }
    event.consume();
}

// Alt+Shift+S in single play: the battle's end judged without a profile,
// or with Ctrl a gun turret to shoot at.
void TacticLevelModule::handleVictoryDebugKey(bool turret)
{
    if (!turret)
    {
        gVictoryDebugEnabled = true;
        return;
    }
    TLAISupervisor::createDefaultUnitModification("Turret_20x1", "pushka_01", 0,
                                                  appendNewAINode(getPlayerData(0).aiRoots), Ogre::Vector3::ZERO,
                                                  false, "", "");
}

void TacticLevelModule::handleOrderLinesKey(OgreExt::KeyEvent& event)
{
    if (mPaused || !isOverviewActive() || mUnitManager == nullptr)
        return;
    if (event.isControlDown())
    {
        if (event.isShiftDown())
            for (const auto& [name, unit] : mUnitManager->getUnits())
                unit->AlwaysShowOrderLines = !unit->AlwaysShowOrderLines;
        else
            mUnitManager->HideOrderLines = !mUnitManager->HideOrderLines;
        event.consume();
        return;
    }
    if (noModifier(event) && !isEditorMode() && mLandingWindowEnabled && mScriptFunctions)
        mScriptFunctions->toggleDesant();
}

void TacticLevelModule::handleFuelAndLaunchKey(const OgreExt::KeyEvent& event)
{
    if (!mDebugControlUnits || hasNetClient() || !event.isAltDown() || !event.isShiftDown())
        return;
    for (const SharedRef<TLUnit>& unit : localSelection())
        if (event.isControlDown())
            unit->tryLaunchAmmo();
        else
            unit->FuelPercent = EMPTY_TANK;
}

void TacticLevelModule::handleHelpKey(OgreExt::KeyEvent& event)
{
    if (msgBoxShown() || event.isAltDown() || event.isShiftDown())
        return;
    if (event.isControlDown())
    {
        if (!mDebugControlUnits || theGameConsole == nullptr || !theGameConsole->hasConsoleSupport())
            return;
        if (mScriptFunctions)
            mScriptFunctions->setPaused(!mPaused, true);
        if (isConsoleVisible())
            hideConsole();
        else
            theGameConsole->show();
        event.consume();
        return;
    }
    if (isDeployMode(mMyPlayerNum))
        showMessageBox(mMissionsText.getText("deploy_help_string"), MsgBox::TYPE_OK, std::string());
    else if (!isConsoleVisible())
        showMessageBox(mMissionsText.getText(activeController() == "CCPlane" ? "plane_help_string"
                                                                              : "tactic_level_hotkeys"),
                       MsgBox::TYPE_OK, SHOW_PAUSED);
}

void TacticLevelModule::handleWireframeKey(OgreExt::KeyEvent& event)
{
    if (!mDebugControlUnits || !noModifier(event))
        return;
    gWireframe = !gWireframe;
    if (mCamera != nullptr)
        mCamera->setPolygonMode(gWireframe ? Ogre::PM_WIREFRAME : Ogre::PM_SOLID);
    event.consume();
}

// Ctrl+Home brings the overview back over the place of the last direct
// control; a network player only moves it while he is in it.
void TacticLevelModule::handleOverviewKey(const OgreExt::KeyEvent& event)
{
    if (!event.isControlDown() || mCCM == nullptr || (hasNetClient() && !isOverviewActive()))
        return;
    mCCM->activate("CCGodView");
    if (TLGodViewCameraController* overview = getOverviewCamera())
        overview->setPosition(Ogre::Vector3(mDirectControlPoint.x, OVERVIEW_HEIGHT, mDirectControlPoint.z));
}
