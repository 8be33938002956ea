/*
 * Runs the battle's script functions as Lua code in a real level module and checks what they
 * change: the module's state, the pause overlay, the key binder, the log and the shown message
 * lines. The fixture builds the module for each test, swaps in a recording frame driver and
 * listens to the log; the tests then mix script calls with direct calls on the module. A second
 * fixture adds a network client, under which the pause arrives through `applyPause` instead of the
 * script. The controllers' time factor and the working folder outlive a test, so both are put
 * back.
 */
#include "TacticLevelModule.h"

#include "NetClientTestSupport.h"
#include "ObjectAttribute.h"
#include "Profile.h"
#include "ScratchFolder.h"
#include "TacticLevelModuleNetworkInfo.h"
#include "TLFrameTestSupport.h"
#include "TLLevelTestSupport.h"
#include "TLModuleServices.h"
#include "TLScriptFunctions.h"
#include "TreeValues.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/GuiElement.h"

#include <OgreControllerManager.h>
#include <OgreLogManager.h>
#include <OgreOverlay.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The lines the application's log receives while the test runs.
struct LogCapture : Ogre::LogListener
{
    // The log keeps a bare pointer to this listener, so construction and destruction must pair up
    // while the log manager exists.
    LogCapture() { Ogre::LogManager::getSingleton().getDefaultLog()->addListener(this); }
    ~LogCapture() override { Ogre::LogManager::getSingleton().getDefaultLog()->removeListener(this); }
    // Only the text is kept; the level and the skip flag are left alone, so the message still goes
    // its usual way.
    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel, bool, const Ogre::String&, bool&) override
    {
        lines.push_back(message);
    }
    // Matches any part of a line. Lines are not cleared between calls, so a hit may stem from any
    // message since SetUp.
    bool has(const std::string& text) const
    {
        for (const std::string& line : lines)
        {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    std::vector<std::string> lines;
};

// The script tests' common ground: `env` owns the level, `module` points into it, and `driven` and
// `log` collect what the module does.
class TacticLevelPauseScriptTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp at once, leaving `module` and `log` null; the test body is
        // then not run, but TearDown still is.
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        module = &env.make();
        // The driver writes into `driven`, which the test can go on reading after the module has
        // taken the driver over.
        module->setFrameDriver(std::make_unique<RecordingDriver>(driven));
        // Attached last, so messages from building the module are not among the captured lines.
        log = std::make_unique<LogCapture>();
    }
    void TearDown() override
    {
        log.reset();
        // A pause sets this application-wide factor to 0; a test that ends paused would otherwise
        // leave the controllers' time standing still for the next one. Without a display nothing
        // was set up, so the singleton is not touched.
        if (env.available())
            Ogre::ControllerManager::getSingleton().setTimeFactor(1.0f);
    }

    // Gives the module the overlay and title it looks up by name. Tests that leave this call out
    // run without a pause dialog.
    void makePauseOverlay()
    {
        Ogre::Overlay* pause = env.window.overlay(TLScriptFunctions::PAUSE_OVERLAY);
        // `createOverlayElement` returns the base element type, while `add2D` takes a container;
        // an Ogre "Panel" is one, which makes the static cast valid.
        auto* title = static_cast<Ogre::OverlayContainer*>(
            Ogre::OverlayManager::getSingleton().createOverlayElement("Panel", TLScriptFunctions::PAUSE_TITLE));
        pause->add2D(title);
        // Hidden from the start, so an overlay seen later was shown by the pause.
        pause->hide();
    }
    static Ogre::Overlay* pauseOverlay()
    {
        return Ogre::OverlayManager::getSingleton().getByName(TLScriptFunctions::PAUSE_OVERLAY);
    }
    // Null if the title is not a `GuiElement`; tests assert on it before asking for its lighting.
    static OgreExt::GuiElement* pauseTitle()
    {
        return dynamic_cast<OgreExt::GuiElement*>(
            Ogre::OverlayManager::getSingleton().getOverlayElement(TLScriptFunctions::PAUSE_TITLE));
    }
    // Globals set by one call stay for the next within the same test, which the `unpaused`
    // counters rely on.
    void run(const std::string& code) { env.level.context->doString(code); }
    // Lua code run this way hands nothing back, so the value goes through the global `result`,
    // overwritten at each call.
    bool luaBool(const std::string& expression)
    {
        run("result = " + expression);
        return env.level.context->getGlobal("result").getBoolean();
    }
    double luaNumber(const std::string& expression)
    {
        run("result = " + expression);
        return env.level.number("result");
    }

    LevelEnvironment env;
    TacticLevelModule* module = nullptr;
    // Also an input: the restart test places the set-up to be handed over here.
    RecordingDriver::Log driven;
    std::unique_ptr<LogCapture> log;
};
}

