/*
 * Judges battles to their end and checks what the module makes of it: the message box, the pause,
 * the timers and the result written into the hand-over tree. Verdicts come from a mission's Lua
 * function or from the automatic rules for campaign, planner and network battles. A test first
 * calls start() for an active module, then sets up forces through ships and the fake placer, and
 * then runs a check by hand or by stepping frames. The boxes are recorded and not shown, so their
 * actions are compared as text and do not run. Tests that loop over cases start a new module for
 * each one and must put the shared placer, timers and shell flags back themselves.
 */
#include "TacticLevelModule.h"

#include "FakeBattlePlacer.h"
#include "LoadingScreen.h"
#include "ProgressBar.h"
#include "SampleGuiData.h"
#include "ScratchFolder.h"
#include "MsgBox.h"
#include "QMCC.h"
#include "QMTimerManager.h"
#include "TLLevelTestSupport.h"
#include "TLModuleServices.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"
#include "TacticLevelModuleNetworkInfo.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The arguments of one call to showEndBox, with the text turned into UTF-8 so that it can be
// compared with ordinary strings.
struct EndBox
{
    std::string text;
    int type = -1;
    std::string actions;
    std::string yesKey;
    std::string noKey;
    bool centred = false;
    std::string picture;
};

// The module with its end boxes noted instead of shown.
class BoxRecordingModule : public TacticLevelModule
{
public:
    using TacticLevelModule::TacticLevelModule;
    // In the order the module asked for them. The count matters as much as the contents: several
    // tests rely on a second check adding no box.
    std::vector<EndBox> boxes;

protected:
    void showEndBox(const StringW& text, int type, const std::string& actions, const std::string& yesKey,
                    const std::string& noKey, bool centred, const std::string& picture) override
    {
        // Nothing is passed on to the base class, so no window opens and the battle goes on at
        // once without an answer from a player.
        boxes.push_back({utf16ToUtf8(text), type, actions, yesKey, noKey, centred, picture});
    }
};

// A unit that notes when it writes its result.
class ResultWritingUnit : public TLUnit
{
public:
    ResultWritingUnit(const std::string& name, Ogre::SceneNode* root, std::vector<std::string>& written)
        : TLUnit(name, makeObjectAttribute("plain_" + name), root), mWritten(written)
    {
    }
    void writeBattleResult() override { mWritten.push_back(getName()); }

private:
    // Shared by the units of one test, so the order of the entries is the order of the calls. The
    // list must live until the last result has been written.
    std::vector<std::string>& mWritten;
};

// Looks the expected words up by key, so the checks do not depend on the wording of the texts.
std::string text(const char* key)
{
    return utf16ToUtf8(getTacticLevelText(key));
}

std::string childText(const ObjectAttributeRef& object, const std::string& name)
{
    // A null object and an absent child both come out as "(missing)". A test can so tell a value
    // that was not written from one that was written empty, and needs no null check of its own.
    const AttributeRef child = object ? object->getChild(name) : AttributeRef();
    return child ? child->toString() : "(missing)";
}

