/*
 * Runs a staged strategic-level game and checks how its shell reacts to buttons, mouse events,
 * frames and script calls. Each test builds a StrategStagedGame, activates it, drives it through
 * game.campaign or the GUI, and deactivates it at the end. Results are read back from outside:
 * overlay captions, the on-screen message list, the game's text log, Lua globals, and small
 * recording doubles for the map state and the one-shot click target. The doubles are locals whose
 * addresses the campaign or its handler holds, so a test detaches them before they go out of
 * scope.
 */
#include "StrategStagedGame.h"

#include "LinesManager.h"
#include "MessageBox.h"
#include "MouseButtonTracker.h"
#include "OverlayAccess.h"
#include "SLDateTime.h"
#include "SLDisposableHandler.h"
#include "SLMainAI.h"
#include "SLMainListener.h"
#include "SLMainScreen.h"
#include "SLMessageManager.h"
#include "SLMapState.h"
#include "SLPlayer.h"
#include "SLPopupMenu.h"
#include "SLRandomTaskManager.h"
#include "ScriptContext.h"
#include "ScriptManager.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/CursorOverlay.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/GuiSystem.h"
#include "OgreExt/MouseEvent.h"

#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Dereferences the current context without a null check, so call it only while a context is
// current; the tests do so after activate().
ScriptContext& lua()
{
    return *ScriptManager::getSingleton().getCurrentContext();
}

// The lines of the main screen's message log.
std::vector<StringW> messageLog()
{
    std::vector<StringW> lines;
    // A missing list gives a null pointer and thus an empty result, so to the caller it looks the
    // same as an empty log.
    auto* list = dynamic_cast<QM::CListBoxGuiElementNew*>(findOverlayElement(SLMessageManager::LOG_LIST));
    for (int i = 0; list != nullptr && i < list->getItemCount(); ++i)
        lines.push_back(list->getItem(i));
    return lines;
}

// A missing element yields the text "(missing)" instead of a crash, so a comparison with the
// expected caption fails and shows the reason.
StringW captionOf(const std::string& name)
{
    OgreExt::GuiElement* element = OgreExt::GuiElement::from(findOverlayElement(name));
    return element != nullptr ? element->getCaptionW() : StringW(u"(missing)");
}

// Clicks a main-screen button as the GUI does: the button tells its
// listeners.
void clickButton(const std::string& name)
{
    OgreExt::GuiElement* button = OgreExt::GuiManager::getSingleton().findGuiElement(name);
    // A fatal assertion returns only from this helper, not from the test that called it, and it
    // needs a function returning void. The button name is streamed in so that the failure tells
    // which button was absent.
    ASSERT_NE(nullptr, button) << name;
    OgreExt::ActionEvent event(nullptr, OgreExt::ActionEvent::ACTION_PERFORMED, name, 0, 0);
    button->processActionEvent(&event);
}

std::size_t logCount(const StrategStagedGame& game, const std::string& part)
{
    // The log is fetched anew on each call, so counts taken before and after an action can differ.
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    const std::string log = game.log();
    std::size_t count = 0;
    for (std::size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1))
        ++count;
    return count;
}

// A map input state that records which handler ran and answers with a new
// state when told to.
struct RecordingState : SLMapState
{
    // Keeps a reference to the caller's vector, which must therefore outlive every call into this
    // state and into the successor it creates.
    RecordingState(std::vector<std::string>& calls, bool answers) : calls(calls), answers(answers) {}
    std::string getName() const override { return "Recording"; }
    SLMapState* onLeftPress(float, float) override { return record("leftPress"); }
    SLMapState* onRightPress(float, float) override { return record("rightPress"); }
    SLMapState* onLeftRelease(float, float) override { return record("leftRelease"); }
    SLMapState* onRightRelease(float, float) override { return record("rightRelease"); }
    SLMapState* update() override { return record("update"); }
    SLMapState* record(const char* call)
    {
        calls.push_back(call);
        // The successor shares the same vector but is made with answers set to false, so a chain
        // ends after one step: the first call returns a new state, the next call on that one
        // returns null. Whoever receives the pointer has to take ownership of it.
        return answers ? new RecordingState(calls, false) : nullptr;
    }
    std::vector<std::string>& calls;
    bool answers;
};

