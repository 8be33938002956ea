/*
 * Runs the dive bombing order on bombers from the shared fixture and compares the commands it
 * queues, the answers of its check functions and its place in the orders queue with expected
 * values. Where the outcome hangs on a random draw, tableWhere is called first, because the start
 * draws the attack height and a delay step draws for the hand-over. The order is then either
 * started by hand, which leaves its plan whole and unrun, or carried forward by queue.update().
 * Plans are compared as text, command by command, so a changed order of commands or a changed
 * number shows up as a difference.
 */
#include "AIODiveBombing.h"
#include "AIODiveBombingMoving.h"
#include "AIOrderFunctionRegistry.h"
#include "AIOrdersQueue.h"
#include "DiveBombingTestSupport.h"
#include "TLBombFall.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using PlanDescription::number;
using PlanDescription::vector;

class AIODiveBombingTest : public DiveBombingFixture
{
protected:
    // The order at the front of the bomber's queue, started but not updated.
    AIODiveBombing& started(TLUnit& unit, AIODiveBombing* order)
    {
        // The start event is sent by hand because an update of the queue would also run the first
        // commands, and the plan could no longer be compared whole.
        unit.getOrdersQueue()->addOrder(order, false);
        order->onEvent(AIOrder::EVENT_STARTED);
        return *order;
    }
    // The aim's own height is dropped: the turn and the level run lead to a point above it at the
    // attack height. With h 700 and the aim (1000,3,2000) both go to (1000,700,2000).
    static std::vector<std::string> attackPlan(float h, const Ogre::Vector3& aim)
    {
        const std::string above = vector(Ogre::Vector3(aim.x, h, aim.z));
        return {"AICFlyRollTo 0/0",
                "AICFlyPitchTo 0/1",
                "AICDiveClimb " + number(h) + "/1",
                "AICFlatRotateToPoint " + above,
                "AICFlyRollTo 0/0",
                "AICFlyPitchTo 0/1",
                "OR[AICJustFly; AICComponentMove bays 1]",
                "OR[AICFlyStraight " + above + "/1; AICPassToOrder AIODiveBombing::checkPos]",
                "AICFlyPitchTo -50/1",
                "OR[AICJustFly; AICPassToOrder AIODiveBombing::checkHeight]",
                "AICDropBomb -1/30/0",
                "AICFlyPitchTo 0/1",
                "AICDiveClimb 200/0",
                "OR[AICJustFly; AICComponentMove bays 0]",
                "AICFlyStraight (500,0,0)/0"};
    }
};
}

TEST_F(AIODiveBombingTest, theStartQueuesTheAttackAtOneOfFiveHeights)
{
    struct Case
    {
        int step;
        bool onUnit;
    };
    // The last row repeats step 2 with a ship, so the ship's place is the only difference from the
    // third row.
    const Case cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {4, false}, {2, true}};
    const Ogre::Vector3 point(1000.0f, 3.0f, 2000.0f);
    const Ogre::Vector3 shipPlace(1500.0f, 5.0f, -300.0f);
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        // Names take the running index and not the step, since step 2 comes twice and the units of
        // earlier rows are still there.
        const std::string suffix = std::to_string(index++);
        TLUnit& plane = bomber("Stuka" + suffix, Ogre::Vector3(0.0f, 500.0f, 0.0f));
        const TLUnit* ship = c.onUnit ? &target("Ship" + suffix, shipPlace) : nullptr;
        // Must come before the start, which takes its height from this draw.
        tableWhere([&](const std::vector<float>& d) { return heightStep(d[0]) == c.step; }, 1);
        // A unit's place when the attack starts counts, not the one given.
        AIODiveBombing& order = started(plane, new AIODiveBombing(point, ship, 0));
        // The five heights lie 20 apart: step 0 gives 700, step 4 gives 780.
        const float h = 700.0f + 20.0f * static_cast<float>(c.step);
        EXPECT_EQ(attackPlan(h, c.onUnit ? shipPlace : point), PlanDescription::of(order.getCommands()));
    }
}