// The module pointer is borrowed from the environment that made it, and start() replaces it. The
// helpers other than start() and campaignTree() work on that module or its shell, so start() has
// to come first.
class TacticLevelVictoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip leaves the timers and the module unset, but gtest still calls TearDown.
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        timers = std::make_unique<QMTimerManager>(env.level.context);
    }
    void TearDown() override
    {
        // The switch is a global that outlives the fixture; left on, it would open the automatic
        // rules for the next test. The null check below covers a skipped test, and the activation
        // check one that has already shut its module down.
        gVictoryDebugEnabled = false;
        if (module != nullptr && module->isActivated())
            module->deactivate();
        timers.reset();
    }

    // An active battle; `handedOver` is what the campaign or the planner
    // gives it.
    BoxRecordingModule& start(const ObjectAttributeRef& handedOver = ObjectAttributeRef())
    {
        // Each call makes a new module, so the boxes start empty. The tree is put in the shell
        // before activation because a base battle is set up from it there; tests that only need
        // somewhere for the result may set it afterwards.
        module = &env.make<BoxRecordingModule>();
        env.shell->interModuleData = handedOver;
        module->activate();
        module->getUnitManager()->setBattlePlacer(&placer);
        return *module;
    }
    // Values of the module's saved state changed as a loaded battle would
    // bring them.
    void setState(const std::string& name, std::int32_t value)
    {
        ObjectAttributeRef section = makeObjectAttribute("State");
        // With false the module writes its state into the section, with true it reads it back.
        // Saving the whole state first means that the one value changed in between is the only
        // difference.
        module->serializeState(section, false);
        writeChildValue<IntegerAttribute>(section, name, value);
        module->serializeState(section, true);
    }
    void setMissionBasePlayer(std::int32_t player)
    {
        ObjectAttributeRef section = makeObjectAttribute("State");
        module->serializeState(section, false);
        // The mission's part is made if the saved state has none, so this works for a battle
        // without a loaded mission.
        writeChildValue<IntegerAttribute>(getChildObject(section, "InfoMission", true), "BasePlayer", player);
        module->serializeState(section, true);
    }
    // Automatic rules: a battle past its first thousand steps.
    void judgeAutomatically()
    {
        // Mode 1 selects the automatic rules, while a loaded mission runs in mode 0. The step
        // count is set to the first one at which they may judge, and the debug switch lets them
        // run here. Ending a battle turns the switch off again.
        setState("Mode", 1);
        setState("OnFrameStartedCount", TacticLevelModule::AUTOMATIC_RULES_FIRST_STEP);
        gVictoryDebugEnabled = true;
    }
    TLUnit* ship(const std::string& name, int player, std::uint32_t flags = 0)
    {
        // The battle's unit manager holds a reference from add() on, so the raw pointer returned
        // stays good for as long as the manager keeps the unit.
        TLUnitRef unit(new TLUnit(name, makeObjectAttribute("plain_" + name), module->getUnitRoot()));
        unit->Flags |= TLUnit::UF_SHIP | flags;
        unit->IsShip = true;
        module->getUnitManager()->add(unit);
        unit->setPlayerId(player, true);
        return unit.get();
    }
    // The names are built from player and index, P1_0 and P1_1 for two ships of player 1, so a
    // second call for the same player would repeat them. A count of 0 adds nothing.
    void ships(int player, int count)
    {
        for (int i = 0; i < count; ++i)
            ship("P" + std::to_string(player) + "_" + std::to_string(i), player);
    }
    // A mission whose victory function `check` is defined by `code`.
    void loadMission(const std::string& code)
    {
        // The mission name in the file below and the name of this resource have to match, as that
        // is how the module finds the code.
        env.level.env.provider.resources["victory_test.lua"] = code;
        env.level.env.writeFile("victory.mis", "<All><MissionInfo><MissionName value=\"victory_test\"/>"
                                               "<LuaFunctionName value=\"check\"/></MissionInfo></All>");
        // A failed assert leaves only this helper, not the test that called it; the test is marked
        // as failed but carries on.
        ASSERT_TRUE(module->loadMission(env.level.env.path("victory.mis")));
        ASSERT_EQ(0, module->getMode());
    }
    // The time passed is exactly one logic step, so one call counts as one step, which the tests
    // with step numbers rely on.
    void step() { module->onFrameStarted(Ogre::FrameEvent{TacticLevelModule::LOGIC_STEP_SECONDS, 0.03f}); }
    ObjectAttributeRef campaignTree()
    {
        ObjectAttributeRef tree = makeObjectAttribute("BattleInfo");
        getChildObject(tree, "CommonInfo", true);
        return tree;
    }
    // Reads "(missing)" until a status has been written, so the same call also proves that no
    // result was handed back.
    std::string returnStatus() const { return childText(module->getHandedOverCommonInfo(), "ReturnStatus"); }
    // The network parameters of a game of the type, one player of each
    // team listed.
    void useNetworkGame(int type, int fragIndex, const std::vector<std::uint16_t>& teams)
    {
        NetGameDescription description;
        description.setGameType(NGT_SIMULATOR);
        description.setFragLimitIndex(fragIndex);
        description.setGameType(type);
        TacticLevelModuleNetworkInfo info;
        info.setGameDescription(description);
        // The position in the list is the player number and the value is the team: {0, 1} gives
        // player 0 in team 0 and player 1 in team 1.
        for (std::size_t player = 0; player < teams.size(); ++player)
        {
            NetPlayerDescription member;
            member.team = teams[player];
            info._addPlayerDescription(static_cast<std::int32_t>(player), member);
        }
        module->setNetworkInfo(info);
    }

    // Declared before the environment and so destroyed after it. The module is given this object's
    // address, and the order keeps that address good until the module is gone.
    FakePlacer placer;
    LevelEnvironment env;
    // Made on the environment's Lua context, so TearDown lets the timers go while the context
    // still exists.
    std::unique_ptr<QMTimerManager> timers;
    BoxRecordingModule* module = nullptr;
};
} // namespace