struct FakeMapInput : SLMapInput
{
    SLMapState* getState() const override { return state.get(); }
    // Takes ownership of next and deletes the state held before, so the old pointer must not be
    // used after a successful call. Null is refused with false, leaving both the current state and
    // the counter as they were.
    bool setState(SLMapState* next) override
    {
        if (next == nullptr)
            return false;
        state.reset(next);
        ++changes;
        return true;
    }
    // Tests put their first state in here directly, which bypasses setState, so changes counts
    // only the states that the campaign installed.
    std::unique_ptr<SLMapState> state;
    int changes = 0;
};

struct RecordingTarget : SLDisposableTarget
{
    // Counts instead of setting a flag, so a test tells one call from two as well as from none.
    SLDisposableTarget* onDisposableClick() override
    {
        ++fired;
        return nullptr;
    }
    int fired = 0;
};

// The button is one of the InputEvent masks, such as BUTTON0_MASK, not an index.
OgreExt::MouseEvent mouseEvent(bool pressed, int button)
{
    return OgreExt::MouseEvent(nullptr, pressed ? OgreExt::MouseEvent::MOUSE_PRESSED : OgreExt::MouseEvent::MOUSE_RELEASED,
                               0, button, 0.5f, 0.5f, button);
}

void hideModalOverlays()
{
    for (const char* name : {"SL/TaskInfo", "SL/HistoricMessage"})
        hideOverlayByName(name);
    // Loops rather than hiding once, in case another box is showing after the first is hidden; it
    // ends only when no box is reported.
    while (msgBoxShown())
        hideMessageBox();
}
}

// Declares the game as a local of the enclosing scope, passing any extra arguments to its
// constructor. The display check comes first, so without a display no game is built. It expands to
// several statements, so it needs a braced block, and its assertion can return from the test.
#define STAGED_GAME(name, ...)              \
    SKIP_WITHOUT_DISPLAY();                 \
    StrategStagedGame name{__VA_ARGS__};    \
    ASSERT_TRUE(name.ready())

TEST(StrategLevelModuleShell, theClockTextsShowTheCalendarAfterEachFrame)
{
    STAGED_GAME(game);
    game.activate();
    ASSERT_NE(nullptr, theSLDateTime);
    theSLDateTime->setTimeScale(4);
    for (int frame = 0; frame < 3; ++frame)
    {
        ASSERT_TRUE(game.frame());
        EXPECT_EQ(theSLDateTime->getTimeText(), captionOf("SL/Main/TimeText"));
        EXPECT_EQ(theSLDateTime->getDateText(), captionOf("SL/Main/DateText"));
    }
    // The comparisons in the loop would also hold if the clock and the caption both stayed at
    // midnight; this rules that out.
    EXPECT_NE(u"00:00", captionOf("SL/Main/TimeText"));
    game.deactivate();
}

TEST(StrategLevelModuleShell, theCampaignsScriptsCreateThePlayersOfTheMainAIWhichGoesWithTheGame)
{
    STAGED_GAME(game);
    EXPECT_EQ(nullptr, theSLMainAI);
    game.activate();
    SLMainAI* ai = game.campaign->getMainAI();
    ASSERT_NE(nullptr, ai);
    EXPECT_EQ(ai, theSLMainAI);
    // Player numbers start at 0, while the country ids checked below are 1 and 2, so the two must
    // not be mixed up.
    EXPECT_EQ(2, ai->getPlayerCount());
    EXPECT_EQ(SLMainAI::ENEMY, ai->getRelationship(0, 1));
    EXPECT_EQ(0, ai->getMyPlayerId());
    EXPECT_EQ(1, ai->getCountryId("usa"));
    EXPECT_EQ(2, ai->getCountryId("japan"));
    EXPECT_EQ("sl_japan_daily", ai->getPlayer(1)->getGameScript());
    EXPECT_TRUE(ai->getPlayer(0)->getConfig());
    // find() returns npos, the largest value, for a missing text. If the first text were absent
    // this would fail, but if only the second were absent it would pass, so the next check is
    // needed as well.
    EXPECT_LT(game.log().find("SLMainAI creating..."), game.log().find("SLMainAI is created"));
    EXPECT_NE(std::string::npos, game.log().find("SLMainAI is created"));
    // The game is ended through a request that the following frame carries out, so the pointers
    // are checked after frame(). Its result is not asserted, since a frame that leaves for the
    // main menu returns false, as the mission test shows.
    game.campaign->setNextFrameRequest(StrategLevelModule::REQUEST_MAIN_MENU);
    game.frame();
    EXPECT_EQ(nullptr, game.campaign->getMainAI());
    EXPECT_EQ(nullptr, theSLMainAI);
    game.deactivate();
}