TEST_F(AIODiveBombingTest, aDelayFliesLevelAndTheLastStepOfItBuildsTheAttack)
{
    TLUnit& plane = bomber("Stuka", Ogre::Vector3(0.0f, 500.0f, 0.0f));
    AIOrdersQueue& queue = *plane.getOrdersQueue();
    auto* order = new AIODiveBombing(Ogre::Vector3(3000.0f, 0.0f, 0.0f), 3);
    queue.setOrder(order, false);
    // Two of the three delay steps, leaving 2 and then 1. The third is kept out of the loop
    // because it already builds the attack.
    for (int update = 1; update <= 2; ++update)
    {
        SCOPED_TRACE(update);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        queue.update();
        EXPECT_EQ(std::vector<std::string>{"AICJustFly"}, PlanDescription::of(order->getCommands()));
        EXPECT_EQ(3 - update, order->getFramesDelay());
        EXPECT_TRUE(order->isDelayNow());
        EXPECT_FLOAT_EQ(500.0f, plane.getPosition().y);
        // Only the hand-over's number: a point is never handed over.
        EXPECT_EQ(1, drawsSince(before));
    }
    // Set only now, as the two steps before each used up a number. Step 3 makes the height 700 + 3
    // × 20 = 760.
    tableWhere([](const std::vector<float>& d) { return heightStep(d[0]) == 3; }, 1);
    queue.update();
    EXPECT_FALSE(order->isDelayNow());
    EXPECT_EQ(0, order->getFramesDelay());
    std::vector<std::string> rest = attackPlan(760.0f, Ogre::Vector3(3000.0f, 0.0f, 0.0f));
    // The level plane skips the levelling and starts its climb.
    rest.erase(rest.begin(), rest.begin() + 2);
    EXPECT_EQ(rest, PlanDescription::of(order->getCommands()));
}

TEST_F(AIODiveBombingTest, aDelayBelowZeroCountsAsNone)
{
    TLUnit& plane = bomber("Stuka", Ogre::Vector3(0.0f, 500.0f, 0.0f));
    tableWhere([](const std::vector<float>& d) { return heightStep(d[0]) == 1; }, 1);
    // With -2 the start must build the plan at once, without a level step first. Step 1 of the
    // draw gives the height 720.
    auto* order = new AIODiveBombing(Ogre::Vector3(3000.0f, 0.0f, 0.0f), -2);
    plane.getOrdersQueue()->addOrder(order, false);
    order->onEvent(AIOrder::EVENT_STARTED);
    EXPECT_FALSE(order->isDelayNow());
    EXPECT_EQ(attackPlan(720.0f, Ogre::Vector3(3000.0f, 0.0f, 0.0f)), PlanDescription::of(order->getCommands()));
}

