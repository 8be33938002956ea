// The script functions that end a battle, run as a mission's script runs
// them, against the module and the real message box.

#include "TacticLevelModule.h"

#include "LoadingScreen.h"
#include "MessageBox.h"
#include "Profile.h"
#include "ProgressBar.h"
#include "SampleGuiData.h"
#include "TLLevelTestSupport.h"
#include "TLModuleServices.h"
#include "TLScriptFunctions.h"
#include "TreeValues.h"

#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"

#include <OgreOverlay.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Lets a test run single script calls as a mission would and look at what they leave behind: the
// message box, the pause, the profile, or the module asked for. start activates the one shared
// module and puts a recorder in place of switch_module, so that leaving a battle can be read from
// the script variable "switched".
class TacticLevelBattleEndScriptTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        // The shared dialogs bring the loading screen, whose bar draws into
        // the window.
        samplegui::load(env.window, {"Dialogs.overlay"});
        CProgressBar::setRenderWindowName(g_RenderWindowName);
    }
    void TearDown() override
    {
        // TearDown also runs after the skip in SetUp, when nothing was loaded that could be taken
        // down.
        if (!env.available())
            return;
        // Repeats until no box is shown, because a failed test may leave more than one behind.
        while (msgBoxShown())
            hideMessageBox();
        if (module != nullptr && module->isActivated())
            module->deactivate();
        hideSplashScreen();
        CProgressBar::setRenderWindowName("");
    }

    // One module for the whole test: a module that goes takes the script
    // functions with it.
    TacticLevelModule& start()
    {
        // Made on the first call only; later calls activate the same module again, so a test may
        // go through start and deactivate several times.
        if (module == nullptr)
            module = &env.make();
        module->activate();
        // Replaces switch_module by a function that just notes the name. Setting switched to nil
        // first clears what an earlier case left.
        env.level.context->doString("switched = nil function switch_module (name) switched = name end");
        return *module;
    }
    void loadMission()
    {
        env.level.env.provider.resources["victory_test.lua"] = "";
        env.level.env.writeFile("victory.mis", "<All><MissionInfo><MissionName value=\"victory_test\"/>"
                                               "</MissionInfo></All>");
        // A fatal assertion leaves only this helper, not the test that called it, and needs the
        // helper to return void.
        ASSERT_TRUE(module->loadMission(env.level.env.path("victory.mis")));
    }
    // 0 when the chunk ran.
    int run(const std::string& code) { return env.level.context->doString(code); }
    static StringW boxText()
    {
        return OgreExt::GuiManager::getSingleton().getGuiElement("MsgBox/MultiString")->getCaptionW();
    }
    // A variable that is nil reads as an empty string here, which is how the tests recognise that
    // no switch was asked for.
    std::string global(const std::string& name) const { return env.level.context->getGlobal(name).getString(); }

    LevelEnvironment env;
    TacticLevelModule* module = nullptr;
};
} // namespace

TEST_F(TacticLevelBattleEndScriptTest, theEndBoxTakesTheFinalMessageElseAPlainTextAndPausesWithoutTheDialog)
{
    struct Case
    {
        const char* call;
        const char* finalMessage;   // null: none set
        const char16_t* shown;
    };
    // The case with a final message stands last, so its text cannot reach the cases that expect
    // the plain ones.
    const Case cases[] = {
        {"tl_show_miss_vict_def_msg (false)", nullptr, u"You defeat!!!"},
        {"tl_show_miss_vict_def_msg (true, false)", nullptr, u"You win!!!"},
        {"tl_show_miss_vict_def_msg (false, true)", "The convoy got through.", u"The convoy got through."},
    };
    Ogre::Overlay* pause = env.window.overlay(TLScriptFunctions::PAUSE_OVERLAY);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        start();
        // Hidden beforehand, so that a visible overlay after the call could only come from the
        // call.
        pause->hide();
        if (c.finalMessage != nullptr)
        {
            ASSERT_EQ(0, run(std::string("tl_set_final_message ('") + c.finalMessage + "')"));
        }
        // Disabled on purpose: the check below then shows that the end of the battle gives the
        // interface back.
        module->setInterfaceDisabled(true);
        ASSERT_EQ(0, run(c.call));
        ASSERT_TRUE(msgBoxShown());
        EXPECT_EQ(c.shown, boxText());
        EXPECT_TRUE(module->isBattlePaused());
        EXPECT_FALSE(pause->isVisible());
        EXPECT_FALSE(module->isInterfaceDisabledByScript());
        hideMessageBox();
        module->deactivate();
    }
}

TEST_F(TacticLevelBattleEndScriptTest, theMissionsOwnTextsStandForItsVictoryAndDefeat)
{
    const std::u16string table = u"; texts\r\n##NEW_REC##\r\nWON\r\n##TEXT_BEGIN##\r\nThe strait is ours.\r\n##TEXT_END##\r\n"
                                 u"##NEW_REC##\r\nLOST\r\n##TEXT_BEGIN##\r\nThe convoy is lost.\r\n##TEXT_END##\r\n";
    // The table is handed over as the raw bytes of its UTF-16 text, hence the size in characters
    // times the size of one.
    env.level.env.provider.resources["MissionsText.tt"] =
        std::string(reinterpret_cast<const char*>(table.data()), table.size() * sizeof(char16_t));
    start();
    env.level.env.provider.resources["victory_test.lua"] = "";
    // The two keys name records of the table above: WON is looked up for a victory, LOST for a
    // defeat.
    env.level.env.writeFile("victory.mis", "<All><MissionInfo><MissionName value=\"victory_test\"/>"
                                           "<WinMissionKey value=\"WON\"/><EndMissionKey value=\"LOST\"/>"
                                           "</MissionInfo></All>");
    ASSERT_TRUE(module->loadMission(env.level.env.path("victory.mis")));
    for (const bool victory : {true, false})
    {
        ASSERT_EQ(0, run(std::string("tl_show_miss_vict_def_msg (") + (victory ? "true" : "false") + ")"));
        // Only the beginning of the box is compared, so text after the mission's own is allowed.
        EXPECT_EQ(0u, boxText().find(victory ? u"The strait is ours." : u"The convoy is lost."));
        hideMessageBox();
    }
}

