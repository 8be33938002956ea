/*
 * Drives a TacticLevelModule through its public interface and compares its answers with the global
 * pointers, Lua globals, overlay elements and log lines it leaves. Most tests share a fixture
 * whose environment builds the module on make() and drops it on module.reset(), so a test can look
 * before, during and after the module's life. Profile, shell flags and resource texts are set on
 * that environment, in several cases before make(). The text table, the battle scene and the
 * campaign host are not tied to one module, so tests that fill the table, create cameras or
 * install a host undo that before they end.
 */
#include "SLLevelHost.h"
#include "TacticLevelModule.h"

#include "AICommandsFactory.h"
#include "AIOrdersFactory.h"
#include "AIScriptFunctions.h"
#include "ConfigValues.h"
#include "LinesManager.h"
#include "MemoryStats.h"
#include "Profile.h"
#include "TLLevelTestSupport.h"
#include "TLModuleServices.h"
#include "ScriptManager.h"
#include "TLScriptFunctions.h"
#include "TLUnitHost.h"

#include "OgreExt/Exception.h"
#include "OgreExt/KeyCode.h"
#include "OgreExt/KeyEvent.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace
{
// Googletest makes a new fixture object for each test, so no test inherits another's environment.
// The module is not built here: a test calls env.make() itself once its inputs are in place.
class TacticLevelModuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps googletest from running the test body, so no body has to
        // ask about the display before it calls make().
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
    // Handed out by reference so that a test can also empty the recorded lines, as the statistics
    // test does between its two counts.
    RecordingSink& log() { return env.level.env.log; }

    // Outlives the locals of a test body. A test that needs the module gone while its locals still
    // exist has to reset env.module itself.
    LevelEnvironment env;
};

// Stand-ins for units and bars: only their addresses matter to the module.
template <class T, std::size_t N>
std::array<T*, N> distinctPointers(std::array<char, N>& storage)
{
    // The braces start each slot at null; the loop then fills all N of them.
    std::array<T*, N> pointers{};
    // Slot i points at byte i of the storage, which makes the addresses distinct. No T lives
    // there, so the pointers may be compared but never dereferenced, and the caller's storage has
    // to stay in scope for as long as they are used.
    for (std::size_t i = 0; i < N; ++i)
        pointers[i] = reinterpret_cast<T*>(&storage[i]);
    return pointers;
}

// Turns UTF-16 text into the raw bytes of a resource, in the machine's own byte order and without
// a byte order mark.
std::string tableBytes(const std::u16string& text)
{
    // The size is given in bytes, two for each char16_t, so a text of 5 units gives 10 bytes.
    // Passing it explicitly matters: Latin letters have a zero byte in every unit, and a
    // constructor that looked for a terminator would stop at the first one.
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}
}

// Stands outside the fixture and so is not skipped where there is no display: a program without a
// render window is the very state it needs.
TEST(TacticLevelModuleConstruction, withoutRenderWindowThrowsSevenBeforeRegisteringAnything)
{
    HeadlessEngine engine;
    ScriptLevelEnvironment level;
    OgreExt::ScopedSilentMode silent;
    try
    {
        // The root reference is empty too, yet the error expected below is the one about the
        // window.
        TacticLevelModule module(SharedRef<Ogre::Root>(), std::make_unique<FakeShell>());
        FAIL() << "constructed without a render window";
    }
    catch (const OgreExt::Exception& failure)
    {
        EXPECT_EQ(7, failure.getNumber());
        EXPECT_EQ("Cannot find render window!!!", failure.getDescription());
        EXPECT_EQ("TacticLevelModule::TacticLevelModule", failure.getSource());
    }
    // The destructor does not run for an object whose constructor threw, so a pointer or script
    // function published before the throw would stay behind with nothing to withdraw it. That is
    // why the globals must still be null, the Lua name nil and the exterior scene manager not
    // made.
    EXPECT_EQ(nullptr, theTacticLevelModule);
    EXPECT_EQ(nullptr, theAIOrdersFactory);
    EXPECT_EQ(nullptr, theAICommandsFactory);
    EXPECT_TRUE(level.isNil("tl_set_attackers_WD"));
    EXPECT_FALSE(Ogre::Root::getSingleton().hasSceneManager(OgreExt::SceneTypes::EXTERIOR_FAR_NAME));
}

TEST_F(TacticLevelModuleTest, constructionSetsTheSingletonFacadeAndDebugControlsOff)
{
    TacticLevelModule& module = env.make();
    EXPECT_EQ(&module, theTacticLevelModule);
    ASSERT_NE(nullptr, module.getScriptFunctions());
    EXPECT_FALSE(env.level.isNil("tl_set_attackers_WD"));
    EXPECT_EQ(env.window.engine.window, module.getMainRenderTarget());
    // Log line, key group and flag have to agree from the start. The later test of the debug
    // controls begins from this state and checks the same three after switching them on.
    EXPECT_TRUE(log().has("TacticLevelModule::setDebugControlUnits: Debug controls: DISABLED"));
    EXPECT_FALSE(env.groupActive(TacticLevelModule::ADD_UNITS_KEY_GROUP));
    EXPECT_FALSE(module.getDebugControlUnits());
    EXPECT_EQ("TacticLevel", module.getName());
    EXPECT_NE(nullptr, LevelEnvironment::element("TL/Main/ChatInputArea"));
    // The pointer has to become null along with the module, or it would go on pointing at freed
    // memory.
    env.module.reset();
    EXPECT_EQ(nullptr, theTacticLevelModule);
}