TEST(StrategLevelModuleShell, eachPlayerHasItsFormationLinkBatchOnTheMapWhileTheGameLasts)
{
    STAGED_GAME(game);
    game.activate();
    Ogre::SceneManager* scene = game.campaign->getSceneManager();
    ASSERT_NE(nullptr, theLinesManager);
    for (const char* name : {"FormLinks0", "FormLinks1"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(scene->hasSceneNode(name));
        // The scene node and the line batch share one name: the node hangs under the map root, and
        // the batch is attached to that node.
        EXPECT_EQ(game.campaign->getMapRootNode(), scene->getSceneNode(name)->getParentSceneNode());
        LineBatch* batch = theLinesManager->getBatch(name, 1);
        ASSERT_NE(nullptr, batch);
        EXPECT_EQ(20, batch->getRenderQueueGroup());
        EXPECT_EQ("SL/DotLineYellow", batch->getMaterial()->getName());
        EXPECT_EQ(scene->getSceneNode(name), batch->getParentSceneNode());
    }
    game.campaign->setNextFrameRequest(StrategLevelModule::REQUEST_MAIN_MENU);
    game.frame();
    // The scene manager and theLinesManager are still used here after the game has ended, so this
    // test relies on both outliving it.
    EXPECT_FALSE(scene->hasSceneNode("FormLinks0"));
    EXPECT_EQ(nullptr, theLinesManager->getBatch("FormLinks0", 1));
    game.deactivate();
}

TEST(StrategLevelModuleShell, eachButtonCallsTheLuaFunctionOfItsName)
{
    STAGED_GAME(game);
    game.activate();
    ASSERT_NE(nullptr, theSLDateTime);
    EXPECT_EQ(0u, logCount(game, "WARNING: In function SLMainListener")) << "every button the sample screen has is heard";
    // The two pause clicks form a pair, after which the scale must again read the 3 that the first
    // button set.
    for (const char* button : {"sl_main_timescalebtn3", "sl_main_pausebtn", "sl_main_pausebtn"})
        clickButton(button);
    EXPECT_EQ(3, theSLDateTime->getScale());
    clickButton("sl_main_control_btn");
    clickButton("sl_main_control_btn");
    EXPECT_EQ(1u, logCount(game, "Command not available yet: sl_main_control_btn")) << "once, however often clicked";
    EXPECT_EQ(0u, logCount(game, "ERROR: In function SLMainListener"));
    // doString answers 0 when the chunk ran without error. Redefining the global here affects the
    // next click, which shows that the handler is looked up by name when the button is clicked,
    // not bound beforehand.
    ASSERT_EQ(0, lua().doString("function sl_main_menu_btn () error ('broken button') end"));
    clickButton("sl_main_menu_btn");
    EXPECT_EQ(1u, logCount(game, "Error in lua function: sl_main_menu_btn"));
    // A failing button script must not stop the level: the next frame still succeeds and game time
    // moves on, which also means that the game was not left paused.
    const double minutes = theSLDateTime->getGameMinutes();
    EXPECT_TRUE(game.frame());
    EXPECT_LT(minutes, theSLDateTime->getGameMinutes());
    game.deactivate();
}

TEST(StrategLevelModuleShell, aMenuItemCommandDoesNothingInTheMainListener)
{
    STAGED_GAME(game);
    game.activate();
    // A function is registered under exactly the command's name, so a listener that looked the
    // command up would run it and set ran. The _G index is needed because a name with a slash is
    // not a Lua identifier.
    ASSERT_EQ(0, lua().doString("ran = false _G['MenuItem/Anything'] = function () ran = true end"));
    OgreExt::ActionEvent event(nullptr, OgreExt::ActionEvent::ACTION_PERFORMED, "MenuItem/Anything", 0, 0);
    game.campaign->getMainListener()->actionPerformed(&event);
    EXPECT_FALSE(lua().getGlobal("ran").getBoolean());
    // The command must be skipped altogether, not looked up and reported as unavailable.
    EXPECT_EQ(0u, logCount(game, "not available yet: MenuItem"));
    game.deactivate();
}

TEST(StrategLevelModuleShell, leftAndRightClicksReachTheMapStateAndTheMatchingOneShotHandler)
{
    struct Case
    {
        bool pressed;
        int button;
        std::int32_t handlerMask;
        const char* call;   // null: the state hears nothing
        bool fires;
    };
    const int left = OgreExt::InputEvent::BUTTON0_MASK;
    const int right = OgreExt::InputEvent::BUTTON1_MASK;
    const int middle = OgreExt::InputEvent::BUTTON2_MASK;
    // The first four rows pair each click with its own mask, so both the state and the target hear
    // it. The next two use a mask that does not match: a left press with RIGHT_PRESS still reaches
    // the state as leftPress but leaves the target at 0. The middle button reaches neither.
    const Case cases[] = {
        {true, left, SLDisposableHandler::LEFT_PRESS, "leftPress", true},
        {true, right, SLDisposableHandler::RIGHT_PRESS, "rightPress", true},
        {false, left, SLDisposableHandler::LEFT_RELEASE, "leftRelease", true},
        {false, right, SLDisposableHandler::RIGHT_RELEASE, "rightRelease", true},
        {true, left, SLDisposableHandler::RIGHT_PRESS, "leftPress", false},
        {false, right, SLDisposableHandler::SCRIPT_ONLY, "rightRelease", false},
        {true, middle, 0, nullptr, false},
        {false, middle, 0, nullptr, false},
    };
    STAGED_GAME(game);
    game.activate();
    FakeMapInput input;
    game.campaign->setMapInput(&input);
    SLDisposableHandler* handler = game.campaign->getDisposableHandler();
    ASSERT_NE(nullptr, handler);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.pressed) + " " + std::to_string(c.button));
        std::vector<std::string> calls;
        // A fresh state for each case, because the state refers to the vector of this pass.
        input.state = std::make_unique<RecordingState>(calls, false);
        RecordingTarget target;
        handler->setHandler(&target, c.handlerMask);
        OgreExt::MouseEvent event = mouseEvent(c.pressed, c.button);
        if (c.pressed)
            game.campaign->mousePressed(&event);
        else
            game.campaign->mouseReleased(&event);
        EXPECT_EQ(c.call != nullptr ? std::vector<std::string>{c.call} : std::vector<std::string>(), calls);
        EXPECT_EQ(c.fires ? 1 : 0, target.fired);
        // The target is a local of this pass, and one that did not fire may still be registered,
        // so it is removed before it goes out of scope.
        handler->setHandler(nullptr, SLDisposableHandler::SCRIPT_ONLY);
    }
    game.campaign->setMapInput(nullptr);
    game.deactivate();
}

