/*
 * Runs the battle module's frame loop one rendered frame at a time and checks what each frame
 * does: how many fixed steps it runs, what the GUI timers and particles are given, and when the
 * loop ends. The fixture feeds the module a tick clock that the test sets by hand, and a driver
 * that records timer updates, particle frames, sleeps and module switches instead of performing
 * them. A test calls frameAt with a time and then compares the record and the module's own
 * counters. The module has to be made, given its driver and activated in that order, and tests
 * that need another order build their own environment.
 */
#include "TacticLevelModule.h"

#include "MessageBox.h"
#include "ProgressBar.h"
#include "QMIndicatorManager.h"
#include "TLFrameTestSupport.h"
#include "TLLevelTestSupport.h"
#include "TLModuleServices.h"
#include "TLUnitManager.h"
#include "TLUserInterface.h"

#include "OgreExt/Clock.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/Math.h"
#include "OgreExt/MouseEvent.h"

#include <OgreControllerManager.h>
#include <OgreRenderTarget.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Counts the frames the battle screen's interface is updated in.
class FrameCountingElement : public TLUIElement
{
public:
    // The counter is held by reference, so the test can still read it after the interface has
    // taken the element over.
    explicit FrameCountingElement(int& updates) : TLUIElement("UnitBar0"), mUpdates(updates) {}
    void init(const AttributeRef&) override {}
    void update() override { ++mUpdates; }
    bool isShown() const override { return true; }

private:
    int& mUpdates;
};

class TacticLevelFrameLoopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        // The clock is replaced before the module is made, so that making and activating it
        // already run on the test's ticks, which start at 0.
        OgreExt::Clock::setSource([this] { return ticks; });
        module = &env.make();
        module->setFrameDriver(std::make_unique<RecordingDriver>(driven));
        module->activate();
    }
    void TearDown() override
    {
        // TearDown runs after a skipped SetUp too, and then there is no module to deactivate.
        if (!env.available())
            return;
        module->deactivate();
        // The clock source captures this fixture, so it has to go before the fixture does.
        // Deactivation comes first and still runs on the test's clock.
        OgreExt::Clock::setSource(nullptr);
        // The controller manager is shared by the whole process. A test that ends paused leaves
        // its factor at 0, which would stop the controllers for the tests after it.
        Ogre::ControllerManager::getSingleton().setTimeFactor(1.0f);
    }

    // One rendered frame at the given tick-clock time.
    bool frameAt(std::uint32_t time, float realSeconds = 0.05f)
    {
        // The tick time and the frame's real seconds are separate inputs: the ticks decide how
        // many steps are due, while realSeconds is what the GUI timers and script timeouts
        // receive. A test may let them differ on purpose.
        ticks = time;
        return module->frameStarted(Ogre::FrameEvent{realSeconds, realSeconds});
    }

    LevelEnvironment env;
    // Owned by env, and still null when SetUp has skipped.
    TacticLevelModule* module = nullptr;
    RecordingDriver::Log driven;
    std::uint32_t ticks = 0;
};
}

TEST_F(TacticLevelFrameLoopTest, eachStepKeepsTheFramesRealTimeForTheGuiTimers)
{
    struct Case
    {
        float speed;
        int steps;
    };
    // 30 ms frames: speed 3.7 owes 111 ms, three steps and 21 ms over, which
    // the next frames carry on.
    const Case cases[] = {{3.7f, 3}, {1.0f, 1}, {2.0f, 2}};
    std::uint32_t time = 1000;
    // This frame runs ahead of the cases, so that the first of them begins exactly 30 ms after a
    // known frame.
    ASSERT_TRUE(frameAt(time));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        module->setGameSpeed(c.speed);
        driven.timerUpdates.clear();
        const std::int32_t before = module->getOnFrameStartedCount();
        EXPECT_TRUE(frameAt(time += 30, 0.03f));
        // The 21 ms left over from speed 3.7 do not change the later counts: 30 + 21 = 51 ms is
        // still one step at speed 1, and 60 + 21 = 81 ms still two at speed 2.
        EXPECT_EQ(c.steps, module->getOnFrameStartedCount() - before);
        // Each step passes on the frame's whole real time, not a share of it: three steps in a
        // 0.03 s frame record 0.03 three times, not 0.01.
        EXPECT_EQ(std::vector<float>(c.steps, 0.03f), driven.timerUpdates);
    }
}

