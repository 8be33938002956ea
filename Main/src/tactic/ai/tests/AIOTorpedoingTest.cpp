/*
 * Checks a torpedo run from its planning to the drop, by calling the order's static steps directly
 * or by letting the plane's queue update it. Starting an order takes two random draws, for the
 * attack height and the drop distance, and builds a command list that the tests compare as text.
 * The steps share the order's move direction: computeManeurPos and computeAttackPos set it,
 * moveDir steers by it and checkDrop compares it with the nose.
 */
#include "AIOTorpedoing.h"
#include "AIOrdersQueue.h"
#include "AIUnitLookup.h"
#include "DiveBombingTestSupport.h"
#include "TLShip.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using PlanDescription::number;

class AIOTorpedoingTest : public DiveBombingFixture
{
protected:
    // The queue takes the order over, so the returned reference is good only while the order stays
    // queued. Sending the start event by hand plans the run without a queue update, so no command
    // has moved the plane yet when a test looks at it.
    AIOTorpedoing& started(TLUnit& unit, AIOTorpedoing* order)
    {
        unit.getOrdersQueue()->addOrder(order, false);
        order->onEvent(AIOrder::EVENT_STARTED);
        return *order;
    }
    // A ship of the ships' own kind, under way along its heading at
    // `speed`, or going astern.
    TLShip& shipUnderWay(const std::string& name, float speed, bool astern, const Ogre::Quaternion& heading)
    {
        auto* ship = new TLShip(name, makeObjectAttribute("plain"), world.root());
        ship->Flags = TLUnit::UF_UPDATEABLE | TLUnit::UF_SHIP;
        // The manager's reference keeps the ship alive once this temporary is gone, so the
        // returned ship may be used while the manager holds it.
        manager->add(TLUnitRef(ship));
        ship->mRootUnitNode->setOrientation(heading);
        ship->IsNotMoving = false;
        ship->CurSpeed = speed;
        ship->IsMoveBack = astern;
        // The course point lies 100000 ahead, far beyond the largest lead of 1300 that the tests
        // expect.
        ship->CurTargetPoints = {heading * Ogre::Vector3(100000.0f, 0.0f, 0.0f)};
        return *ship;
    }
    // Gives the planned commands as text, to be matched character for character. The run itself
    // has seven entries; a start from abeam puts three more in front, which fly to the beam point
    // and then level the wings and the nose.
    static std::vector<std::string> runAfterBeam(bool beam)
    {
        std::vector<std::string> plan;
        if (beam)
            plan = {"OR[AICPassToOrder AIOTorpedoing::computeManeurPos; AICPassToOrder AIOTorpedoing::moveDir; "
                    "AICJustFly]",
                    "AICFlyRollTo 0/0", "AICFlyPitchTo 0/1"};
        const std::vector<std::string> run = {
            "OR[AICComponentMove bays 1; AICPassToOrder AIOTorpedoing::computeAttackPos; "
            "AICPassToOrder AIOTorpedoing::moveDir; AICJustFly]",
            "OR[AICPassToOrder AIOTorpedoing::computeAttackPos; AICPassToOrder AIOTorpedoing::moveDir; AICJustFly; "
            "AICPassToOrder AIOTorpedoing::checkDrop]",
            "AICDropBomb 1/30/1",
            "AICFlyRollTo 0/0",
            "AICFlyPitchTo 0/1",
            "OR[AICJustFly; AICComponentMove bays 0]",
            "AICFlyStraight (500,0,0)/0"};
        // The beam part has to come first, since the plan lists the commands in the order they are
        // flown.
        plan.insert(plan.end(), run.begin(), run.end());
        return plan;
    }
};
} // namespace