TEST(StrategLevelModuleShell, clicksDoNothingWithoutAGameOffTheMapOrUnderAModalOverlay)
{
    const char* const situations[] = {"destroyed", "screen 1", "modal"};
    for (const char* situation : situations)
    {
        SCOPED_TRACE(situation);
        // Staged inside the loop because each situation alters the game, and a destroyed one could
        // not serve the next pass.
        STAGED_GAME(game);
        game.activate();
        FakeMapInput input;
        std::vector<std::string> calls;
        // This state would answer with a successor, so a click that got through would show twice:
        // as an entry in calls and as a change in input.
        input.state = std::make_unique<RecordingState>(calls, true);
        game.campaign->setMapInput(&input);
        const std::string which = situation;
        if (which == "destroyed")
            game.campaign->destroyGame();
        else if (which == "screen 1")
            game.campaign->setScreen(1);
        else
            ASSERT_TRUE(showOverlayModal("SL/TaskInfo"));
        OgreExt::MouseEvent event = mouseEvent(true, OgreExt::InputEvent::BUTTON0_MASK);
        game.campaign->mousePressed(&event);
        game.campaign->mouseReleased(&event);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(0, input.changes);
        hideModalOverlays();
        // Puts the map screen back, and the next line drops the pointer to input, which is
        // destroyed before game because it is declared later.
        game.campaign->setScreen(0);
        game.campaign->setMapInput(nullptr);
        game.deactivate();
    }
}

TEST(StrategLevelModuleShell, aReturnedStateRunsTheClickScriptOfTheOldStateAndBecomesCurrent)
{
    STAGED_GAME(game);
    game.activate();
    FakeMapInput input;
    std::vector<std::string> calls;
    input.state = std::make_unique<RecordingState>(calls, true);
    game.campaign->setMapInput(&input);
    // The script is keyed by the name the state reports, here "Recording", and leaves a global
    // behind as proof that it ran.
    game.campaign->setClickScript("Recording", "clicked_state = 'Recording'");
    OgreExt::MouseEvent event = mouseEvent(false, OgreExt::InputEvent::BUTTON1_MASK);
    game.campaign->mouseReleased(&event);
    EXPECT_EQ("Recording", lua().getGlobal("clicked_state").getString());
    EXPECT_EQ(1, input.changes);
    // The new state stays: it answers with none.
    lua().doString("clicked_state = nil");
    game.campaign->mouseReleased(&event);
    // The successor has the same name and so the same click script, yet the global stays nil: the
    // script runs when a state hands over to another, not on every click.
    EXPECT_TRUE(lua().getGlobal("clicked_state").isNil());
    EXPECT_EQ(1, input.changes);
    game.campaign->setMapInput(nullptr);
    game.deactivate();
}