TEST_F(TacticLevelPauseScriptTest, pauseWithItsDialogShowsTheOverlayAndTakesTheGameKeys)
{
    makePauseOverlay();
    // The hook adds to this global, and adding to an undefined one would be a Lua error.
    run("unpaused = 0");
    module->getScriptFunctions()->setFuncOnUnPaused("unpaused = unpaused + 1");
    // The second argument is true to leave the dialog out, so this call pauses with it.
    run("tl_set_paused (true, false)");
    EXPECT_TRUE(module->paused());
    EXPECT_TRUE(luaBool("tl_is_paused ()"));
    EXPECT_EQ(0.0f, Ogre::ControllerManager::getSingleton().getTimeFactor());
    EXPECT_TRUE(pauseOverlay()->isVisible());
    ASSERT_NE(nullptr, pauseTitle());
    EXPECT_TRUE(pauseTitle()->isLighting());
    EXPECT_FALSE(env.binder.isEnabled());

    // The same state again changes nothing, so the hook cannot run twice.
    run("tl_set_paused (true, false)");
    run("tl_set_paused (false, false)");
    run("tl_set_paused (false, false)");
    EXPECT_FALSE(module->paused());
    EXPECT_FALSE(pauseOverlay()->isVisible());
    EXPECT_TRUE(env.binder.isEnabled());
    // Two pauses and two resumes were asked for, but only one resume changed the state: the
    // counter went from 0 to 1.
    EXPECT_EQ(1.0, env.level.number("unpaused"));
}

TEST_F(TacticLevelPauseScriptTest, resumingWithoutTheDialogHidesItAndSkipsTheHook)
{
    makePauseOverlay();
    run("unpaused = 0");
    module->getScriptFunctions()->setFuncOnUnPaused("unpaused = unpaused + 1");
    run("tl_set_paused (true, false)");
    // The overlay shown by the first call must still go, although this resume asks for no dialog;
    // the counter staying at 0 shows that the hook belongs to a resume with the dialog.
    run("tl_set_paused (false, true)");
    EXPECT_FALSE(module->paused());
    EXPECT_FALSE(pauseOverlay()->isVisible());
    EXPECT_EQ(0.0, env.level.number("unpaused"));
}

TEST_F(TacticLevelPauseScriptTest, pauseWithoutTheDialogShowsTheCursorAndTheResumeHidesIt)
{
    OgreExt::CursorOverlay cursor;
    // Hidden first, so the visible cursor below can only come from the pause.
    cursor.getCursorGui()->hide();
    run("tl_set_paused (true, true)");
    EXPECT_TRUE(cursor.getCursorGui()->isVisible());
    run("tl_set_paused (false, true)");
    EXPECT_FALSE(cursor.getCursorGui()->isVisible());
}

TEST_F(TacticLevelPauseScriptTest, missingPauseOverlayIsLoggedAndLeavesTheGameKeys)
{
    // No overlay was made. The battle pauses all the same, but the game keys stay enabled, as
    // there is no dialog to take them.
    run("tl_set_paused (true, false)");
    EXPECT_TRUE(module->paused());
    EXPECT_TRUE(log->has("ERROR: Pause overlay 'TL/Pause' is not found!"));
    EXPECT_TRUE(env.binder.isEnabled());
}

TEST_F(TacticLevelPauseScriptTest, nobodyPausesOrResumesWhileUnitsAreDeployed)
{
    makePauseOverlay();
    // Setting the flag alone does not pause, unlike `setDeployMode`, so the checks below see the
    // script's pause being refused.
    module->setDeployModeFlag(module->getMyPlayerNum(), true);
    run("tl_set_paused (true, false)");
    EXPECT_FALSE(module->paused());
    EXPECT_FALSE(pauseOverlay()->isVisible());
}