TEST_F(AIOTorpedoingTest, theRunBeginsAbeamWhenTooFarOrTooCloseAndStraightInOtherwise)
{
    struct Case
    {
        const char* name;
        float distance;
        // Added to the attack height that the first draw makes.
        float aboveAttackHeight;
        bool beam;
    };
    // The two distances that go straight in lie between those that are too close and too far. The
    // case 500 away and 300 above shows that extra height does not make up for a short approach.
    const Case cases[] = {
        {"3000 away", 3000.0f, 400.0f, true},
        {"200 away at the attack height", 200.0f, 0.0f, true},
        {"1500 away at the attack height", 1500.0f, 0.0f, false},
        {"1900 away, 300 above", 1900.0f, 300.0f, false},
        {"500 away, 300 above: inside the band", 500.0f, 300.0f, true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        TLUnit& plane = bomber("Kate" + suffix, Ogre::Vector3::ZERO);
        // (0.6, 0, 0.8) has length 1, so the distance is exact on the level: 3000 puts the ship at
        // (1800, 0, 2400).
        DiveTarget& ship = target("Ship" + suffix, Ogre::Vector3(0.6f, 0.0f, 0.8f) * c.distance);
        // Units draw as they are made: the table is set up after them.
        const std::vector<float> d = peek(200 + static_cast<std::uint32_t>(index), 2);
        // The first draw sets the height and the second the distance. Draws of 0.5 and 0.5 would
        // give an attack height of 125 and a drop distance of 450.
        const float attackHeight = 100.0f + 50.0f * d[0];
        const float dropDistance = 300.0f * (1.0f + d[1]);
        // The plane has to be in place before the order starts, because the start event already
        // chooses between the beam and the straight run.
        plane.mRootUnitNode->setPosition(Ogre::Vector3(0.0f, attackHeight + c.aboveAttackHeight, 0.0f));
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        const AIOTorpedoing& order = started(plane, new AIOTorpedoing(&ship));
        EXPECT_EQ(2, drawsSince(before));
        EXPECT_FLOAT_EQ(attackHeight, order.getAttackHeight());
        EXPECT_FLOAT_EQ(dropDistance, order.getDropDistance());
        EXPECT_EQ(runAfterBeam(c.beam), PlanDescription::of(order.getCommands()));
    }
}

TEST_F(AIOTorpedoingTest, theTorpedoSpeedComesFromTheTemplateOfTheTorpedoCarried)
{
    struct Case
    {
        const char* name;
        const char* torpedo;
        // Negative: no template at all.
        float templateSpeed;
        float speed;
    };
    // Each case has a torpedo name of its own, so a template stored for one case cannot answer for
    // another. Without a template, or with a speed below 1 such as 0.5, the order falls back to
    // 22.
    const Case cases[] = {
        {"a template of its own", "tt_fast_torpedo", 40.0f, 40.0f},
        {"no template", "tt_unknown_torpedo", -1.0f, 22.0f},
        {"a speed below 1", "tt_slow_torpedo", 0.5f, 22.0f},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        if (c.templateSpeed >= 0.0f)
        {
            storeTemplate(c.torpedo, "torpedo");
            TLUnitManager::initBasicParamsForUnitFromFile(c.torpedo, std::string());
            TLUnitTemplateInfo& info = *TLUnitManager::getTemplateInfo(c.torpedo);
            info.IsTorpedo = true;
            info.IsBomb = false;
            info.TorpedoSpeed = c.templateSpeed;
        }
        TLAirUnit& plane = airUnit("Kate" + suffix, Ogre::Vector3(0.0f, 500.0f, 0.0f));
        plane.getOrdersQueue()->clear(false);
        // The torpedo must be aboard and selected before the order is made and started, as its
        // type decides which template gives the speed.
        plane.getAmmo()->addAmmos({{c.torpedo, 1}});
        plane.getAmmo()->setCurrentType(c.torpedo);
        DiveTarget& ship = target("Ship" + suffix, Ogre::Vector3(3000.0f, 0.0f, 0.0f));
        const AIOTorpedoing& order = started(plane, new AIOTorpedoing(&ship));
        EXPECT_FLOAT_EQ(c.speed, order.getTorpedoSpeed());
    }
}

TEST_F(AIOTorpedoingTest, aTurnOfTheTargetBeyondFiveDegreesPlansTheRunAnewWithNewDraws)
{
    struct Case
    {
        float turn;
        bool replanned;
    };
    // Both signs are tried, so the limit of five degrees has to work on the size of the turn and
    // not on its signed value.
    const Case cases[] = {{6.0f, true}, {-6.0f, true}, {4.0f, false}, {-4.0f, false}};
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.turn);
        const std::string suffix = std::to_string(index++);
        TLUnit& plane = bomber("Kate" + suffix, Ogre::Vector3(0.0f, 500.0f, 0.0f));
        // The ship is about 4243 away on the level, too far for a straight run, so each plan here
        // starts with the beam manoeuvre.
        DiveTarget& ship = target("Ship" + suffix, Ogre::Vector3(3000.0f, 0.0f, 3000.0f));
        AIOrdersQueue& queue = *plane.getOrdersQueue();
        auto* order = new AIOTorpedoing(&ship);
        queue.setOrder(order, false);
        std::uint16_t before = OgreExt::Math::GetRandomPos();
        queue.update();
        EXPECT_EQ(2, drawsSince(before));
        // One more update with the ship at rest, so that the description taken next belongs to a
        // run under way and not to one just planned.
        queue.update();
        const std::vector<std::string> first = PlanDescription::of(order->getCommands());
        // Sets up the draws again for the replanning; they must be known before the update that
        // may use them.
        const std::vector<float> next = peek(300 + static_cast<std::uint32_t>(index), 2);
        ship.mRootUnitNode->setOrientation(Ogre::Quaternion(Ogre::Degree(c.turn), Ogre::Vector3::UNIT_Y));
        before = OgreExt::Math::GetRandomPos();
        queue.update();
        // A turn of 6 degrees costs two new draws, one of 4 degrees none, so an unneeded
        // replanning would show here even if the plan looked the same.
        EXPECT_EQ(c.replanned ? 2 : 0, drawsSince(before));
        if (c.replanned)
        {
            EXPECT_FLOAT_EQ(100.0f + 50.0f * next[0], order->getAttackHeight());
            EXPECT_FLOAT_EQ(300.0f * (1.0f + next[1]), order->getDropDistance());
            // The beam manoeuvre is under way again from its start.
            EXPECT_EQ(first, PlanDescription::of(order->getCommands()));
        }
        // The noted heading moves only together with a new plan. After a turn of 4 degrees it is
        // still 0, so small turns are not swallowed one by one.
        EXPECT_TRUE(order->getPreviousTargetOrientation().equals(
            Ogre::Quaternion(Ogre::Degree(c.replanned ? c.turn : 0.0f), Ogre::Vector3::UNIT_Y), Ogre::Radian(1e-3f)));
    }
}