TEST_F(AIODiveBombingTest, aTargetThatMovesAwayHandsTheAttackOverWhenTheDrawAllows)
{
    struct Case
    {
        const char* name;
        bool onUnit;
        bool moving;
        // How far the ship is moved sideways between the two updates. It starts exactly on the
        // point, so this is also its distance from it: 4 still counts as on the point, 6 as off
        // it.
        float shift;
        std::int32_t ammo;
        // Whether the draw of the second update lies above 0.8. A draw of 0.8 or less keeps the
        // order even when the ship is moving.
        bool drawAbove;
        bool handedOver;
    };
    const Case cases[] = {
        {"a point", false, false, 0.0f, TLUnitAmmo::AK_BOMB, true, false},
        {"a moving ship", true, true, 0.0f, TLUnitAmmo::AK_BOMB, true, true},
        {"a moving ship, low draw", true, true, 0.0f, TLUnitAmmo::AK_BOMB, false, false},
        {"a ship moved off the point", true, false, 6.0f, TLUnitAmmo::AK_BOMB, true, true},
        {"a ship still on the point", true, false, 4.0f, TLUnitAmmo::AK_BOMB, true, false},
        {"a moving ship, torpedoes aboard", true, true, 0.0f, TLUnitAmmo::AK_TORPEDO, true, false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        TLUnit& plane = bomber("Stuka" + suffix, Ogre::Vector3(0.0f, 500.0f, 0.0f));
        plane.getAmmo()->CurrentAmmoType = c.ammo;
        const Ogre::Vector3 point(2000.0f, 0.0f, 0.0f);
        DiveTarget* ship = c.onUnit ? &target("Ship" + suffix, point, c.moving) : nullptr;
        AIOrdersQueue& queue = *plane.getOrdersQueue();
        // The delay keeps the start from drawing; a first update with a low
        // draw starts the attack where the ship is now.
        queue.setOrder(new AIODiveBombing(point, ship, 5), false);
        // Holds the first update back from handing over, so that the second one alone decides. The
        // delay goes from 5 to 4 here.
        tableWhere([](const std::vector<float>& d) { return d[0] <= 0.8f; }, 1);
        queue.update();
        if (ship != nullptr)
            ship->mRootUnitNode->translate(Ogre::Vector3(0.0f, 0.0f, c.shift));
        // A new table for the second update, with its draw on the side of 0.8 the row asks for.
        tableWhere([&](const std::vector<float>& d) { return (d[0] > 0.8f) == c.drawAbove; }, 1);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        queue.update();
        // The number is drawn in every row, also for a bare point or with torpedoes aboard, so the
        // random sequence moves on by the same amount whatever is decided.
        EXPECT_EQ(1, drawsSince(before));
        // The moving order takes the place of the old one and is not queued behind it.
        ASSERT_EQ(1u, queue.getSize());
        EXPECT_EQ(c.handedOver ? "AIODiveBombingMoving" : "AIODiveBombing", queue.getFront()->getName());
        if (!c.handedOver)
            continue;
        // The name check above does not stop the test, so a front order of another type makes this
        // cast throw std::bad_cast.
        const auto& moving = dynamic_cast<const AIODiveBombingMoving&>(*queue.getFront());
        EXPECT_EQ(ship->getName(), moving.getTargetName());
        // Handed the three steps of delay left, it has flown one of them.
        EXPECT_EQ(2, moving.getFramesDelay());
        EXPECT_EQ(std::vector<std::string>{"AICJustFly"}, PlanDescription::of(moving.getCommands()));
    }
}

TEST_F(AIODiveBombingTest, aTargetGoneOrDeadEndsTheAttack)
{
    TLUnit& plane = bomber("Stuka", Ogre::Vector3(0.0f, 500.0f, 0.0f));
    DiveTarget& ship = target("Ship", Ogre::Vector3(2000.0f, 0.0f, 0.0f));
    AIOrdersQueue& queue = *plane.getOrdersQueue();
    queue.setOrder(new AIODiveBombing(ship.getPosition(), &ship, 0), false);
    queue.update();
    ASSERT_EQ(1u, queue.getSize());
    // Death is noticed at the next update, while the order is already running.
    ship.IsDead = true;
    queue.update();
    EXPECT_EQ(0u, queue.getSize());

    // Made while the ship is still in the manager, because its position is read here. After the
    // removal the ship is not touched again.
    auto* late = new AIODiveBombing(ship.getPosition(), &ship, 0);
    manager->remove("Ship");
    queue.setOrder(late, false);
    // Sent by hand to see the answer itself; the update after it shows that the queue then lets
    // the order go.
    EXPECT_EQ(AIOrder::ANSWER_DROP, late->onEvent(AIOrder::EVENT_STARTED));
    queue.update();
    EXPECT_EQ(0u, queue.getSize());
}

TEST_F(AIODiveBombingTest, theDiveStartsWithinTheReachOfTheDiveAndTheBombs)
{
    struct Case
    {
        float speed;
        float pitchRate;
        // Level distance from the target at which checkPos turns from no to yes. Each row is tried
        // 1 inside and 1 outside it, which pins the value to that band.
        float height;
        // Worked out by hand from the dive's geometry.
        float startDistance;
    };
    const Case cases[] = {{100.0f, 1.0f, 700.0f, 507.32f}, {150.0f, 0.8f, 1200.0f, 885.23f},
                          {80.0f, 2.0f, 500.0f, 350.01f}};
    int index = 0;
    for (const Case& c : cases)
    {
        for (float off : {-1.0f, 1.0f})
        {
            SCOPED_TRACE(std::to_string(c.speed) + " " + std::to_string(off));
            // The factors 0.6 and 0.8 keep the distance at d, as 0.36 + 0.64 = 1, while using both
            // axes. For the first row 506.32 puts the aircraft at x 303.79 and z 405.06.
            const float d = c.startDistance + off;
            TLUnit& plane =
                bomber("Stuka" + std::to_string(index++), Ogre::Vector3(d * 0.6f, c.height, d * 0.8f), {}, c.speed);
            setPitchRate(plane, c.pitchRate);
            AIODiveBombing& order = started(plane, new AIODiveBombing(Ogre::Vector3(0.0f, 40.0f, 0.0f), 0));
            // Called with the order as its argument, the way the plan's AICPassToOrder names it.
            // Inside the distance the answer is true, outside it false.
            EXPECT_EQ(off < 0.0f, AIODiveBombing::checkPos(&order));
        }
    }
}

TEST_F(AIODiveBombingTest, aPullOutThatWouldGoTooLowCutsTheSpeedAndEndsTheDive)
{
    struct Case
    {
        const char* name;
        float height;
        float ground;
        bool ends;
        // With a pitch rate of 1 the turn's radius equals the speed, so the speed is cut to the
        // room under the centre, less a margin of 20. At height 50 that is 50 + 64.28 - 20 =
        // 94.28, with the sea bed at -30 counting as 0. Over the hill it is 100 + 64.28 - 60 - 20
        // = 84.28. At height 10 the room is below zero and the speed becomes 0. In the first row
        // 144.28 is more than 100, so nothing is cut.
        float speed;
    };
    // Diving at 50 degrees at 100 with a pitch rate of 1: the pull-out's
    // centre lies 100 × cos 50° = 64.28 above the aircraft.
    const Case cases[] = {
        {"high over the sea", 100.0f, -30.0f, false, 100.0f},
        {"low over the sea", 50.0f, -30.0f, true, 94.28f},
        {"high over a hill", 100.0f, 60.0f, true, 84.28f},
        {"below the margin", 10.0f, 60.0f, true, 0.0f},
    };
    planeHost.netClient = true;
    planeHost.networkLogging = true;
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        planeHost.ground = [&c](float, float) { return c.ground; };
        // Emptied for each row, or an entry from an earlier row would pass as this one's.
        planeHost.networkLog.clear();
        const Ogre::Quaternion dive(Ogre::Degree(-50.0f), Ogre::Vector3::UNIT_Z);
        TLUnit& plane = bomber("Stuka" + std::to_string(index++), Ogre::Vector3(0.0f, c.height, 0.0f), dive);
        setPitchRate(plane, 1.0f);
        // The aim lies far ahead, so the bombs' impact point is nowhere near it and the height
        // alone can end the dive.
        AIODiveBombing& order = started(plane, new AIODiveBombing(Ogre::Vector3(5000.0f, 0.0f, 0.0f), 0));
        EXPECT_EQ(c.ends, AIODiveBombing::checkHeight(&order));
        EXPECT_NEAR(c.speed, plane.PlaneData->getLinSpeed(), 0.01f);
        // The test for an empty log has to come first, since back() on an empty container is
        // undefined.
        const bool logged = !planeHost.networkLog.empty()
                            && planeHost.networkLog.back().find("AIODiveBombing::checkHeightOut") != std::string::npos;
        EXPECT_EQ(c.ends, logged);
    }
}

