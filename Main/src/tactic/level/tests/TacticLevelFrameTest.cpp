/*
 * Checks the battle module's step counting, pausing, interface switching and hints by calling its
 * methods directly, without activating it or going through the paced frame loop. Each test makes a
 * fresh module from the environment and reads the outcome from its counters, its message lines,
 * Ogre's controller time factor or the position in the random number table. The frame counter
 * tests feed onFrameStarted single fixed steps. The hint tests rebuild the random table from a
 * fixed seed, because the chance of a hint and the number of draws both depend on where the table
 * stands.
 */
#include "TacticLevelModule.h"

#include "OverlayAccess.h"
#include "TLLevelTestSupport.h"
#include "TLModuleServices.h"
#include "TacticLevelAccess.h"

#include "OgreExt/Math.h"

#include <OgreControllerManager.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
class TacticLevelFrameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
    void TearDown() override
    {
        // The pause tests change the process-wide time factor, and some end with it at 0 or 2.5.
        if (env.available())
            Ogre::ControllerManager::getSingleton().setTimeFactor(1.0f);
    }

    // The message on the line, or an empty text when the line holds none.
    static StringW lineText(TacticLevelModule& module, int lineId)
    {
        StringW text;
        // The search does not stop at the first match, so if two entries share a line the later
        // one is returned.
        for (const TLMessage& line : module.getMessageLines().getLines())
        {
            if (line.lineId == lineId)
                text = line.text;
        }
        return text;
    }

    LevelEnvironment env;
};

struct SpeedCase
{
    float speed;
    // The expected result of each successive takeLogicStepCount call, one for each frame.
    std::vector<int> stepsPerFrame;
};
}