TEST(StrategLevelModuleShell, eachFrameAsksTheMapStateForItsSuccessor)
{
    STAGED_GAME(game);
    game.activate();
    FakeMapInput input;
    std::vector<std::string> calls;
    input.state = std::make_unique<RecordingState>(calls, true);
    game.campaign->setMapInput(&input);
    ASSERT_TRUE(game.frame());
    // One frame makes one update call. Its answer is installed as the new state, which makes
    // changes 1; in the second frame that successor answers null, so the count stays.
    EXPECT_EQ(std::vector<std::string>{"update"}, calls);
    EXPECT_EQ(1, input.changes);
    ASSERT_TRUE(game.frame());
    EXPECT_EQ(1, input.changes);
    game.campaign->setMapInput(nullptr);
    game.deactivate();
}

TEST(StrategLevelModuleShell, aFrameHandsTheTrackedPressesToTheOneShotHandlerAndClearsEveryEdge)
{
    struct Case
    {
        bool left;
        std::int32_t mask;
        int fired;
    };
    // The first two rows fire since the tracked press matches the mask, and the third does not
    // match. The last one shows that a frame passes on presses only: leftReleased is set in every
    // pass, yet a LEFT_RELEASE target stays at 0.
    const Case cases[] = {{true, SLDisposableHandler::LEFT_PRESS, 1},
                          {false, SLDisposableHandler::RIGHT_PRESS, 1},
                          {true, SLDisposableHandler::RIGHT_PRESS, 0},
                          {false, SLDisposableHandler::LEFT_RELEASE, 0}};
    STAGED_GAME(game);
    game.activate();
    MouseButtonTracker& buttons = *game.campaign->getMouseButtons();
    SLDisposableHandler& handler = *game.campaign->getDisposableHandler();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.left ? "left " : "right ") + std::to_string(c.mask));
        RecordingTarget target;
        handler.setHandler(&target, c.mask);
        (c.left ? buttons.leftPressed : buttons.rightPressed) = true;
        // These two are set in each case so that the check after the frame covers edges that no
        // target responds to.
        buttons.leftReleased = buttons.middlePressed = true;
        ASSERT_TRUE(game.frame());
        EXPECT_EQ(c.fired, target.fired);
        EXPECT_FALSE(buttons.leftPressed || buttons.rightPressed || buttons.leftReleased || buttons.middlePressed);
        handler.setHandler(nullptr, SLDisposableHandler::SCRIPT_ONLY);
    }
    game.deactivate();
}

TEST(StrategLevelModuleShell, aMissionEndsInTheFrameAfterItsCheckStopsAnsweringTrue)
{
    for (bool ended : {false, true})
    {
        SCOPED_TRACE(ended);
        STAGED_GAME(game);
        // Mission mode and the mission are set before activation, while the ended flag and the Lua
        // check are set after it.
        game.campaign->setMissionMode(true);
        SLMissionInfo mission;
        mission.luaFunction = "sample_mission_goes_on";
        game.campaign->setMission(mission);
        game.activate();
        game.campaign->setMissionEnded(ended);
        // The function returns true for calls 1 to 3 and nil from call 4 on. Four frames thus
        // leave checks at 4 with the level still active, because the fourth answer takes effect
        // only in the fifth frame, which returns false and moves to the main menu. With the
        // mission already ended the function is not called, checks stays 0 and the fifth frame
        // returns true.
        ASSERT_EQ(0, lua().doString("checks = 0 function sample_mission_goes_on () checks = checks + 1 "
                                    "if checks <= 3 then return true end end"));
        for (int frame = 0; frame < 4; ++frame)
            ASSERT_TRUE(game.frame());
        EXPECT_EQ("StrategLevel", game.activeModule());
        EXPECT_EQ(ended ? 0.0 : 4.0, lua().getGlobal("checks").getNumber());
        EXPECT_EQ(ended, game.frame());
        EXPECT_EQ(ended ? "StrategLevel" : "MainMenu", game.activeModule());
        game.deactivate();
    }
}