TEST_F(AIODiveBombingTest, theBombsGoWhenTheirImpactPointReachesTheTarget)
{
    const Ogre::Quaternion dive(Ogre::Degree(-50.0f), Ogre::Vector3::UNIT_Z);
    TLUnit& plane = bomber("Stuka", Ogre::Vector3(0.0f, 600.0f, 0.0f), dive);
    // Worked out once, as the aircraft does not move between the rows; only the aim changes.
    const Ogre::Vector3 impact = calcBombImpactPoint(&plane, false);
    struct Case
    {
        Ogre::Vector3 aim;
        bool now;
    };
    // The second aim lies √(1.5² + 1²) = 1.80 from the impact point and still counts as reached,
    // the third at 3 does not.
    const Case cases[] = {{impact, true}, {impact + Ogre::Vector3(1.5f, 0.0f, 1.0f), true},
                          {impact + Ogre::Vector3(3.0f, 0.0f, 0.0f), false}};
    for (const Case& c : cases)
    {
        // Takes out the last row's order, so that the new one stands at the front.
        plane.getOrdersQueue()->clear(false);
        AIODiveBombing& order = started(plane, new AIODiveBombing(c.aim, 0));
        EXPECT_EQ(c.now, AIODiveBombing::checkHeight(&order)) << c.aim;
        EXPECT_NEAR(impact.distance(c.aim), order.getTargetPosDistance(), 1e-3f);
    }
}

