/*
 * Runs the strategic campaign's screen: the step made for each frame, the mouse clicks on the map,
 * and the panels and messages that interrupt play. updateOverlays drives the frame in a fixed
 * order, from the hint and the clock through the map state and the AI to the panels and the
 * mission check. A click goes through handleMapClick to the current map state, and the state it
 * returns becomes the next one. Panels that want the player's attention call pauseRunningGame,
 * which works through the Lua script. Many of the managers are optional and are tested for null
 * before use.
 */
#include "StrategLevelModule.h"

#include "GuiTextLocalizer.h"
#include "Log.h"
#include "MessageBox.h"
#include "MouseButtonTracker.h"
#include "OverlayAccess.h"
#include "QMIndicatorManager.h"
#include "SLBaseInfoManager.h"
#include "SLDateTime.h"
#include "SLDisposableHandler.h"
#include "SLFishManager.h"
#include "SLFormationTree.h"
#include "SLGameHint.h"
#include "SLMainAI.h"
#include "SLRandomTaskManager.h"
#include "SLMessageManager.h"
#include "SLMainScreen.h"
#include "SLMapState.h"
#include "SLScreenHelpers.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TacticLevelModule.h"

#include "OgreExt/ButtonElement.h"
#include "OgreExt/CursorOverlay.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/GuiSystem.h"
#include "OgreExt/MouseEvent.h"

#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <OgreMaterialManager.h>
#include <OgreOverlayContainer.h>

namespace
{
const char* const SHELL_PAUSE_SCRIPT = "sl_main_pausebtn ()";
const char* const BASE_WINDOW_OVERLAY = "SL/BaseControlGUI";

// Gives a borrowed pointer to the current script context, null without a script manager or a
// context. Callers fetch it anew for each use and do not store it.
ScriptContext* shellScriptContext()
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    return scripts != nullptr ? scripts->getCurrentContext().get() : nullptr;
}

// Without a context the code is dropped silently, so callers need no check of their own.
void shellRunLua(const std::string& code)
{
    if (ScriptContext* context = shellScriptContext())
        context->doString(code);
}

void shellStopHighlight(const std::string& name)
{
    if (OgreExt::GuiElement* element = OgreExt::GuiElement::from(findOverlayElement(name)))
        element->setLighting(false, 0);
}

struct ShellClick
{
    std::int32_t disposableBit;
    // Takes the cursor offset and returns the state to enter next. Holding it as a member pointer
    // lets handleMapClick serve all four cases with one call.
    SLMapState* (SLMapState::*handler)(float, float);
};

// What a press or release of the left or the right button does; null for
// the other buttons.
const ShellClick* shellClickOf(int button, bool pressed)
{
    // These are static because the function hands out pointers to them, which must stay valid
    // after it returns.
    static const ShellClick leftPress{SLDisposableHandler::LEFT_PRESS, &SLMapState::onLeftPress};
    static const ShellClick rightPress{SLDisposableHandler::RIGHT_PRESS, &SLMapState::onRightPress};
    static const ShellClick leftRelease{SLDisposableHandler::LEFT_RELEASE, &SLMapState::onLeftRelease};
    static const ShellClick rightRelease{SLDisposableHandler::RIGHT_RELEASE, &SLMapState::onRightRelease};
    if (button == OgreExt::InputEvent::BUTTON0_MASK)
        return pressed ? &leftPress : &leftRelease;
    if (button == OgreExt::InputEvent::BUTTON1_MASK)
        return pressed ? &rightPress : &rightRelease;
    return nullptr;
}
}

void StrategLevelModule::updateOverlays()
{
    // A hint of what lies under a modal dialog would speak of what the
    // player cannot reach.
    if (mHint && isModalOverlayCurrent())
        mHint->hide();
    else if (mHint)
    {
        const std::pair<float, float> cursor = getCursorPosition();
        mHint->update(cursor.first, cursor.second);
    }
    showDebugInfo();
    // While a message box asks, the campaign's time waits for the answer.
    if (theSLDateTime != nullptr && theSLMessageManager != nullptr && theSLMessageManager->isMessageBoxShown())
        theSLDateTime->tickHeld();
    else if (theSLDateTime != nullptr)
        theSLDateTime->tick();
    // Written after the tick, so the captions show the time this frame has reached.
    writeClockTexts();
    updateMapState();
    if (mMainAI)
        mMainAI->update();
    // The tracker keeps its edges until they are cleared, so without this one click would count
    // again in the next frame. The map state and the AI have run by now and could still read them;
    // whatever runs below sees no press or release.
    MouseButtonTracker& buttons = *mMouseButtons;
    buttons.leftPressed = buttons.leftReleased = false;
    buttons.rightPressed = buttons.rightReleased = false;
    buttons.middlePressed = buttons.middleReleased = false;
    if (mIndicatorManager)
        mIndicatorManager->update();
    if (mFishManager)
        mFishManager->update();
    movePanelsWithCamera();
    if (theSLBaseInfoManager != nullptr)
        theSLBaseInfoManager->updatePositions();
    checkMissionEnd();
}