TEST_F(TacticLevelModuleTest, constructionMakesTheAIFactoriesWithTheKindsInTheGamesOrder)
{
    // A second module of the program's life registers the same kinds again.
    for (int construction = 0; construction < 2; ++construction)
    {
        // Names the round, 0 or 1. A failure in round 1 alone points at something that outlived
        // the first module.
        SCOPED_TRACE(construction);
        env.make();
        ASSERT_NE(nullptr, theAIOrdersFactory);
        ASSERT_NE(nullptr, theAICommandsFactory);
        // Vectors compare by order as well as content, so a kind that is added, dropped or moved
        // fails here, and the list has to change together with the registration.
        EXPECT_EQ((std::vector<std::string>{"AIOExecuteCommands", "AIOGroupMove", "AIOLandCarrier", "AIODiveBombing",
                                            "AIODiveBombingMoving", "AIOTorpedoing", "AIOImmelman", "AIOBarrelRoll",
                                            "AIOFallFuelOut", "AIOMissileAttack", "AIOGuidedMissileAttack",
                                            "AIWaterLanding"}),
                  theAIOrdersFactory->getKindNames());
        EXPECT_EQ((std::vector<std::string>{"AICPassToOrder", "AICommandIF", "AICJustFly", "AICJustFlyDistance",
                                            "AICRollTo", "AICPitchTo", "AICFlyPitchTo", "AICFlyRollTo",
                                            "AICDiveClimb", "AICAdjustHeight", "AICFlyStraight",
                                            "AICFlyStraightCorrecting", "AICAddAsSubUnit", "AICFlatRotate",
                                            "AICFlatRotateToPoint", "AICMoveTo", "AICMoveToOrientation",
                                            "AICSpeedChange", "AICAttackPlane", "AICommandBlockSerial",
                                            "AICommandBlockAND", "AICommandBlockOR", "AICComponentMove",
                                            "AICMoveToMoving", "AICDropBomb", "AICStallFall", "AICShipStop"}),
                  theAICommandsFactory->getKindNames());
        // Done inside the loop so that the second round starts as the first did, with both factory
        // pointers null.
        env.module.reset();
        EXPECT_EQ(nullptr, theAIOrdersFactory);
        EXPECT_EQ(nullptr, theAICommandsFactory);
    }
}

TEST_F(TacticLevelModuleTest, theAIScriptFunctionsLiveWithTheModuleAndTheNodeMethodsGoWithIt)
{
    TacticLevelModule& module = env.make();
    ASSERT_NE(nullptr, module.getAIScriptFunctions());
    const AINodeScriptClass& nodes = module.getAIScriptFunctions()->getNodeClass();
    // The names are copied out while the module lives, because the node class is reached through
    // the module and may not be asked after the reset below.
    std::vector<std::string> methods;
    for (const std::string& name : nodes.getMethodNames())
        methods.push_back(nodes.uniqueName(name));
    // An assertion and not a mere expectation: with an empty list each loop over the names would
    // pass without checking anything.
    ASSERT_EQ(4u, methods.size());
    for (const std::string& global : methods)
        EXPECT_FALSE(env.level.isNil(global)) << global;
    // No battle yet: no units to find and no tree to grow.
    ASSERT_EQ(0, env.level.context->doString("none = tl_get_ai_for_unit(0, 'C2') == nil"
                                             " and tl_create_ai_node(0, nil, '', 'N') == nil"
                                             " and tl_create_ai_node_with_pos(0, nil, '', 'N', {}) == nil"))
        << env.level.alerts();
    EXPECT_TRUE(env.level.context->getGlobal("none").getBoolean());
    // A level put away and taken up again keeps them.
    env.shell->editor = true;
    env.shell->mainMenu = true;
    module.activate();
    module.deactivate();
    module.activate();
    for (const std::string& global : methods)
        EXPECT_FALSE(env.level.isNil(global)) << global;
    // These are checked by their literal names because the class lists its methods and not these
    // free functions.
    for (const char* function : {"tl_get_ai_for_unit", "tl_create_ai_node", "tl_create_ai_node_with_pos"})
        EXPECT_FALSE(env.level.isNil(function)) << function;
    env.module.reset();
    for (const std::string& global : methods)
        EXPECT_TRUE(env.level.isNil(global)) << global;
    // What a script kept of the functions fails as a script error.
    EXPECT_NE(0, env.level.context->doString("tl_get_ai_for_unit(0, 'C2')"));
}