TEST_F(TacticLevelPauseScriptTest, gameSpeedOutsideTheOpenRangeIsRefusedSilently)
{
    // Both ends of the range are refused, 0 and 17. `0/0` is NaN in Lua, for which every ordering
    // comparison is false, so a test only for too low or too high would let it through.
    for (const char* refused : {"0", "17", "-1", "0/0"})
    {
        SCOPED_TRACE(refused);
        run(std::string("tl_set_game_speed (") + refused + ")");
        // No value in the loop is accepted, so the speed stays at its initial 1 throughout.
        EXPECT_EQ(1.0, luaNumber("tl_get_game_speed ()"));
    }
    EXPECT_FALSE(log->has("Game speed has changed"));
}

TEST_F(TacticLevelPauseScriptTest, acceptedGameSpeedIsShownLoggedAndReadBack)
{
    struct Case
    {
        const char* speed;
        // What the script reads back, unrounded, while the log line shows a whole number or a
        // fraction.
        float stored;
        const char* logged;
    };
    // Below 1 the log names the divisor, 1 / 0.25 = 4 giving "1/4"; above 1 it drops the decimals,
    // 16.9 giving "16". For 1e-30 the divisor 1e30 is held at the largest 32-bit integer; for
    // 1e-40 the divisor 1e40 is beyond even the float range.
    const Case cases[] = {
        {"0.5", 0.5f, "Game speed has changed to 1/2"},
        {"0.25", 0.25f, "Game speed has changed to 1/4"},
        {"2.5", 2.5f, "Game speed has changed to 2"},
        {"16.9", 16.9f, "Game speed has changed to 16"},
        // So slow that the divisor passes the integer range.
        {"1e-30", 1e-30f, "Game speed has changed to 1/2147483647"},
        {"1e-40", 1e-40f, "Game speed has changed to 1/2147483647"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        run(std::string("tl_set_game_speed (") + c.speed + ")");
        // Lua numbers are doubles, and 16.9 as a float differs from 16.9 as a double, so the
        // comparison is made in float.
        EXPECT_FLOAT_EQ(c.stored, static_cast<float>(luaNumber("tl_get_game_speed ()")));
        EXPECT_TRUE(log->has(c.logged));
    }
    run("tl_set_game_speed (0.5)");
    bool shown = false;
    // The player's line carries the decimal value, not the log's fraction; both its id and its
    // whole text must match.
    for (const TLMessage& line : module->getMessageLines().getLines())
        shown = shown || (line.lineId == TacticLevelModule::LINE_GAME_SPEED &&
                          line.text == getTacticLevelText("IDS_GAME_SPEED") + u": 0.5");
    EXPECT_TRUE(shown);
}

TEST_F(TacticLevelPauseScriptTest, flagsPlayersAndDebugModeReadBack)
{
    run("tl_set_was_paused (true) tl_set_modal_dialog_visible (true)");
    EXPECT_TRUE(luaBool("tl_is_was_paused ()"));
    EXPECT_TRUE(luaBool("tl_is_modal_dialog_visible ()"));
    run("tl_set_was_paused (false)");
    EXPECT_FALSE(luaBool("tl_is_was_paused ()"));

    // Set on the module and read by the script without a shift: player 3 is 3 on both sides.
    module->setMyPlayer(3);
    EXPECT_EQ(3.0, luaNumber("tl_get_my_player ()"));
    EXPECT_EQ(static_cast<double>(module->getPlayerCount()), luaNumber("tl_get_players_count ()"));

    run("tl_set_debug_mode (true)");
    EXPECT_TRUE(module->getDebugControlUnits());
    EXPECT_TRUE(luaBool("tl_get_debug_mode ()"));
    run("tl_set_debug_mode (false)");
    EXPECT_FALSE(luaBool("tl_get_debug_mode ()"));
}

TEST_F(TacticLevelPauseScriptTest, deployingPausesWithoutTheDialogAndTheLastToLeaveResumes)
{
    makePauseOverlay();
    module->setMyPlayer(1);
    run("tl_set_paused (true, false)");
    ASSERT_TRUE(pauseOverlay()->isVisible());

    // Deploying takes over a pause that already has its dialog: the overlay goes, the battle stays
    // paused.
    module->setDeployMode(1, true, false, false);
    EXPECT_TRUE(module->isDeployMode(1));
    EXPECT_TRUE(module->paused());
    EXPECT_FALSE(pauseOverlay()->isVisible());

    // Nothing may resume while the player deploys.
    run("tl_set_paused (false, false)");
    EXPECT_TRUE(module->paused());

    // Player 1 is the only one deploying, so his leaving resumes the battle, even though it had
    // been paused by script before he began.
    module->setDeployMode(1, false, false, false);
    EXPECT_FALSE(module->isDeployMode(1));
    EXPECT_FALSE(module->paused());
}

TEST_F(TacticLevelPauseScriptTest, deployModeFromARunningBattlePausesIt)
{
    module->setDeployMode(0, true, false, false);
    EXPECT_TRUE(module->paused());
    EXPECT_TRUE(module->isAnyDeployMode());
    // Out of range: the last slot.
    module->setDeployMode(12, true, false, false);
    // Slots run up to 7, so player 12 was taken as 7.
    EXPECT_TRUE(module->isDeployMode(7));
}

TEST_F(TacticLevelPauseScriptTest, pauseAndResumeReachTheParticleSystems)
{
    makePauseOverlay();
    run("tl_set_paused (true, false)");
    // Already paused, so a different dialog argument does not count as a change and the particle
    // systems are not told a second time.
    run("tl_set_paused (true, true)");
    EXPECT_EQ(std::vector<bool>{true}, driven.particlePauses);
    run("tl_set_paused (false, true)");
    EXPECT_EQ((std::vector<bool>{true, false}), driven.particlePauses);
    // Refused while deploying: the particles keep running with the battle.
    module->setDeployModeFlag(module->getMyPlayerNum(), true);
    run("tl_set_paused (true, false)");
    EXPECT_EQ((std::vector<bool>{true, false}), driven.particlePauses);
}

TEST_F(TacticLevelPauseScriptTest, restartEndsTheBattleAndReloadsTheHandedOverSetUp)
{
    // The dump sits beside the working folder, as in the installed game.
    const ScratchFolder scratch("tl-restart-test");
    // The module reads the dump by a path relative to the working folder, so `bin` and `data` must
    // be neighbours.
    std::filesystem::create_directories(scratch.path() / "bin");
    std::filesystem::create_directories(scratch.path() / "data/modules/sl");
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // restart reads it.
    std::ofstream(scratch.path() / "data/modules/sl/battleInfo.xml")
        << "<root><object name=\"BattleInfo\"><string name=\"Map\" value=\"atoll\" /></object></root>";
    const std::filesystem::path previousFolder = std::filesystem::current_path();
    // The working folder belongs to the whole process. The destructor puts it back even when an
    // ASSERT leaves the test early, and being declared after `scratch` it runs before that folder
    // object is destroyed.
    struct FolderBack
    {
        std::filesystem::path folder;
        ~FolderBack() { std::filesystem::current_path(folder); }
    } folderBack{previousFolder};
    std::filesystem::current_path(scratch.path() / "bin");

    // Nothing handed over: nothing is read.
    run("tl_restart_game ()");
    // A restart ends the battle by naming this same module as the next to activate, whether or not
    // there is a set-up to reload.
    EXPECT_EQ(TacticLevelModule::MODULE_NAME, module->getModuleToActivate());
    EXPECT_FALSE(driven.handedOver);

    ObjectAttributeRef played = makeObjectAttribute("PlayedBattle");
    driven.handedOver = played;
    run("tl_restart_game ()");
    ASSERT_TRUE(driven.handedOver);
    EXPECT_EQ("BattleInfo", driven.handedOver->getName());
    // The tree read from the file has replaced the played one; the name and the different pointer
    // both show it.
    EXPECT_NE(played.get(), driven.handedOver.get());
}

namespace
{
// Network play: a client exists, and the pause comes from a command that runs
// `applyPause` on every machine.
class TacticLevelNetPauseTest : public TacticLevelPauseScriptTest
{
protected:
    void SetUp() override
    {
        TacticLevelPauseScriptTest::SetUp();
        // A skip in the base's SetUp returns only from that function, so the condition has to be
        // checked again before a client is made.
        if (!env.available())
            return;
        clienttest::keepClientLogInMemory();
        client = std::make_unique<NetClient>();
    }
    void TearDown() override
    {
        // The client goes first, while the level it was used with still stands.
        client.reset();
        TacticLevelPauseScriptTest::TearDown();
    }
    std::unique_ptr<NetClient> client;
};
}

TEST_F(TacticLevelNetPauseTest, commandedPauseShowsTheOverlayAndTheResumeRunsTheHookOnce)
{
    makePauseOverlay();
    run("unpaused = 0");
    module->getScriptFunctions()->setFuncOnUnPaused("unpaused = unpaused + 1");
    // Called directly, as the network command would; there is no dialog argument, and the overlay
    // is shown.
    module->applyPause(true);
    EXPECT_TRUE(pauseOverlay()->isVisible());
    ASSERT_NE(nullptr, pauseTitle());
    EXPECT_TRUE(pauseTitle()->isLighting());
    EXPECT_FALSE(env.binder.isEnabled());
    EXPECT_EQ(std::vector<bool>{true}, driven.particlePauses);

    module->applyPause(false);
    EXPECT_FALSE(pauseOverlay()->isVisible());
    EXPECT_TRUE(env.binder.isEnabled());
    EXPECT_EQ((std::vector<bool>{true, false}), driven.particlePauses);
    EXPECT_EQ(1.0, env.level.number("unpaused"));
    // The overlay was already hidden: no second run.
    module->applyPause(false);
    EXPECT_EQ(1.0, env.level.number("unpaused"));
}

TEST_F(TacticLevelNetPauseTest, missingOverlayIsLoggedAndTheGameKeysStay)
{
    // Same outcome as the script's pause without an overlay, and the particle systems are still
    // stopped.
    module->applyPause(true);
    EXPECT_TRUE(module->paused());
    EXPECT_TRUE(log->has("ERROR: Pause overlay 'TL/Pause' is not found!"));
    EXPECT_TRUE(env.binder.isEnabled());
    EXPECT_EQ(std::vector<bool>{true}, driven.particlePauses);
}

namespace
{
// Builds network info that differs only in its game type, which decides whether the base player
// may be asked for.
TacticLevelModuleNetworkInfo gameOfType(int type)
{
    NetGameDescription description;
    description.setGameType(type);
    TacticLevelModuleNetworkInfo info;
    info.setGameDescription(description);
    return info;
}
}

TEST_F(TacticLevelPauseScriptTest, difficultyIsHardOnlineAndTheProfilesOtherwise)
{
    Profile profile(env.level.env.path("pilot"));
    struct Case { const char* name; bool withClient; Profile* profile; int stored; int level; };
    // With a client the level is 2 although the profile holds 0, so the profile is passed over;
    // without a profile it is 1.
    const Case cases[] = {
        {"network play", true, &profile, 0, 2},
        {"no profile", false, nullptr, 0, 1},
        {"nothing stored", false, &profile, -1, 0},
        {"stored", false, &profile, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop, so the cases after the first are single play again.
        std::unique_ptr<NetClient> client = c.withClient ? std::make_unique<NetClient>() : nullptr;
        env.shell->profile = c.profile;
        if (c.stored >= 0)
            profile.setUserValue("Difficult", std::int32_t(c.stored));
        EXPECT_EQ(c.level, luaNumber("tl_get_dificult ()"));
    }
}

TEST_F(TacticLevelPauseScriptTest, difficultyTakesOnlyTheThreeLevelsAndIsSavedAtOnce)
{
    // The profile's folder has to exist for the save to succeed.
    std::filesystem::create_directories(env.level.env.path("pilot"));
    Profile profile(env.level.env.path("pilot"));
    env.shell->profile = &profile;
    run("tl_set_difficulty (3)");
    run("tl_set_difficulty (-1)");
    // 7 is the fallback for a missing value and lies outside the levels 0 to 2, so getting it back
    // proves that neither 3 nor -1 was stored.
    EXPECT_EQ(7, profile.getUserValue("Difficult", std::int32_t(7)));
    run("tl_set_difficulty (2)");
    EXPECT_EQ(2, profile.getUserValue("Difficult", std::int32_t(7)));
    // A second profile on the same folder sees only what reached the disk, and the test never asks
    // for a save itself.
    Profile reread(env.level.env.path("pilot"));
    EXPECT_EQ(2, reread.getUserValue("Difficult", std::int32_t(7))) << "saved with the profile";
}

TEST_F(TacticLevelPauseScriptTest, networkBasePlayerIsTheSimulatorsAndAScriptErrorElsewhere)
{
    EXPECT_EQ(-1, luaNumber("tl_network_get_base_player ()")) << "single play";
    // From here on a client exists, so the game type decides the answer: 0 for the simulator, a
    // script error for the planner.
    NetClient client;
    TacticLevelModuleNetworkInfo simulator = gameOfType(NGT_SIMULATOR);
    module->setNetworkInfo(simulator);
    EXPECT_EQ(0, luaNumber("tl_network_get_base_player ()"));
    module->setNetworkInfo(gameOfType(NGT_PLANNER));
    // Only the script ends: nothing reaches the code that ran it.
    EXPECT_NO_THROW(run("ok, failure = pcall (tl_network_get_base_player)"));
    EXPECT_FALSE(env.level.context->getGlobal("ok").getBoolean());
    // Searched rather than compared, since Lua may put the place of the error before the text.
    EXPECT_NE(std::string::npos, env.level.context->getGlobal("failure").getString().find("Only for simulator."));
}

TEST_F(TacticLevelPauseScriptTest, battleFunctionsReachTheModulesStateAndNames)
{
    module->activate();
    ObjectAttributeRef tree = makeObjectAttribute("BattleInfo");
    // The last argument has the missing child created. `common` stays part of the tree, so the
    // check further down sees whether the script wrote to it.
    ObjectAttributeRef common = getChildObject(tree, "CommonInfo", true);
    writeChildValue<StringAttribute>(common, "BasePlayer", "Player_0");
    module->loadMapSave(tree);

    // The script counts from one and the module from zero: 9 becomes 8, and 7 rules out a shift by
    // two.
    run("tl_set_tech_developed (9, 'x')");
    EXPECT_TRUE(module->hasTechnology(8, "x"));
    EXPECT_FALSE(module->hasTechnology(7, "x"));
    run("tl_set_retreating_disabled (true)");
    EXPECT_TRUE(module->isRetreatingDisabled());
    // Unlike the number above, the player is passed on unshifted; with false as the second
    // argument the loaded tree keeps "Player_0".
    run("tl_set_base_player (1, false)");
    EXPECT_EQ(1, module->getBaseOwner());
    EXPECT_EQ("Player_0", common->getChild("BasePlayer")->toString()) << "the tree is not written";
    run("set_tl_map_name ('reef')");
    EXPECT_EQ("reef", module->getMapName());
    const std::string mission = env.level.env.path("reef.mis");
    std::ofstream(mission) << "<All><MissionInfo><MissionName value=\"reef_attack\"/></MissionInfo></All>";
    ASSERT_TRUE(module->loadMission(mission));
    run("name = tl_get_mission_name ()");
    EXPECT_EQ("reef_attack", env.level.context->getGlobal("name").getString());
    module->deactivate();
}

TEST_F(TacticLevelPauseScriptTest, theScriptsInterfaceSwitchHidesAndShowsTheBattleScreen)
{
    Ogre::Overlay* screen = Ogre::OverlayManager::getSingleton().getByName("TL/Main");
    ASSERT_NE(nullptr, screen);
    // The interface is not disabled at this point, so the first call changes no flag and must
    // still show the screen, unlike a repeated `tl_set_paused`, which does nothing.
    screen->hide();
    run("tl_disable_interface (false)");
    EXPECT_FALSE(module->isInterfaceDisabledByScript());
    EXPECT_TRUE(screen->isVisible()) << "a battle starts with its screen hidden until the interface shows it";
    run("tl_disable_interface (true)");
    EXPECT_TRUE(module->isInterfaceDisabledByScript());
    EXPECT_FALSE(screen->isVisible());
    run("tl_disable_interface (false)");
    EXPECT_FALSE(module->isInterfaceDisabledByScript());
    EXPECT_TRUE(screen->isVisible());
}