TEST_F(AIODiveBombingTest, anImpactPointDriftingAwayForElevenChecksReleasesTheBombs)
{
    const Ogre::Quaternion dive(Ogre::Degree(-50.0f), Ogre::Vector3::UNIT_Z);
    TLUnit& plane = bomber("Stuka", Ogre::Vector3(0.0f, 600.0f, 0.0f), dive);
    // The aim lies behind the aircraft, which dives towards positive x, so each shift of 10
    // carries the impact point further from it.
    AIODiveBombing& order = started(plane, new AIODiveBombing(Ogre::Vector3(-2000.0f, 0.0f, 0.0f), 0));
    // The first check notes the distance; each later one finds it grown.
    for (int check = 1; check <= 12; ++check)
    {
        EXPECT_FALSE(AIODiveBombing::checkHeight(&order)) << check;
        plane.mRootUnitNode->translate(Ogre::Vector3(10.0f, 0.0f, 0.0f));
    }
    // Twelve checks find eleven growths, as the first has nothing to compare with. They all answer
    // no; the thirteenth answers yes.
    EXPECT_EQ(11, order.getDistanceIncreasingFrames());
    EXPECT_TRUE(AIODiveBombing::checkHeight(&order));
}

TEST_F(AIODiveBombingTest, bothDiveOrdersAreDroppedByAChecksAndClearTheTargetWhenRemoved)
{
    DiveTarget& ship = target("Ship", Ogre::Vector3(2000.0f, 0.0f, 0.0f));
    // Functions and not ready orders, so that each order is made just before its queue takes it.
    const std::vector<std::function<AIOrder*()>> kinds = {
        [&] { return new AIODiveBombing(ship.getPosition(), &ship, 0); },
        [&] { return new AIODiveBombingMoving(&ship, 0); },
    };
    int index = 0;
    for (const auto& make : kinds)
    {
        TLUnit& plane = bomber("Stuka" + std::to_string(index++), Ogre::Vector3(0.0f, 500.0f, 0.0f));
        AIOrdersQueue& queue = *plane.getOrdersQueue();
        queue.setOrder(make(), false);
        SCOPED_TRACE(queue.getFront()->getName());
        queue.update();
        // Target and point are set by hand, so that finding them cleared below proves that the
        // removal did it.
        plane.setTargetUnit(&ship);
        plane.setTargetPosition(ship.getPosition());
        queue.checkOrders();
        EXPECT_EQ(0u, queue.getSize());
        EXPECT_EQ(nullptr, plane.Target);
        EXPECT_EQ(Ogre::Vector3::ZERO, plane.PointAttack);
    }
}