TEST_F(TacticLevelVictoryTest, theCheckRunsAtTheFirstUnpausedStepAndEvery33StepsAlsoAfterALoad)
{
    start();
    // The answer -1 decides nothing, so the battle goes on and the function can be called again
    // and again.
    loadMission("calls = 0 function check () calls = calls + 1 return -1 end");
    std::vector<int> checkedAt;
    std::int32_t savedCount = 0;
    for (int i = 1; i <= 70; ++i)
    {
        const double before = env.level.number("calls");
        step();
        // The counter lives in Lua, so a check is noticed by comparing it before and after the
        // step; i is then the step the check fell on.
        if (env.level.number("calls") > before)
            checkedAt.push_back(i);
        if (i == 50)
        {
            const ObjectAttributeRef saved = makeObjectAttribute("Saved");
            // Taken in passing at step 50, between the checks at 34 and 67, so that the saved
            // count is neither fresh nor used up.
            module->serializeState(saved, false);
            savedCount = readChildValue<IntegerAttribute>(saved, "CountEntrance", -1, false, "test");
        }
    }
    // The first step checks at once and then 33 steps lie between one check and the next: 1, 34,
    // 67.
    EXPECT_EQ((std::vector<int>{1, 34, 67}), checkedAt);

    // Paused steps do not count down.
    module->setPaused(true);
    // 40 steps are more than the 33 between two checks, so at least one call would have been added
    // if paused steps counted.
    for (int i = 0; i < 40; ++i)
        step();
    module->setPaused(false);
    EXPECT_EQ(3.0, env.level.number("calls"));

    // Loaded at step 50, the battle checks 17 steps later, at step 67.
    setState("CountEntrance", savedCount);
    checkedAt.clear();
    // The battle has moved on since the save, but loading puts the old count back in place of the
    // running one. The numbering therefore starts again at 51, and the check falls on 67 as it did
    // without a load.
    for (int i = 51; i <= 70; ++i)
    {
        const double before = env.level.number("calls");
        step();
        if (env.level.number("calls") > before)
            checkedAt.push_back(i);
    }
    EXPECT_EQ((std::vector<int>{67}), checkedAt);
}

