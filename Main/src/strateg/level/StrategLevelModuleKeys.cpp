// The module's key presses: the hot keys of the map, the debug keys, help,
// and Escape, which closes the topmost strategic window.

#include "StrategLevelModule.h"

#include "GameConsole.h"
#include "GuiTextLocalizer.h"
#include "Log.h"
#include "MessageBox.h"
#include "SLDateTime.h"
#include "SLMainAI.h"
#include "SLMainScreen.h"
#include "SLMapStateMachine.h"
#include "SLMessageManager.h"
#include "SLBaseGui.h"
#include "SLOptionsGUI.h"
#include "SLPersonInfoPanel.h"
#include "SLPopupMenu.h"
#include "SLStrategMap.h"
#include "SLZoneSelectedState.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TacticLevelModule.h"

#include "OgreExt/GuiSystem.h"
#include "OgreExt/KeyCode.h"
#include "OgreExt/KeyEvent.h"

#include <OgreCamera.h>
#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>

namespace
{
// Labels the log lines of keyPressed and of the overlay listing it can trigger.
const char* const KEYS_FUNCTION = "StrategLevelModule::keyPressed";
const char* const CLOSE_FLAG = "options_close_btn";

void runKeyScript(const std::string& code)
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    if (scripts != nullptr)
        scripts->getCurrentContext()->doString(code);
}

// Looks the global up before calling it, so that a missing Lua function leaves a warning instead
// of a failed call. The caller isn't told: closeMessagePanels counts the key as handled in both
// cases.
void callKeyFunction(const std::string& name)
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    if (scripts == nullptr)
        return;
    const LuaObject function = scripts->getCurrentContext()->getGlobal(name);
    if (function.isFunction())
        scripts->getCurrentContext()->callFunction(function);
    else
        logWarning("StrategLevelModule::closeTopWindow", "no Lua function '" + name + "'");
}

bool isCtrlShift(const OgreExt::KeyEvent& event)
{
    return event.isControlDown() && event.isShiftDown();
}

// The map's switches a key toggles; with Shift the second one, where there
// is one.
struct OptionKey
{
    int key;
    const char* plain;
    // Null where Shift makes no difference: Shift+W toggles WeatherOpt just as W does.
    const char* shifted;
    // The first switch also ends the tutorial's wait for the options.
    bool setsCloseFlag;
};

// handleMapOptionKey takes the first row whose key matches and looks at no modifier but Shift, so
// a key listed here never gets as far as the debug or order keys. A row for E, say, would cut off
// the escort order.
const OptionKey OPTION_KEYS[] = {{OgreExt::KC_W, "WeatherOpt", nullptr, false},
                                 {OgreExt::KC_I, "FishIconsOpt", "BaseIconsOpt", false},
                                 {OgreExt::KC_F, "FishFlagsOpt", "BaseFlagsOpt", true},
                                 {OgreExt::KC_V, "VRangeOpt", nullptr, true},
                                 {OgreExt::KC_N, "ZoneNamesOpt", nullptr, true}};

// The orders a key gives the selected formation on the map.
struct OrderKey
{
    int key;
    const char* script;
};

const OrderKey ORDER_KEYS[] = {{OgreExt::KC_E, "sl_menuitem_escort ()"},
                               {OgreExt::KC_S, "sl_menuitem_stop_formation ()"}};

void logVisibleOverlays()
{
    logInfo(KEYS_FUNCTION, "--------------- visible overlay ----------------");
    Ogre::OverlayManager::OverlayMapIterator overlays = Ogre::OverlayManager::getSingleton().getOverlayIterator();
    while (overlays.hasMoreElements())
    {
        const Ogre::Overlay* overlay = overlays.getNext();
        if (overlay->isVisible())
            logInfo(KEYS_FUNCTION, "name " + overlay->getName());
    }
    logInfo(KEYS_FUNCTION, "--------------- visible overlay end ----------------");
}
}

