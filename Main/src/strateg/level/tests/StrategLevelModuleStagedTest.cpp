/*
 * Runs the campaign module inside a staged game and checks what its activation, frames and
 * deactivation leave behind. Most cases set their conditions first (profile, mission mode, saved
 * battle, changed config), then call activate(), because activation is where the campaign reads
 * them. Requests made afterwards are carried out by frame(), so results are compared before and
 * after it. The checks read the log, the overlays, the campaign's getters and the global managers,
 * which come and go with the game. The last case stages no game object and judges a whole run by
 * its exit code and log.
 */
#include "StrategStagedGame.h"

#include "OverlayAccess.h"
#include "ProfileManager.h"
#include "QMIndicatorManager.h"
#include "SLDateTime.h"
#include "SLMessageManager.h"
#include "ScriptContext.h"
#include "ScriptManager.h"

#include "OgreExt/EventProcessor.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"

#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

namespace
{
// Where `line` first stands in the log; npos when it is missing.
std::size_t logAt(const StrategStagedGame& game, const std::string& line)
{
    return game.log().find(line);
}

// Makes a new profile current with the given nation and type numbers. Call it before activate(),
// which takes the nation and the game type from the current profile.
void useProfile(StrategStagedGame& game, std::int32_t nation, std::int32_t type)
{
    ProfileManager& profiles = ProfileManager::getSingleton();
    Profile* profile = profiles.createProfile(u"Tester", true);
    // A failed ASSERT returns from this helper only; the calling test goes on with whatever
    // profile is current.
    ASSERT_NE(nullptr, profile);
    profile->setUserValue("Nation", nation);
    profile->setUserValue("Type", type);
    profiles.setCurrentProfile(profile);
    (void)game;
}

// Dereferences the current script context, so it can be used only while the script manager has
// one.
ScriptContext& scripts()
{
    return *ScriptManager::getSingleton().getCurrentContext();
}
}

// A macro and not a function, because the skip and the ASSERT have to return from the test body
// itself. The game is a local of the surrounding scope: inside a loop each pass gets a fresh one,
// destroyed at the end of that pass. Taking the arguments as __VA_ARGS__ lets a lambda with commas
// in it reach the constructor whole.
#define STAGED_GAME(name, ...)              \
    SKIP_WITHOUT_DISPLAY();                 \
    StrategStagedGame name{__VA_ARGS__};    \
    ASSERT_TRUE(name.ready())

// With no profile made, the campaign falls back to the USA and the arcade type.
TEST(StrategLevelModuleStaged, firstActivationWithoutProfileStartsTheSampleCampaignOfTheUSA)
{
    STAGED_GAME(game);
    EXPECT_TRUE(game.campaign->paused());
    game.activate();
    EXPECT_EQ("arcade", game.campaign->getGameType());
    EXPECT_EQ("USA", game.campaign->getNation());
    EXPECT_NE(std::string::npos, logAt(game, "sample campaign: USA"));
    const std::size_t creating = logAt(game, "Game creating...");
    const std::size_t created = logAt(game, "Game is created");
    ASSERT_NE(std::string::npos, creating);
    ASSERT_NE(std::string::npos, created);
    EXPECT_LT(creating, created);
    // A missing line gives npos, the largest size_t, and would pass as "later" here, which is why
    // the presence of the campaign's line is checked on its own above.
    EXPECT_LT(created, logAt(game, "sample campaign: USA"));
    EXPECT_TRUE(isOverlayShown("SL/MainPanel"));
    EXPECT_TRUE(isOverlayShown("SL/FishInfoOverlay"));
    EXPECT_FALSE(isOverlayShown("SL/MainPanelInfo"));
    // The first activation has already moved the mode on, so the next one counts as a repeated
    // activation.
    EXPECT_EQ(StrategLevelModule::ACTIVATION_AGAIN, game.campaign->getActivationMode());
    EXPECT_EQ(StrategLevelModule::REQUEST_NONE, game.campaign->getNextFrameRequest());
    EXPECT_EQ("QM/Cursors/Default", game.campaign->getCursorName());
    EXPECT_EQ(std::string::npos, logAt(game, "Cannot load SL initialisation script"));
    game.deactivate();
}