TEST(StrategLevelModuleShell, theTaskPanelWithoutTasksListsNothingAndPausesTheGame)
{
    STAGED_GAME(game);
    game.activate();
    ASSERT_FALSE(game.campaign->paused());
    // Called without a list, the panel takes its entries from the random task manager, as the test
    // of the government tasks shows. None is registered here, so the detail text falls back to a
    // fixed sentence.
    game.campaign->showTaskInfo();
    QM::CListBoxGuiElementNew* tasks = findTaskList(TASK_INFO_TASKS);
    QM::CListBoxGuiElementNew* times = findTaskList(TASK_INFO_TIMES);
    ASSERT_NE(nullptr, tasks);
    ASSERT_NE(nullptr, times);
    EXPECT_EQ(0, tasks->getItemCount());
    EXPECT_EQ(0, times->getItemCount());
    EXPECT_EQ(u"The government has set no tasks.", captionOf("TaskInfo_Detailed"));
    EXPECT_TRUE(isTaskInfoShown());
    // Being the current keeper is what makes the panel modal for the GUI, beyond merely being
    // visible.
    EXPECT_EQ(findOverlay("SL/TaskInfo"), OgreExt::GuiSystem::getSingleton().getCurrentKeeper());
    EXPECT_TRUE(game.campaign->paused());
    clickButton("sl_close_task_info");
    EXPECT_FALSE(isTaskInfoShown());
    game.deactivate();
}

TEST(StrategLevelModuleShell, theTaskPanelKeepsItsListsOnOneRowAndShowsTheChosenTask)
{
    STAGED_GAME(game);
    game.activate();
    SLTaskInfoEntry first{u"Hold Midway", u"Keep the island", u"+100", u"-50", 5};
    SLTaskInfoEntry second{u"Sink a carrier", u"Find and sink", u"+300", u"-10", 12};
    // An explicit list replaces the registered tasks. Row indexes start at 0 but the shown numbers
    // start at 1, so item 0 reads "1. Hold Midway", while the days sit in the parallel list on the
    // same row.
    game.campaign->showTaskInfo({first, second});
    QM::CListBoxGuiElementNew* tasks = findTaskList(TASK_INFO_TASKS);
    QM::CListBoxGuiElementNew* times = findTaskList(TASK_INFO_TIMES);
    ASSERT_EQ(2, tasks->getItemCount());
    EXPECT_EQ(u"1. Hold Midway", tasks->getItem(0));
    EXPECT_EQ(u"12 days", times->getItem(1));
    EXPECT_EQ(0, tasks->getSelectIndex());
    EXPECT_EQ(0, times->getSelectIndex());
    EXPECT_EQ(u"Keep the island\n+100\n-50", captionOf("TaskInfo_Detailed"));
    // A choice in either list, as a click makes it: the list tells the
    // listener, and the other list follows.
    times->setSelectIndex(1);
    // Selection is driven from the times list first and from the task list afterwards, because the
    // two must follow each other in both directions and the detail text must change with either.
    EXPECT_EQ(1, tasks->getSelectIndex());
    EXPECT_EQ(u"Find and sink\n+300\n-10", captionOf("TaskInfo_Detailed"));
    tasks->setSelectIndex(0);
    EXPECT_EQ(0, times->getSelectIndex());
    EXPECT_EQ(u"Keep the island\n+100\n-50", captionOf("TaskInfo_Detailed"));
    hideModalOverlays();
    game.deactivate();
}

