/*
 * Follows the two landing orders, on a carrier and on water, from the plan they build to the
 * record left on the airstrip. Adding an order to a plane's queue already builds its plan, which
 * the tests read back as one line of text for each command. Later updates count down a delay,
 * replan when the ship turns, and end the order when the target is lost or the landing is done.
 * Names carry a running number because all rows of a test share one world.
 */
#include "AICPassToOrder.h"
#include "AIOLandCarrier.h"
#include "AIOrderFunctionRegistry.h"
#include "AIOrdersQueue.h"
#include "AIWaterLanding.h"
#include "DiveBombingTestSupport.h"
#include "TLAirstripUnit.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLPlaneUnitData.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using PlanDescription::vector;
using V = Ogre::Vector3;

// A heading of 0 points along +x and 90 along -z, so the point behind a ship at 90 lies towards
// +z.
Ogre::Quaternion yaw(float degrees) { return Ogre::Quaternion(Ogre::Degree(degrees), V::UNIT_Y); }

class AILandingOrdersTest : public DiveBombingFixture
{
protected:
    DiveTarget& ship(const std::string& name, const V& at, float heading)
    {
        DiveTarget& made = target(name, at, true);
        made.mRootUnitNode->setOrientation(yaw(heading));
        return made;
    }
    // An airstrip mounted on `carrier` (a deck, or a catapult), or standing
    // alone without one.
    TLAirstripUnit& airstrip(const std::string& name, TLUnit* carrier, bool catapult, const V& at = V::ZERO)
    {
        // A mounted strip hangs on the carrier's scene node and moves with it; a strip of its own
        // hangs on the root.
        Ogre::SceneNode* parent = carrier != nullptr ? carrier->getSceneNode() : world.root();
        auto* strip = new TLAirstripUnit(name, makeObjectAttribute("plain"), parent, catapult);
        // The manager holds a reference to the strip, so the returned C++ reference stays usable
        // after this function.
        manager->add(TLUnitRef(strip));
        strip->Flags |= TLUnit::UF_UPDATEABLE;
        strip->setPosition(at);
        if (carrier != nullptr)
            carrier->addSubUnit(strip);
        return *strip;
    }
    TLUnit& plane(const std::string& name, const V& at = V(0, 600, 0)) { return bomber(name, at); }
    template <class Order>
    Order& given(TLUnit& unit, Order* order)
    {
        // Hands the order to the queue, so the reference returned is good only while the order is
        // queued. Tests that let it finish must not use it afterwards.
        unit.getOrdersQueue()->addOrder(order, false);
        return *order;
    }
    static std::vector<std::string> planOf(const AIOrder& order) { return PlanDescription::of(order.getCommands()); }
    static std::string step(const std::vector<std::string>& plan, const std::string& kind)
    {
        // Matches the start of the text and takes the first hit, so "AICFlyStraight" would also
        // find "AICFlyStraightCorrecting". With no hit the result is empty.
        const auto found = std::find_if(plan.begin(), plan.end(),
                                        [&kind](const std::string& s) { return s.rfind(kind, 0) == 0; });
        return found != plan.end() ? *found : std::string();
    }
    // The plan levels the plane, heads for the approach point, flies straight on past a bomb drop,
    // and then descends behind the ship. The last legs are offsets from the ship by name: 400
    // behind at height 50, 130 behind at 23, then 41 ahead at 15. The order of the list is part of
    // what is tested.
    static std::vector<std::string> carrierPlan(const std::string& ship, const V& approach)
    {
        const std::string follow = "AICFlyStraightCorrecting " + ship + " ";
        return {"AICFlyRollTo 0/0",
                "AICFlyPitchTo 0/1",
                "AICDiveClimb 200/1",
                "AICMoveToOrientation " + vector(approach),
                "AICFlyRollTo 0/0",
                "AICFlyPitchTo 0/1",
                "AICFlyStraight (50,0,0)/0",
                "AICDiveClimb 50/1",
                "AICDropBomb 1/30/0",
                "AICDiveClimb 100/1",
                "AICFlyStraight (100,0,0)/0",
                "AICDiveClimb 50/1",
                "AND[" + follow + "(-400,50,0)/1/0; AICComponentMove wheels 1; AICComponentMove flaps 1]",
                "AICDiveClimb 23/1",
                follow + "(-130,23,0)/1/0",
                "AICDiveClimb 15/1",
                follow + "(41,15,0)/1/0",
                "AICPassToOrder AIOLandCarrier::addPlaneToAirstrip"};
    }
    // Height goes from the side point down to 5 and then 0, while speed goes from 30 to 20 to 0.
    // Each OR block pairs a flight step with a speed change, and the same flight step follows once
    // more on its own.
    static std::vector<std::string> waterPlan(const std::string& carrier, float side, const V& sidePoint)
    {
        const std::string alongside =
            "AICFlyStraightCorrecting " + carrier + " " + vector(V(side * 100.0f, 5, 100)) + "/0/0";
        return {"AICFlyRollTo 0/0",
                "AICFlyPitchTo 0/1",
                "AICFlyRollTo 0/0",
                "AICFlyPitchTo 0/1",
                "AICDiveClimb " + PlanDescription::number(sidePoint.y) + "/1",
                "AICMoveToOrientation " + vector(sidePoint),
                "AICFlyRollTo 0/0",
                "AICFlyPitchTo 0/1",
                "OR[AICDiveClimb 5/1; AICSpeedChange 30/10/0/0]",
                "AICDiveClimb 5/1",
                "AICFlyRollTo 0/0",
                "OR[AICFlyPitchTo 0/1; AICSpeedChange 30/10/0/0]",
                "AICFlyPitchTo 0/1",
                "OR[" + alongside + "; AICSpeedChange 20/10/0/0]",
                alongside,
                "OR[AICDiveClimb 0/1; AICSpeedChange 0/10/0/0]",
                "AICDiveClimb 0/1",
                "AICPassToOrder AIWaterLanding::addPlaneToCatapult"};
    }
    // Null if the strip has no entry for the plane. The record stays owned by the strip.
    static const TLAirstripPlaneRecord* recordOf(const TLAirstripUnit& strip, const std::string& plane)
    {
        const auto found = strip.ControlledUnits.find(plane);
        return found != strip.ControlledUnits.end() ? found->second.get() : nullptr;
    }
};
}

