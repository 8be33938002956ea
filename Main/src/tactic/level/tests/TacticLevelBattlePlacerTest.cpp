// The battle placer as the level keeps it: made with the module, reset by
// every battle, found by the units, told by the planner's timer, and gone
// with the module.

#include "StagedGame.h"
#include "TLLevelTestSupport.h"
#include "TLLoopbackBattle.h"

#include "BattlePlacer.h"
#include "QMTimerManager.h"
#include "ScriptManager.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLUnitManager.h"

#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Checks the battle placer through the level that keeps it: in the staged game with the sample
// screens, in a bare level environment that has four buttons and nothing else of the placer's, and
// in a loopback network battle. The staged tests prepare the descriptor or leave state behind and
// then start the sample mission, because that start resets the placer and makes the planner's
// timer from the descriptor. The screens test follows one module from its making through a battle
// to its end. The network tests change the configuration or the game mode and ask the same placer
// again.
const char* const PLACER_BUTTONS[] = {BattlePlacer::QUIT_BUTTON, BattlePlacer::ADD_BUTTON, BattlePlacer::DELETE_BUTTON,
                                      BattlePlacer::ADD_MULTI_BUTTON};
// The timer is looked up by this text, which is also a complete script call: run by hand, it sets
// the placer's time off.
const char* const PLANNER_TIMER = "tl_set_planner_timer_is_off ()";

// The implicit conversion gives the ActionTarget side of an element, where the listeners are asked
// for. It binds a reference, so nothing is copied.
const OgreExt::ActionTarget& actions(const OgreExt::GuiElement& element) { return element; }

class TacticLevelBattlePlacerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a fatal failure in SetUp keeps the test body from running, so the tests use
        // placer without checking it again.
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        placer = game.level->getBattlePlacer();
        ASSERT_NE(nullptr, placer);
    }
    // Gives back the script's status: 0 when the code ran, another value when it failed, for
    // example on a wrong number of arguments.
    static int run(const std::string& code)
    {
        return ScriptManager::getSingleton().getCurrentContext()->doString(code);
    }

    StagedGame game;
    // Borrowed from the level, which owns it; it stays the same object across the battles of one
    // game.
    BattlePlacer* placer = nullptr;
};
}

TEST_F(TacticLevelBattlePlacerTest, theSampleScreensGiveThePlacerItsListsAndButtons)
{
    EXPECT_EQ(placer, BattlePlacer::getSingletonPtr());
    ASSERT_NE(nullptr, placer->mAreasList);
    ASSERT_NE(nullptr, placer->mUnitsList);
    EXPECT_TRUE(actions(*placer->mAreasList).hasListenerOf(placer));
    // The units list reports to a listener that is a member of the placer, while the areas list
    // and the buttons report to the placer itself.
    EXPECT_TRUE(actions(*placer->mUnitsList).hasListenerOf(&placer->mUnitTypesListener));
    for (const char* name : PLACER_BUTTONS)
    {
        OgreExt::GuiElement* button = OgreExt::GuiManager::getSingleton().findGuiElement(name);
        ASSERT_NE(nullptr, button) << name;
        EXPECT_TRUE(actions(*button).hasListenerOf(placer)) << name;
    }
    for (const char* overlay : {"TL/BattlePlacer", "TL/BattlePlacerUnitsList"})
    {
        Ogre::Overlay* found = Ogre::OverlayManager::getSingleton().getByName(overlay);
        ASSERT_NE(nullptr, found) << overlay;
        EXPECT_FALSE(found->isVisible()) << overlay;
    }
    // The strategic texts name the sample unit types.
    EXPECT_EQ(utf8ToUtf16("Cruiser"), placer->mUnitTypeNames[1]);
    EXPECT_EQ(utf8ToUtf16("Fighter"), placer->mUnitTypeNames[2]);
}