TEST_F(TacticLevelModuleTest, networkLoggingSettingIsReadAndOffWhenMissing)
{
    struct Case { int setting; bool expected; };
    // The -1 case plays the missing entry of the test's title and must read as off, just like 0;
    // only 1 turns the setting on.
    for (const Case& c : {Case{-1, false}, Case{0, false}, Case{1, true}})
    {
        SCOPED_TRACE(c.setting);
        // Set ahead of make(), since each round expects its new module to report the value in
        // force when it was built.
        env.networkLogging = c.setting;
        EXPECT_EQ(c.expected, env.make().getNetworkLoggingSetting());
        // No network game: no network log whatever the setting.
        EXPECT_FALSE(isNetworkLogging(*env.module));
    }
}

TEST_F(TacticLevelModuleTest, everyConstructionSharesOneBattleSceneManager)
{
    Ogre::SceneManager* first = env.make().getSceneManager();
    ASSERT_NE(nullptr, first);
    // The second construction has to come back with the same address. It follows that whatever one
    // module leaves in the scene is still there for the next, which is why the camera tests clean
    // up after themselves.
    EXPECT_EQ(first, env.make().getSceneManager());
}

TEST_F(TacticLevelModuleTest, playerSlotsClampOutOfRangeIndices)
{
    TacticLevelModule& module = env.make();
    std::array<char, 9> storage{};
    const auto units = distinctPointers<TLUnit>(storage);
    for (int i = 0; i < 9; ++i)
        module.setPlayerUnit(i, units[static_cast<std::size_t>(i)]);
    struct Case { int index; int slot; };
    // The slots run from 0 to 8. A negative index does not clamp to 0: -3 and 9 both end at slot
    // 8, while 0, 5 and 8 name their own slots.
    for (const Case& c : {Case{-3, 8}, Case{9, 8}, Case{0, 0}, Case{8, 8}, Case{5, 5}})
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(units[static_cast<std::size_t>(c.slot)], module.getPlayerUnit(c.index));
    }
    EXPECT_TRUE(module.isPlayerUnit(units[3]));
    EXPECT_FALSE(module.isPlayerUnit(nullptr));

    // Here the fallback is 7 and not 8: after only player 7's flag is set, 12 and -1 have to
    // answer as 7 does. Player 6 stays off, so the setter did not switch on the whole row.
    module.setDeployModeFlag(7, true);
    for (int player : {12, -1, 7})
        EXPECT_TRUE(module.isDeployMode(player)) << player;
    EXPECT_FALSE(module.isDeployMode(6));
}