// The calendar exists only between activation and the end of the game; without it the campaign
// reports itself paused, both before activate() and after the game is destroyed.
TEST(StrategLevelModuleStaged, theCampaignRunsOnItsCalendarWhichGoesWithTheGame)
{
    STAGED_GAME(game);
    EXPECT_EQ(nullptr, theSLDateTime);
    game.activate();
    ASSERT_NE(nullptr, theSLDateTime);
    EXPECT_EQ(1940, theSLDateTime->getYear());
    EXPECT_EQ(12, theSLDateTime->getMonth());
    EXPECT_EQ(1, theSLDateTime->getDay());
    EXPECT_FALSE(game.campaign->paused());
    // The sample campaign's one historic day has its title and its story.
    EXPECT_EQ(u"War in the Pacific", game.campaign->getTextString("DateMes07121941"));
    EXPECT_NE(StringW::npos, game.campaign->getLongText("DateMes07121941").find(u"has begun"));
    // A scale of 0 works as a toggle: the first call pauses the running calendar and the second
    // sets it going again.
    theSLDateTime->setTimeScale(0);
    EXPECT_TRUE(game.campaign->paused());
    theSLDateTime->setTimeScale(0);
    EXPECT_FALSE(game.campaign->paused());
    // Setting the request changes nothing yet; the following frame() destroys the game and the
    // calendar with it.
    game.campaign->setNextFrameRequest(StrategLevelModule::REQUEST_MAIN_MENU);
    game.frame();
    EXPECT_EQ(nullptr, theSLDateTime);
    EXPECT_TRUE(game.campaign->paused());
    game.deactivate();
}

// Follows the message manager from its creation inside the game's creation, through a posted and
// an important message, to its end with the game.
TEST(StrategLevelModuleStaged, theMessageLogComesWithTheGameOnTheSampleScreens)
{
    STAGED_GAME(game);
    EXPECT_EQ(nullptr, theSLMessageManager);
    game.activate();
    ASSERT_NE(nullptr, theSLMessageManager);
    const std::size_t creating = logAt(game, "SLMessageManager creating...");
    ASSERT_NE(std::string::npos, creating);
    EXPECT_LT(logAt(game, "Game creating..."), creating);
    EXPECT_LT(creating, logAt(game, "SLMessageManager is created"));

    // The text behind the key puts the second argument before the first: zone "Midway" and player
    // "Japan" give "Japan has taken the zone Midway."
    theSLMessageManager->postMessage("IDS_MSG_OnZoneCapture", u"Midway", u"Japan");
    auto* log = dynamic_cast<QM::CListBoxGuiElementNew*>(findOverlayElement(SLMessageManager::LOG_LIST));
    ASSERT_NE(nullptr, log);
    // After this one post the list holds two items, and the message text is the one at index 1.
    ASSERT_EQ(2, log->getItemCount());
    EXPECT_EQ(u"Japan has taken the zone Midway.", log->getItem(1));

    // The campaign pauses at once, but the window itself waits for the next frame, hence the
    // opposite expectations around frame().
    theSLMessageManager->showImportantMessages(u"Zone lost", SLMessageHandler());
    EXPECT_FALSE(theSLMessageManager->isImportantShown());
    EXPECT_TRUE(game.campaign->paused());
    game.frame();
    EXPECT_TRUE(theSLMessageManager->isImportantShown());
    // Leaving the module must take the important message off the screen even though nobody has
    // answered it.
    game.campaign->deactivateModule();
    EXPECT_FALSE(theSLMessageManager->isImportantShown());

    game.campaign->setNextFrameRequest(StrategLevelModule::REQUEST_MAIN_MENU);
    game.frame();
    EXPECT_EQ(nullptr, theSLMessageManager);
    // The list element outlives the message manager, so the pointer is still good here and shows
    // that the manager's end emptied the list.
    EXPECT_EQ(0, log->getItemCount());
    game.deactivate();
}