TEST_F(TacticLevelFrameTest, gameSpeedChoosesHowManyFixedStepsEachFrameRuns)
{
    // Speeds of 1 and more run their whole part in each frame, so 3.7 gives 3 and the fraction is
    // not carried over. Slower speeds run one step and then wait: 1 / 0.5 makes it every second
    // frame, 1 / 0.3 = 3.33 every third, 1 / 0.25 every fourth. For 1e-40 the quotient passes even
    // the range of a float.
    const SpeedCase cases[] = {
        {3.7f, {3, 3, 3, 3}},
        {1.0f, {1, 1, 1, 1}},
        {0.5f, {1, 0, 1, 0, 1}},
        {0.3f, {1, 0, 0, 1, 0, 0, 1}},
        {0.25f, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        // A script may ask for a speed whose wait passes the integer range.
        {1e-30f, {1, 0, 0, 0}},
        {1e-40f, {1, 0, 0, 0}},
    };
    TacticLevelModule& module = env.make();
    for (const SpeedCase& c : cases)
    {
        SCOPED_TRACE(c.speed);
        // Setting the speed restarts the count, so the frames left waiting by the case before do
        // not delay this one's first step.
        module.setGameSpeed(c.speed);
        std::vector<int> taken;
        for (std::size_t frame = 0; frame < c.stepsPerFrame.size(); ++frame)
            taken.push_back(module.takeLogicStepCount());
        EXPECT_EQ(c.stepsPerFrame, taken);
    }
}

TEST_F(TacticLevelFrameTest, aNewSpeedStartsCountingItsFramesAfresh)
{
    TacticLevelModule& module = env.make();
    module.setGameSpeed(0.25f);
    ASSERT_EQ(1, module.takeLogicStepCount());
    // After its first step, speed 0.25 would give three frames without one. Setting a speed
    // restarts the count even when the value is the same, so a step is due again at once.
    module.setGameSpeed(0.25f);
    EXPECT_EQ(1, module.takeLogicStepCount());
}

TEST_F(TacticLevelFrameTest, newSpeedIsShownOnItsLineInTheStreamsForm)
{
    // The number is written in its short form: 16.9f appears as 16.9 without the float's trailing
    // error, and 1.0f without a decimal point.
    const std::pair<float, StringW> cases[] = {{0.5f, u"0.5"}, {16.9f, u"16.9"}, {1.0f, u"1"}};
    TacticLevelModule& module = env.make();
    for (const auto& [speed, written] : cases)
    {
        module.setGameSpeed(speed);
        EXPECT_EQ(speed, module.getGameSpeed());
        EXPECT_EQ(getTacticLevelText("IDS_GAME_SPEED") + u": " + written,
                  lineText(module, TacticLevelModule::LINE_GAME_SPEED));
    }
}

TEST_F(TacticLevelFrameTest, pauseInSinglePlayStopsTheControllersAndResumeRestoresTheirFactor)
{
    TacticLevelModule& module = env.make();
    Ogre::ControllerManager& controllers = Ogre::ControllerManager::getSingleton();
    // A factor other than the default 1 shows that resuming brings back the remembered value and
    // not a fixed one.
    controllers.setTimeFactor(2.5f);
    module.sendSetPause(true);
    EXPECT_TRUE(module.paused());
    EXPECT_EQ(0.0f, controllers.getTimeFactor());
    // A second pause must not remember the paused factor.
    module.sendSetPause(true);
    module.sendSetPause(false);
    EXPECT_FALSE(module.paused());
    EXPECT_EQ(2.5f, controllers.getTimeFactor());
    // A resume without a pause has nothing to restore and must leave the factor alone.
    module.sendSetPause(false);
    EXPECT_EQ(2.5f, controllers.getTimeFactor());
}

TEST_F(TacticLevelFrameTest, speedRequestInSinglePlayTakesEffectAtOnce)
{
    TacticLevelModule& module = env.make();
    // In single play the request is applied within the call, and the next frame already runs three
    // steps.
    module.sendSetGameSpeed(3.0f);
    EXPECT_EQ(3.0f, module.getGameSpeed());
    EXPECT_EQ(3, module.takeLogicStepCount());
}

TEST_F(TacticLevelFrameTest, disablingTheInterfaceHidesTheBattleScreenAndShowsTheSkipHint)
{
    TacticLevelModule& module = env.make();
    // Shown first, so that the check below sees it being hidden and not merely absent.
    showOverlayByName("TL/Main");
    module.setInterfaceDisabled(true);
    EXPECT_TRUE(module.isInterfaceDisabledByScript());
    EXPECT_FALSE(isOverlayShown("TL/Main"));
    EXPECT_EQ(getTacticLevelText("IDS_PRESS_ANY_KEY_TO_SKIP"), lineText(module, TacticLevelModule::LINE_SKIP_HINT));

    module.setInterfaceDisabled(false);
    EXPECT_FALSE(module.isInterfaceDisabledByScript());
    EXPECT_TRUE(isOverlayShown("TL/Main"));
    // The hint is taken away by writing a single space over it, so its line still holds a message
    // and lineText does not return an empty text.
    EXPECT_EQ(u" ", lineText(module, TacticLevelModule::LINE_SKIP_HINT));
}

TEST_F(TacticLevelFrameTest, enablingTheInterfaceLeavesTheBattleScreenHiddenUnderTheMainMenu)
{
    TacticLevelModule& module = env.make();
    // With the main menu up, enabling the interface must not bring the battle screen back over it,
    // although it does so in the test above.
    env.shell->mainMenu = true;
    hideOverlayByName("TL/Main");
    module.setInterfaceDisabled(true);
    module.setInterfaceDisabled(false);
    EXPECT_FALSE(isOverlayShown("TL/Main"));
}

TEST_F(TacticLevelFrameTest, singlePlayAsksOnlyTheLocalPlayerForDeployMode)
{
    TacticLevelModule& module = env.make();
    module.setMyPlayer(2);
    // Player 5 is not the local player, so in single play this flag has no say in the answer.
    module.setDeployModeFlag(5, true);
    EXPECT_FALSE(module.isAnyDeployMode());
    module.setDeployModeFlag(2, true);
    EXPECT_TRUE(module.isAnyDeployMode());
}

TEST_F(TacticLevelFrameTest, stepsCountWhilePausedButGameFramesOnlyWhileRunning)
{
    TacticLevelModule& module = env.make();
    const Ogre::FrameEvent step{0.0f, TacticLevelModule::LOGIC_STEP_SECONDS};
    module.onFrameStarted(step);
    module.applyPause(true);
    module.onFrameStarted(step);
    module.onFrameStarted(step);
    // One running step and two paused ones: the step count takes in all three, the game frame
    // count only the first.
    EXPECT_EQ(1, module.getGameFramesCount());
    EXPECT_EQ(3, module.getOnFrameStartedCount());
}

TEST_F(TacticLevelFrameTest, indicatorRefreshComesAtTheThirdStepThenEvery148)
{
    TacticLevelModule& module = env.make();
    const Ogre::FrameEvent step{0.0f, TacticLevelModule::LOGIC_STEP_SECONDS};
    // The counter goes 4, 3, 2, and the step that finds it at 2 raises the refresh and sets it to
    // 149.
    module.setFrameCounter(4);
    module.onFrameStarted(step);
    module.onFrameStarted(step);
    EXPECT_EQ(2, module.getFrameCounter());
    module.onFrameStarted(step);
    EXPECT_EQ(149, module.getFrameCounter());
    // 147 steps bring 149 down to 2, and the 148th is the next refresh.
    for (int i = 0; i < 147; ++i)
        module.onFrameStarted(step);
    EXPECT_EQ(2, module.getFrameCounter());
    module.onFrameStarted(step);
    EXPECT_EQ(149, module.getFrameCounter());
}

TEST_F(TacticLevelFrameTest, aPausedStepAtTheRefreshPointSkipsItUntilTheCounterIsReset)
{
    TacticLevelModule& module = env.make();
    const Ogre::FrameEvent step{0.0f, TacticLevelModule::LOGIC_STEP_SECONDS};
    // The paused step finds the counter at 2 and takes it lower without a refresh. As only a step
    // that finds exactly 2 restarts it, the running steps that follow keep it below 2.
    module.setFrameCounter(2);
    module.applyPause(true);
    module.onFrameStarted(step);
    module.applyPause(false);
    for (int i = 0; i < 200; ++i)
    {
        module.onFrameStarted(step);
        ASSERT_LT(module.getFrameCounter(), 2);
    }
    // Setting the counter back to 4 is what gets the refresh going again, at the third step as
    // usual.
    module.setFrameCounter(4);
    module.onFrameStarted(step);
    module.onFrameStarted(step);
    module.onFrameStarted(step);
    EXPECT_EQ(149, module.getFrameCounter());
}

TEST_F(TacticLevelFrameTest, singlePlayDrawsOneNumberForItsHintsUnlessOneIsDue)
{
    TacticLevelModule& module = env.make();
    OgreExt::Math::buildRandTable(7);
    // Find a table position whose draw is below 0.001, so the hint is due.
    int due = -1;
    // The table position has 16 bits, so 70000 draws go past all 65536 positions. The result is
    // the number of draws that come before the low one.
    for (int i = 0; i < 70000 && due < 0; ++i)
    {
        if (OgreExt::Math::UnitRandom() < 0.001f)
            due = i;
    }
    ASSERT_GE(due, 0);
    // Rebuilding from the same seed starts the sequence over. After the draws below, the next
    // number is the one under 0.001.
    OgreExt::Math::buildRandTable(7);
    for (int i = 0; i < due; ++i)
        OgreExt::Math::UnitRandom();
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    // Activation mode 0 without the strategic module: due, but nothing shown.
    module.showHelpMessages();
    EXPECT_EQ(static_cast<std::uint16_t>(before + 1), OgreExt::Math::GetRandomPos());
    EXPECT_EQ(u"", lineText(module, TacticLevelModule::LINE_HELP_EXIT));

    const std::uint16_t again = OgreExt::Math::GetRandomPos();
    // The second call draws one number as well, so in this mode the count does not depend on
    // whether a hint is due.
    module.showHelpMessages();
    EXPECT_EQ(static_cast<std::uint16_t>(again + 1), OgreExt::Math::GetRandomPos());
}

TEST_F(TacticLevelFrameTest, messageBoxesReachTheBattleWhileTheModuleLives)
{
    TacticLevelModule& module = env.make();
    TacticLevelAccess* access = getTacticLevelAccess();
    ASSERT_NE(nullptr, access);
    access->sendSetPause(true);
    EXPECT_TRUE(module.paused());
    EXPECT_TRUE(access->isPaused());
    EXPECT_FALSE(access->isNetworkGame());
    module.setMapToLoad("maps/atoll");
    EXPECT_EQ("maps/atoll", access->getMapToLoad());
    // Destroying the module also withdraws it as the battle's access point. The references taken
    // above are dead from here on, so only the global getter is asked.
    env.module.reset();
    EXPECT_EQ(nullptr, getTacticLevelAccess());
}

TEST_F(TacticLevelFrameTest, aDueHintDependsOnHowTheBattleWasEntered)
{
    TacticLevelModule& module = env.make();
    // A table position whose draw is below 0.001, and the draw after it.
    OgreExt::Math::buildRandTable(11);
    int due = -1;
    for (int i = 0; i < 70000 && due < 0; ++i)
    {
        if (OgreExt::Math::UnitRandom() < 0.001f)
            due = i;
    }
    ASSERT_GE(due, 0);
    // The number right after the due one. In mode 1 a second draw picks the hint, the exit hint
    // below 0.5 and the buildings hint otherwise, while mode 2 shows the exit hint without drawing
    // again.
    const bool exitHintSecond = OgreExt::Math::UnitRandom() < 0.5f;
    struct Case
    {
        int mode;
        int draws;
        int line;   // -1: no hint
        const char* key;
    };
    const Case cases[] = {
        {2, 1, TacticLevelModule::LINE_HELP_EXIT, "IDS_HELP_MESSAGE_TO_EXIT_ON_STRATEG"},
        {1, 2, exitHintSecond ? TacticLevelModule::LINE_HELP_EXIT : TacticLevelModule::LINE_HELP_BUILDINGS,
         exitHintSecond ? "IDS_HELP_MESSAGE_TO_EXIT_ON_STRATEG" : "IDS_HELP_MESSAGE_ABOUT_BUILDINGS_HEALTH"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Removes the previous case's hint, which could otherwise pass for this one's.
        module.getMessageLines().clear();
        module.setActivationMode(c.mode);
        // Each case starts from the same table, so both meet the same due number and the same one
        // after it.
        OgreExt::Math::buildRandTable(11);
        for (int i = 0; i < due; ++i)
            OgreExt::Math::UnitRandom();
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        module.showHelpMessages();
        EXPECT_EQ(static_cast<std::uint16_t>(before + c.draws), OgreExt::Math::GetRandomPos());
        EXPECT_EQ(getTacticLevelText(c.key), lineText(module, c.line));
    }
}
