// The landing sample with a player in it: he selects his three fighters,
// holds the numeric keypad's 0 and right-clicks his carrier under way, and
// each fighter flies the carrier approach in its turn.  Two runs from one
// seed with the same click pass through the same states.

#include "TLSampleFightSupport.h"

#include "AIOLandCarrier.h"
#include "AIOrdersQueue.h"
#include "AIWaterLanding.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLUnitManager.h"
#include "TLAirUnit.h"
#include "TLAirstripUnit.h"
#include "TLPlayerInterface.h"

#include <OgreCamera.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

// Named apart: the test programs compile their sources in batches.
namespace carrier_landing
{
using namespace sample_fight;

constexpr std::uint32_t SEED = 4242;
constexpr float EYE_HEIGHT = 1200.0f;
constexpr std::int32_t WATCHED_STEPS = 600;
const char* const FIGHTERS[] = {"Fighter1", "Fighter2", "Fighter3"};

TLUnit* unitNamed(StagedGame& game, const std::string& name)
{
    return game.level->getUnitManager()->getUnit(name).get();
}

const AIOLandCarrier* landingOf(const TLUnit& unit)
{
    const AIOrdersQueue* queue = unit.getOrdersQueue();
    return queue != nullptr ? dynamic_cast<const AIOLandCarrier*>(queue->getFront()) : nullptr;
}

// The mission's carrier sets out east, away from the island, as its
// captain would once the battle begins.
void setCarrierUnderWay(StagedGame& game)
{
    TLUnit* carrier = unitNamed(game, "Carrier1");
    ASSERT_NE(nullptr, carrier);
    carrier->moveByDirection(20000.0f, 0);
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(game.step());
}

// The player picks his fighters, looks down on his carrier and right-clicks
// it with the keypad's 0 held; the battle is paused meanwhile, so that the
// carrier stays under the cursor.
void sendFightersToLand(StagedGame& game)
{
    TLUnit* carrier = unitNamed(game, "Carrier1");
    ASSERT_NE(nullptr, carrier);
    game.level->sendSetPause(true);
    player_hands::runScript("tl_unselect_all (0)");
    for (const char* name : FIGHTERS)
        player_hands::runScript(std::string("tl_select_unit (0, '") + name + "')");
    Ogre::Camera& camera = *game.level->getCamera();
    lookDownOn(camera, carrier->getPosition(), EYE_HEIGHT);
    ASSERT_TRUE(game.frame());
    const Ogre::Vector2 at = player_hands::screenPlace(camera, carrier->getPosition());
    const player_hands::WindowHands hands(game.window());
    hands.hold({SDL_SCANCODE_KP_0});
    ASSERT_TRUE(game.frame());
    hands.click(int(std::lround(at.x * float(game.window().getWidth()))),
                int(std::lround(at.y * float(game.window().getHeight()))), SDL_BUTTON_RIGHT);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(game.frame());
    hands.letGo({SDL_SCANCODE_KP_0});
    ASSERT_TRUE(game.frame());
    game.level->sendSetPause(false);
}

// The landing sample started and its first frame drawn.
void openLandingSample(SampleBattleRun& battle)
{
    ASSERT_TRUE(battle.started());
    ASSERT_TRUE(battle.game.frame());
}

TEST(TacticLevelCarrierLanding, theKeypadClickOnTheCarrierSendsEachFighterOnTheApproachInTurn)
{
    SKIP_WITHOUT_DISPLAY();
    SampleBattleRun battle(SEED, "sample_landing.mis");
    ASSERT_TRUE(battle.started());
    StagedGame& game = battle.game;
    ASSERT_TRUE(game.frame());
    setCarrierUnderWay(game);
    TLUnit* carrier = unitNamed(game, "Carrier1");
    ASSERT_NE(nullptr, carrier);
    EXPECT_FALSE(carrier->getAirstrips().empty()) << "the sample carrier has its deck";
    EXPECT_TRUE(carrier->isMoving()) << "the carrier is under way";

    sendFightersToLand(game);
    std::vector<std::int32_t> delays;
    for (const char* name : FIGHTERS)
    {
        SCOPED_TRACE(name);
        TLUnit* fighter = unitNamed(game, name);
        ASSERT_NE(nullptr, fighter);
        const AIOLandCarrier* order = landingOf(*fighter);
        ASSERT_NE(nullptr, order);
        EXPECT_EQ(1u, fighter->getOrdersQueue()->getSize());
        EXPECT_EQ("Carrier1", order->getTargetName());
        delays.push_back(order->getFramesDelay());
    }
    std::sort(delays.begin(), delays.end());
    EXPECT_EQ((std::vector<std::int32_t>{0, 100, 200}), delays);
    expectCleanEnd(battle.end());
}

// Flown to their ends the three approaches put the fighters down on the deck
// of the carrier steaming on, one after another, where the deck parks them.
TEST(TacticLevelCarrierLanding, theThreeFightersSentByTheKeypadClickLandInTurnAndAreParkedOnTheDeck)
{
    SKIP_WITHOUT_DISPLAY();
    SampleBattleRun battle(SEED, "sample_landing.mis");
    ASSERT_NO_FATAL_FAILURE(openLandingSample(battle));
    StagedGame& game = battle.game;
    ASSERT_NO_FATAL_FAILURE(setCarrierUnderWay(game));
    ASSERT_NO_FATAL_FAILURE(sendFightersToLand(game));
    TLUnit* carrier = unitNamed(game, "Carrier1");
    const std::vector<TLUnit*> decks = carrier->getAirstrips();
    auto* deck = decks.empty() ? nullptr : dynamic_cast<TLAirstripUnit*>(decks.front());
    ASSERT_NE(nullptr, deck);
    std::map<std::string, std::int32_t> parkedAt;
    for (std::int32_t step = 0; step < 4000 && parkedAt.size() < 3; ++step)
    {
        ASSERT_TRUE(game.stepUndrawn());
        for (const char* name : FIGHTERS)
        {
            const auto record = deck->ControlledUnits.find(name);
            if (parkedAt.count(name) == 0 && record != deck->ControlledUnits.end() && record->second->UnitState == 3)
                parkedAt[name] = step;
        }
    }
    std::set<std::int32_t> steps;
    for (const char* name : FIGHTERS)
    {
        SCOPED_TRACE(name);
        ASSERT_EQ(1u, parkedAt.count(name)) << "not parked";
        steps.insert(parkedAt[name]);
        const TLUnit* fighter = unitNamed(game, name);
        ASSERT_NE(nullptr, fighter);
        EXPECT_NE(0u, fighter->Flags & TLUnit::UF_INACTIVE);
        EXPECT_FALSE(fighter->IsVisible);
    }
    EXPECT_EQ(3u, steps.size()) << "one after another";
    EXPECT_TRUE(carrier->isMoving());
    expectCleanEnd(battle.end());
}

// The mission's float plane, given the water landing on the cruiser's
// catapult through a queue saved and loaded back, alights inside the
// catapult's area and is lifted aboard.
TEST(TacticLevelCarrierLanding, theSeaplaneSentThroughALoadedQueueAlightsInTheCatapultAreaAndIsTakenAboard)
{
    SKIP_WITHOUT_DISPLAY();
    SampleBattleRun battle(SEED, "sample_landing.mis");
    ASSERT_NO_FATAL_FAILURE(openLandingSample(battle));
    StagedGame& game = battle.game;
    // The sample cruiser's template has no catapult: it is mounted as the
    // shipped catapult sub-unit.
    TLUnitManager& units = *game.level->getUnitManager();
    ASSERT_NE(nullptr, units.getUnit("Cruiser1").get());
    auto* catapult = dynamic_cast<TLAirstripUnit*>(
        units.instantiateSubUnit(units.getUnit("Cruiser1"), "sample_catapult", "Cruiser1Catapult", true).get());
    ASSERT_NE(nullptr, catapult);
    catapult->update();
    auto* seaplane = dynamic_cast<TLAirUnit*>(unitNamed(game, "Seaplane1"));
    ASSERT_NE(nullptr, seaplane);
    AIOrdersQueue& queue = *seaplane->getOrdersQueue();
    queue.setOrder(new AIWaterLanding(catapult, 0), false);
    const ObjectAttributeRef saved = makeObjectAttribute("OrdersQueue");
    ASSERT_TRUE(queue.saveAll(saved));
    queue.clear(false);
    ASSERT_TRUE(queue.loadAll(saved));
    ASSERT_TRUE(queue.postLoad());
    const std::string areaName = catapult->getName() + "_CatapultArea";
    bool alightedInside = false;
    bool onWater = false;
    for (std::int32_t step = 0; step < 6000 && unitNamed(game, "Seaplane1") != nullptr; ++step)
    {
        ASSERT_TRUE(game.stepUndrawn());
        const auto* plane = dynamic_cast<const TLAirUnit*>(unitNamed(game, "Seaplane1"));
        if (plane == nullptr || onWater || plane->LandingStatus != 4)
            continue;
        onWater = true;
        const TLArea* area = theTLAreaManager->getArea(areaName);
        alightedInside = area != nullptr && area->isInside(plane->getPosition());
    }
    EXPECT_TRUE(onWater);
    EXPECT_TRUE(alightedInside);
    EXPECT_EQ(nullptr, unitNamed(game, "Seaplane1")) << "taken aboard";
    ASSERT_EQ(1u, catapult->ControlledUnits.size());
    EXPECT_EQ(3, catapult->ControlledUnits.begin()->second->UnitState);
    expectCleanEnd(battle.end());
}

// The run of one seed: the click, then the digests of the steps after it.
Digests landingRun(std::uint32_t seed)
{
    Digests digests;
    SampleBattleRun battle(seed, "sample_landing.mis");
    if (!battle.started())
        return digests;
    StagedGame& game = battle.game;
    if (!game.frame())
        return digests;
    setCarrierUnderWay(game);
    sendFightersToLand(game);
    for (std::int32_t step = 0; step < WATCHED_STEPS; ++step)
    {
        if (!game.stepUndrawn())
            break;
        battle.noteDigest(digests);
    }
    battle.end();
    return digests;
}

TEST(TacticLevelCarrierLanding, twoRunsOfTheKeypadLandingFromOneSeedPassThroughTheSameStates)
{
    SKIP_WITHOUT_DISPLAY();
    const Digests first = landingRun(SEED);
    ASSERT_GE(first.size(), 5u);
    const std::vector<std::unique_ptr<char[]>> ballast = scatterHeap();
    const Digests second = landingRun(SEED);
    expectEqualDigests(first, second);
}
}