// The lambda points the config at a script name that cannot be loaded. The failure is only logged:
// the game is still created, the panel shown and the activation mode moved on as usual.
TEST(StrategLevelModuleStaged, aMissingInitialisationScriptIsLoggedAndTheCampaignStarts)
{
    STAGED_GAME(game, [](TestInstallation& installation) {
        installation.editConfig("gamecfg.xml", "res://sl_init.lua", "res://no_sl_init.lua");
    });
    game.activate();
    EXPECT_NE(std::string::npos, logAt(game, "Cannot load SL initialisation script res://no_sl_init.lua"));
    EXPECT_NE(std::string::npos, logAt(game, "Game is created"));
    EXPECT_TRUE(isOverlayShown("SL/MainPanel"));
    EXPECT_EQ(StrategLevelModule::ACTIVATION_AGAIN, game.campaign->getActivationMode());
    game.deactivate();
}

// Nation 2 gives Japan and 1 the USA; type 0 gives "real" and 1 "arcade". The last case shows what
// other numbers do: nation 0 and type -1 end as Japan and "real", unlike having no profile, which
// gives the USA and "arcade".
TEST(StrategLevelModuleStaged, aProfileChoosesTheNationAndTheGameType)
{
    struct Case
    {
        std::int32_t nation;
        std::int32_t type;
        const char* expectedNation;
        const char* expectedType;
    };
    const Case cases[] = {{2, 0, "Japan", "real"}, {1, 1, "USA", "arcade"}, {0, -1, "Japan", "real"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.nation) + " " + std::to_string(c.type));
        STAGED_GAME(game);
        useProfile(game, c.nation, c.type);
        game.activate();
        EXPECT_EQ(c.expectedNation, game.campaign->getNation());
        EXPECT_EQ(c.expectedType, game.campaign->getGameType());
        EXPECT_NE(std::string::npos, logAt(game, std::string("sample campaign: ") + c.expectedNation));
        game.deactivate();
    }
}

// The profile asks for Japan and the real type (2, 0) so that the result can only come from
// mission mode, which overrides both. Deactivation ends mission mode as well as hiding the info
// panel.
TEST(StrategLevelModuleStaged, missionModePlaysTheUSAInArcadeWithTheLitInfoButton)
{
    STAGED_GAME(game);
    useProfile(game, 2, 0);
    game.campaign->setMissionMode(true);
    game.activate();
    EXPECT_EQ("USA", game.campaign->getNation());
    EXPECT_EQ("arcade", game.campaign->getGameType());
    EXPECT_TRUE(isOverlayShown("SL/MainPanelInfo"));
    OgreExt::GuiElement* info = OgreExt::GuiManager::getSingleton().findGuiElement("SL/InfoBtn");
    ASSERT_NE(nullptr, info);
    EXPECT_TRUE(info->isLighting());
    game.deactivate();
    EXPECT_FALSE(isOverlayShown("SL/MainPanelInfo"));
    EXPECT_FALSE(game.campaign->isMissionMode());
}