TEST(StrategLevelModuleShell, theTaskPanelListsTheGovernmentTasksWithTheirDays)
{
    STAGED_GAME(game);
    game.activate();
    ScriptContext& context = *ScriptManager::getSingleton().getCurrentContext();
    // Registering returns the task's id, which is kept in a Lua global so that the C++ side can
    // find the same task through findTask. The idle function only gives the tasks a valid script.
    ASSERT_EQ(0, context.doString("function idle (t) end first_task = sl_rt_registry_task ('idle', '', '') "
                                  "second_task = sl_rt_registry_task ('idle', '', '')"));
    const std::vector<std::pair<const char*, SLTaskInfoEntry>> texts = {
        {"first_task", {u"Build a radar", u"Build a radar on Midway", {}, {}, 9}},
        {"second_task", {u"Sink a carrier", u"Find and sink", {}, {}, -2}},
    };
    for (const auto& [global, entry] : texts)
    {
        SLRandomTask* task = theSLRandomTaskManager->findTask(context.getGlobal(global).getString());
        ASSERT_NE(nullptr, task);
        task->TaskDescMini = entry.title;
        task->TaskDesc = entry.description;
        task->TaskLen = entry.daysLeft;
    }
    game.campaign->showTaskInfo();
    QM::CListBoxGuiElementNew* tasks = findTaskList(TASK_INFO_TASKS);
    QM::CListBoxGuiElementNew* times = findTaskList(TASK_INFO_TIMES);
    ASSERT_EQ(2, tasks->getItemCount());
    EXPECT_EQ(u"1. Build a radar", tasks->getItem(0));
    EXPECT_EQ(u"2. Sink a carrier", tasks->getItem(1));
    EXPECT_EQ(u"9 days", times->getItem(0));
    // Overdue days are shown as they are: -2 gives "-2 days", not zero.
    EXPECT_EQ(u"-2 days", times->getItem(1));
    // rfind with position 0 can match only at the start, so this tests for a prefix and leaves
    // open what follows the description.
    EXPECT_EQ(0u, captionOf("TaskInfo_Detailed").rfind(u"Build a radar on Midway", 0));
    hideModalOverlays();
    game.deactivate();
}

TEST(StrategLevelModuleShell, aNewGovernmentTaskShowsItsBoxAndLightsTheTaskButton)
{
    STAGED_GAME(game);
    game.activate();
    ScriptContext& context = *ScriptManager::getSingleton().getCurrentContext();
    ASSERT_FALSE(msgBoxShown());
    // Registers a task and announces it in one chunk, so the id passes straight from one call to
    // the other. The box, the lit button and the pause below all come from this script call.
    ASSERT_EQ(0, context.doString("function idle (t) end announced = sl_rt_add_task_desc ("
                                  "sl_rt_registry_task ('idle', '', ''), 6, 'IDS_MSG_OnDeadlyLandingOnBase')"));
    EXPECT_TRUE(context.getGlobal("announced").getBoolean());
    EXPECT_TRUE(msgBoxShown());
    const OgreExt::GuiElement* button = OgreExt::GuiElement::from(findOverlayElement("sl_main_task_btn"));
    ASSERT_NE(nullptr, button);
    EXPECT_TRUE(button->isLighting());
    EXPECT_EQ(500u, button->getLightingPeriod());
    EXPECT_TRUE(game.campaign->paused());
    hideMessageBox();
    game.deactivate();
}

TEST(StrategLevelModuleShell, theHistoricMessageShowsModallyAndPausesTheGame)
{
    STAGED_GAME(game);
    game.activate();
    game.campaign->showHistoricMessage(u"War in the Pacific", u"The war has begun.");
    EXPECT_EQ(u"War in the Pacific", captionOf("SL/HistoricMessage/MessageTitle"));
    EXPECT_EQ(u"The war has begun.", captionOf("SL/HistoricMessage/Message"));
    EXPECT_TRUE(isHistoricMessageShown());
    EXPECT_EQ(findOverlay("SL/HistoricMessage"), OgreExt::GuiSystem::getSingleton().getCurrentKeeper());
    EXPECT_TRUE(game.campaign->paused());
    const std::vector<StringW> lines = messageLog();
    ASSERT_EQ(2u, lines.size());
    // The log holds two entries, a header and then the message, whose title and text share one
    // entry split by a line break.
    EXPECT_EQ(u"War in the Pacific\nThe war has begun.", lines[1]);
    hideHistoricMessage();
    EXPECT_FALSE(isHistoricMessageShown());
    game.deactivate();
}

TEST(StrategLevelModuleShell, theInfoBoxShowsOnlyAnInfoText)
{
    STAGED_GAME(game);
    game.activate();
    // With no info text set, the call must do nothing: neither a box nor a pause.
    game.campaign->showInfo();
    EXPECT_FALSE(msgBoxShown());
    EXPECT_FALSE(game.campaign->paused());
    const StringW line = game.campaign->addMessageByKey("IDS_MISSION_SAMPLE_BRIEFING", false);
    EXPECT_EQ(u"Hold the strait until the convoy has passed.\n", line);
    EXPECT_EQ(line, game.campaign->getInfoText());
    game.campaign->showInfo();
    EXPECT_TRUE(msgBoxShown());
    EXPECT_TRUE(game.campaign->paused());
    hideModalOverlays();
    game.deactivate();
}