TEST_F(AIOTorpedoingTest, everyEventIsAnsweredToGoOnAndTheRunEndsWithItsTarget)
{
    TLUnit& plane = bomber("Kate", Ogre::Vector3(0.0f, 500.0f, 0.0f));
    DiveTarget& ship = target("Ship", Ogre::Vector3(3000.0f, 0.0f, 0.0f));
    AIOTorpedoing& order = started(plane, new AIOTorpedoing(&ship));
    // The loop relies on the event numbers running without a gap from added to checked.
    for (int event = AIOrder::EVENT_ADDED; event <= AIOrder::EVENT_CHECK; ++event)
        EXPECT_EQ(AIOrder::ANSWER_GO_ON, order.onEvent(event)) << event;
    AIOrdersQueue& queue = *plane.getOrdersQueue();
    queue.update();
    ASSERT_EQ(1u, queue.getSize());
    // Death is enough to end the run: the ship is still in the manager, yet the next update
    // empties the queue.
    ship.setDead(true);
    queue.update();
    EXPECT_EQ(0u, queue.getSize());
    // A target gone from the battle: the check still goes on, the update ends.
    TLUnit& other = bomber("Kate2", Ogre::Vector3(0.0f, 500.0f, 0.0f));
    target("Gone", Ogre::Vector3(3000.0f, 0.0f, 0.0f));
    // The target is looked up by name and no reference to it is kept in the test, so nothing here
    // holds the unit after its removal.
    AIOTorpedoing& orphan = started(other, new AIOTorpedoing(AIUnitLookup::find("Gone")));
    manager->remove("Gone");
    manager->onlyGraphUpdate();
    // A plain tracking order answers this check with a drop when its target is gone. The torpedo
    // run goes on instead and leaves its end to the next update.
    EXPECT_EQ(AIOrder::ANSWER_GO_ON, orphan.onEvent(AIOrder::EVENT_CHECK));
    other.getOrdersQueue()->update();
    EXPECT_EQ(0u, other.getOrdersQueue()->getSize());
}