// Sorts a press by priority: Escape and name editing, then the keys of every screen, then, on
// screen 0 alone, the switches, the debug keys and the commands. The first handler to return true
// ends the search. That doesn't always consume the event: Z, for one, is handled but left
// unconsumed.
void StrategLevelModule::keyPressed(OgreExt::KeyEvent* event)
{
    if (event == nullptr || event->isConsumed()
        || (theSLMessageManager != nullptr && theSLMessageManager->isMessageBoxShown()))
        return;
    // While a name is being edited, a W in it must not toggle the weather, so keys other than
    // Escape leave here untouched. Escape is consumed only when closeTopWindow has closed
    // something.
    if (event->getKey() == OgreExt::KC_ESCAPE || mNameEditing)
    {
        if (event->getKey() == OgreExt::KC_ESCAPE && closeTopWindow())
            event->consume();
        return;
    }
    closePopupMenu();
    if (handleGeneralKey(*event) || mScreen != 0)
        return;
    // Modal input holds back the commands alone: the switches and debug keys still work under it,
    // and handleMapCommandKey decides what remains of the rest.
    const bool modal = isModalInputShown();
    if (!handleMapOptionKey(*event) && !handleDebugMapKey(*event))
        handleMapCommandKey(*event, modal);
}

bool StrategLevelModule::isModalInputShown() const
{
    const OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    return (gui != nullptr && gui->getCurrentKeeper() != nullptr)
           || (theSLMessageManager != nullptr && theSLMessageManager->isImportantShown());
}

// The keys of every screen; true when the key is done with.
bool StrategLevelModule::handleGeneralKey(OgreExt::KeyEvent& event)
{
    // There are three ways out: break consumes the key, return true ends the handling but leaves
    // the event unconsumed, and return false passes the key on to the map's handlers, which run on
    // screen 0 only.
    switch (event.getKey())
    {
    case OgreExt::KC_Q:
        if (!isCtrlShift(event) || !mDebugMode)
            return false;
        mHomeCountryAI = !mHomeCountryAI;
        if (theSLMessageManager != nullptr)
            theSLMessageManager->addLine(mHomeCountryAI ? u"mIsMetropilyAIEnabled" : u"mIsMetropilyAIDisabled", false);
        break;
    case OgreExt::KC_C:
        // Plain C must pass on, since orderSelectedByKey uses it for zone capture.
        if (!isCtrlShift(event))
            return false;
        mDebugMode = !mDebugMode;
        if (theGameConsole != nullptr)
            theGameConsole->println(mDebugMode ? "Debug mode on" : "Debug mode off");
        break;
    case OgreExt::KC_O:
        // Ctrl+O without Shift passes on to handleDebugMapKey, which toggles the danger map with
        // it.
        if (!isCtrlShift(event))
            return false;
        logVisibleOverlays();
        break;
    case OgreExt::KC_U:
        break;
    case OgreExt::KC_LEFT:
    case OgreExt::KC_RIGHT:
        if (mScreen == 1)
            cycleOwnBase(event.getKey() == OgreExt::KC_LEFT);
        break;
    case OgreExt::KC_RETURN:
        if (!isHistoricMessageShown())
            return true;
        hideHistoricMessage();
        break;
    case OgreExt::KC_F1:
        if (event.isAltDown() || event.isControlDown() || event.isShiftDown())
            return true;
        showHelp();
        break;
    case OgreExt::KC_F2:
        flipDebugOverlay();
        renameInBaseWindow();
        return true;
    default:
        return false;
    }
    event.consume();
    return true;
}

bool StrategLevelModule::handleMapOptionKey(const OgreExt::KeyEvent& event)
{
    if (event.getKey() == OgreExt::KC_Z)
    {
        // Asks the input reader, not the event, so only the left Ctrl picks ZBordersOpt; with the
        // right one Z toggles ZonesOpt.
        mMap->toggleOption(isKeyDown(OgreExt::KC_LCONTROL) ? "ZBordersOpt" : "ZonesOpt");
        return true;
    }
    for (const OptionKey& entry : OPTION_KEYS)
    {
        if (entry.key != event.getKey())
            continue;
        // Shift+F picks BaseFlagsOpt and leaves the tutorial flag alone, while Shift+V has no
        // second switch, so it toggles VRangeOpt and sets the flag.
        const bool second = event.isShiftDown() && entry.shifted != nullptr;
        mMap->toggleOption(second ? entry.shifted : entry.plain);
        if (entry.setsCloseFlag && !second)
            setTutorialFlag(CLOSE_FLAG, true);
        return true;
    }
    return false;
}