TEST(StrategLevelModuleShell, messagesByKeyTakeTheTacticalTextsAndFallBackOnTheGuiText)
{
    struct Case
    {
        const char* key;
        bool oneLine;
        StringW line;
        StringW info;
    };
    // The key's text and the oneLine flag decide the outcome. The name goes to the log and leaves
    // the info text empty. The briefing read as one line yields no log line but still fills the
    // info text. An unknown key comes back as itself when oneLine is false, and as an empty string
    // when it is true.
    const Case cases[] = {
        {"IDS_MISSION_SAMPLE_NAME", true, u"Sample mission", u""},
        {"IDS_MISSION_SAMPLE_BRIEFING", true, u"", u"Hold the strait until the convoy has passed.\n"},
        {"IDS_NoSuchText", false, u"IDS_NoSuchText", u""},
        {"IDS_NoSuchText", true, u"", u""},
    };
    STAGED_GAME(game);
    game.activate();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + (c.oneLine ? " one line" : " block"));
        // Seeded with a value that no case expects, so a call that left the info text untouched
        // would be caught.
        game.campaign->setInfoText(u"old");
        // Measured in each pass because the log keeps growing: the cases add 2, 0, 2 and 0
        // entries.
        const std::size_t before = messageLog().size();
        EXPECT_EQ(c.line, game.campaign->addMessageByKey(c.key, c.oneLine));
        EXPECT_EQ(c.info, game.campaign->getInfoText());
        // A found text goes to the log as a header and the text.
        const std::vector<StringW> lines = messageLog();
        const std::size_t added = c.line.empty() ? 0u : 2u;
        ASSERT_EQ(before + added, lines.size());
        if (added > 0)
        {
            EXPECT_EQ(c.line, lines.back());
        }
    }
    game.deactivate();
}

TEST(StrategLevelModuleShell, theImportantWindowsButtonsFollowAndCloseTheMessages)
{
    STAGED_GAME(game);
    game.activate();
    ASSERT_NE(nullptr, theSLMessageManager);
    theSLMessageManager->showImportantMessages(
        u"Zone lost", SLMessageHandler(SLMessageHandler::KIND_METROPOLY_UPGRADE, 0.0f, 0.0f, -1, -1));
    game.frame();
    ASSERT_TRUE(theSLMessageManager->isImportantShown());
    // The message is of the metropoly upgrade kind, and the window's button should lead to that
    // kind's function. Replacing the function with one that sets a global shows where the click
    // went.
    ASSERT_EQ(0, lua().doString("opened = '' function sl_metropoly_technology_btn() opened = 'technology' end"));
    clickButton("sl_show_importand_messages");
    EXPECT_EQ("technology", lua().getGlobal("opened").getString());
    clickButton("sl_close_importand_messages");
    EXPECT_FALSE(theSLMessageManager->isImportantShown());
    // Closing also empties the list of messages, not just hides the window.
    EXPECT_TRUE(theSLMessageManager->getImportantMessages().empty());
    game.deactivate();
}

TEST(StrategLevelModuleShell, setCursorChangesTheCursorsLookOnlyToAKnownMaterial)
{
    STAGED_GAME(game);
    game.activate();
    OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    ASSERT_NE(nullptr, cursor);
    game.campaign->setCursor("QM/Cursors/Attack");
    EXPECT_EQ("QM/Cursors/Attack", cursor->getCursorGui()->getMaterialName());
    EXPECT_EQ("QM/Cursors/Attack", game.campaign->getCursorName());
    game.campaign->setCursor("QM/Cursors/NoSuchLook");
    // An unknown material leaves the previous look in place, and its name must turn up in the log.
    EXPECT_EQ("QM/Cursors/Attack", cursor->getCursorGui()->getMaterialName());
    EXPECT_NE(std::string::npos, game.log().find("QM/Cursors/NoSuchLook"));
    game.deactivate();
}

TEST(StrategLevelModuleShell, closePopupMenuAnswersWhetherItHidTheMenu)
{
    STAGED_GAME(game);
    game.activate();
    // The three calls answer false, true, false: nothing is shown yet, then the menu made visible
    // below is hidden, then there is nothing left to hide. This first call also comes before the
    // test has asked for any menu, so it has to cope with that.
    EXPECT_FALSE(closePopupMenu());
    ASSERT_NE(nullptr, getPopupMenu(nullptr));
    getPopupRoot()->show();
    EXPECT_TRUE(closePopupMenu());
    EXPECT_FALSE(getPopupRoot()->isVisible());
    EXPECT_FALSE(closePopupMenu());
    game.deactivate();
}