TEST_F(AILandingOrdersTest, theCarrierApproachIsPlannedBehindTheShipAlongItsHeading)
{
    const struct
    {
        float heading;
        // 900 behind the ship and 200 up. At 135 degrees the heading is (-0.707, 0, -0.707), so
        // 636.4 is added to both x and z: (1636.4, 200, 2636.4).
        V approach;
    } cases[] = {{0.0f, V(100, 200, 2000)}, {90.0f, V(1000, 200, 2900)}, {-90.0f, V(1000, 200, 1100)},
                 {135.0f, V(1636.4f, 200, 2636.4f)}};
    int n = 0;
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.heading);
        const std::string name = "Carrier" + std::to_string(n++);
        DiveTarget& carrier = ship(name, V(1000, 0, 2000), row.heading);
        TLUnit& fighter = plane("Zero" + name);
        // Set to something else first, so the check below shows that the order itself brought in
        // the approach speed.
        fighter.PlaneData->setLinSpeed(140.0f, "test");
        const AIOLandCarrier& order = given(fighter, new AIOLandCarrier(&carrier, 0));
        EXPECT_EQ(carrierPlan(name, row.approach), planOf(order));
        EXPECT_FLOAT_EQ(AIOLandCarrier::APPROACH_SPEED, fighter.PlaneData->getLinSpeed());
        EXPECT_FALSE(order.isDelayNow());
    }
}

TEST_F(AILandingOrdersTest, aDelayedApproachLevelsAndFliesOnUntilItsLastStep)
{
    DiveTarget& carrier = ship("Kaga", V(3000, 0, 0), 0.0f);
    TLUnit& fighter = plane("Late");
    const AIOLandCarrier& order = given(fighter, new AIOLandCarrier(&carrier, 5));
    // While the delay runs, the plan is just to level out and fly on; the approach is not worked
    // out yet.
    EXPECT_EQ((std::vector<std::string>{"AICFlyRollTo 0/0", "AICFlyPitchTo 0/1", "AICJustFly"}), planOf(order));
    EXPECT_TRUE(order.isDelayNow());
    for (int i = 1; i <= 4; ++i)
    {
        fighter.getOrdersQueue()->update();
        EXPECT_EQ("AICJustFly", planOf(order).back()) << i;
        EXPECT_EQ(5 - i, order.getFramesDelay());
    }
    // The fifth update brings the count to 0 and builds the approach in the same step. The ship is
    // at x 3000, so the point 900 behind it is (2100, 200, 0).
    fighter.getOrdersQueue()->update();
    EXPECT_FALSE(order.isDelayNow());
    EXPECT_EQ(0, order.getFramesDelay());
    EXPECT_EQ("AICMoveToOrientation (2100,200,0)", step(planOf(order), "AICMoveToOrientation"));
    EXPECT_EQ("AICPassToOrder AIOLandCarrier::addPlaneToAirstrip", planOf(order).back());
}