void StrategLevelModule::writeClockTexts()
{
    if (theSLDateTime == nullptr)
        return;
    setElementCaption("SL/Main/TimeText", theSLDateTime->getTimeText());
    setElementCaption("SL/Main/DateText", theSLDateTime->getDateText());
    showSpeedButtons();
}

// The pause and speed buttons are one choice: the calendar's speed shows
// pressed.  Only a change is written, so a button the player holds down
// keeps its own look until he lets go.
void StrategLevelModule::showSpeedButtons()
{
    // The calendar is used without a null check because the caller, writeClockTexts, has already
    // made it.
    const std::int32_t speed = theSLDateTime->getScale();
    if (speed == mShownSpeed)
        return;
    mShownSpeed = speed;
    // The scale is the index into this table: 0 presses the pause button, 3 presses
    // "sl_main_timescalebtn3" and releases the other four. A scale outside 0 to 4 would leave all
    // five released.
    static const char* const SPEED_BUTTONS[] = {"sl_main_pausebtn", "sl_main_timescalebtn1", "sl_main_timescalebtn2",
                                                "sl_main_timescalebtn3", "sl_main_timescalebtn4"};
    if (OgreExt::GuiSystem::getSingletonPtr() == nullptr)
        return;
    for (std::int32_t i = 0; i < 5; ++i)
        if (auto* button = dynamic_cast<OgreExt::ButtonElement*>(
                OgreExt::GuiManager::getSingleton().findGuiElement(SPEED_BUTTONS[i])))
            button->setPressState(i == speed);
}

void StrategLevelModule::updateMapState()
{
    SLMapState* state = mMapInput != nullptr ? mMapInput->getState() : nullptr;
    // The state names its own successor on each update, and the result is handed on even when it
    // is the same state.
    if (state != nullptr)
        mMapInput->setState(state->update());
}

// The mission's script says each frame whether the mission goes on; a check
// that fails to run cannot say so either, and ends it as well.
void StrategLevelModule::checkMissionEnd()
{
    // A mission without a function name has no check and simply goes on.
    if (!mMissionMode || mMissionEnded || !mMission || mMission->luaFunction.empty())
        return;
    ScriptContext* context = shellScriptContext();
    if (context == nullptr)
        return;
    const LuaObject check = context->getGlobal(mMission->luaFunction);
    // A function the script has not defined does not end the mission either; only one that was
    // called and did not answer true does.
    if (check.isNil())
        return;
    LuaObject goesOn;
    int status = 0;
    try
    {
        status = context->callFunctionForResult(goesOn, check);
    }
    catch (const std::exception& error)
    {
        logError("StrategLevelModule::updateOverlays", error.what());
        // An exception is turned into an error status with an empty result, so it takes the same
        // way as a check that reported failure: it is logged below and counts as "does not go on".
        status = -1;
        goesOn = LuaObject();
    }
    if (status != 0)
        logError("StrategLevelModule::updateOverlays", "the mission check '" + mMission->luaFunction + "' failed");
    if (!goesOn.getBoolean())
        deactivateOnNextFrame("MainMenu");
}

void StrategLevelModule::mousePressed(OgreExt::MouseEvent* event)
{
    // A press anywhere leaves an open rename box without taking its text.
    if (mNameEditing)
        endNameEditing();
    handleMapClick(event, true);
}

std::int32_t StrategLevelModule::getBaseJoinMode() const
{
    return isOverlayShown(BASE_WINDOW_OVERLAY) ? 0 : -1;
}

void StrategLevelModule::endNameEditing()
{
    if (theSLFormationTree != nullptr)
        theSLFormationTree->endRename();
    mNameEditing = false;
}

void StrategLevelModule::mouseReleased(OgreExt::MouseEvent* event)
{
    handleMapClick(event, false);
}

void StrategLevelModule::handleMapClick(OgreExt::MouseEvent* event, bool pressed)
{
    // Only screen 0 takes map clicks; the base window, for one, runs as screen 1. A click refused
    // here does not fire the disposable handlers either.
    if (event == nullptr || mGameDestroyed || mScreen != 0 || isModalOverlayCurrent())
        return;
    const std::pair<float, float> offset = getCursorOffset();
    const ShellClick* click = shellClickOf(event->getButtonID(), pressed);
    if (click == nullptr)
        return;
    if (mHint)
        mHint->hide();
    // Fired before the map state sees the click, and also when there is no state at all.
    if (mDisposableHandler)
        mDisposableHandler->fire(click->disposableBit);
    SLMapState* state = mMapInput != nullptr ? mMapInput->getState() : nullptr;
    if (state == nullptr)
        return;
    SLMapState* next = (state->*click->handler)(offset.first, offset.second);
    if (next != nullptr)
    {
        // The script belongs to the state that took the click, so its name is read before setState
        // puts another in its place. Looking it up with [] adds an empty entry for a state without
        // a script, which the next test treats as none.
        const std::string code = mClickScripts[state->getName()];
        if (!code.empty())
            shellRunLua(code);
    }
    // A null result runs no script but is still passed on.
    mMapInput->setState(next);
}