TEST_F(TacticLevelFrameLoopTest, singlePlayMovesTheBattleAtTheSpeedsPaceWhateverTheFrameTimeAndStartFrame)
{
    // The steps that move the battle are those that update the GUI timers.
    // Over 60 frames the battle must move by the clock's time at the game
    // speed, in whole steps, however the frames fall on the step times.
    const int frames = 60;
    for (const float speed : {0.25f, 0.5f, 1.0f, 2.0f, 4.0f})
    {
        for (const std::uint32_t frameMs : {9u, 17u, 33u})
        {
            for (const int startFrame : {0, 1, 2})
            {
                SCOPED_TRACE(testing::Message() << "speed " << speed << ", " << frameMs << " ms frames, start frame "
                                                << startFrame);
                module->setGameSpeed(1.0f);
                // Moves on to the next multiple of 5000 past the last frame, so the clock does not
                // run backwards between cases. The first case ends at 5000 + 61 * 9 = 5549, and
                // the second starts from 10000.
                std::uint32_t time = 5000 * (ticks / 5000 + 1);
                // Runs startFrame + 1 frames at speed 1 first, which shifts where the measured
                // frames fall against the step times.
                for (int i = 0; i <= startFrame; ++i)
                    frameAt(time += frameMs, float(frameMs) / 1000.0f);
                module->setGameSpeed(speed);
                driven.timerUpdates.clear();
                for (int i = 0; i < frames; ++i)
                    frameAt(time += frameMs, float(frameMs) / 1000.0f);
                // With 30 ms pacing, sixty 17 ms frames at speed 2 owe 60 * 17 * 2 / 30 = 68
                // steps.
                const double due = double(frames) * frameMs * speed / TacticLevelModule::SINGLE_PLAY_PACING_MS;
                // One step of tolerance, because the measured stretch can begin or end partway
                // through a step. At speed 0.25 with 9 ms frames 4.5 steps are due, and only a
                // whole number can run.
                EXPECT_NEAR(due, double(driven.timerUpdates.size()), 1.0);
            }
        }
    }
}

TEST_F(TacticLevelFrameLoopTest, singlePlayRunsNoStepUntil30MsHavePassed)
{
    // The first frame runs a step at once, and the 30 ms are counted from its time, 1000.
    ASSERT_TRUE(frameAt(1000));
    ASSERT_TRUE(module->isUpdateAI());
    ASSERT_EQ(1u, driven.timerUpdates.size());

    const std::int32_t steps = module->getOnFrameStartedCount();
    frameAt(1020);
    // A step counted but held would part the step count from the battle.
    EXPECT_EQ(steps, module->getOnFrameStartedCount());
    EXPECT_FALSE(module->isUpdateAI());
    EXPECT_EQ(1u, driven.timerUpdates.size());

    // Counted from the last step, not from the held frame.
    frameAt(1030);
    // 1030 is 30 ms after the step at 1000 but only 10 ms after the held frame. If a held frame
    // restarted the wait, no step would run here.
    EXPECT_TRUE(module->isUpdateAI());
    EXPECT_EQ(2u, driven.timerUpdates.size());
}

TEST_F(TacticLevelFrameLoopTest, pausedBattleRunsStepsWithoutGameFramesOrTimers)
{
    module->applyPause(true);
    frameAt(1000);
    frameAt(1100);
    // Two frames give two steps: while paused, the 100 ms between them are not turned into the
    // three steps they would owe at speed 1.
    EXPECT_EQ(2, module->getOnFrameStartedCount());
    EXPECT_EQ(0, module->getGameFramesCount());
    EXPECT_TRUE(driven.timerUpdates.empty());
}