TEST_F(AIODiveBombingTest, aSavedDiveLoadsAndGoesOnFromTheSameCommand)
{
    DiveTarget& ship = target("Ship", Ogre::Vector3(0.0f, 0.0f, 0.0f));
    const Ogre::Quaternion west(Ogre::Degree(180.0f), Ogre::Vector3::UNIT_Y);
    // At 740 it is level with the middle one of the five attack heights, and the half turn about Y
    // points it at the ship.
    TLUnit& plane = bomber("Stuka", Ogre::Vector3(2500.0f, 740.0f, 0.0f), west);
    AIOrdersQueue& queue = *plane.getOrdersQueue();
    queue.setOrder(new AIODiveBombing(ship.getPosition(), &ship, 0), false);
    const std::string diving = "OR[AICJustFly; AICPassToOrder AIODiveBombing::checkHeight]";
    // The limit makes an aircraft that never dives fail at the asserts below instead of looping
    // for ever.
    for (int update = 0; update < 5000; ++update)
    {
        const std::vector<std::string> plan = PlanDescription::of(queue.getFront()->getCommands());
        // The plan is looked at before each update, so the loop stops with the dive check at the
        // front.
        if (!plan.empty() && plan.front() == diving)
            break;
        queue.update();
    }
    const auto& before = dynamic_cast<const AIODiveBombing&>(*queue.getFront());
    // A copy taken before the queue is cleared; the reference above must not be used after that.
    const std::vector<std::string> plan = PlanDescription::of(before.getCommands());
    ASSERT_FALSE(plan.empty());
    ASSERT_EQ(diving, plan.front());
    const ObjectAttributeRef saved = makeObjectAttribute("OrdersQueue");
    ASSERT_TRUE(queue.saveAll(saved));

    queue.clear(false);
    ASSERT_TRUE(queue.loadAll(saved));
    // Comes after loadAll and before the loaded order is looked at or updated.
    ASSERT_TRUE(queue.postLoad());
    const auto& loaded = dynamic_cast<const AIODiveBombing&>(*queue.getFront());
    EXPECT_EQ("Ship", loaded.getTargetUnitName());
    EXPECT_EQ(plan, PlanDescription::of(loaded.getCommands()));
    // Started before the save, it is not started again: the dive goes on.
    queue.update();
    ASSERT_EQ(1u, queue.getSize());
    // A second start would have put the levelling, AICFlyRollTo 0/0, at the front again.
    EXPECT_EQ(diving, PlanDescription::of(loaded.getCommands()).front());
}

TEST_F(AIODiveBombingTest, theDiveOrdersNameTheirSevenFunctionsAndTwoDistinctPullOutTests)
{
    const AIOrderFunctionRegistry& registry = AIOrderFunctionRegistry::instance();
    const char* const names[] = {"AIODiveBombing::checkHeight",         "AIODiveBombing::checkPos",
                                 "AIODiveBombing::checkHeightOut",      "AIODiveBombingMoving::checkHeight",
                                 "AIODiveBombingMoving::checkPos",      "AIODiveBombingMoving::setNoTurnBack",
                                 "AIODiveBombingMoving::checkHeightOut"};
    for (const char* name : names)
    {
        const AIOrderFunction function = registry.getOrderFunction(name);
        // Ends the test at an unknown name, before a null function is looked up.
        ASSERT_NE(nullptr, function) << name;
        // The way back from function to name has to give the same text, so each function needs a
        // name of its own.
        EXPECT_EQ(name, *registry.getOrderFunctionName(function));
    }
    EXPECT_NE(registry.getOrderFunction("AIODiveBombing::checkHeightOut"),
              registry.getOrderFunction("AIODiveBombingMoving::checkHeightOut"));
}