TEST_F(TacticLevelVictoryTest, theMissionsAnswerDecidesTheEndMessageAndWhetherTheBattleEnds)
{
    struct Case
    {
        const char* answer;
        const char* timer;   // empty: none
        bool ended;
        int calls;           // after two checks
        bool wrongRatioBox;
    };
    // 0 and 1 end the battle with a delayed message, 2 ends it with a box at once, and 3 starts
    // the delay but lets the battle go on. Other numbers do nothing. The string '0' is not taken
    // for the number, although Lua itself would convert it in a sum.
    const Case cases[] = {
        {"0", "tl_show_miss_vict_def_msg (true,true)", true, 1, false},
        {"1", "tl_show_miss_vict_def_msg (false,false)", true, 1, false},
        {"2", "", true, 1, true},
        {"3", "tl_show_miss_vict_def_msg (true,false)", false, 2, false},
        {"7", "", false, 2, false},
        // An answer that is no number is logged and decides nothing.
        {"nil", "", false, 2, false},
        {"'0'", "", false, 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        start();
        loadMission(std::string("calls = 0 function check () calls = calls + 1 return ") + c.answer + " end");
        // Checked twice to show what the first answer left behind: once the battle has ended the
        // function is not asked again and calls stays at 1; otherwise it reaches 2.
        module->checkVictoryCondition();
        module->checkVictoryCondition();
        EXPECT_EQ(c.calls, env.level.number("calls"));
        EXPECT_EQ(c.ended, module->getContPlayAfterWinMis());
        // For answer 3 both checks set the timer, yet there is only one, since the second replaces
        // the first under the same name.
        EXPECT_EQ(c.timer[0] != '\0' ? 1u : 0u, timers->getTimerCount());
        if (c.timer[0] != '\0')
        {
            // A timer goes by the Lua command it will run, so the name also shows which message is
            // due.
            ASSERT_TRUE(timers->hasTimer(c.timer));
            EXPECT_FLOAT_EQ(TacticLevelModule::END_MESSAGE_DELAY_SECONDS, timers->getTimer(c.timer)->remaining);
        }
        ASSERT_EQ(c.wrongRatioBox ? 1u : 0u, module->boxes.size());
        if (c.wrongRatioBox)
        {
            const EndBox& box = module->boxes[0];
            // This text is fixed in one language and not looked up by key, so it is spelled out
            // here.
            EXPECT_EQ("Неправильное соотношение юнитов!!!", box.text);
            EXPECT_EQ("MsgBox/Yes|tl_mission_failed ()", box.actions);
            EXPECT_EQ("S_MenuExit", box.yesKey);
            EXPECT_EQ("S_Continue", box.noKey);
            EXPECT_FALSE(box.centred);
            EXPECT_EQ("", box.picture);
        }
        // The timers belong to the fixture and not to the module. One left over would be counted
        // in the next case.
        timers->removeAllTimers();
        module->deactivate();
    }
}

TEST_F(TacticLevelVictoryTest, answer3RestartsTheWaitSoTheMessageComesOnlyAfterFiveQuietSeconds)
{
    start();
    loadMission("function check () return 3 end");
    const std::string timer = "tl_show_miss_vict_def_msg (true,false)";
    // Takes the place of the real message function, so that a timer running out shows as a count.
    env.level.context->doString("shown = 0 function tl_show_miss_vict_def_msg () shown = shown + 1 end");
    module->checkVictoryCondition();
    // After 4 seconds the second check starts the wait over. At 8 seconds only 4 of the 5 have
    // passed and nothing is shown; 1.5 more make 5.5, and the message comes once. Without the
    // restart it would have come at 5.
    timers->update(4.0f, false);
    module->checkVictoryCondition();
    timers->update(4.0f, false);
    EXPECT_EQ(0.0, env.level.number("shown"));
    timers->update(1.5f, false);
    EXPECT_EQ(1.0, env.level.number("shown"));
}

TEST_F(TacticLevelVictoryTest, noFunctionOrTheEditorLeavesTheMissionToItself)
{
    start();
    // The mission names check, but its code defines only other, so the check finds nothing to call
    // and must not end the battle.
    loadMission("calls = 0 function other () calls = calls + 1 return 0 end");
    module->checkVictoryCondition();
    EXPECT_FALSE(module->getContPlayAfterWinMis());

    // Now the function exists and would end the battle with 0. That the count stays at 0 is the
    // editor flag's doing alone.
    env.level.context->doString("function check () calls = calls + 1 return 0 end");
    env.shell->editor = true;
    module->checkVictoryCondition();
    EXPECT_EQ(0.0, env.level.number("calls"));
    EXPECT_FALSE(module->getContPlayAfterWinMis());
    env.shell->editor = false;
    EXPECT_EQ(0u, timers->getTimerCount());
}

TEST_F(TacticLevelVictoryTest, theCheckTakesALoadingScreenDown)
{
    start();
    // The dialog layouts and the window name are needed before the loading screen can be shown.
    // The name is global to the progress bar and is therefore reset at the end.
    samplegui::load(env.window, {"Dialogs.overlay"});
    CProgressBar::setRenderWindowName(g_RenderWindowName);
    showSplashScreen("Mission/Japanese", "");
    ASSERT_TRUE(isSplashScreenVisible());
    // No mission is loaded here: the screen goes down whether or not the check has anything to
    // judge.
    module->checkVictoryCondition();
    EXPECT_FALSE(isSplashScreenVisible());
    CProgressBar::setRenderWindowName("");
}

TEST_F(TacticLevelVictoryTest, aCampaignBattleEndsWhenASideHasNoForcesAndHandsItsResultBack)
{
    struct Case
    {
        int forces0;
        int forces1;
        bool won;
        const char* status;
    };
    // The result is seen from player 0. With no forces on either side the battle counts as lost,
    // not as a draw, and the status is the same as for a plain defeat.
    const Case cases[] = {
        {3, 0, true, "Win_0"},
        {0, 3, false, "Win_-1"},
        {0, 0, false, "Win_-1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.forces0 << " " << c.forces1);
        start();
        env.shell->interModuleData = campaignTree();
        env.shell->campaign = true;
        judgeAutomatically();
        // Forces count the units afloat and those still in the placer.
        ships(0, c.forces0 > 0 ? 1 : 0);
        // The two numbers are both added to what is afloat: one ship plus 1 and 1 waiting make the
        // 3 of the table.
        placer.waiting[0] = {c.forces0 > 0 ? 1 : 0, c.forces0 > 0 ? 1 : 0};
        ships(1, c.forces1);
        // One hit, so that the count in the tree can be told from the 0 of a battle without any.
        module->addBiologicalHit();
        module->checkVictoryCondition();

        ASSERT_EQ(1u, module->boxes.size());
        const EndBox& box = module->boxes[0];
        EXPECT_EQ(text(c.won ? "IDS_YOU_WIN_BATTLE" : "IDS_YOU_LOSE_BATTLE") + " " +
                      text("IDS_MSG_KILL_ALL_UNITS_EXIT_QUESTION"),
                  box.text);
        EXPECT_EQ(MsgBox::TYPE_YES_NO, box.type);
        EXPECT_EQ("MsgBox/Yes|close_mission_and_exit_to_strateg ()|MsgBox/No|tl_set_paused (false, true)",
                  box.actions);
        EXPECT_EQ("IDS_MSG_BASE_SEIZE_QUESTION_EXIT", box.yesKey);
        EXPECT_EQ("IDS_MSG_BASE_SEIZE_QUESTION_CONTINUE", box.noKey);
        EXPECT_TRUE(box.centred);
        EXPECT_EQ("FoundEnemy", box.picture);
        EXPECT_EQ(c.status, returnStatus());
        EXPECT_EQ("1", childText(module->getHandedOverCommonInfo(), "BioBombUseCount"));
        EXPECT_TRUE(module->isBattlePaused());
        EXPECT_TRUE(module->getContPlayAfterWinMis());
        // The way to the strategic level is set as soon as the box comes up, not when the player
        // answers it.
        EXPECT_EQ("StrategLevel", env.shell->nextModule);
        EXPECT_FALSE(gVictoryDebugEnabled);
        // Ended once: later checks show nothing more.
        module->setPaused(false);
        // The pause is lifted and the switch, which the ending turned off, is set again. Neither
        // of them can then be what holds the second check back; that is left to the battle having
        // ended.
        gVictoryDebugEnabled = true;
        module->checkVictoryCondition();
        EXPECT_EQ(1u, module->boxes.size());
        // The placer and the shell are shared by the cases, so forces still waiting or a campaign
        // flag left on would carry over into the next one.
        placer.waiting.clear();
        env.shell->campaign = false;
        module->deactivate();
    }
}

TEST_F(TacticLevelVictoryTest, aCampaignBattleGoesOnWhileBothSidesHaveForcesOrBeforeItMayBeJudged)
{
    start();
    env.shell->interModuleData = campaignTree();
    env.shell->campaign = true;
    ships(0, 1);
    // Player 1 has nothing afloat but two units still waiting, and these count as forces, so the
    // battle is not yet won.
    placer.waiting[1] = {0, 2};
    judgeAutomatically();
    module->checkVictoryCondition();
    EXPECT_TRUE(module->boxes.empty());

    // From here on the enemy has nothing at all, and a judged battle would be a win. What holds
    // the verdict back is first the switch and then the step count.
    placer.waiting.clear();
    // Without the debug switch or a profile, and before step 1000: nothing.
    gVictoryDebugEnabled = false;
    module->checkVictoryCondition();
    gVictoryDebugEnabled = true;
    // One step short of the limit, with the switch on again, so that only the count is tested.
    setState("OnFrameStartedCount", TacticLevelModule::AUTOMATIC_RULES_FIRST_STEP - 1);
    module->checkVictoryCondition();
    EXPECT_TRUE(module->boxes.empty());
    EXPECT_FALSE(module->getContPlayAfterWinMis());
    EXPECT_EQ("(missing)", returnStatus());
}

TEST_F(TacticLevelVictoryTest, theLastEnemyShipRetreatingMakesARetreatStatus)
{
    start();
    env.shell->interModuleData = campaignTree();
    env.shell->campaign = true;
    judgeAutomatically();
    ships(0, 3);
    // The flag takes this ship out of its side's forces although it is still in the battle, so
    // player 1 has none left. The status then names the side that withdrew and not the winner.
    ship("Fleeing", 1, TLUnit::UF_LEFT_BATTLE);
    module->checkVictoryCondition();
    EXPECT_EQ("Retreat_1", returnStatus());
}

TEST_F(TacticLevelVictoryTest, aWinAtABaseOfTheOtherSideOffersItsSeizureAndLeavesTheStatus)
{
    ObjectAttributeRef tree = campaignTree();
    // The base belongs to the other side, so winning here offers more than a plain victory: player
    // 0 may take the base.
    writeChildValue<StringAttribute>(getChildObject(tree, "CommonInfo", true), "BasePlayer", "Player_1");
    writeChildValue<StringAttribute>(getChildObject(tree, "CommonInfo", true), "Map", "base_map");
    // Loading the base's map needs a script by the map's name and calls tl_load_map; both are
    // provided here so that the activation can go through without a real map.
    env.level.env.provider.resources["base_map.lua"] = "";
    env.level.context->doString("function tl_load_map (name) end");
    getChildObject(getChildObject(tree, "Base", true), "7", true);
    // The tree has to be handed over at the start, because the base battle is made during
    // activation. The assert below makes sure that it was.
    start(tree);
    ASSERT_NE(nullptr, module->getBattleOnBase());
    // Noted after the start, in case activation itself writes a status. The win must leave it
    // alone, while the count of hits is still written, here as 0.
    const std::string before = returnStatus();
    env.shell->campaign = true;
    judgeAutomatically();
    ships(0, 3);
    module->checkVictoryCondition();

    ASSERT_EQ(1u, module->boxes.size());
    EXPECT_EQ(text("YOU_WIN_BUT_CAN_BASE_SEIZE"), module->boxes[0].text);
    EXPECT_EQ("MsgBox/Yes|close_mission_and_exit_to_strateg ()|MsgBox/No|tl_set_paused (false, true)",
              module->boxes[0].actions);
    EXPECT_TRUE(module->boxes[0].centred);
    EXPECT_EQ(before, returnStatus());
    EXPECT_TRUE(module->getContPlayAfterWinMis());
    EXPECT_TRUE(module->isBattlePaused());
    EXPECT_EQ("0", childText(module->getHandedOverCommonInfo(), "BioBombUseCount"));
    env.shell->campaign = false;
}

TEST_F(TacticLevelVictoryTest, theResultGoesIntoTheTreeUnitByUnitBetweenItsTwoCopies)
{
    const std::filesystem::path folder = env.level.env.folder;
    std::filesystem::create_directories(folder / "data/modules/tl");
    std::filesystem::create_directories(folder / "work");
    // The module writes its copies to ../data/modules/tl, seen from the working folder. The folder
    // work lies beside data so that this path ends up inside the test's own folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    start();
    env.shell->interModuleData = campaignTree();
    std::vector<std::string> written;
    // Added out of order on purpose: the results have to come out sorted by name and not in the
    // order of adding.
    for (const char* name : {"Kaga", "Akagi", "Hiryu"})
        module->getUnitManager()->add(TLUnitRef(new ResultWritingUnit(name, module->getUnitRoot(), written)));
    module->addBiologicalHit();
    module->addBiologicalHit();

    std::filesystem::current_path(folder / "work");
    module->writeBattleResult();
    // Put back before anything is checked, so that a failing assert cannot leave the process in a
    // folder that is about to go.
    std::filesystem::current_path(previous);

    EXPECT_EQ((std::vector<std::string>{"Akagi", "Hiryu", "Kaga"}), written);
    const ObjectAttributeRef before(QMCC::restoreObject((folder / "data/modules/tl/battleInfo_before.xml").string()));
    const ObjectAttributeRef after(QMCC::restoreObject((folder / "data/modules/tl/battleInfo_VORK.xml").string()));
    ASSERT_TRUE(before);
    ASSERT_TRUE(after);
    // The first copy is taken before the module writes anything into the tree, so the count is
    // absent there and is 2 in the second.
    EXPECT_EQ("(missing)", childText(getChildObject(before, "CommonInfo", false), "BioBombUseCount"));
    EXPECT_EQ("2", childText(getChildObject(after, "CommonInfo", false), "BioBombUseCount"));
}

// Run from a build folder beside the sources, a test's battle must not put
// its copies of the hand-over tree into the source tree's data.
TEST(TacticLevelVictoryFiles, aTestsBattleWritesItsResultCopiesInItsOwnFolder)
{
    // The same layout as a build folder's: "../data/modules/tl" is there.
    const ScratchFolder tree("qm-victory-tree");
    // Moves the process into the bin folder of the scratch tree, from where "../data/modules/tl"
    // leads to the tree's own data.
    const InstalledWorkingFolder build(tree.path());
    {
        // The inner block ends the environment before the last two checks, which look at what it
        // leaves behind.
        LevelEnvironment env;
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        TacticLevelModule& module = env.make();
        ObjectAttributeRef handedOver = makeObjectAttribute("BattleInfo");
        getChildObject(handedOver, "CommonInfo", true);
        env.shell->interModuleData = handedOver;
        module.activate();
        module.writeBattleResult();
        // Read from the working folder in force while the environment lives. The copy is there,
        // and the check on the scratch tree below shows that it was not written to that tree.
        EXPECT_TRUE(std::filesystem::exists("../data/modules/tl/battleInfo_VORK.xml"));
        module.deactivate();
    }
    // The environment has to put back the folder it found, or later relative paths in the process
    // would lead elsewhere.
    EXPECT_EQ(tree.path() / "bin", std::filesystem::current_path());
    EXPECT_TRUE(std::filesystem::is_empty(tree.path() / "data/modules/tl"));
}

TEST_F(TacticLevelVictoryTest, aPlannerBattleEndsByItsTask)
{
    enum Base { NONE, MINE, OTHER };
    struct Case
    {
        int task;
        bool enemyGone;
        bool timeOff;
        Base base;
        int result;   // 1 won, 0 lost, -1 goes on
    };
    // Task 0 is won when the enemy is gone and lost when time runs out; task 1 is won either way.
    // Task 2 is won once the base is ours and lost when time runs out before that. Task 3 is lost
    // as soon as the base is not ours and won if it still is when time is up. Task 5 has no
    // verdict here, even with the enemy gone and the time off.
    const Case cases[] = {
        {0, true, false, NONE, 1},   {0, false, true, NONE, 0},   {0, false, false, NONE, -1},
        {1, false, true, NONE, 1},   {1, true, false, NONE, 1},   {1, false, false, NONE, -1},
        {2, false, false, MINE, 1},  {2, false, true, OTHER, 0},  {2, false, false, OTHER, -1},
        {3, false, true, MINE, 1},   {3, false, false, OTHER, 0}, {3, false, false, MINE, -1},
        {5, true, true, OTHER, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.task << " " << c.enemyGone << " " << c.timeOff << " " << c.base);
        start();
        judgeAutomatically();
        // Without a base in the case the mission's owner is left as it was, not set to some
        // neutral player.
        if (c.base != NONE)
            setMissionBasePlayer(c.base == MINE ? 0 : 1);
        placer.descriptor.GameTask = c.task;
        placer.timeOff = c.timeOff;
        ships(0, 2);
        // One waiting unit is enough to keep the enemy in the battle, so the case then turns on
        // time or base alone.
        if (!c.enemyGone)
            placer.waiting[1] = {1, 0};
        module->checkVictoryCondition();

        EXPECT_EQ(c.result != -1, module->getContPlayAfterWinMis());
        ASSERT_EQ(c.result != -1 ? 1u : 0u, module->boxes.size());
        if (c.result != -1)
        {
            const EndBox& box = module->boxes[0];
            EXPECT_EQ(text(c.result == 1 ? "IDS_YOU_WIN_BATTLE" : "IDS_YOU_LOSE_BATTLE"), box.text);
            EXPECT_EQ("MsgBox/Yes|tl_mission_failed ()|MsgBox/No|toggle_pause ()", box.actions);
            EXPECT_EQ("S_MenuExit", box.yesKey);
            EXPECT_EQ("S_Continue", box.noKey);
            EXPECT_TRUE(box.centred);
            EXPECT_EQ("FoundEnemy", box.picture);
            EXPECT_TRUE(module->isBattlePaused());
        }
        // The object is overwritten in place, so the address the module holds stays good while
        // task, time and waiting units go back to their defaults.
        placer = FakePlacer();
        module->deactivate();
    }
}

TEST_F(TacticLevelVictoryTest, aPlannerSideWithoutUnitsLosesOnlyWhenThePlacerHoldsNoneForIt)
{
    start();
    judgeAutomatically();
    ships(1, 2);
    // Player 0 has no ship afloat but one still to be placed, and that is enough to stay in the
    // battle. Once it is gone from the placer the next check ends it.
    placer.waiting[0] = {0, 1};
    module->checkVictoryCondition();
    EXPECT_TRUE(module->boxes.empty());

    placer.waiting.clear();
    module->checkVictoryCondition();
    ASSERT_EQ(1u, module->boxes.size());
    EXPECT_EQ(text("IDS_YOU_LOSE_BATTLE"), module->boxes[0].text);
}

TEST_F(TacticLevelVictoryTest, networkLimitsEndTheBattleByFragsOrTime)
{
    struct Case
    {
        int fragIndex;   // 0: no limit; 1: a limit of one frag
        int fraggingPlayer;
        bool timeOff;
        int result;
    };
    const Case cases[] = {
        {0, 2, false, -1},
        {1, 2, false, 1},
        {1, 0, false, 0},
        {1, -1, false, -1},
        {0, -1, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fragIndex << " " << c.fraggingPlayer << " " << c.timeOff);
        start();
        // The three players share team 0, so the results below differ by the player who made the
        // frag and not by team.
        useNetworkGame(NGT_SIMULATOR, c.fragIndex, {0, 0, 0});
        if (c.fraggingPlayer >= 0)
            module->getUnitManager()->addFrag(c.fraggingPlayer, 1);
        placer.timeOff = c.timeOff;

        // -1 means the battle goes on. With a limit of one frag, player 0 reaching it gives 0 and
        // player 2 reaching it gives 1; time running out also gives 1, with no frag needed.
        EXPECT_EQ(c.result, module->checkNetworkEndByLimits());
        // Only the end by time shows a box from here. Reaching the frag limit is reported by the
        // return value alone.
        ASSERT_EQ(c.timeOff ? 1u : 0u, module->boxes.size());
        if (c.timeOff)
        {
            const EndBox& box = module->boxes[0];
            EXPECT_EQ(text("IDS_NETWORK_END_BY_TIMER"), box.text);
            EXPECT_EQ(MsgBox::TYPE_OK, box.type);
            EXPECT_EQ("MsgBox/OK|tl_mission_failed ()", box.actions);
            EXPECT_EQ("S_MenuExit", box.yesKey);
            EXPECT_TRUE(box.centred);
            EXPECT_EQ("FoundEnemy", box.picture);
            EXPECT_TRUE(module->isBattlePaused());
        }
        // In no case does this check mark the battle as ended itself, not even when it has shown
        // its box and paused.
        EXPECT_FALSE(module->getContPlayAfterWinMis());
        placer = FakePlacer();
        module->deactivate();
    }
}

TEST_F(TacticLevelVictoryTest, aNetworkBattleEndsWithTheLastTeamStanding)
{
    struct Case
    {
        int units0;       // team 0's player 0 afloat
        int units1;       // team 1's player 1 afloat
        int placed1;      // team 1's player 1 in the placer
        int myPlayer;
        bool ended;
        bool won;
    };
    // Units still in the placer keep a team standing, so the first case goes on. When a single
    // team is left, its own player wins and the other loses. With nobody left, both players are
    // told they lost.
    const Case cases[] = {
        {3, 0, 2, 0, false, false},
        {2, 0, 0, 0, true, true},
        {2, 0, 0, 1, true, false},
        {0, 0, 0, 0, true, false},
        {0, 0, 0, 1, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.units0 << " " << c.units1 << " " << c.placed1 << " me " << c.myPlayer);
        start();
        useNetworkGame(NGT_PLANNER, 0, {0, 1});
        // The same battle is judged from both seats, since the words of the box depend on whose
        // machine shows it.
        module->setMyPlayer(c.myPlayer);
        ships(0, c.units0);
        ships(1, c.units1);
        placer.waiting[1] = {0, c.placed1};

        // The return value is -1 even when the battle has just ended, so a caller cannot learn the
        // outcome from it. The ended mark, the box and the pause carry the news.
        EXPECT_EQ(-1, module->checkNetworkBattleEnd());
        EXPECT_EQ(c.ended, module->getContPlayAfterWinMis());
        ASSERT_EQ(c.ended ? 1u : 0u, module->boxes.size());
        if (c.ended)
        {
            const EndBox& box = module->boxes[0];
            EXPECT_EQ(text(c.won ? "IDS_YOU_WIN_BATTLE" : "IDS_YOU_LOSE_BATTLE"), box.text);
            EXPECT_EQ("MsgBox/OK|tl_mission_failed ()", box.actions);
            EXPECT_EQ(MsgBox::TYPE_OK, box.type);
            EXPECT_EQ("", box.picture);
            EXPECT_TRUE(module->isBattlePaused());
        }
        placer = FakePlacer();
        module->deactivate();
    }
}

TEST_F(TacticLevelVictoryTest, leavingForTheStrategicMapIsAskedOnlyInACampaign)
{
    start();
    // Outside a campaign there is no strategic map to go back to, and the call changes nothing: no
    // question and no pause.
    module->exitToStrategicLevel();
    EXPECT_TRUE(module->boxes.empty());
    EXPECT_FALSE(module->isBattlePaused());

    env.shell->campaign = true;
    module->exitToStrategicLevel();
    ASSERT_EQ(1u, module->boxes.size());
    EXPECT_EQ(text("IDS_ARE_YOU_SURE_EXIT_TO_STRATEG"), module->boxes[0].text);
    EXPECT_EQ(MsgBox::TYPE_YES_NO, module->boxes[0].type);
    EXPECT_EQ("MsgBox/Yes|close_mission_and_exit_to_strateg ()|MsgBox/No|tl_set_paused (false, true)",
              module->boxes[0].actions);
    EXPECT_TRUE(module->boxes[0].centred);
    // The next module is set along with the question, before it has been answered, and the battle
    // waits paused meanwhile.
    EXPECT_EQ("StrategLevel", env.shell->nextModule);
    EXPECT_TRUE(module->isBattlePaused());
    env.shell->campaign = false;
}

TEST_F(TacticLevelVictoryTest, aNewBaseOwnerTakesTheBaseButItsMarkedHeavyGunsGo)
{
    for (bool removeMarked : {true, false})
    {
        SCOPED_TRACE(removeMarked);
        start();
        // Made anew for each turn and passed to the gun by address. It marks the gun as a heavy
        // weapon; the depot gets no template and serves for comparison.
        TLUnitTemplateInfo heavy;
        heavy.IsHeavyWeapon = true;
        TLUnit* gun = ship("Gun", 0);
        TLUnit* depot = ship("Depot", 0);
        for (TLUnit* unit : {gun, depot})
        {
            // The helper makes ships, so both are turned into ground units by hand, which is what
            // a base consists of.
            unit->IsShip = false;
            unit->IsGround = true;
        }
        gun->setTemplateParams(&heavy);
        module->setBaseOwner(1, removeMarked, false);
        EXPECT_EQ(1, depot->getPlayerId());
        // Looked up by name again, because the gun may have been removed by the change of owner
        // and the old pointer must not be followed.
        TLUnit* left = module->getUnitManager()->getUnit("Gun").get();
        EXPECT_EQ(!removeMarked, left != nullptr);
        if (left != nullptr)
        {
            EXPECT_EQ(1, left->getPlayerId());
            // A gun that stayed is cut loose from the template, which is a local of this turn and
            // ends with it.
            left->setTemplateParams(nullptr);
        }
        module->deactivate();
    }
}