// The first battle leaves its mode, flags, zones, units and timer state changed. The second start
// must bring these back, yet keep the descriptor and the type names, which belong to the set-up
// and not to one battle.
TEST_F(TacticLevelBattlePlacerTest, theSecondBattleStartsFromAResetPlacerWithTheFirstsSetUp)
{
    ASSERT_TRUE(game.startSampleMission());
    EXPECT_EQ(placer, game.level->getUnitManager()->getBattlePlacer());
    EXPECT_EQ(10, placer->getMaxShipsInPlacer());
    EXPECT_EQ(30, placer->getMaxPlanesInPlacer());
    GameDescriptor descriptor;
    descriptor.GameMode = 1;
    descriptor.GameTask = 3;
    placer->setGameDescriptor(descriptor);
    const auto typeNames = placer->mUnitTypeNames;
    // What the first battle leaves.
    placer->mBattlePlacerMode = 0;
    // The values left here differ from those checked after the second start: false against true,
    // and the mode's 0 against 3. Equal values would prove no reset.
    placer->mIsFirstTime = false;
    placer->mActiveZoneNames[1] = "Defend1";
    // An empty attribute and a null pointer are enough, since the entry has only to be counted and
    // then cleared.
    placer->mDelayedUnitsByPlayer[1].emplace(
        "Ships.A.B", SharedRef<DelayedUnitInfo>(new DelayedUnitInfo(AttributeRef(), 1, nullptr)));
    // 2 is the number under which the type names hold "Fighter".
    placer->mDelayedUnitsByPlayer[1].begin()->second->mUnitType = 2;
    placer->mUnits.emplace(1, SharedRef<UnitPlacement>(new UnitPlacement(nullptr, "Defend1")));
    placer->setTimeOff();
    // Shows that the leftovers do count before the reset, so the zeros after the second start mean
    // a change.
    EXPECT_EQ(1, placer->countPlayerUnits(1, false, true));
    // Ends the battle but not the module, so the same placer goes into the next start.
    game.deactivate();

    ASSERT_TRUE(game.startSampleMission());
    EXPECT_EQ(3, placer->mBattlePlacerMode);
    EXPECT_TRUE(placer->mIsFirstTime);
    EXPECT_FALSE(placer->isTimeOff());
    EXPECT_TRUE(placer->mUnits.empty());
    // Runs over every player's slot and not just slot 1, which was filled above.
    for (int player = 0; player < BattlePlacer::PLAYERS; ++player)
    {
        EXPECT_EQ(0, placer->countPlayerUnits(player, true, true));
        EXPECT_EQ("", placer->mActiveZoneNames[player]);
    }
    EXPECT_EQ(1, placer->getGameMode());
    EXPECT_EQ(3, placer->getGameDescriptor().GameTask);
    EXPECT_EQ(typeNames, placer->mUnitTypeNames);
    EXPECT_EQ(placer, game.level->getUnitManager()->getBattlePlacer());
}

TEST_F(TacticLevelBattlePlacerTest, thePlannersTimeLimitEndsThroughItsScript)
{
    // The limit has to be in the descriptor before the mission starts, because the start makes the
    // timer from it.
    GameDescriptor descriptor;
    descriptor.Time = 2;
    placer->setGameDescriptor(descriptor);
    ASSERT_TRUE(game.startSampleMission());
    QMTimerManager* timers = QMTimerManager::getSingletonPtr();
    ASSERT_NE(nullptr, timers);
    const QMTimerManager::TimerRef timer = timers->getTimer(PLANNER_TIMER);
    ASSERT_TRUE(timer);
    // The descriptor's time is multiplied by 60: a Time of 2 gives a period of 120.
    EXPECT_EQ(120.0f, timer->period);
    EXPECT_EQ(PLANNER_TIMER, timers->getShownName());
    timers->update(119.5f, false);
    EXPECT_FALSE(placer->isTimeOff());
    // 119.5 stayed below the period of 120; one more makes 120.5, so the timer runs its script and
    // the time is off.
    timers->update(1.0f, false);
    EXPECT_TRUE(placer->isTimeOff());
}

TEST_F(TacticLevelBattlePlacerTest, aBattleWithoutATimeLimitHasNoPlannerTimerAndTheScriptTakesNoArguments)
{
    ASSERT_TRUE(game.startSampleMission());
    QMTimerManager* timers = QMTimerManager::getSingletonPtr();
    ASSERT_NE(nullptr, timers);
    EXPECT_FALSE(timers->hasTimer(PLANNER_TIMER));
    // The extra argument makes the call fail before it has an effect, as the time still running on
    // the next line shows.
    EXPECT_NE(0, run("tl_set_planner_timer_is_off (1)"));
    EXPECT_FALSE(placer->isTimeOff());
    EXPECT_EQ(0, run("tl_set_planner_timer_is_off ()"));
    EXPECT_TRUE(placer->isTimeOff());
}

namespace
{
// The placer's four buttons alone: its lists and overlays are missing.
const char* const BUTTONS_ONLY_OVERLAY = R"(TL/BattlePlacerButtonsOnly
{
    container Panel(TL/BP/PlacerPanel)
    {
        element Button(TL/BP/QuitPlacer) {}
        element Button(TL/BP/AddUnit) {}
        element Button(TL/BP/DelUnit) {}
        element Button(TL/BP/AddUnitMulti) {}
    }
}
)";

// Makes no module in SetUp: the test first parses the screens it wants and then calls env.make().
class TacticLevelPlacerScreensTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }

    LevelEnvironment env;
};
}