TEST_F(TacticLevelFrameLoopTest, inactiveWindowSleepsAndRunsNothing)
{
    module->getMainRenderTarget()->setActive(false);
    // The result true keeps the render loop going: a window in the background sleeps through its
    // frame instead of ending the loop.
    EXPECT_TRUE(frameAt(1000));
    module->getMainRenderTarget()->setActive(true);
    EXPECT_EQ(1, driven.sleeps);
    EXPECT_EQ(0, module->getOnFrameStartedCount());
}

TEST_F(TacticLevelFrameLoopTest, requestedModuleSwitchEndsTheLoop)
{
    module->deactivateOnNextFrame("MainMenu");
    // Any value other than 4 would serve; it shows below that the switch sets the counter back.
    module->setFrameCounter(100);
    EXPECT_FALSE(frameAt(1000));
    EXPECT_EQ(std::vector<std::string>{"MainMenu"}, driven.activated);
    // The name is cleared once it has been handed to the driver, so the same request is not
    // carried out again on a later frame.
    EXPECT_EQ("", module->getModuleToActivate());
    EXPECT_EQ(4, module->getFrameCounter());
    EXPECT_EQ(0, module->getOnFrameStartedCount());
}

TEST_F(TacticLevelFrameLoopTest, lostNetworkSessionPausesAndIsHandledOnce)
{
    module->sessionTerminated();
    EXPECT_TRUE(frameAt(1000));
    // Starts at a value that is neither answer, so the 0 below must have been written by the call.
    std::int32_t terminated = -1;
    module->getSessionTerminated(terminated);
    EXPECT_EQ(0, terminated);
    EXPECT_TRUE(module->paused());
    // Pausing stops Ogre's controllers through their time factor, which TearDown puts back to 1.
    EXPECT_EQ(0.0f, Ogre::ControllerManager::getSingleton().getTimeFactor());
    EXPECT_EQ(0, module->getOnFrameStartedCount());
    // The lost session puts up a message box, which is taken down so that it does not outlast the
    // test.
    hideMessageBox();
}