TEST_F(TacticLevelModuleTest, sidesAndEnmityInSinglePlay)
{
    TacticLevelModule& module = env.make();
    module.setMyPlayer(3);
    EXPECT_TRUE(log().has("TacticLevelModule::setMyPlayer: MyPlayer = 3"));
    EXPECT_EQ(3, getMyPlayerNum());
    EXPECT_EQ(3, getMySidePlayerNum());
    EXPECT_EQ(3, module.getMyPlayerNumForSide(true));
    // Cooperative play replaces the side's number and not the player's own: asked for the side the
    // answer is 0, asked without it the answer is still 3.
    module.setCooperative(true);
    EXPECT_EQ(0, getMySidePlayerNum());
    EXPECT_EQ(0, module.getMyPlayerNumForSide(true));
    EXPECT_EQ(3, module.getMyPlayerNumForSide(false));

    struct Case { int a; int b; bool mainMenu; bool enemies; };
    // Equal numbers are at peace with or without the main menu. Different ones are enemies, also
    // when one of them is no ordinary player, like 9 or, under the main menu, -1. Player 3 and
    // cooperative play are still set from above while these run.
    const Case cases[] = {{3, 3, false, false}, {3, 3, true, false}, {0, 9, false, true}, {0, 1, false, true},
                          {-1, 2, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        env.shell->mainMenu = c.mainMenu;
        EXPECT_EQ(c.enemies, module.areEnemies(c.a, c.b));
    }
}

TEST_F(TacticLevelModuleTest, technologiesAreKeptPerPlayerWithSlotEightForTheRest)
{
    TacticLevelModule& module = env.make();
    module.addTechnology(2, "radar");
    // Player -5 has no list of its own and falls to slot 8, so asking for 8 finds the entry. 40 is
    // out of range as well and reads the same slot, while players 2 and 3 stay apart.
    module.addTechnology(-5, "sonar");
    EXPECT_TRUE(module.hasTechnology(2, "radar"));
    EXPECT_FALSE(module.hasTechnology(3, "radar"));
    EXPECT_TRUE(module.hasTechnology(8, "sonar"));
    EXPECT_TRUE(module.hasTechnology(40, "sonar"));
}

TEST_F(TacticLevelModuleTest, skipParticlesWhilePausedOrWithoutAnActiveWindow)
{
    TacticLevelModule& module = env.make();
    Ogre::RenderWindow* window = env.window.engine.window;
    struct Case { bool paused; bool windowActive; bool skip; };
    // Either condition is enough to skip. The combination that draws particles is unpaused with an
    // active window.
    for (const Case& c : {Case{false, true, false}, Case{true, true, true}, Case{false, false, true}})
    {
        SCOPED_TRACE(std::to_string(c.paused) + " " + std::to_string(c.windowActive));
        module.setPaused(c.paused);
        window->setActive(c.windowActive);
        EXPECT_EQ(c.paused, module.paused());
        EXPECT_EQ(c.skip, module.skipParticles());
    }
    // The last case left the window inactive; this undoes it for whatever uses the window
    // afterwards.
    window->setActive(true);
}

TEST_F(TacticLevelModuleTest, tacticalTextsAreReadOnceAndAgainOnlyWhileEmpty)
{
    // The table is global, so texts read by an earlier test would otherwise answer here and no
    // read would be seen.
    gTacticLevelText.clear();
    FakeProvider& provider = env.level.env.provider;
    provider.asked.clear();
    // Without the table every lookup tries again.
    EXPECT_EQ(u"IDS_MISSING", getTacticLevelText("IDS_MISSING"));
    // The number of names asked for in one attempt is measured instead of assumed. Later checks
    // count in multiples of it, so they hold however many places an attempt looks in.
    const std::size_t oneRead = provider.asked.size();
    // With a count of zero the multiples below would all be zero and prove nothing about repeated
    // reads.
    ASSERT_GT(oneRead, 0u);
    EXPECT_EQ("TacticLevel.st", provider.asked.back());
    EXPECT_FALSE(hasText("IDS_NETWORK_AI_PLAYER"));
    // hasText tried to load the table as well, hence twice the measured number.
    EXPECT_EQ(2 * oneRead, provider.asked.size());

    // After the first line the table goes in pairs, a key line and then its text line, each ended
    // by CR LF. IDS_EMPTY is followed by an empty line, so the key is known but has no text.
    provider.resources["TacticLevel.st"] =
        tableBytes(u"; table\r\nIDS_NETWORK_AI_PLAYER\r\nComputer\r\nIDS_EMPTY\r\n\r\n");
    EXPECT_EQ(u"Computer", getTacticLevelText("IDS_NETWORK_AI_PLAYER"));
    // This third attempt finds the table. From here on the count stands still at three reads, even
    // for a key that is not in it, because the table is no longer empty.
    EXPECT_EQ(3 * oneRead, provider.asked.size());
    // An empty text and an unknown key look the same to getTacticLevelText, which returns the key
    // in both cases. hasText is what tells them apart: true for IDS_EMPTY, false for IDS_MISSING.
    EXPECT_EQ(u"IDS_EMPTY", getTacticLevelText("IDS_EMPTY"));
    EXPECT_TRUE(hasText("IDS_EMPTY"));
    EXPECT_EQ(u"IDS_MISSING", getTacticLevelText("IDS_MISSING"));
    EXPECT_FALSE(hasText("IDS_MISSING"));
    EXPECT_EQ(3 * oneRead, provider.asked.size());
    gTacticLevelText.clear();
}

TEST_F(TacticLevelModuleTest, playerNamesInSinglePlay)
{
    gTacticLevelText.clear();
    env.level.env.provider.resources["TacticLevel.st"] =
        tableBytes(u"; table\r\nIDS_NETWORK_AI_PLAYER\r\nComputer\r\n");
    Profile profile(env.level.env.path("pilot"));
    profile.setName(u"Ayumi");
    // The environment keeps only the address of this local, so the profile has to exist before
    // make() and stay in scope while names are asked for.
    env.profile = &profile;
    TacticLevelModule& module = env.make();
    module.setMyPlayer(2);
    // Player 2 is the local one and bears the profile's name. The others get the table's text for
    // a computer player, with the second argument false for player 0 and true for player 1.
    EXPECT_EQ(u"Ayumi", module.getPlayerName(2, false));
    EXPECT_EQ(u"Computer", module.getPlayerName(0, false));
    EXPECT_EQ(u"Computer", module.getPlayerName(1, true));
    gTacticLevelText.clear();
}

TEST_F(TacticLevelModuleTest, unitBarsByPlayerWithBarEightForNegativePlayers)
{
    TacticLevelModule& module = env.make();
    std::array<char, 9> storage{};
    const auto bars = distinctPointers<TLUIUnitBar>(storage);
    module.setUnitBars(std::vector<TLUIUnitBar*>(bars.begin(), bars.end()));
    // A negative player is turned into index 8, the ninth bar.
    EXPECT_EQ(bars[8], module.getUnitBar(-1));
    EXPECT_EQ(bars[4], module.getUnitBar(4));

    struct Case { std::size_t bars; int player; };
    // No bar is found in three ways: 12 lies beyond nine bars, -1 becomes 8 and 8 lies beyond
    // three bars, and 3 is the first index past the end of three. The log line names the player
    // that was asked for, so it reads -1 there and not 8.
    for (const Case& c : {Case{9, 12}, Case{3, -1}, Case{3, 3}})
    {
        SCOPED_TRACE(c.player);
        // Takes the first c.bars pointers, so 3 keeps bars 0 to 2. The cast is there because
        // iterator offsets are signed.
        module.setUnitBars(std::vector<TLUIUnitBar*>(bars.begin(), bars.begin() + static_cast<long>(c.bars)));
        EXPECT_EQ(nullptr, module.getUnitBar(c.player));
        EXPECT_TRUE(log().has("ERROR: In function TacticLevelModule::getUnitBar: playerId >= (int)mUnitBar.size(); "
                              "playerId: " + std::to_string(c.player)));
    }
}

TEST_F(TacticLevelModuleTest, debugControlsSwitchTheAddUnitsKeysInSinglePlay)
{
    TacticLevelModule& module = env.make();
    // The module starts with the controls off, so this is a real change, and flag, key group and
    // log line all have to follow it.
    module.setDebugControlUnits(true);
    EXPECT_TRUE(module.getDebugControlUnits());
    EXPECT_TRUE(env.groupActive(TacticLevelModule::ADD_UNITS_KEY_GROUP));
    EXPECT_TRUE(log().has("TacticLevelModule::setDebugControlUnits: Debug controls: ENABLED"));
    module.setDebugControlUnits(false);
    EXPECT_FALSE(env.groupActive(TacticLevelModule::ADD_UNITS_KEY_GROUP));
}

TEST_F(TacticLevelModuleTest, linesManagerIsMadeOnceAndFreedWithTheModule)
{
    TacticLevelModule& module = env.make();
    module.createLinesManager();
    LinesManager* made = module.getLinesManager();
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(made, theLinesManager);
    // A second call has to leave the first manager in place. Making another would show up as a
    // different address in theLinesManager.
    module.createLinesManager();
    EXPECT_EQ(made, theLinesManager);
    env.module.reset();
    EXPECT_EQ(nullptr, theLinesManager);
}

TEST_F(TacticLevelModuleTest, linesManagerOfAnotherLevelIsUsedAndKept)
{
    // Creating this object is enough to fill theLinesManager, so createLinesManager() below finds
    // a manager already in place.
    LinesManager other;
    TacticLevelModule& module = env.make();
    module.createLinesManager();
    // Null says that the module owns no manager of its own, although one is reachable through the
    // global pointer.
    EXPECT_EQ(nullptr, module.getLinesManager());
    env.module.reset();
    // Only a manager the module made may go with it. Clearing the pointer here would cut off an
    // object that is still alive.
    EXPECT_EQ(&other, theLinesManager);
}

TEST_F(TacticLevelModuleTest, camerasAreMadeOnceAndPlacedAboveTheSea)
{
    Profile profile(env.level.env.path("pilot"));
    profile.setVideoModeAspect("TacticLevel", 1.6f);
    struct Case { Profile* profile; float aspect; };
    // Without a profile the aspect falls back to 4:3; with one, the value stored under
    // "TacticLevel" is used.
    for (const Case& c : {Case{nullptr, 1.3333334f}, Case{&profile, 1.6f}})
    {
        SCOPED_TRACE(c.aspect);
        env.profile = c.profile;
        TacticLevelModule& module = env.make();
        module.createCameras();
        Ogre::Camera* camera = module.getCamera();
        ASSERT_NE(nullptr, camera);
        EXPECT_EQ("PlayerCam", camera->getName());
        EXPECT_TRUE(camera->getDerivedPosition().positionEquals(Ogre::Vector3(0, 1100, 0)));
        EXPECT_TRUE(camera->getDerivedDirection().positionEquals(Ogre::Vector3::NEGATIVE_UNIT_Y));
        EXPECT_FLOAT_EQ(20.0f, camera->getNearClipDistance());
        EXPECT_FLOAT_EQ(25000.0f, camera->getFarClipDistance());
        EXPECT_FLOAT_EQ(c.aspect, camera->getAspectRatio());
        Ogre::Camera* reflection = module.getReflectionCamera();
        ASSERT_NE(nullptr, reflection);
        EXPECT_EQ("ReflectionCam", reflection->getName());
        EXPECT_TRUE(reflection->isReflected());
        // An Ogre plane holds the points where normal · p + d is 0. With the normal pointing up
        // and d at 0 that is y = 0, the height of the sea, so the reflection camera mirrors the
        // scene there.
        EXPECT_TRUE(reflection->getReflectionPlane().normal.positionEquals(Ogre::Vector3::UNIT_Y));
        EXPECT_FLOAT_EQ(0.0f, reflection->getReflectionPlane().d);

        // Counting the scene manager's cameras catches a second call that creates further ones
        // while the getters still return the old pair.
        const std::size_t cameras = module.getSceneManager()->getCameras().size();
        module.createCameras();
        EXPECT_EQ(camera, module.getCamera());
        EXPECT_EQ(reflection, module.getReflectionCamera());
        EXPECT_EQ(cameras, module.getSceneManager()->getCameras().size());
        // The scene is shared by every construction; the next starts afresh.
        module.getSceneManager()->clearScene();
        // Ogre wants camera names to be unique within a scene manager, so PlayerCam and
        // ReflectionCam have to go before the next round can create them again.
        module.getSceneManager()->destroyAllCameras();
    }
}

TEST_F(TacticLevelModuleTest, stateFlagsFromTheNetworkThreadAreReadUnderTheLock)
{
    TacticLevelModule& module = env.make();
    // Both start with values other than the expected ones, so the checks show that the getters
    // really wrote to them.
    bool changed = true;
    std::int32_t terminated = -1;
    module.getPlayersChanged(changed);
    module.getSessionTerminated(terminated);
    EXPECT_FALSE(changed);
    EXPECT_EQ(0, terminated);
    std::thread network([&module] {
        module.playersChanged();
        module.sessionTerminated();
    });
    // The join puts both writes before the reads that follow, so the outcome does not depend on
    // timing. What is checked is the hand-over from one thread to the other.
    network.join();
    module.getPlayersChanged(changed);
    module.getSessionTerminated(terminated);
    EXPECT_TRUE(changed);
    EXPECT_EQ(1, terminated);
}

TEST_F(TacticLevelModuleTest, registeredObjectsHearNoticesUntilTheyLeave)
{
    struct Listener : TLModuleObserver
    {
        std::vector<int> heard;
        void onModuleNotice(int value) override { heard.push_back(value); }
    };
    TacticLevelModule& module = env.make();
    Listener first, second;
    module.registerObject(&first);
    module.registerObject(&second);
    module.notifyRegisteredObjects(4);
    // The first listener leaves between the two notices and so has heard 4 alone; the second has
    // to go on hearing both, in the order they were sent.
    module.unregisterObject(&first);
    module.notifyRegisteredObjects(6);
    EXPECT_EQ(std::vector<int>({4}), first.heard);
    EXPECT_EQ(std::vector<int>({4, 6}), second.heard);
}

TEST_F(TacticLevelModuleTest, chatLineStaysClosedInSinglePlay)
{
    TacticLevelModule& module = env.make();
    // Hidden by hand beforehand, so that the check below tells what the key did and not how the
    // overlay happens to start.
    LevelEnvironment::element("TL/Main/ChatInputArea")->hide();
    OgreExt::KeyEvent event(nullptr, OgreExt::KeyEvent::KEY_CLICKED, 0, 0, OgreExt::KC_T, u't');
    module.keyClicked(&event);
    EXPECT_FALSE(LevelEnvironment::element("TL/Main/ChatInputArea")->isVisible());
    // The key was of no use to the chat, so the event must stay open for other handlers.
    EXPECT_FALSE(event.isConsumed());
    EXPECT_FALSE(module.isInterfaceDisabledByScript());
}

TEST_F(TacticLevelModuleTest, forcedEnvironmentKeepsItsName)
{
    TacticLevelModule& module = env.make();
    EXPECT_FALSE(module.isEnvironmentForced());
    // Naming an environment is what switches the forced state on; the test sets no separate flag.
    module.setForceEnvironment("Storm");
    EXPECT_TRUE(module.isEnvironmentForced());
    EXPECT_EQ("Storm", module.getEnvName());
}

TEST_F(TacticLevelModuleTest, chatAndALeavingPlayerFromTheNetworkThreadShowAfterTheNextFrame)
{
    gTacticLevelText.clear();
    env.level.env.provider.resources["TacticLevel.st"] =
        tableBytes(u"; table\r\nIDS_PLAYER_DISCONNECTED\r\nhas left the battle\r\n");
    TacticLevelModule& module = env.make();
    std::thread network([&module] {
        module.chat(u"Kenji", u"hello");
        module.playerRemoved(u"Ayumi");
    });
    network.join();
    // Both calls have returned, yet the overlay is still blank. Calls from another thread only
    // leave their lines with the module, and updateMessageLines() puts them on the screen.
    EXPECT_EQ(u"", LevelEnvironment::caption("TL/Main/Message0"));
    // The frame loop's per-frame update of the lines, on the main thread.
    module.updateMessageLines();
    // Slots follow the order of the calls. Chat is shown as the bracketed name, the text and a
    // line feed, while the departure joins the player's name and the table's text with a space.
    EXPECT_EQ(u"[Kenji] hello\n", LevelEnvironment::caption("TL/Main/Message0"));
    EXPECT_EQ(u"Ayumi has left the battle", LevelEnvironment::caption("TL/Main/Message1"));
    // The colours tell the two sorts of line apart: green for chat, full red and blue for the
    // departure.
    EXPECT_EQ(Ogre::ColourValue::Green, LevelEnvironment::element("TL/Main/Message0")->getColour());
    EXPECT_EQ(Ogre::ColourValue(1, 0, 1, 1), LevelEnvironment::element("TL/Main/Message1")->getColour());
    gTacticLevelText.clear();
}

TEST_F(TacticLevelModuleTest, showTextAddsTheTacticalTextInRed)
{
    gTacticLevelText.clear();
    TacticLevelModule& module = env.make();
    // With the table cleared and none supplied, the key comes back as its own text. The 16 has to
    // return unchanged as the line's id.
    module.showText("IDS_UNKNOWN_HINT", 16);
    const auto lines = module.getMessageLines().getLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(u"IDS_UNKNOWN_HINT", lines[0].text);
    EXPECT_EQ(16, lines[0].lineId);
    EXPECT_EQ(Ogre::ColourValue::Red, lines[0].colour);
}

TEST_F(TacticLevelModuleTest, startupStatisticsCountTheBattleScenesNodesWhileTheModuleLives)
{
    TacticLevelModule& module = env.make();
    MemoryStats stats;
    // Sets the starting point, so that only nodes created after it count in the report.
    stats.restart();
    Ogre::SceneNode* root = module.getSceneManager()->getRootSceneNode();
    // A child and a grandchild: the expected 2 shows that the count goes down the whole tree and
    // not just over the root's direct children.
    root->createChildSceneNode()->createChildSceneNode();
    stats.report("Battle");
    EXPECT_TRUE(log().contains("SceneNodes added: 2"));

    // Without the module the scene is nobody's to count.
    env.module.reset();
    // contains() looks through all recorded lines, so those of the first report are removed before
    // the second is judged.
    log().lines.clear();
    MemoryStats after;
    after.restart();
    // A node is really added here, yet the report must say 0, because no module is there to name
    // the scene. The root pointer is still usable since the scene outlives the module.
    root->createChildSceneNode();
    after.report("No battle");
    EXPECT_TRUE(log().contains("SceneNodes added: 0"));
    // The scene is shared with later modules, so the nodes made here must not stay in it.
    root->removeAndDestroyAllChildren();
}

TEST_F(TacticLevelModuleTest, picksTheSeaThroughThePlayerCameraOnceItExists)
{
    TacticLevelModule& module = env.make();
    // Recognisable values: a pick that fails has to leave the caller's point as it was.
    Ogre::Vector3 point(7, 7, 7);
    EXPECT_FALSE(module.pickWorldPoint(Ogre::Vector3(0.5f, 0.5f, 0), point, false));
    EXPECT_EQ(Ogre::Vector3(7, 7, 7), point);
    const TLUnitHost& unitHost = module;
    EXPECT_FALSE(unitHost.pickWorldPointUnder(Ogre::Vector3(0.5f, 0.5f, 0), point));

    module.createCameras();
    // Straight down from (0, 1100, 0), with no ground in the battle.
    for (bool seaOnly : {false, true})
    {
        // The middle of the view looks straight down, so the ray meets y = 0 at the origin. With
        // no ground to hit first, it makes no difference whether only the sea is asked for.
        ASSERT_TRUE(module.pickWorldPoint(Ogre::Vector3(0.5f, 0.5f, 0), point, seaOnly));
        EXPECT_TRUE(point.positionEquals(Ogre::Vector3::ZERO, 0.01f)) << point;
    }
    // Away from the middle the ray still has to end on the sea, y near 0, but clearly off the
    // origin. This fails if the screen position is ignored.
    ASSERT_TRUE(module.pickWorldPoint(Ogre::Vector3(0.9f, 0.2f, 0), point, false));
    EXPECT_NEAR(0.0f, point.y, 0.01f);
    EXPECT_GT(point.length(), 1.0f);
    // The units pick through the same camera.
    Ogre::Vector3 unitsPoint;
    ASSERT_TRUE(unitHost.pickWorldPointUnder(Ogre::Vector3(0.9f, 0.2f, 0), unitsPoint));
    // Compared exactly, without a tolerance: both calls have to come to the same calculation.
    EXPECT_EQ(point, unitsPoint);
    module.getSceneManager()->clearScene();
    module.getSceneManager()->destroyAllCameras();
}

TEST_F(TacticLevelModuleTest, lendsItsUnitsTheShellsSettingsWhileActive)
{
    TacticLevelModule& module = env.make();
    env.shell->editor = true;
    env.shell->mainMenu = true;
    env.shell->gameParams = makeObjectAttribute("GameParams");
    // Stored as a nested attribute and read back below by its dotted path. The default of false
    // passed there makes sure that a true comes from the configuration.
    getChildAttribute<BooleanAttribute>(getChildObject(env.shell->config, "TLevel", true), "HaveLandscape", true)
        ->setValue(true);

    const TLUnitHost& host = module;
    EXPECT_EQ(env.shell->gameParams.get(), host.getGameParams().get());
    EXPECT_TRUE(host.isEditorMode());
    EXPECT_TRUE(host.isMainMenuActive());
    EXPECT_DOUBLE_EQ(1.0, host.getDistanceScale());
    EXPECT_TRUE(getBoolValue(host.getConfigValue("TLevel.HaveLandscape"), false));
    // Game parameters that are not a tree are no game parameters.
    env.shell->gameParams = createChildAttribute(makeObjectAttribute(), ATTR_INTEGER, "GameParams");
    // The attribute has the right name but holds an integer, so the host must answer with an empty
    // reference and not pass it on.
    EXPECT_EQ(nullptr, host.getGameParams().get());

    // Building the module does not make it the units' host. activate() installs it and
    // deactivate() withdraws it.
    EXPECT_EQ(nullptr, TLUnitHost::get());
    module.activate();
    EXPECT_EQ(&host, TLUnitHost::get());
    module.deactivate();
    EXPECT_EQ(nullptr, TLUnitHost::get());
    // Destroyed while still active, the module has to withdraw itself as host, or units would be
    // left with a pointer to a dead object.
    module.activate();
    env.module.reset();
    EXPECT_EQ(nullptr, TLUnitHost::get());
}

TEST_F(TacticLevelModuleTest, answersItsShipsRetreatQuestions)
{
    TacticLevelModule& module = env.make();
    const TLUnitHost& host = module;
    // The answers before any setter has run: retreat is allowed, and -1 says that nobody owns the
    // base.
    EXPECT_FALSE(host.isRetreatingDisabled());
    EXPECT_EQ(-1, host.getBaseOwner());
    module.setRetreatingDisabled(true);
    module.setBaseOwner(2, false, false);
    module.setAttackersWithdrawingDirection(Ogre::Vector3(0, 0, 1));
    module.setDefendersWithdrawingDirection(Ogre::Vector3(0, 0, -1));
    EXPECT_TRUE(host.isRetreatingDisabled());
    EXPECT_EQ(2, host.getBaseOwner());
    EXPECT_EQ(Ogre::Vector3(0, 0, 1), host.getAttackersWithdrawingDirection());
    EXPECT_EQ(Ogre::Vector3(0, 0, -1), host.getDefendersWithdrawingDirection());
    // No battle of this kind has a zone yet: nothing to leave by.
    Ogre::Vector3 exit;
    EXPECT_FALSE(host.getBattleZoneExitPoint(Ogre::Vector3::UNIT_X, exit));
}

TEST_F(TacticLevelModuleTest, countsAmmunitionUntilItsFirstBattleAndDescribesOnlyWhileACampaignRuns)
{
    TacticLevelModule& module = env.make();
    const TLUnitHost& host = module;
    EXPECT_TRUE(host.isAmmunitionAccounted());
    // A refusal must leave the caller's text alone, which this value makes visible.
    StringW text = u"kept";
    EXPECT_FALSE(host.getStrategicDescription("sample_bomb", text));
    EXPECT_EQ(u"kept", text);
    // The campaign's table knows no texts here: the key names itself.
    SLLevelHost campaign;
    SLLevelHost::install(&campaign);
    EXPECT_TRUE(host.getStrategicDescription("sample_bomb", text));
    // Withdrawn before the local object goes out of scope, and before activate(), so that the
    // module is activated without a campaign.
    SLLevelHost::install(nullptr);
    // A key without a text stands in for itself, followed by two line feeds.
    EXPECT_EQ(u"sample_bomb\n\n", text);
    module.activate();
    // The first activation is what turns the accounting off; up to then the module reports it as
    // on.
    EXPECT_FALSE(host.isAmmunitionAccounted());
}

TEST_F(TacticLevelModuleTest, lendsItsUnitsTheSideDifficultyAndScriptContext)
{
    Profile profile(env.level.env.path("pilot"));
    env.profile = &profile;
    TacticLevelModule& module = env.make();
    const TLUnitHost& host = module;

    module.setMyPlayer(3);
    EXPECT_FALSE(host.isCooperativeGame());
    EXPECT_EQ(3, host.getMySidePlayerNum());
    module.setCooperative(true);
    EXPECT_TRUE(host.isCooperativeGame());
    EXPECT_EQ(0, host.getMySidePlayerNum());

    // Set after the module was built, so the difficulty has to be looked up when it is asked for
    // and not remembered from construction.
    profile.setUserValue("Difficult", std::int32_t(2));
    std::int32_t difficulty = -1;
    ASSERT_TRUE(host.getDifficulty(difficulty));
    EXPECT_EQ(2, difficulty);
    // Without a profile there is no difficulty to give, and the call has to say so with false
    // instead of inventing a value.
    env.shell->profile = nullptr;
    EXPECT_FALSE(host.getDifficulty(difficulty));

    EXPECT_EQ(ScriptManager::getSingleton().getCurrentContext().get(), host.getScriptContext());
}