TEST_F(TacticLevelPlacerScreensTest, missingElementsAreLoggedOnceAndTheModuleLeavesNoListenerBehind)
{
    // The buttons must exist before the module is made, because the placer looks for its elements
    // and joins them as a listener at that time.
    env.window.parse(BUTTONS_ONLY_OVERLAY, "PlacerButtons.overlay");
    env.window.own(Ogre::OverlayManager::getSingleton().getByName("TL/BattlePlacerButtonsOnly"));
    TacticLevelModule& module = env.make();
    BattlePlacer* placer = module.getBattlePlacer();
    ASSERT_NE(nullptr, placer);
    const RecordingSink& log = env.level.env.log;
    for (const char* list : {BattlePlacer::AREAS_LIST, BattlePlacer::UNITS_LIST})
    {
        int count = 0;
        // The name is searched with its quotes, so a line about an element with a longer name is
        // not counted.
        for (const std::string& line : log.lines)
            count += line.find(std::string("'") + list + "'") != std::string::npos ? 1 : 0;
        EXPECT_EQ(1, count) << list;
    }
    // The elements outlive the module, so their pointers can be asked for listeners after it is
    // gone.
    std::vector<OgreExt::GuiElement*> buttons;
    for (const char* name : PLACER_BUTTONS)
    {
        buttons.push_back(OgreExt::GuiManager::getSingleton().findGuiElement(name));
        ASSERT_NE(nullptr, buttons.back()) << name;
        EXPECT_TRUE(actions(*buttons.back()).hasListenerOf(placer)) << name;
    }
    // A battle starts without the placer's screens.
    module.activate();
    EXPECT_EQ(3, placer->mBattlePlacerMode);
    module.deactivate();

    // The placer goes with the module: from here on both placer and module dangle, and just the
    // buttons may be touched.
    env.module.reset();
    EXPECT_EQ(nullptr, BattlePlacer::getSingletonPtr());
    for (OgreExt::GuiElement* button : buttons)
        EXPECT_TRUE(actions(*button).listenersOf().empty());
}

namespace
{
class TacticLevelNetworkPlacerTest : public LoopbackBattleTest
{
protected:
    using Keys = std::vector<std::pair<const char*, int>>;
    // Both keys are removed first, so an empty list leaves the configuration without limits and
    // not with those of the case before.
    void writeLimits(const Keys& keys)
    {
        ObjectAttributeRef tlevel = getChildObject(env.shell->config, "TLevel", true);
        for (const char* key : {"MaxShipsInPlacer", "MaxPlanesInPlacer"})
            tlevel->removeChild(key);
        for (const auto& [key, value] : keys)
            getChildAttribute<IntegerAttribute>(tlevel, key, true)->setValue(value);
    }
};

std::vector<std::string> areaNames(const BattlePlacer& placer, std::uint8_t player)
{
    std::vector<TLArea*> areas;
    placer.getPlayerAreas(areas, player);
    std::vector<std::string> names;
    for (const TLArea* area : areas)
        names.push_back(area->getName());
    return names;
}
}

TEST_F(TacticLevelNetworkPlacerTest, aLoopbackBattleHasTheNetworkLimitsWhateverTheConfigurationHolds)
{
    // Set before startGame, so that 3 and 4 already stand in the configuration when the module is
    // made; either would show up below if it were read.
    env.prepareShell = [this](FakeShell&) { writeLimits({{"MaxShipsInPlacer", 3}, {"MaxPlanesInPlacer", 4}}); };
    TacticLevelModule& module = startGame(1, false);
    BattlePlacer* placer = module.getBattlePlacer();
    ASSERT_NE(nullptr, placer);
    EXPECT_EQ(10, placer->getMaxShipsInPlacer());
    EXPECT_EQ(50, placer->getMaxPlanesInPlacer());

    struct Case
    {
        const char* label;
        Keys keys;
    };
    // Missing, lower and higher values: the plane limit must stay 50 against 30 and against 99
    // alike.
    const Case cases[] = {
        {"no keys", {}},
        {"the sample's", {{"MaxShipsInPlacer", 10}, {"MaxPlanesInPlacer", 30}}},
        {"above the network's", {{"MaxShipsInPlacer", 99}, {"MaxPlanesInPlacer", 99}}},
    };
    // Every battle's reset reads the limits again.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        writeLimits(c.keys);
        placer->initFromBattleInfo(false);
        EXPECT_EQ(10, placer->getMaxShipsInPlacer());
        EXPECT_EQ(50, placer->getMaxPlanesInPlacer());
    }
}

TEST_F(TacticLevelNetworkPlacerTest, aLoopbackBattleGivesEachPlayerTheAreasNamedForItsNumber)
{
    TacticLevelModule& module = startGame(1, false);
    BattlePlacer* placer = module.getBattlePlacer();
    ASSERT_NE(nullptr, placer);
    ASSERT_NE(nullptr, theTLAreaManager);
    // Attack1 and Defend1 are there to be passed over: an area chosen by the player's side would
    // show up in the lists below.
    for (const char* name : {"Attack1", "Defend1", "NetworkPlanerPlayer_1", "NetworkPlanerPlayer_0"})
        ASSERT_NE(nullptr, theTLAreaManager->createArea(name, "Rectangular", "Invisible")) << name;
    ASSERT_NE(1, module.getMyPlayerNum()) << "player 1 is the guest";
    // The side the player takes changes nothing in a network game.
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        GameDescriptor descriptor = placer->getGameDescriptor();
        descriptor.GameMode = mode;
        placer->setGameDescriptor(descriptor);
        EXPECT_EQ(std::vector<std::string>{"NetworkPlanerPlayer_1"}, areaNames(*placer, 1));
        EXPECT_EQ(std::vector<std::string>{"NetworkPlanerPlayer_0"}, areaNames(*placer, 0));
        // No area is named for player 2, and the side areas do not step in for it.
        EXPECT_TRUE(areaNames(*placer, 2).empty());
    }
}