TEST_F(AILandingOrdersTest, aTurnOfMoreThanThirtyDegreesStartsTheApproachAnew)
{
    const struct
    {
        float turn;
        bool anew;
    } cases[] = {{20.0f, false}, {29.0f, false}, {40.0f, true}, {-40.0f, true}};
    int n = 0;
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.turn);
        const std::string name = "Turning" + std::to_string(n++);
        DiveTarget& carrier = ship(name, V(0, 0, 0), 0.0f);
        TLUnit& fighter = plane("Wing" + name, V(-3000, 600, 0));
        const AIOLandCarrier& order = given(fighter, new AIOLandCarrier(&carrier, 0));
        // Lets the order take a step with the old heading before the ship is turned.
        fighter.getOrdersQueue()->update();
        carrier.mRootUnitNode->setOrientation(yaw(row.turn));
        fighter.getOrdersQueue()->update();
        // A turn of 40 moves the point to about (-689, 200, 579); a turn of 20 or 29 leaves it at
        // (-900, 200, 0).
        const V behind = yaw(row.anew ? row.turn : 0.0f) * V(-900, 200, 0);
        EXPECT_EQ("AICMoveToOrientation " + vector(behind), step(planOf(order), "AICMoveToOrientation"));
        // The noted heading is renewed only along with the plan. After a small turn it still shows
        // the old one, not the ship's present heading.
        const V noted = order.getPreviousTargetOrientation() * V::UNIT_X;
        EXPECT_EQ(vector(yaw(row.anew ? row.turn : 0.0f) * V::UNIT_X), vector(noted));
    }
}

TEST_F(AILandingOrdersTest, theLastStepParksThePlaneOnTheFirstAirstripAndEndsTheOrder)
{
    const struct
    {
        const char* label;
        int decks;
    } cases[] = {{"no airstrip", 0}, {"one deck", 1}, {"two decks", 2}};
    int n = 0;
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.label);
        const std::string name = "Deck" + std::to_string(n++);
        DiveTarget& carrier = ship(name, V(0, 0, 0), 0.0f);
        std::vector<TLAirstripUnit*> decks;
        for (int i = 0; i < row.decks; ++i)
            decks.push_back(&airstrip(name + "_strip" + std::to_string(i), &carrier, false));
        TLUnit& fighter = plane("Lander" + name);
        AIOLandCarrier& order = given(fighter, new AIOLandCarrier(&carrier, 0));
        // Swaps the whole approach for its final step, so that one update is enough to land.
        order.getCommands().clear();
        order.addCommand(new AICPassToOrder(&AIOLandCarrier::addPlaneToAirstrip));
        fighter.getOrdersQueue()->update();
        // The order ends even when the ship has no airstrip to park on. It has left the queue by
        // now, so the reference to it must not be used below.
        EXPECT_EQ(0u, fighter.getOrdersQueue()->getSize());
        for (std::size_t i = 0; i < decks.size(); ++i)
        {
            const TLAirstripPlaneRecord* record = recordOf(*decks[i], fighter.getName());
            // Only the strip added first takes the plane; a second deck stays without a record.
            if (i == 0)
            {
                ASSERT_NE(nullptr, record);
                EXPECT_EQ(3, record->UnitState);
            }
            else
                EXPECT_EQ(nullptr, record);
        }
    }
}