// Pauses through the button's own Lua function instead of setting the calendar, and leaves an
// already paused game alone so that the function does not run a second time.
void StrategLevelModule::pauseRunningGame()
{
    if (!paused())
        shellRunLua(SHELL_PAUSE_SCRIPT);
}

void StrategLevelModule::showTaskInfo()
{
    std::vector<SLTaskInfoEntry> tasks;
    if (mRandomTaskManager)
        for (const std::string& name : mRandomTaskManager->getTaskNames())
        {
            // The result is used without a null check because the name has just come from the same
            // manager.
            const SLRandomTask& task = *mRandomTaskManager->findTask(name);
            tasks.push_back(
                {task.TaskDescMini, task.TaskDesc, task.getBonusText(), task.getPenaltyText(), task.TaskLen});
        }
    showTaskInfo(std::move(tasks));
}

// Fills both lists row by row, so that equal indexes mean the same task, then hands the tasks to
// the listener and shows the panel. The third task with 12 days left reads "3. " plus its title in
// one list and "12 " plus the word for days in the other.
void StrategLevelModule::showTaskInfo(std::vector<SLTaskInfoEntry> tasks)
{
    shellStopHighlight("sl_main_task_btn");
    QM::CListBoxGuiElementNew* titles = findTaskList(TASK_INFO_TASKS);
    QM::CListBoxGuiElementNew* times = findTaskList(TASK_INFO_TIMES);
    if (titles == nullptr || times == nullptr)
    {
        logError("StrategLevelModule::showTaskInfo", "the task panel's lists are missing");
        return;
    }
    titles->removeAll();
    times->removeAll();
    setElementCaption("TaskInfo_Detailed", StringW());
    const StringW days = getText("IDS_STRATEG_TASK_INFO_DAYS");
    for (std::size_t i = 0; i < tasks.size(); ++i)
    {
        titles->addItem(utf8ToUtf16(std::to_string(i + 1) + ". ") + tasks[i].title);
        times->addItem(utf8ToUtf16(std::to_string(tasks[i].daysLeft) + " ") + days);
    }
    // With no tasks nothing is selected, and the listener shows its "no task" text instead.
    if (titles->getItemCount() > 0)
    {
        titles->setSelectIndex(0);
        times->setSelectIndex(0);
    }
    // The vector is moved away here, so the loop that reads it has to come first. The listener
    // needs the tasks before the call below, which with a null event fills in the details of the
    // selected row.
    mTaskInfoListener.setTasks(std::move(tasks));
    showOverlayModal("SL/TaskInfo");
    mTaskInfoListener.actionPerformed(nullptr);
    pauseRunningGame();
}

void StrategLevelModule::showHistoricMessage(const StringW& title, const StringW& text)
{
    setElementCaption("SL/HistoricMessage/MessageTitle", title);
    setElementCaption("SL/HistoricMessage/Message", text);
    showOverlayModal("SL/HistoricMessage");
    pauseRunningGame();
    // The message manager also gets the message as a single entry, with the title on its own line
    // above the text.
    if (theSLMessageManager != nullptr)
        theSLMessageManager->addLine(title + u"\n" + text, false);
}

// Shows the text that addMessageByKey kept last. When that is empty the game is not paused and no
// box opens.
void StrategLevelModule::showInfo()
{
    if (mInfoText.empty())
        return;
    pauseRunningGame();
    shellStopHighlight("SL/InfoBtn");
    ::showMessageBox(mInfoText, 0, "MsgBox/OK", "", "", false, "", Ogre::ColourValue(1, 1, 1, 1));
}

// Looks the key up in the tactical level's missions text, as a single line or as a block; only the
// block form falls back to the GUI texts. Empty text adds no message, and the caller gets it back
// as it is.
StringW StrategLevelModule::addMessageByKey(const std::string& key, bool oneLine)
{
    const TextTable* table = theTacticLevelModule != nullptr ? &theTacticLevelModule->getMissionsText() : nullptr;
    StringW text;
    if (table != nullptr)
        text = oneLine ? table->getString(key) : table->getText(key);
    if (text.empty() && !oneLine)
        text = getGuiText(key);
    // The info text is the block form even when a single line was asked for, so showInfo can offer
    // the long version of a short message. Without the table it is cleared.
    mInfoText = table != nullptr ? table->getText(key) : StringW();
    if (!text.empty() && theSLMessageManager != nullptr)
        theSLMessageManager->addLine(text, false);
    return text;
}

void StrategLevelModule::setCursor(const std::string& material)
{
    // The engine throws for a material it does not know; a script's typo
    // must not end the campaign.
    Ogre::MaterialManager* materials = Ogre::MaterialManager::getSingletonPtr();
    if (materials != nullptr && !materials->resourceExists(material))
    {
        logWarning("StrategLevelModule::setCursor", "no cursor material '" + material + "'");
        return;
    }
    // The name is kept even when there is no cursor overlay to show it on. An unknown material has
    // returned above, so the previous name stays.
    mCursorName = material;
    OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    if (cursor != nullptr && cursor->getCursorGui() != nullptr)
        cursor->getCursorGui()->setMaterialName(material);
}

void StrategLevelModule::hideMainPanel()
{
    hideOverlayByName("SL/MainPanel");
}