bool StrategLevelModule::handleDebugMapKey(OgreExt::KeyEvent& event)
{
    if (!event.isControlDown() || !mDebugMode)
        return false;
    switch (event.getKey())
    {
    case OgreExt::KC_G:
        mMap->toggleOption("GridOpt");
        return true;
    case OgreExt::KC_O:
        mMap->toggleOption("DangerMapOpt");
        event.consume();
        return true;
    case OgreExt::KC_P:
        mMap->toggleOption("PassMapOpt");
        return true;
    case OgreExt::KC_B:
        if (mCamera != nullptr)
            mCamera->setPolygonMode(mCamera->getPolygonMode() == Ogre::PM_WIREFRAME ? Ogre::PM_SOLID
                                                                                    : Ogre::PM_WIREFRAME);
        // False although the wireframe was switched: the same Ctrl+B goes on to
        // handleMapCommandKey and, with a formation selected, also gives its order.
        return false;
    default:
        return false;
    }
}

void StrategLevelModule::handleMapCommandKey(const OgreExt::KeyEvent& event, bool modal)
{
    const int key = event.getKey();
    // These two keys still count under modal input, where they close a historic message if one is
    // shown and otherwise do nothing.
    if (key == OgreExt::KC_SPACE || key == OgreExt::KC_PAUSE)
    {
        if (!modal)
            runKeyScript("sl_main_pausebtn ()");
        else if (isHistoricMessageShown())
            hideHistoricMessage();
        return;
    }
    if (modal)
        return;
    if (key == OgreExt::KC_LBRACKET || key == OgreExt::KC_RBRACKET)
        changeSpeedByKey(key == OgreExt::KC_RBRACKET);
    else if (key == OgreExt::KC_M)
        runKeyScript(event.isControlDown() ? "sl_main_control_btn ()" : "sl_main_messager_maximize_btn ()");
    else if (mMap->getSelectedFormation() != nullptr)
        orderSelectedByKey(event);
}

// Steps the time scale by one through the button scripts, up to 4. From 2, faster runs
// sl_main_timescalebtn3() and slower sl_main_timescalebtn1(); from 1, slower runs the pause
// script. At 4, faster does nothing. At 0, which a missing SLDateTime also gives, slower does
// nothing and faster runs sl_main_timescalebtn1().
void StrategLevelModule::changeSpeedByKey(bool faster)
{
    const std::int32_t speed = theSLDateTime != nullptr ? theSLDateTime->getScale() : 0;
    if (faster && speed + 1 <= 4)
        runKeyScript("sl_main_timescalebtn" + std::to_string(speed + 1) + "()");
    else if (!faster && speed == 1)
        runKeyScript("sl_main_pausebtn ()");
    else if (!faster && speed > 1)
        runKeyScript("sl_main_timescalebtn" + std::to_string(speed - 1) + "()");
}

void StrategLevelModule::orderSelectedByKey(const OgreExt::KeyEvent& event)
{
    const int key = event.getKey();
    for (const OrderKey& entry : ORDER_KEYS)
        if (entry.key == key)
            runKeyScript(entry.script);
    // Ctrl+P is kept out because it is the debug key of PassMapOpt, and C is ignored while the map
    // is already in ZoneCapture mode.
    if (key == OgreExt::KC_P && !event.isControlDown())
        runKeyScript("sl_menuitem_patrol ()");
    else if (key == OgreExt::KC_C && mMap->getMapMode() != "ZoneCapture")
        runKeyScript("sl_menuitem_zone_capture ()");
    else if (key == OgreExt::KC_B)
        runKeyScript(event.isControlDown() ? "sl_menuitem_go_to_base_and_report ()" : "sl_menuitem_go_to_base ()");
}