// Does without the fixture, whose SetUp would activate the module. Here it is made but not
// activated, and its first frame both ends the loop and sets the frame counter back to 4.
TEST(TacticLevelFrameLoop, deactivatedModuleEndsTheLoop)
{
    LevelEnvironment env;
    if (!env.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    TacticLevelModule& module = env.make();
    module.setFrameCounter(100);
    EXPECT_FALSE(module.frameStarted(Ogre::FrameEvent{0.05f, 0.05f}));
    EXPECT_EQ(4, module.getFrameCounter());
}

namespace
{
// The table moved on to a number that starts no visibility pass when the
// unit manager draws it (that pass draws once more, in about one step in ten),
// wherever earlier tests of the process left it; its position is returned.
std::uint16_t frameLoopPosWithoutVisibilityPass()
{
    std::uint16_t position = OgreExt::Math::GetRandomPos();
    // The position is read before each draw, so when the loop ends it is the one whose number came
    // out at 0.1 or more.
    while (OgreExt::Math::UnitRandom() < 0.1f)
        position = OgreExt::Math::GetRandomPos();
    // Steps back over that last draw, so that the unit manager's own draw gets the number just
    // tested.
    OgreExt::Math::SetRandomPos(position);
    return position;
}
}

TEST_F(TacticLevelFrameLoopTest, consoleInSinglePlayHoldsTheUnitsButNotTheIndicators)
{
    Ogre::Overlay* console = env.window.overlay("SS/GameConsole");
    const Ogre::FrameEvent step{0.0f, TacticLevelModule::LOGIC_STEP_SECONDS};
    // The frame loop sets this flag by its pacing. The test calls onFrameStarted directly, so it
    // has to mark the step as one that moves the battle.
    module->setUpdateAI(true);
    ASSERT_NE(nullptr, module->getUnitManager());
    ASSERT_NE(nullptr, module->getIndicatorManager());
    struct Case
    {
        bool consoleShown;
        int unitDraws;   // the unit manager draws once in every step it runs
    };
    for (const Case& c : {Case{true, 0}, Case{false, 1}})
    {
        SCOPED_TRACE(c.consoleShown ? "console shown" : "console hidden");
        c.consoleShown ? console->show() : console->hide();
        // At 2 the very next step is the one that raises the indicator refresh and restarts the
        // counter at 149.
        module->setFrameCounter(2);
        const std::uint16_t before = frameLoopPosWithoutVisibilityPass();
        module->onFrameStarted(step);
        // The table position is 16 bits wide and wraps, so the sum is cut to the same width: 65535
        // + 1 has to compare equal to 0.
        EXPECT_EQ(static_cast<std::uint16_t>(before + c.unitDraws), OgreExt::Math::GetRandomPos());
        // The refresh raised in this step was passed on by the indicators' update.
        EXPECT_FALSE(module->getIndicatorManager()->getMiniUpdate());
        EXPECT_EQ(149, module->getFrameCounter());
    }
    console->hide();
}

TEST_F(TacticLevelFrameLoopTest, eachStepButTheLastGetsItsOwnParticleFrame)
{
    // The module manager runs the last step's particle frame; the battle
    // adds one for every step before it.
    const std::pair<float, std::vector<float>> cases[] = {
        {3.7f, {0.03f, 0.03f}}, {1.0f, {}}, {0.5f, {}}};
    std::uint32_t time = 1000;
    frameAt(time);
    for (const auto& [speed, extra] : cases)
    {
        SCOPED_TRACE(speed);
        module->setGameSpeed(speed);
        driven.particleSteps.clear();
        // The frame's real time is left at frameAt's default of 0.05, so the 0.03 recorded for
        // each extra particle frame cannot have come from it. Speed 3.7 runs three steps and
        // therefore adds two.
        frameAt(time += 30);
        EXPECT_EQ(extra, driven.particleSteps);
    }
}

TEST_F(TacticLevelFrameLoopTest, heldFramesStillAdvanceTheScriptTimeoutsByTheirOwnTime)
{
    env.level.context->doString("fired = 0 set_timeout ('fired = 1', 0.05)");
    frameAt(1000, 0.02f);
    // Both held by the 30 ms pacing; their time counts all the same.
    frameAt(1010, 0.02f);
    EXPECT_EQ(0.0, env.level.number("fired"));
    // The three frames add up to 0.06 s, past the 0.05 s timeout, while after two it was 0.04 s.
    // The clock stands only 20 ms after the last step, so this frame is held and still fires the
    // script.
    frameAt(1020, 0.02f);
    EXPECT_FALSE(module->isUpdateAI());
    EXPECT_EQ(1.0, env.level.number("fired"));
}

TEST(TacticLevelFrameLoop, loadingBarOnScreenRunsNothingUntilItGoes)
{
    // Builds its own environment because the bar's template and window name have to be in place
    // before the module is made and activated.
    LevelEnvironment env;
    if (!env.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    GuiTestWindow::parse("template container BorderPanel(Common/ProgressBarBack)\n{\n"
                         " container Panel(Common/ProgressBar)\n {\n }\n"
                         " element TextArea(Common/ProgressBarInfo)\n {\n }\n}\n",
                         "bar.overlay");
    // Activation moves the bar on, which redraws the window.
    CProgressBar::setRenderWindowName(g_RenderWindowName);
    TacticLevelModule& module = env.make();
    RecordingDriver::Log driven;
    module.setFrameDriver(std::make_unique<RecordingDriver>(driven));
    module.activate();
    // The bar is made shown, on the battle screen, and goes when loading ends.
    ASSERT_FALSE(module.isLoadingProgressVisible());
    const auto showBar = [](bool shown) {
        // The bar is found by its element type, since its template above is the BorderPanel.
        for (Ogre::OverlayContainer* container :
             Ogre::OverlayManager::getSingleton().getByName("TL/Main")->get2DElements())
        {
            if (container->getTypeName() == "BorderPanel")
                shown ? container->show() : container->hide();
        }
    };
    showBar(true);
    ASSERT_TRUE(module.isLoadingProgressVisible());

    EXPECT_TRUE(module.frameStarted(Ogre::FrameEvent{0.05f, 0.05f}));
    EXPECT_EQ(0, module.getOnFrameStartedCount());
    EXPECT_TRUE(driven.timerUpdates.empty());

    showBar(false);
    ASSERT_FALSE(module.isLoadingProgressVisible());
    EXPECT_TRUE(module.frameStarted(Ogre::FrameEvent{0.05f, 0.05f}));
    EXPECT_EQ(1, module.getOnFrameStartedCount());
    module.deactivate();
    // The window name is static and would otherwise still name this test's window after it has
    // gone.
    CProgressBar::setRenderWindowName("");
}

TEST_F(TacticLevelFrameLoopTest, lostSessionBoxLeavesTheMissionWithItsOkButton)
{
    // Supplies the box's layout with the elements the test reads and clicks.
    GuiTestWindow::parse("MsgBox\n{\n zorder 500\n container Panel(MsgBox/Frame)\n {\n"
                         "  element TextArea(MsgBox/MultiString) { }\n  element Panel(MsgBox/Picture) { }\n"
                         "  container Panel(MsgBox/BackPanel)\n  {\n   element Button(MsgBox/OK) { }\n"
                         "   element Button(MsgBox/Yes) { }\n   element Button(MsgBox/No) { }\n"
                         "   element TextArea(MsgBox/Note) { }\n  }\n }\n}\n",
                         "msgbox.overlay");
    // Stands in for the mission script's own function and counts its calls, so the last check can
    // tell one call from several.
    env.level.context->doString("failed = 0 function tl_mission_failed () failed = failed + 1 end");
    module->sessionTerminated();
    EXPECT_TRUE(frameAt(1000));
    ASSERT_TRUE(msgBoxShown());
    OgreExt::GuiManager& gui = OgreExt::GuiManager::getSingleton();
    EXPECT_EQ(getTacticLevelText("IDS_TL_NETWORK_DISCONNECT"), gui.getGuiElement("MsgBox/MultiString")->getCaptionW());

    OgreExt::GuiElement* ok = gui.getGuiElement("MsgBox/OK");
    // One click reaches the button as three events in this order. The mission must fail once for
    // the whole click, not once for each event.
    for (int id : {OgreExt::MouseEvent::MOUSE_PRESSED, OgreExt::MouseEvent::MOUSE_RELEASED,
                   OgreExt::MouseEvent::MOUSE_CLICKED})
    {
        OgreExt::MouseEvent event(ok, id, 0, OgreExt::InputEvent::BUTTON0_MASK, 0.5f, 0.5f,
                                  OgreExt::InputEvent::BUTTON0_MASK, 1);
        ok->processEvent(&event);
    }
    EXPECT_FALSE(msgBoxShown());
    EXPECT_EQ(1.0, env.level.number("failed"));
}

TEST_F(TacticLevelFrameLoopTest, eachFrameEndsWithTheInterfacesUpdate)
{
    ASSERT_NE(nullptr, module->getUserInterface());
    int updates = 0;
    module->getUserInterface()->addElement(TLUIElementRef(new FrameCountingElement(updates)));
    std::uint32_t time = 1000;
    for (int frame = 1; frame <= 3; ++frame)
    {
        EXPECT_TRUE(frameAt(time += 30, 0.03f));
        // Compared after every frame, so a skipped update or a second one in the same frame fails
        // at once.
        EXPECT_EQ(frame, updates);
    }
}