TEST_F(AILandingOrdersTest, aLostTargetEndsEitherOrder)
{
    // A target can be lost by dying while it is still known, or by leaving the manager altogether.
    // Both orders have to notice either one.
    const std::vector<std::function<void(DiveTarget&)>> losses = {
        [](DiveTarget& target) { target.setDead(true); },
        [this](DiveTarget& target) { manager->remove(target.getName()); }};
    const std::vector<std::function<AIOrder*(DiveTarget&)>> kinds = {
        [](DiveTarget& target) { return new AIOLandCarrier(&target, 0); },
        [](DiveTarget& target) { return new AIWaterLanding(&target, 0); }};
    int n = 0;
    for (const auto& lose : losses)
        for (const auto& kind : kinds)
        {
            const std::string name = "Lost" + std::to_string(n++);
            SCOPED_TRACE(name);
            DiveTarget& carrier = ship(name, V(0, 0, 0), 0.0f);
            TLUnit& fighter = plane("Orphan" + name);
            fighter.getOrdersQueue()->addOrder(kind(carrier), false);
            fighter.getOrdersQueue()->update();
            // Shows that the order was alive with its target in place, so the loss is what ends
            // it.
            ASSERT_EQ(1u, fighter.getOrdersQueue()->getSize());
            lose(carrier);
            // From here on the carrier is no longer touched, as it may have gone with its removal
            // from the manager.
            fighter.getOrdersQueue()->update();
            EXPECT_EQ(0u, fighter.getOrdersQueue()->getSize());
        }
}

TEST_F(AILandingOrdersTest, isAmmoExistsAnswersWhetherAnyRoundIsLeft)
{
    const struct
    {
        const char* label;
        // A type can stay listed with a count of 0, so an answer based on the map being empty
        // would be wrong for the second row.
        std::map<std::string, std::int32_t> rounds;
        bool expected;
    } cases[] = {{"none loaded", {}, false},
                 {"all spent", {{"bomb", 0}, {"rocket", 0}}, false},
                 {"one type left", {{"bomb", 0}, {"rocket", 2}}, true}};
    int n = 0;
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.label);
        DiveTarget& carrier = ship("Ammo" + std::to_string(n), V(0, 0, 0), 0.0f);
        // The number goes up only here, so the ship above and its plane share it.
        TLUnit& fighter = plane("Armed" + std::to_string(n++));
        fighter.getAmmo()->availableBombs = row.rounds;
        AIOLandCarrier& order = given(fighter, new AIOLandCarrier(&carrier, 0));
        EXPECT_EQ(row.expected, AIOLandCarrier::isAmmoExists(&order));
    }
}

TEST_F(AILandingOrdersTest, theWaterApproachComesFromTheSideOfTheShipOrTheStation)
{
    DiveTarget& cruiser = ship("Tone", V(2000, 0, 3000), 0.0f);
    TLAirstripUnit& catapult = airstrip("Tone_catapult", &cruiser, true);
    TLAirstripUnit& station = airstrip("Station", nullptr, false, V(-4000, 0, 1000));
    // Needed for the station to count as a water target, since it is not built as a catapult.
    station.AirStripType = TLAirstripUnit::AS_WATER;
    const struct
    {
        const char* label;
        // The order is given the strip. For a catapult, the plan then follows the ship that
        // carries it; a station without a carrier is followed under its own name.
        TLAirstripUnit* target;
        const char* carrier;
        float side;
        // For the ship at (2000, 0, 3000) the offset is (-800, 100, 100). For the station at
        // (-4000, 0, 1000) it is turned about to (800, 100, -100).
        V sidePoint;
    } cases[] = {
        // Behind along the heading (+x), and 100 to the left of it.
        {"catapult ship", &catapult, "Tone", -1.0f, V(1200, 100, 3100)},
        // A station is approached along its heading turned about.
        {"seaplane station", &station, "Station", 1.0f, V(-3200, 100, 900)},
    };
    int n = 0;
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.label);
        TLUnit& boat = plane("Boat" + std::to_string(n++));
        const float before = boat.PlaneData->getLinSpeed();
        const AIWaterLanding& order = given(boat, new AIWaterLanding(row.target, 0));
        EXPECT_EQ(waterPlan(row.carrier, row.side, row.sidePoint), planOf(order));
        // The speed is untouched when the order starts, unlike the carrier approach; here the
        // planned speed changes bring it down.
        EXPECT_FLOAT_EQ(before, boat.PlaneData->getLinSpeed());
    }
}