void StrategLevelModule::flipDebugOverlay()
{
    if (!mDebugMode)
        return;
    // The flag flips even if no such overlay exists, so it records what was asked for, not what is
    // on screen.
    mDebugOverlayShown = !mDebugOverlayShown;
    if (Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().getByName("SL/DebugOverlay"))
    {
        if (mDebugOverlayShown)
            overlay->show();
        else
            overlay->hide();
    }
}

// The help's texts are the tactical level's when it has them, else the
// interface's, else the module's own.
StringW StrategLevelModule::getHelpText(const std::string& key) const
{
    StringW text = theTacticLevelModule != nullptr ? theTacticLevelModule->getMissionsText().getText(key) : StringW();
    if (text.empty())
        text = getGuiText(key);
    // A text equal to its own key counts as missing too, so a lookup that hands the key back still
    // falls through to mTexts.
    if (text.empty() || text == utf8ToUtf16(key))
        text = mTexts.getText(key);
    return text;
}

void StrategLevelModule::showHelp()
{
    if (mMissionMode)
    {
        showInfo();
        return;
    }
    if (mBaseWindow && mBaseWindow->isVisible())
    {
        runKeyScript("sl_base_help_btn ()");
        return;
    }
    // Without a main AI the help is the one for peace.
    const bool war = mMainAI && mMainAI->isWar();
    const StringW text = getHelpText(war ? "IDS_STRATEG_LEVEL_HELP_WAR" : "IDS_STRATEG_LEVEL_HELP_PEACE") + u"\n"
                         + getHelpText("IDS_STRATEG_LEVEL_HELP_FOR_ALL");
    ::showMessageBox(text, 0, "", "", "", false, "", Ogre::ColourValue::White);
    // Space runs this same script whatever the state, so paused() is checked here to keep help
    // from running it on a game that already stands still.
    if (!paused())
        runKeyScript("sl_main_pausebtn ()");
}

// Closes one thing per press, from the topmost down, and returns true if it did; a later step runs
// only when the earlier ones found nothing to close. A new window belongs at the place in this
// order that matches what may cover it.
bool StrategLevelModule::closeTopWindow()
{
    if (closePopupMenu())
        return true;
    if (Ogre::OverlayElement* root = getPopupRoot(); root != nullptr && root->isVisible())
    {
        root->hide();
        return true;
    }
    if (mNameEditing)
    {
        endNameEditing();
        return true;
    }
    return closeTopPanel() || closeMessagePanels() || leaveMapState();
}

bool StrategLevelModule::closeTopPanel()
{
    if (theSLPersonInfoPanel != nullptr && theSLPersonInfoPanel->isVisible())
    {
        theSLPersonInfoPanel->close();
        return true;
    }
    // The cast gives null for any other state and for no state at all, so only a selected zone
    // with its info open is handled here.
    const auto* zoneState = mMap != nullptr ? dynamic_cast<const SLZoneSelectedState*>(mMap->getState()) : nullptr;
    if (zoneState != nullptr && zoneState->getMode() == SLZoneSelectedState::OPEN_INFO)
    {
        mMap->setState(backToStarting());
        return true;
    }
    if (mOptionsWindow && mOptionsWindow->isVisible())
    {
        mOptionsWindow->hide();
        return true;
    }
    if (mBaseWindow && mBaseWindow->isVisible())
    {
        callBaseWindowFunction("sl_base_close_btn");
        return true;
    }
    return false;
}

bool StrategLevelModule::closeMessagePanels()
{
    if (isTaskInfoShown())
        callKeyFunction("sl_close_task_info");
    else if (isHistoricMessageShown())
        callKeyFunction("sl_close_historic_message");
    else if (theSLMessageManager != nullptr && theSLMessageManager->isImportantShown())
        theSLMessageManager->closeImportantMessages();
    else
        return false;
    return true;
}

// Escape on a quiet map opens the in-game menu, which is no strategic window:
// the key goes on to the menu's own listener.
bool StrategLevelModule::leaveMapState()
{
    // False in the Starting mode lets Escape go on unconsumed; any other mode is left, and the
    // selection dropped, in one press.
    if (mScreen != 0 || mMap == nullptr || mMap->getMapMode() == "Starting")
        return false;
    mMap->setState(backToStarting());
    mMap->deselectAll();
    return true;
}