// Each case sets a request on an activated mission and compares two frames. The main menu takes
// both: the first frame destroys the game and returns true, the second asks for "MainMenu". A
// battle asks for "TacticLevel" in the first frame, which returns false, and keeps the game.
// Request 5 leaves the campaign running.
TEST(StrategLevelModuleStaged, nextFrameRequestsSwitchModules)
{
    struct Case
    {
        std::int32_t request;
        bool firstFrame;                // what the first frame returns
        std::string activeAfterFirst;   // the module requested after it
        std::string activeAfterSecond;
        // Covers the mission mode and the stored mission together: both survive deactivation when
        // the campaign leaves for a battle, since it will come back to them, and both are dropped
        // otherwise.
        bool keepsMission;
        std::int32_t mode;
    };
    const Case cases[] = {
        {StrategLevelModule::REQUEST_MAIN_MENU, true, "StrategLevel", "MainMenu", false,
         StrategLevelModule::ACTIVATION_AGAIN},
        {StrategLevelModule::REQUEST_BATTLE, false, "TacticLevel", "TacticLevel", true,
         StrategLevelModule::BACK_FROM_BATTLE},
        {5, true, "StrategLevel", "StrategLevel", false, StrategLevelModule::ACTIVATION_AGAIN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        STAGED_GAME(game);
        game.campaign->setMissionMode(true);
        SLMissionInfo mission;
        mission.missionName = "no_such_mission";
        game.campaign->setMission(mission);
        game.activate();
        game.campaign->setNextFrameRequest(c.request);
        EXPECT_EQ(c.firstFrame, game.frame());
        EXPECT_EQ(c.activeAfterFirst, game.activeModule());
        // A first frame that returned false has already handed over, so no second one is run and
        // the two expected names are the same.
        if (c.firstFrame)
            game.frame();
        EXPECT_EQ(c.activeAfterSecond, game.activeModule());
        EXPECT_EQ(c.request == StrategLevelModule::REQUEST_MAIN_MENU, game.campaign->isGameDestroyed());
        EXPECT_EQ(c.mode, game.campaign->getActivationMode());
        game.deactivate();
        EXPECT_EQ(c.keepsMission, game.campaign->isMissionMode());
        EXPECT_EQ(c.keepsMission, game.campaign->getMission() != nullptr);
    }
}

TEST(StrategLevelModuleStaged, leavingForTheDefaultModuleRunsTheTutorialExitOnlyInMissionMode)
{
    for (bool mission : {false, true})
    {
        SCOPED_TRACE(mission);
        STAGED_GAME(game);
        game.campaign->setMissionMode(mission);
        game.activate();
        // Defined after activate(), so that this counting function is the one in place when the
        // campaign leaves. The counter starts at 0 and tells a single call from none or several.
        scripts().doString("tutorial_exits = 0 function sl_on_tutorial_exit () tutorial_exits = tutorial_exits + 1 end");
        // The tutorial exit and the end of the game happen inside this call, while the change of
        // module waits for the next frame; the checks below stand on both sides of it.
        game.campaign->deactivateOnNextFrame("");
        EXPECT_TRUE(game.campaign->isGameDestroyed());
        EXPECT_EQ(mission ? 1.0 : 0.0, scripts().getGlobal("tutorial_exits").getNumber());
        EXPECT_EQ("StrategLevel", game.activeModule());
        EXPECT_FALSE(game.frame());
        EXPECT_EQ(g_DefaultModuleName, game.activeModule());
        game.deactivate();
    }
}

// The profile holds type 0, which would give "real" on a normal start; a requested restart does
// not take it and falls back to "arcade".
TEST(StrategLevelModuleStaged, aRestartWithoutAStoredGameTypeStartsAnArcadeCampaign)
{
    STAGED_GAME(game);
    useProfile(game, 2, 0);
    game.campaign->requestRestart();
    game.activate();
    EXPECT_EQ("arcade", game.campaign->getGameType());
    game.deactivate();
}

// Activation itself notices the saved battle: it sets the mode to BACK_FROM_BATTLE and leaves a
// battle request, which the first frame then carries out.
TEST(StrategLevelModuleStaged, aWaitingSavedBattleIsHandedOverOnTheFirstFrame)
{
    STAGED_GAME(game);
    game.tactic->setSavedBattle(makeObjectAttribute("Battle"));
    EXPECT_FALSE(game.tactic->isBattleHandedOverByCampaign());
    game.activate();
    EXPECT_EQ(StrategLevelModule::BACK_FROM_BATTLE, game.campaign->getActivationMode());
    // The battle learns through the application that the campaign waits for it.
    EXPECT_TRUE(game.tactic->isBattleHandedOverByCampaign());
    EXPECT_EQ(StrategLevelModule::REQUEST_BATTLE, game.campaign->getNextFrameRequest());
    EXPECT_FALSE(game.frame());
    EXPECT_EQ("TacticLevel", game.activeModule());
    game.deactivate();
    game.tactic->setSavedBattle(AttributeRef());
}

// Each thing is checked as present before deactivate() and as gone after it, so a missing set-up
// cannot pass for a proper clean-up. Only the mouse listener is checked on the second side alone.
TEST(StrategLevelModuleStaged, deactivationTakesBackWhatActivationSetUp)
{
    STAGED_GAME(game);
    game.activate();
    Ogre::RenderWindow& window = *game.application->getWindow();
    OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr();
    ASSERT_NE(nullptr, processor);
    EXPECT_LT(0, window.getNumViewports());
    EXPECT_TRUE(processor->hasKeyListener(game.campaign));
    EXPECT_NE(nullptr, game.campaign->getIndicatorManager());
    EXPECT_TRUE(Ogre::OverlayManager::getSingleton().hasOverlayElement("Tooltip_default"));
    game.deactivate();
    EXPECT_EQ(0, window.getNumViewports());
    EXPECT_FALSE(processor->hasKeyListener(game.campaign));
    EXPECT_FALSE(processor->hasMouseListener(game.campaign));
    EXPECT_EQ(nullptr, game.campaign->getIndicatorManager());
    EXPECT_FALSE(Ogre::OverlayManager::getSingleton().hasOverlayElement("Tooltip_default"));
    EXPECT_FALSE(isOverlayShown("SL/MainPanel"));
}

TEST(StrategLevelModuleStaged, destructionLeavesTheSceneWithoutTheModulesNodes)
{
    STAGED_GAME(game);
    game.activate();
    // Fetched while the campaign is alive, because the scene is examined after the campaign has
    // been destroyed.
    Ogre::SceneManager* scene = game.campaign->getSceneManager();
    ASSERT_NE(nullptr, scene);
    EXPECT_TRUE(scene->hasSceneNode("nStrategMapRoot"));
    game.deactivate();
    // Another module under the name releases the campaign at once once the
    // module manager runs another module.
    game.application->getModuleManager()->activate("MainMenu");
    game.application->getModuleManager()->addModule(
        SharedRef<GameModule>(new StandInModule(game.application->getRootRef(), "StrategLevel")));
    // The campaign was released by the replacement above, so this raw pointer no longer points at
    // an object.
    game.campaign = nullptr;
    EXPECT_EQ(nullptr, theStrategLevelModule);
    EXPECT_EQ(0u, scene->getRootSceneNode()->numChildren());
    EXPECT_FALSE(scene->hasCamera("Camera"));
}

// Uses no staged game, so start, pause timer and shutdown go through the ordinary run. The
// deactivation line in the log shows that the campaign was left in an orderly way, beyond what
// exit code 0 tells.
TEST(StrategLevelModuleStaged, theGameStartedOnTheCampaignRunsItAndEndsCleanly)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    // The campaign stands still, so only a timer that runs in pause ends it.
    installation.setInitScript("add_timer_pause ('shutdown ()', 2, false)\n");
    const TestInstallation::Outcome outcome = installation.run({"-w", "-a", "StrategLevel"}, "qm");
    EXPECT_EQ(0, outcome.exitCode) << outcome.errors;
    const std::string log = installation.log();
    EXPECT_NE(std::string::npos, log.find("Game is created"));
    EXPECT_NE(std::string::npos, log.find("sample campaign: USA"));
    EXPECT_NE(std::string::npos, log.find("Game module 'StrategLevel' deactivated"));
    EXPECT_EQ(std::string::npos, log.find("ERROR")) << log;
}