TEST_F(AILandingOrdersTest, aFlyingBoatAtRestEndsOnlyInsideTheCatapultArea)
{
    TLAreaManager areas(world.scene);
    areas.registerStandardFactories();
    DiveTarget& cruiser = ship("Chikuma", V(0, 0, 0), 0.0f);
    TLAirstripUnit& catapult = airstrip("Chikuma_catapult", &cruiser, true);
    // The area is found by the catapult's name plus "_CatapultArea", so the two must stay in step.
    TLArea* area = areas.createArea("Chikuma_catapult_CatapultArea", "Circular", "Solid");
    area->setDimensions(150.0f, 10.0f);
    area->setPosition(V::ZERO);
    // The point (100, 0, 50) is about 112 from the centre and counts as inside, while 400 does
    // not. A speed of 0.5 passes as resting and 3 does not. Both conditions are needed.
    const struct
    {
        const char* label;
        V at;
        float speed;
        bool ends;
    } cases[] = {{"resting inside", V(100, 0, 50), 0.5f, true},
                 {"still moving inside", V(100, 0, 50), 3.0f, false},
                 {"resting outside", V(400, 0, 0), 0.0f, false}};
    int n = 0;
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.label);
        TLUnit& boat = plane("Alighting" + std::to_string(n++), row.at);
        AIWaterLanding& order = given(boat, new AIWaterLanding(&catapult, 0));
        boat.PlaneData->setLinSpeed(row.speed, "test");
        // The approach has run out: what it does now depends on where the
        // boat rests.
        order.getCommands().clear();
        boat.getOrdersQueue()->update();
        EXPECT_EQ(row.ends ? 0u : 1u, boat.getOrdersQueue()->getSize());
        if (!row.ends)
        {
            // An order that ran out of commands without ending plans the approach afresh, here for
            // a ship at the origin.
            EXPECT_EQ("AICMoveToOrientation (-800,100,100)", step(planOf(order), "AICMoveToOrientation"));
        }
    }
}

// Checks both directions, because a saved plan stores the function's name and a loaded one has to
// find the function again.
TEST_F(AILandingOrdersTest, theOrderFunctionsAreRegisteredByTheirKinds)
{
    const AIOrderFunctionRegistry& registry = AIOrderFunctionRegistry::instance();
    const struct
    {
        const char* name;
        AIOrderFunction function;
    } cases[] = {{"AIOLandCarrier::addPlaneToAirstrip", &AIOLandCarrier::addPlaneToAirstrip},
                 {"AIOLandCarrier::isAmmoExists", &AIOLandCarrier::isAmmoExists},
                 {"AIWaterLanding::addPlaneToCatapult", &AIWaterLanding::addPlaneToCatapult}};
    for (const auto& row : cases)
    {
        EXPECT_EQ(row.function, registry.getOrderFunction(row.name)) << row.name;
        const std::string* name = registry.getOrderFunctionName(row.function);
        ASSERT_NE(nullptr, name) << row.name;
        EXPECT_EQ(row.name, *name);
    }
}

TEST_F(AILandingOrdersTest, aSavedLandingLoadsBackWithItsPlanAndDelay)
{
    DiveTarget& carrier = ship("Akagi", V(500, 0, 500), 30.0f);
    TLUnit& fighter = plane("Saved");
    given(fighter, new AIOLandCarrier(&carrier, 7));
    // Uses up one of the 7 delay steps, so the 6 expected below proves that the running count is
    // saved, not the starting one.
    fighter.getOrdersQueue()->update();
    const ObjectAttributeRef saved = makeObjectAttribute("OrdersQueue");
    ASSERT_TRUE(fighter.getOrdersQueue()->saveAll(saved));
    const ObjectAttributeRef entry = getChildObject(getChildObject(saved, "Orders", false), "0", false);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(getChildObject(entry, "AIOShipTracking", false));
    EXPECT_EQ("6", PlanDescription::value(entry, "FramesDelay"));
    EXPECT_EQ("true", PlanDescription::value(entry, "IsDelayNow"));

    TLUnit& copy = plane("Loaded");
    ASSERT_TRUE(copy.getOrdersQueue()->loadAll(saved));
    // Loading takes two passes: the orders are read first and completed in postLoad, so the loaded
    // order is looked at only after both.
    ASSERT_TRUE(copy.getOrdersQueue()->postLoad());
    const auto* loaded = dynamic_cast<const AIOLandCarrier*>(copy.getOrdersQueue()->getFront());
    ASSERT_NE(nullptr, loaded);
    const auto* original = dynamic_cast<const AIOLandCarrier*>(fighter.getOrdersQueue()->getFront());
    // Both orders are still waiting, so this compares the short levelling plan and not the
    // approach.
    EXPECT_EQ(planOf(*original), planOf(*loaded));
    EXPECT_EQ(6, loaded->getFramesDelay());
    EXPECT_TRUE(loaded->isDelayNow());
    EXPECT_EQ("Akagi", loaded->getTargetName());
}