TEST_F(TacticLevelBattleEndScriptTest, aVictoryGoesIntoTheProfileWithTheDifficulty)
{
    Profile profile(env.level.env.path("pilot"));
    profile.setUserValue("Difficult", std::int32_t(2));
    env.profile = &profile;
    start();
    loadMission();
    // The defeat comes first, while the profile is still empty, to show that it enters nothing.
    ASSERT_EQ(0, run("tl_show_miss_vict_def_msg (false, false)"));
    std::vector<std::string> names;
    profile.getWonMissions(names);
    EXPECT_TRUE(names.empty());
    hideMessageBox();

    ASSERT_EQ(0, run("tl_show_miss_vict_def_msg (true, false)"));
    std::vector<std::int32_t> values;
    profile.getWonMissions(names, Profile::OWN_NATION, &values);
    ASSERT_EQ((std::vector<std::string>{"victory_test"}), names);
    // The value stored with the won mission is the 2 set as "Difficult" above.
    EXPECT_EQ((std::vector<std::int32_t>{2}), values);
}

TEST_F(TacticLevelBattleEndScriptTest, leavingAPlainBattleWaitsForTheStatisticsAndABattleFromABaseLeavesAtOnce)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::create_directories(env.level.env.folder / "data/modules/tl");
    std::filesystem::create_directories(env.level.env.folder / "work");
    // From inside "work" the result folder is reached as ../data/modules/tl, which is where the
    // checks below look for the file.
    std::filesystem::current_path(env.level.env.folder / "work");
    struct Case
    {
        const char* call;
        int activationMode;
        const char* switched;   // empty: not yet
        bool resultWritten;
    };
    // In mode 0 neither call switches at once. Mode 1 goes to MainMenu and mode 2 to StrategLevel,
    // and only the second function writes a result, whatever the mode.
    const Case cases[] = {
        {"tl_mission_failed ()", 0, "", false},
        {"tl_mission_failed ()", 1, "MainMenu", false},
        {"close_mission_and_exit_to_strateg ()", 0, "", true},
        {"close_mission_and_exit_to_strateg ()", 2, "StrategLevel", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.call << " " << c.activationMode);
        start();
        // A new tree for each case, so a BioBombUseCount written in one case cannot be found in
        // the next.
        ObjectAttributeRef tree = makeObjectAttribute("BattleInfo");
        getChildObject(tree, "CommonInfo", true);
        env.shell->interModuleData = tree;
        module->setActivationMode(c.activationMode);
        EXPECT_EQ(0, run(c.call));
        EXPECT_EQ(c.switched, global("switched"));
        EXPECT_EQ(c.resultWritten, bool(getChildObject(tree, "CommonInfo", false)->getChild("BioBombUseCount")));
        EXPECT_EQ(c.resultWritten, std::filesystem::exists(env.level.env.folder / "data/modules/tl/battleInfo_VORK.xml"));
        // Removed for the same reason: the next case must not find the file of this one.
        std::filesystem::remove(env.level.env.folder / "data/modules/tl/battleInfo_VORK.xml");
        module->deactivate();
    }
    // The working directory belongs to the whole process, so later tests need the former one back.
    std::filesystem::current_path(previous);
}

TEST_F(TacticLevelBattleEndScriptTest, leavingForTheStrategicMapIsOnlyAskedWhileACampaignWaits)
{
    start();
    ASSERT_EQ(0, run("make_exit_to_strateg_command ()"));
    EXPECT_FALSE(msgBoxShown());
    EXPECT_FALSE(module->isBattlePaused());

    env.shell->campaign = true;
    ASSERT_EQ(0, run("make_exit_to_strateg_command ()"));
    ASSERT_TRUE(msgBoxShown());
    EXPECT_EQ(getTacticLevelText("IDS_ARE_YOU_SURE_EXIT_TO_STRATEG"), boxText());
    EXPECT_TRUE(module->isBattlePaused());
    // The next module is already set while the question is still open, before anyone has answered
    // the box.
    EXPECT_EQ("StrategLevel", env.shell->nextModule);
}

TEST_F(TacticLevelBattleEndScriptTest, wrongArgumentsAreScriptErrorsAndTheNetworkTestAnswersUndecided)
{
    start();
    for (const char* call : {"tl_show_miss_vict_def_msg (true, true, 3)", "tl_mission_failed (1)",
                             "close_mission_and_exit_to_strateg ('now')", "make_exit_to_strateg_command (true)",
                             "tl_network_planer_update ({})"})
    {
        SCOPED_TRACE(call);
        EXPECT_NE(0, run(call));
        // The arguments are refused before anything happens: no box appears and no switch is
        // noted.
        EXPECT_FALSE(msgBoxShown());
        EXPECT_EQ("", global("switched"));
    }
    ASSERT_EQ(0, run("answer = tl_network_planer_update ()"));
    // The answer -1 stands for undecided.
    EXPECT_EQ(-1.0, env.level.number("answer"));
}