TEST_F(AIOTorpedoingTest, theBeamPointLiesAbeamOnThePlanesSideAboveTheAttackHeight)
{
    // The ship heads along +x, its beam along ±z.
    struct Case
    {
        const char* name;
        // The plane's place from the beam point, in multiples of the beam.
        float outward;
        float above;
        Ogre::Vector3 direction;
        bool reached;
    };
    // The approach line rises outwards at 45 degrees from the beam point, and a plane above it
    // heads for the nearest point of that line. From 100 inside and 400 above, that point is 150
    // out and 150 up, which gives 250 down and 250 outwards. A level plane further out flies
    // straight in. At 60 out and 60 up the distance is about 85, within 100, so the point counts
    // as reached.
    const Case cases[] = {
        {"level, further out: straight in", 500.0f, 0.0f, Ogre::Vector3(0.0f, 0.0f, -500.0f), false},
        {"above the point: down the diagonal outwards", 0.0f, 400.0f, Ogre::Vector3(0.0f, -200.0f, 200.0f), false},
        {"closer in, above: along the diagonal", -100.0f, 400.0f, Ogre::Vector3(0.0f, -250.0f, 250.0f), false},
        {"within 100", 60.0f, 60.0f, Ogre::Vector3(0.0f, -60.0f, -60.0f), true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        // The plane starts on the +z side of the ship and is moved for the other side after the
        // start, so the side has to follow from where the plane is now and not from the plan.
        for (float side : {1.0f, -1.0f})
        {
            SCOPED_TRACE(std::string(c.name) + (side > 0.0f ? " +z" : " -z"));
            const std::string suffix = std::to_string(index++);
            TLUnit& plane = bomber("Kate" + suffix, Ogre::Vector3(0.0f, 500.0f, 0.0f));
            DiveTarget& ship = target("Ship" + suffix, Ogre::Vector3(1000.0f, 0.0f, -1000.0f));
            AIOTorpedoing& order = started(plane, new AIOTorpedoing(&ship));
            // The beam point lies 100 above the attack height and 300 beyond the drop distance,
            // measured sideways from the ship. With draws of 0.5 that is 225 up and 750 out.
            const Ogre::Vector3 beam = Ogre::Vector3(1000.0f, order.getAttackHeight() + 100.0f,
                                                     -1000.0f + side * (order.getDropDistance() + 300.0f));
            plane.mRootUnitNode->setPosition(beam + Ogre::Vector3(0.0f, c.above, side * c.outward));
            EXPECT_EQ(c.reached, AIOTorpedoing::computeManeurPos(&order));
            const Ogre::Vector3 expected(c.direction.x, c.direction.y, side * c.direction.z);
            // The direction is a whole offset and not a unit vector, so its length is checked as
            // well.
            EXPECT_TRUE(expected.positionEquals(order.getMoveDir(), 0.01f)) << order.getMoveDir();
        }
    }
}

TEST_F(AIOTorpedoingTest, theLeadOfAShipFollowsItsHeadingAndSpeedUpToALimit)
{
    // A quarter turn about y takes +x to -z, so a lead of 250 along the heading comes out as (0,
    // 0, -250). A lead that ignored the heading would fail.
    const Ogre::Quaternion north(Ogre::Degree(90.0f), Ogre::Vector3::UNIT_Y);
    struct Case
    {
        const char* name;
        float speed;
        bool astern;
        float seconds;
        // Along the ship's heading.
        float lead;
    };
    // At speed 0.5 the ship gains 25 a second ahead but 7.5 astern: 10 seconds give 250 and -75.
    // Uncapped, 200 seconds ahead would give 5000 and 400 seconds astern 3000; both stop at 1300.
    const Case cases[] = {
        {"ahead", 0.5f, false, 10.0f, 250.0f},
        {"ahead, far: capped", 0.5f, false, 200.0f, 1300.0f},
        {"astern", 0.5f, true, 10.0f, -75.0f},
        {"astern, far: capped", 0.5f, true, 400.0f, -1300.0f},
        {"stopped", 0.0f, false, 10.0f, 0.0f},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLShip& ship = shipUnderWay("Ship" + std::to_string(index++), c.speed, c.astern, north);
        const Ogre::Vector3 lead = AIOTorpedoing::leadOf(ship, c.seconds);
        const Ogre::Vector3 expected = north * Ogre::Vector3(c.lead, 0.0f, 0.0f);
        EXPECT_TRUE(expected.positionEquals(lead, 0.01f)) << lead;
    }
    TLShip& standing = shipUnderWay("Standing", 0.5f, false, north);
    // The flag outweighs the speed: CurSpeed is still 0.5, but the lead has to be exactly zero.
    standing.IsNotMoving = true;
    EXPECT_EQ(Ogre::Vector3::ZERO, AIOTorpedoing::leadOf(standing, 10.0f));
}

TEST_F(AIOTorpedoingTest, thePlaneDescendsOnlyOnceNearlyOnTheLeadCourse)
{
    struct Case
    {
        const char* name;
        Ogre::Vector3 target;
        float height;
        float climb;
    };
    // The plane heads along +x; the attack height comes from the draw.
    const Case cases[] = {
        {"ahead, high: down", Ogre::Vector3(3000.0f, 0.0f, 0.0f), 500.0f, -1.0f},
        {"abeam, high: no descent", Ogre::Vector3(0.0f, 0.0f, 3000.0f), 500.0f, 0.0f},
        {"behind, high: no descent", Ogre::Vector3(-3000.0f, 0.0f, 0.0f), 500.0f, 0.0f},
        {"abeam, low: up", Ogre::Vector3(0.0f, 0.0f, 3000.0f), 20.0f, 1.0f},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        TLUnit& plane = bomber("Kate" + suffix, Ogre::Vector3(0.0f, c.height, 0.0f));
        DiveTarget& ship = target("Ship" + suffix, c.target);
        AIOTorpedoing& order = started(plane, new AIOTorpedoing(&ship));
        EXPECT_FALSE(AIOTorpedoing::computeAttackPos(&order));
        // The plane stands above the origin and the ship does not move, so the level course is
        // simply the direction of the ship's position.
        Ogre::Vector3 level = c.target;
        level.normalise();
        // The climb is the missing height over half the attack height, limited to 1 either way.
        // With an attack height of 125, a plane at 500 gets -6, cut to -1, and one at 20 gets
        // 1.68, cut to 1.
        const float k = (order.getAttackHeight() - c.height) / (0.5f * order.getAttackHeight());
        // Off the course a descent is held back, but a climb is not: a plane that is too low goes
        // up even with the ship abeam.
        const float y = c.climb == 0.0f ? 0.0f : std::max(-1.0f, std::min(1.0f, k));
        Ogre::Vector3 expected = level + Ogre::Vector3(0.0f, y, 0.0f);
        expected.normalise();
        EXPECT_TRUE(expected.positionEquals(order.getMoveDir(), 1e-3f)) << order.getMoveDir();
        EXPECT_EQ(c.climb, Ogre::Math::Sign(order.getMoveDir().y));
    }
}

// The nose follows the wanted climb slowly; the height correction takes the
// nose's own climb back, so the aircraft comes down onto the attack height
// instead of swinging about it for longer than a run lasts.
TEST_F(AIOTorpedoingTest, atTheAttackHeightTheLeadCourseTakesTheNosesOwnClimbBack)
{
    struct Case
    {
        const char* name;
        float noseDegrees;
        float climb;
    };
    // A positive turn about z lifts the nose, so at 10 degrees its own climb is sin 10, about
    // 0.174. The wanted direction then has to point down by more than that.
    const Case cases[] = {
        {"level: level", 0.0f, 0.0f},
        {"climbing: down", 10.0f, -1.0f},
        {"diving: up", -10.0f, 1.0f},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        TLUnit& plane = bomber("Kate" + suffix, Ogre::Vector3::ZERO);
        DiveTarget& ship = target("Ship" + suffix, Ogre::Vector3(1500.0f, 0.0f, 0.0f));
        AIOTorpedoing& order = started(plane, new AIOTorpedoing(&ship));
        // Exactly at the attack height the height error is zero, so what is left of the climb
        // comes from the nose alone. The height is known only once the order has started.
        plane.mRootUnitNode->setPosition(Ogre::Vector3(0.0f, order.getAttackHeight(), 0.0f));
        plane.mRootUnitNode->setOrientation(Ogre::Quaternion(Ogre::Degree(c.noseDegrees), Ogre::Vector3::UNIT_Z));
        EXPECT_FALSE(AIOTorpedoing::computeAttackPos(&order));
        EXPECT_EQ(c.climb, Ogre::Math::Sign(order.getMoveDir().y)) << order.getMoveDir();
        // More than the nose's own climb, so the correction reverses it.
        if (c.climb != 0.0f)
        {
            EXPECT_GT(std::fabs(order.getMoveDir().y), std::sin(Ogre::Degree(10.0f).valueRadians()));
        }
    }
}

// Circling a ship close by never lines the aircraft up again: once the ship
// has fallen behind inside the drop distance, the run starts over from the
// beam with new draws.  Ahead or abeam the pass goes on.
TEST_F(AIOTorpedoingTest, aPassThatLeavesTheShipBehindInsideTheDropDistanceStartsTheRunOver)
{
    struct Case
    {
        const char* name;
        // Where the ship lies from the plane, which heads along +x.
        Ogre::Vector3 ship;
        bool again;
    };
    // The drop distance is 300 times one plus a draw. A ship 200 away is inside it for a draw of 0
    // or more, and one 1500 away is outside it for a draw up to 1.
    const Case cases[] = {
        {"behind, close", Ogre::Vector3(-200.0f, 0.0f, 20.0f), true},
        {"ahead, close", Ogre::Vector3(200.0f, 0.0f, 20.0f), false},
        {"abeam, close", Ogre::Vector3(0.0f, 0.0f, 200.0f), false},
        {"behind, beyond the drop distance", Ogre::Vector3(-1500.0f, 0.0f, 0.0f), false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        TLUnit& plane = bomber("Kate" + suffix, Ogre::Vector3(0.0f, 125.0f, 0.0f));
        DiveTarget& ship = target("Ship" + suffix, Ogre::Vector3(1500.0f, 0.0f, 0.0f));
        AIOrdersQueue& queue = *plane.getOrdersQueue();
        auto* order = new AIOTorpedoing(&ship);
        queue.setOrder(order, false);
        // This update starts the order and may already move the plane, which is why the ship is
        // placed from the plane's current position further down.
        queue.update();
        // Straight in: on the lead course.
        const std::vector<std::string> plan = PlanDescription::of(order->getCommands());
        ASSERT_FALSE(plan.empty());
        ASSERT_NE(std::string::npos, plan.front().find("AIOTorpedoing::computeAttackPos")) << plan.front();
        // The factor (1, 0, 1) drops the plane's height, so the ship stays at sea level. Its
        // heading is left alone, so a turn of the target cannot be what starts the run over.
        ship.mRootUnitNode->setPosition(plane.getPosition() * Ogre::Vector3(1.0f, 0.0f, 1.0f) + c.ship);
        const float attackHeight = order->getAttackHeight();
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        queue.update();
        EXPECT_EQ(c.again ? 2 : 0, drawsSince(before));
        // Only new draws can change the attack height, so a changed value shows that the run was
        // planned again and not merely restarted.
        EXPECT_EQ(c.again, attackHeight != order->getAttackHeight());
        if (c.again)
        {
            EXPECT_EQ(runAfterBeam(true), PlanDescription::of(order->getCommands()));
        }
    }
}

TEST_F(AIOTorpedoingTest, theTorpedoGoesOnlyLevelLowLinedUpAndClose)
{
    struct Case
    {
        const char* name;
        float aboveAttackHeight;
        float noseClimb;
        float alignment;
        float shareOfDropDistance;
        bool drop;
    };
    // Each failing row breaks one condition alone: height within 10 of the attack height, nose
    // climb up to about 0.1, alignment above 0.998, and distance within the drop distance.
    const Case cases[] = {
        {"all in order", 0.0f, 0.0f, 1.0f, 0.9f, true},
        {"9 below", -9.0f, 0.0f, 1.0f, 0.9f, true},
        {"11 above", 11.0f, 0.0f, 1.0f, 0.9f, false},
        {"nose climbing 0.11", 0.0f, 0.11f, 1.0f, 0.9f, false},
        {"nose climbing 0.09", 0.0f, 0.09f, 1.0f, 0.9f, true},
        {"at 0.998 alignment", 0.0f, 0.0f, 0.998f, 0.9f, false},
        {"beyond the drop distance", 0.0f, 0.0f, 1.0f, 1.1f, false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        TLUnit& plane = bomber("Kate" + suffix, Ogre::Vector3(0.0f, 500.0f, 0.0f));
        DiveTarget& ship = target("Ship" + suffix, Ogre::Vector3(5000.0f, 0.0f, 0.0f));
        AIOTorpedoing& order = started(plane, new AIOTorpedoing(&ship));
        const float h = order.getAttackHeight() + c.aboveAttackHeight;
        // The distance to the ship is measured in space, so the height is taken out to get the
        // level part. With a drop distance of 450 and a height of 125, a share of 0.9 means 405 in
        // all and about 385 along x.
        const float along = std::sqrt(std::pow(c.shareOfDropDistance * order.getDropDistance(), 2.0f) - h * h);
        plane.mRootUnitNode->setPosition(Ogre::Vector3(5000.0f - along, h, 0.0f));
        // The x part makes up for the climb so that the nose keeps length 1: a climb of 0.11 goes
        // with about 0.994.
        const Ogre::Vector3 nose(std::sqrt(1.0f - c.noseClimb * c.noseClimb), c.noseClimb, 0.0f);
        plane.mRootUnitNode->setOrientation(Ogre::Vector3::UNIT_X.getRotationTo(nose));
        const float off = std::acos(c.alignment);
        // The wanted direction is set by hand, turned away from the nose by the angle whose cosine
        // is the alignment; 0.998 is about 3.6 degrees. The drop check therefore does not depend
        // on the course calculation.
        order.setMoveDir(Ogre::Quaternion(Ogre::Radian(off), Ogre::Vector3::UNIT_Y) * nose);
        EXPECT_EQ(c.drop, AIOTorpedoing::checkDrop(&order));
    }
}

TEST_F(AIOTorpedoingTest, theSteeringTurnsTheNodeByTheLimitedRatesOfOneStep)
{
    // A yaw rate of 1 keeps a quarter turn inside the wings-level band.
    const Ogre::Vector3 rate(1.5f, 1.0f, 1.2f);
    struct Case
    {
        const char* name;
        Ogre::Vector3 moveDir;
        // The three turns in shares of a step at the full rate, about x,
        // y and z of the plane.
        float roll;
        float yaw;
        float pitch;
    };
    const Case cases[] = {
        {"ahead: nothing", Ogre::Vector3::UNIT_X, 0.0f, 0.0f, 0.0f},
        {"right: the yaw at its limit", Ogre::Vector3::UNIT_Z, 0.0f, -1.0f, 0.0f},
        // The beam manoeuvre's offsets are whole distances: the angle is
        // that of their direction, acos(0.8) - π/2.
        {"ahead right, a whole offset", Ogre::Vector3(300.0f, 0.0f, 400.0f), 0.0f, -0.9273f, 0.0f},
        // Half the climb angle asin(0.0995) over the pitch rate.
        {"slightly up", Ogre::Vector3(0.995037f, 0.0995037f, 0.0f), 0.0f, 0.0f, 0.5f * 0.09967f / 1.2f},
        // Banked a quarter turn over twice the roll rate, nose up in full.
        {"behind: a banked turn nose up", Ogre::Vector3(-1.0f, 0.0f, 0.5f), Ogre::Math::HALF_PI / 1.5f * 0.5f, -1.0f,
         1.0f},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        TLUnit& plane = bomber("Kate" + suffix, Ogre::Vector3(0.0f, 500.0f, 0.0f));
        DiveTarget& ship = target("Ship" + suffix, Ogre::Vector3(5000.0f, 0.0f, 0.0f));
        AIOTorpedoing& order = started(plane, new AIOTorpedoing(&ship));
        order.setMoveDir(c.moveDir);
        // The handling holds the roll, yaw and pitch rates in x, y and z. Three different values
        // make a mixed-up axis show.
        plane.PlaneData->staticValues.handling = rate;
        // The product turns by pitch first, then yaw, then roll, and the order matters. A full yaw
        // is 1 times 0.02, that is 0.02 radians in one step; the banked turn rolls by about
        // 0.0157.
        const Ogre::Quaternion expected =
            Ogre::Quaternion(Ogre::Radian(c.roll * rate.x * 0.02f), Ogre::Vector3::UNIT_X)
            * Ogre::Quaternion(Ogre::Radian(c.yaw * rate.y * 0.02f), Ogre::Vector3::UNIT_Y)
            * Ogre::Quaternion(Ogre::Radian(c.pitch * rate.z * 0.02f), Ogre::Vector3::UNIT_Z);
        EXPECT_FALSE(AIOTorpedoing::moveDir(&order));
        EXPECT_TRUE(expected.equals(plane.getOrientation(), Ogre::Radian(1e-4f))) << plane.getOrientation();
        EXPECT_EQ(c.pitch > 0.0f, (plane.getOrientation() * Ogre::Vector3::UNIT_X).y > 1e-6f) << "the nose comes up";
    }
}

TEST_F(AIOTorpedoingTest, aSavedRunWithoutItsValuesIsPlannedAgainWhenLoaded)
{
    TLUnit& plane = bomber("Kate", Ogre::Vector3(0.0f, 400.0f, 0.0f));
    DiveTarget& ship = target("Ship", Ogre::Vector3(2500.0f, 0.0f, 1500.0f));
    AIOrdersQueue& queue = *plane.getOrdersQueue();
    queue.setOrder(new AIOTorpedoing(&ship), false);
    for (int i = 0; i < 20; ++i)
        queue.update();
    const ObjectAttributeRef saved = makeObjectAttribute("OrdersQueue");
    ASSERT_TRUE(queue.saveAll(saved));
    // An older save knows the tracking part alone.
    const ObjectAttributeRef entry = getChildObject(getChildObject(saved, "Orders", false), "0", false);
    ASSERT_TRUE(entry);
    for (const char* member : {"TorpedoSpeed", "AttackHeight", "DropDistance", "MoveDir"})
    {
        // Asks for the member before taking it out, so a renamed member fails here instead of
        // leaving the save complete without notice.
        ASSERT_TRUE(entry->getChild(member)) << member;
        entry->removeChild(member);
    }
    queue.clear(false);
    ASSERT_TRUE(queue.loadAll(saved));
    // The draws are set up after loading and before postLoad, because the new plan is made in
    // postLoad.
    const std::vector<float> d = peek(606, 2);
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    ASSERT_TRUE(queue.postLoad());
    EXPECT_EQ(2, drawsSince(before));
    // A cast to a reference throws when the loaded order is of another kind, so no null check is
    // needed.
    const auto& loaded = dynamic_cast<const AIOTorpedoing&>(*queue.getFront());
    EXPECT_FLOAT_EQ(100.0f + 50.0f * d[0], loaded.getAttackHeight());
    EXPECT_FLOAT_EQ(300.0f * (1.0f + d[1]), loaded.getDropDistance());
    // The saved commands must have been replaced and not added to, since the list matches one
    // complete plan from the beam.
    EXPECT_EQ(runAfterBeam(true), PlanDescription::of(loaded.getCommands()));
}
