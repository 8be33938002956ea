/*
 * Checks the dive-bombing attack order from the plan it makes at its start, through the callbacks
 * that time and steer the dive, to its saving and loading. Tests of single steps send the start
 * event by hand and call the static callbacks directly, with aircraft and target placed so that
 * the result can be worked out. Those of replanning, a lost target and saving run the order
 * through the queue's updates instead. Random values come from a table with a readable position: a
 * test looks at the coming values, lets the order use them, then compares the outcome and often
 * the number drawn.
 */
#include "AIODiveBombingMoving.h"
#include "AIOrdersQueue.h"
#include "AIUnitLookup.h"
#include "DiveBombingTestSupport.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace
{
using PlanDescription::number;
using PlanDescription::vector;

class AIODiveBombingMovingTest : public DiveBombingFixture
{
protected:
    // A crew of experience 2 and morale 0.3: the error spreads over 0.4 of
    // its box, and the approach starts 800 behind the target.
    TLUnit& crewed(const std::string& name, const Ogre::Vector3& position,
                   const Ogre::Quaternion& orientation = Ogre::Quaternion::IDENTITY, float speed = 100.0f)
    {
        TLUnit& unit = bomber(name, position, orientation, speed);
        unit.Experience = 2.0f;
        unit.Mood = 0.3f;
        return unit;
    }
    DiveTarget& boxedTarget(const std::string& name, const Ogre::Vector3& position, bool moving = false)
    {
        DiveTarget& ship = target(name, position, moving);
        // The half sizes are 60 along x and 10 along z. With the margin of 20 that a ship gets,
        // the aiming error reaches 80 and 30 before the crew's spread narrows it.
        ship.BoundingBox = Ogre::AxisAlignedBox(Ogre::Vector3(-60.0f, -5.0f, -10.0f), Ogre::Vector3(60.0f, 5.0f, 10.0f));
        return ship;
    }
    AIODiveBombingMoving& started(TLUnit& unit, AIODiveBombingMoving* order)
    {
        unit.getOrdersQueue()->addOrder(order, false);
        // The event is sent by hand and not by an update of the queue, so a test sees the plan
        // before the queue works on it.
        order->onEvent(AIOrder::EVENT_STARTED);
        return *order;
    }
    // Spells out the whole attack as text, in the order of its commands. Only the height, the miss
    // and the approach vary; an approach, when there is one, stands between the climb and the
    // fixed remainder.
    static std::vector<std::string> attackPlan(float h, const Ogre::Vector3& miss,
                                               const std::optional<Ogre::Vector3>& approach)
    {
        std::vector<std::string> plan = {"AICFlyRollTo 0/0", "AICFlyPitchTo 0/1", "AICDiveClimb " + number(h) + "/1"};
        if (approach)
            plan.push_back("AICMoveToOrientation " + vector(*approach));
        // The same check stands in three steps, so it is asked from the pitch down until the bombs
        // are dropped.
        const std::string out = "AICPassToOrder AIODiveBombingMoving::checkHeightOut";
        // The target is spelt "Ship" in this text, so a test that compares plans must give its
        // target just that name. The height is added to the miss: 700 and a miss of (10,0,5) make
        // the point (10,700,5).
        const std::vector<std::string> rest = {
            "AICFlyRollTo 0/0",
            "AICFlyPitchTo 0/1",
            "OR[AICJustFly; AICComponentMove bays 1]",
            "OR[AICFlyStraightCorrecting Ship " + vector(Ogre::Vector3(0.0f, h, 0.0f) + miss)
                + "/0/0; AICPassToOrder AIODiveBombingMoving::checkPos]",
            "AICPassToOrder AIODiveBombingMoving::setNoTurnBack",
            "OR[AICFlyPitchTo -50/1; " + out + "]",
            "OR[" + out + "; AICPassToOrder AIODiveBombingMoving::checkHeight; AICJustFly]",
            "OR[" + out + "; AICDropBomb -1/30/0]",
            "AICFlyPitchTo 0/1",
            "AICDiveClimb 200/0",
            "OR[AICJustFly; AICComponentMove bays 0]",
            "AICFlyStraight (500,0,0)/0"};
        plan.insert(plan.end(), rest.begin(), rest.end());
        return plan;
    }
};
}

TEST_F(AIODiveBombingMovingTest, theStartQueuesTheAttackWithItsHeightErrorAndApproach)
{
    // A quarter turn about y takes the x axis to -z. A target with this heading points to -z, so
    // the place 800 behind it lies at z = +800, as the last case expects.
    const Ogre::Quaternion north(Ogre::Degree(90.0f), Ogre::Vector3::UNIT_Y);
    struct Case
    {
        const char* name;
        float speed;
        float pitchRate;
        Ogre::Vector3 place;
        Ogre::Quaternion heading;
        bool moving;
        float minimumHeight;
        std::optional<Ogre::Vector3> approach;
    };
    // The approach points leave y at 0, because the height is known only from the draws and is
    // filled in below. For the standing target at -3000 the point lies 1600 beyond it as seen from
    // the aircraft, at -4600.
    const Case cases[] = {
        {"far ahead: straight in", 100.0f, 1.0f, Ogre::Vector3(3000.0f, 0.0f, 0.0f), {}, false, 700.0f, std::nullopt},
        {"fast: higher", 200.0f, 0.5f, Ogre::Vector3(3000.0f, 0.0f, 0.0f), {}, false, 898.61f, std::nullopt},
        {"behind, standing", 100.0f, 1.0f, Ogre::Vector3(-3000.0f, 0.0f, 0.0f), {}, false, 700.0f,
         Ogre::Vector3(-4600.0f, 0.0f, 0.0f)},
        {"near, moving", 100.0f, 1.0f, Ogre::Vector3(1000.0f, 0.0f, 0.0f), north, true, 700.0f,
         Ogre::Vector3(1000.0f, 0.0f, 800.0f)},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        TLUnit& plane = crewed("Stuka" + suffix, Ogre::Vector3(0.0f, 500.0f, 0.0f), {}, c.speed);
        setPitchRate(plane, c.pitchRate);
        DiveTarget& ship = boxedTarget("Ship", c.place, c.moving);
        ship.mRootUnitNode->setOrientation(c.heading);
        // These are the three values the start is about to use, so they must be looked at before
        // it. The index has already gone up, so the first case passes 101.
        const std::vector<float> d = peek(100 + index, 3);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        const AIODiveBombingMoving& order = started(plane, new AIODiveBombingMoving(&ship, 0));
        EXPECT_EQ(3, drawsSince(before));
        // z is drawn before x; the height's step after both.
        const Ogre::Vector3 miss(80.0f * (2.0f * d[1] - 1.0f) * 0.4f, 0.0f, 30.0f * (2.0f * d[0] - 1.0f) * 0.4f);
        EXPECT_TRUE(miss.positionEquals(order.getMissVector(), 1e-3f)) << order.getMissVector();
        // The height grows in whole steps of 20 above the minimum: a step of 2 over 700 gives 740.
        const float h = c.minimumHeight + 20.0f * static_cast<float>(heightStep(d[2]));
        std::optional<Ogre::Vector3> approach = c.approach;
        if (approach)
            approach->y = h;
        EXPECT_EQ(attackPlan(h, miss, approach), PlanDescription::of(order.getCommands()));
        EXPECT_EQ(c.moving, order.isTargetMoving());
        // The next case makes a target with the same name, so this one has to leave the battle
        // first.
        manager->remove("Ship");
        manager->onlyGraphUpdate();
    }
}

TEST_F(AIODiveBombingMovingTest, aSubmarineWidensTheErrorAndMostRunsMissItByMore)
{
    TLUnitTemplateInfo submarine;
    // The icon in the template is the only thing that sets the submarine apart from the ship in
    // these cases.
    submarine.Icon = "Submarine";
    struct Case
    {
        const char* name;
        bool isSubmarine;
        float experience;
        float mood;
        bool extra;
    };
    // The two middle cases differ only in the draw that decides the extra offset. In the last, 1 -
    // 3 × 1 = -2 is lifted to 0.1, so even a fine crew keeps a tenth of the box's error.
    const Case cases[] = {
        {"a ship", false, 2.0f, 0.3f, false},
        {"a submarine, low draw", true, 2.0f, 0.3f, true},
        {"a submarine, high draw", true, 2.0f, 0.3f, false},
        {"a submarine, a fine crew", true, 3.0f, 1.0f, true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& plane = crewed("Stuka" + std::to_string(index), Ogre::Vector3(0.0f, 500.0f, 0.0f));
        plane.Experience = c.experience;
        plane.Mood = c.mood;
        DiveTarget& ship = boxedTarget("Ship" + std::to_string(index++), Ogre::Vector3(3000.0f, 0.0f, 0.0f));
        if (c.isSubmarine)
            ship.setTemplateParams(&submarine);
        const int draws = !c.isSubmarine ? 2 : c.extra ? 5 : 3;
        // Five values are the most a case uses: one to decide, two for the extra offset, two for
        // the box. A ship has no deciding draw, so its condition holds at every place of the
        // table.
        const std::vector<float> d =
            tableWhere([&](const std::vector<float>& n) { return !c.isSubmarine || (n[0] < 0.8f) == c.extra; }, 5);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        const Ogre::Vector3 error = AIODiveBombingMoving::aimingError(plane, ship);
        EXPECT_EQ(draws, drawsSince(before));
        // The submarine's first draw decides the extra offset, whose angle
        // and length come next; z and then x of the box's error follow.
        const std::size_t first = static_cast<std::size_t>(draws - 2);
        // The box's error uses the last two draws: d[0] and d[1] for a ship, d[1] and d[2] for a
        // submarine without the extra offset, d[3] and d[4] with it.
        const float z = 2.0f * d[first] - 1.0f;
        const float x = 2.0f * d[first + 1] - 1.0f;
        const float spread = std::max(0.1f, 1.0f - c.experience * c.mood);
        const float margin = c.isSubmarine ? 50.0f : 20.0f;
        Ogre::Vector3 expected((60.0f + margin) * x * spread, 0.0f, (10.0f + margin) * z * spread);
        if (c.extra)
        {
            // The extra offset is 80 to 160 long and is not narrowed by the crew's spread. Draws
            // of 0.25 and 0.5 give a quarter turn and a length of 120, which is (0, 0, -120).
            const float angle = d[1] * Ogre::Math::TWO_PI;
            const float length = 80.0f + 80.0f * d[2];
            expected += Ogre::Vector3(std::cos(angle), 0.0f, -std::sin(angle)) * length;
        }
        EXPECT_TRUE(expected.positionEquals(error, 1e-2f)) << expected << " " << error;
        EXPECT_FLOAT_EQ(0.0f, error.y);
    }
}

TEST_F(AIODiveBombingMovingTest, theDiveStartsWithinReachOfThePointTheTargetWillBeAt)
{
    struct Case
    {
        const char* name;
        bool moving;
        // Worked out by hand: 0.1 × 2.9411764 × (0.8727 + 6.5519 s) × 17.
        float lead;
    };
    // Both cases set the same target speed below, so the lead of 0 has to come from the moving
    // state alone. For the other, 0.1 × 2.9411764 × 17 is about 5, and 5 × 7.4246 gives 37.12.
    const Case cases[] = {{"standing", false, 0.0f}, {"under way", true, 37.12f}};
    const Ogre::Quaternion north(Ogre::Degree(90.0f), Ogre::Vector3::UNIT_Y);
    // At 100 with a pitch rate of 1 from 700 up, without the point's margin.
    const float reach = 457.32f;
    int index = 0;
    for (const Case& c : cases)
    {
        // One unit inside the reach and one outside: at 456.32 the dive must start, at 458.32 it
        // must not, which pins the limit between the two.
        for (float off : {-1.0f, 1.0f})
        {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(off));
            const std::string suffix = std::to_string(index++);
            DiveTarget& ship = boxedTarget("Ship" + suffix, Ogre::Vector3(300.0f, 0.0f, -200.0f), c.moving);
            ship.mRootUnitNode->setOrientation(north);
            ship.speed = 0.1f;
            TLUnit& plane = crewed("Stuka" + suffix, Ogre::Vector3(0.0f, 700.0f, 0.0f));
            setPitchRate(plane, 1.0f);
            AIODiveBombingMoving& order = started(plane, new AIODiveBombingMoving(&ship, 0));
            // The lead runs along -z, the way the target points, and the miss is turned with the
            // target's heading. Under way the aim lies at z = -200 - 37.12 = -237.12 before the
            // miss is added.
            const Ogre::Vector3 aim =
                Ogre::Vector3(300.0f, 0.0f, -200.0f - c.lead) + north * order.getMissVector();
            // The aircraft can be placed only after the start, since the miss that shifts the aim
            // is drawn there. (0.6, 0, 0.8) has length 1, so the distance over the ground is
            // exactly the reach plus the offset.
            plane.mRootUnitNode->setPosition(aim + Ogre::Vector3(0.6f, 0.0f, 0.8f) * (reach + off)
                                             + Ogre::Vector3(0.0f, 700.0f, 0.0f));
            EXPECT_EQ(off < 0.0f, AIODiveBombingMoving::checkPos(&order));
            // The predicted point is expected on both sides of the limit, so the check has to
            // store it even when it answers false.
            EXPECT_TRUE(aim.positionEquals(order.getTargetPos(), 0.05f)) << order.getTargetPos();
        }
    }
}

TEST_F(AIODiveBombingMovingTest, theNoseMustPointAtTheTargetOrANewApproachFollows)
{
    struct Case
    {
        float bearing;
        bool lined;
    };
    const Case cases[] = {{0.0f, true}, {5.0f, true}, {-7.0f, true}, {10.0f, false}, {-45.0f, false}};
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bearing);
        const std::string suffix = std::to_string(index++);
        TLUnit& plane = crewed("Stuka" + suffix, Ogre::Vector3(0.0f, 900.0f, 0.0f));
        // The aircraft looks along +x, so turning that axis by the bearing puts the target as many
        // degrees off its nose. The cases place the limit between 7 and 10 degrees.
        const Ogre::Vector3 way = Ogre::Quaternion(Ogre::Degree(c.bearing), Ogre::Vector3::UNIT_Y) * Ogre::Vector3::UNIT_X;
        DiveTarget& ship = target("Ship" + suffix, way * 1200.0f);
        AIODiveBombingMoving& order = started(plane, new AIODiveBombingMoving(&ship, 0));
        const Ogre::Quaternion turned(Ogre::Degree(33.0f), Ogre::Vector3::UNIT_Y);
        ship.mRootUnitNode->setOrientation(turned);
        // The callback answers true in either outcome, so the outcome is read from the order.
        // Lined up, it commits the dive and takes over the target's heading; otherwise it asks for
        // a delay of 10 frames and leaves the remembered heading alone.
        EXPECT_TRUE(AIODiveBombingMoving::setNoTurnBack(&order));
        EXPECT_EQ(c.lined, order.isNoTurnBack());
        EXPECT_EQ(!c.lined, order.isDelayNow());
        EXPECT_EQ(c.lined ? 0 : 10, order.getFramesDelay());
        EXPECT_EQ(c.lined, order.getPreviousTargetOrientation().equals(turned, Ogre::Radian(1e-4f)));
    }
}

TEST_F(AIODiveBombingMovingTest, theDiveFollowsTheTargetsTurnAtAMeasuredRate)
{
    struct Case
    {
        float targetTurn;
        float planeTurn;
    };
    // At 800 diving 50° at 100, a turn of α asks 3.133 α of the aircraft;
    // a base yaw rate of 0.8 allows 0.04 per step.
    const Case cases[] = {{0.5f, 0.02734f}, {30.0f, 0.04f}, {-30.0f, -0.04f}, {0.0f, 0.0f}};
    const Ogre::Quaternion dive(Ogre::Degree(-50.0f), Ogre::Vector3::UNIT_Z);
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.targetTurn);
        const std::string suffix = std::to_string(index++);
        TLUnit& plane = crewed("Stuka" + suffix, Ogre::Vector3(0.0f, 800.0f, 0.0f), dive);
        plane.PlaneData->staticValues.handlingBase.y = 0.8f;
        DiveTarget& ship = target("Ship" + suffix, Ogre::Vector3(700.0f, 0.0f, 0.0f));
        AIODiveBombingMoving& order = started(plane, new AIODiveBombingMoving(&ship, 0));
        const Ogre::Quaternion turned(Ogre::Degree(c.targetTurn), Ogre::Vector3::UNIT_Y);
        ship.mRootUnitNode->setOrientation(turned);
        // Called here for its steering only; its answer is about the release. A turn of 0.5° is
        // 0.00873 rad, and times 3.133 that is 0.02734. A turn of 30° would ask for 1.64 and is
        // held to 0.04.
        AIODiveBombingMoving::checkHeight(&order);
        // Multiplying the turn from the left makes it a turn about the world's y axis, so the nose
        // stays 50° down.
        const Ogre::Quaternion expected = Ogre::Quaternion(Ogre::Radian(c.planeTurn), Ogre::Vector3::UNIT_Y) * dive;
        EXPECT_TRUE(expected.equals(plane.getOrientation(), Ogre::Radian(2e-4f))) << plane.getOrientation();
        // The target's whole turn is remembered even where the aircraft managed only 0.04 of it,
        // so the next step measures from the new heading.
        EXPECT_TRUE(order.getPreviousTargetOrientation().equals(turned, Ogre::Radian(1e-3f)));
    }
}

TEST_F(AIODiveBombingMovingTest, aCrewReleasesAtTheHeightItsSkillAndTheTurnAllow)
{
    struct Case
    {
        float height;
        float mood;
        bool now;
    };
    // (2 - experience × morale) × 50 + speed / base yaw rate: 70 + 125, or
    // 50 + 125 with a morale of 0.5.
    const Case cases[] = {{190.0f, 0.3f, true}, {200.0f, 0.3f, false}, {180.0f, 0.5f, false}, {170.0f, 0.5f, true}};
    const Ogre::Quaternion dive(Ogre::Degree(-50.0f), Ogre::Vector3::UNIT_Z);
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        const std::string suffix = std::to_string(index++);
        TLUnit& plane = crewed("Stuka" + suffix, Ogre::Vector3(0.0f, c.height, 0.0f), dive);
        // This has to follow crewed(), which sets the morale to 0.3.
        plane.Mood = c.mood;
        plane.PlaneData->staticValues.handlingBase.y = 0.8f;
        DiveTarget& ship = target("Ship" + suffix, Ogre::Vector3(-3000.0f, 0.0f, 0.0f));
        AIODiveBombingMoving& order = started(plane, new AIODiveBombingMoving(&ship, 0));
        // With a morale of 0.3 the limit is 195, so 190 releases and 200 waits; with 0.5 it is
        // 175, so 170 releases and 180 waits.
        EXPECT_EQ(c.now, AIODiveBombingMoving::checkHeight(&order));
    }
}

TEST_F(AIODiveBombingMovingTest, aTargetStartingOrStoppingRebuildsThePlanUntilTheDiveIsCommitted)
{
    TLUnit& plane = crewed("Stuka", Ogre::Vector3(0.0f, 500.0f, 0.0f));
    DiveTarget& ship = boxedTarget("Ship", Ogre::Vector3(3000.0f, 0.0f, 0.0f));
    AIOrdersQueue& queue = *plane.getOrdersQueue();
    auto* order = new AIODiveBombingMoving(&ship, 0);
    queue.setOrder(order, false);
    // The first update starts the order while the target stands still, which is the state later
    // changes are measured against.
    queue.update();
    EXPECT_FALSE(order->isTargetMoving());
    // A flicker of the target's state, however often, plans nothing anew.
    for (int flicker = 0; flicker < 3; ++flicker)
    {
        // The new state is held for one update less than the wait and then dropped for a single
        // update. That has to begin the count afresh, or the second round would already plan anew.
        ship.moving = true;
        for (int i = 1; i < AIODiveBombingMoving::STATE_CHANGE_UPDATES; ++i)
            queue.update();
        EXPECT_FALSE(order->isTargetMoving()) << flicker;
        ship.moving = false;
        queue.update();
    }
    ship.moving = true;
    for (int i = 1; i < AIODiveBombingMoving::STATE_CHANGE_UPDATES; ++i)
        queue.update();
    EXPECT_FALSE(order->isTargetMoving());
    std::uint16_t before = OgreExt::Math::GetRandomPos();
    // This update completes the wait. The new plan costs three draws, as many as a start.
    queue.update();
    EXPECT_TRUE(order->isTargetMoving()) << "a change that holds plans anew";
    EXPECT_EQ(3, drawsSince(before));
    // The dive is committed by calling the plan's own step directly. The assert ends the test if
    // that fails, because the checks after it hold only for a committed dive.
    EXPECT_TRUE(AIODiveBombingMoving::setNoTurnBack(order));
    ASSERT_TRUE(order->isNoTurnBack());
    ship.moving = false;
    const std::size_t commands = order->getCommands().getSize();
    before = OgreExt::Math::GetRandomPos();
    // The target now stands still for the full wait, which brought a new plan before. An unchanged
    // moving state and no draws show that none is made once the dive is committed.
    for (int i = 0; i < AIODiveBombingMoving::STATE_CHANGE_UPDATES; ++i)
        queue.update();
    EXPECT_TRUE(order->isTargetMoving());
    EXPECT_EQ(0, drawsSince(before));
    // Commands may finish and leave the plan during these updates, so it may be shorter than
    // before but not longer.
    EXPECT_GE(commands, order->getCommands().getSize());
}

TEST_F(AIODiveBombingMovingTest, aTargetThatLeftTheBattleEndsTheAttackAtTheNextUpdate)
{
    TLUnit& plane = crewed("Stuka", Ogre::Vector3(0.0f, 500.0f, 0.0f));
    target("Ship", Ogre::Vector3(3000.0f, 0.0f, 0.0f));
    AIOrdersQueue& queue = *plane.getOrdersQueue();
    queue.setOrder(new AIODiveBombingMoving(AIUnitLookup::find("Ship"), 4), false);
    queue.update();
    // Makes sure the attack was under way, so that the empty queue at the end can only follow from
    // the target's removal.
    ASSERT_EQ(1u, queue.getSize());
    manager->remove("Ship");
    manager->onlyGraphUpdate();
    queue.update();
    EXPECT_EQ(0u, queue.getSize());
}

TEST_F(AIODiveBombingMovingTest, aSavedAttackLoadsWithItsTargetAimAndPlan)
{
    TLUnit& plane = crewed("Stuka", Ogre::Vector3(0.0f, 500.0f, 0.0f));
    DiveTarget& ship = boxedTarget("Ship", Ogre::Vector3(1000.0f, 0.0f, 0.0f), true);
    AIOrdersQueue& queue = *plane.getOrdersQueue();
    queue.setOrder(new AIODiveBombingMoving(&ship, 0), false);
    queue.update();
    const auto& before = dynamic_cast<const AIODiveBombingMoving&>(*queue.getFront());
    // The plan and the miss are copied here because the reference to the order must not be used
    // once the queue has been cleared.
    const std::vector<std::string> plan = PlanDescription::of(before.getCommands());
    const Ogre::Vector3 miss = before.getMissVector();
    const ObjectAttributeRef saved = makeObjectAttribute("OrdersQueue");
    ASSERT_TRUE(queue.saveAll(saved));
    queue.clear(false);
    ASSERT_TRUE(queue.loadAll(saved));
    // The loaded order is looked at only after this second step of loading, when its target is
    // expected to be the same unit as before.
    ASSERT_TRUE(queue.postLoad());
    const auto& loaded = dynamic_cast<const AIODiveBombingMoving&>(*queue.getFront());
    EXPECT_EQ(&ship, loaded.getTarget());
    // Compared without a tolerance: the miss has to come back from the save exactly, not drawn
    // again.
    EXPECT_EQ(miss, loaded.getMissVector());
    EXPECT_TRUE(loaded.isTargetMoving());
    EXPECT_EQ(plan, PlanDescription::of(loaded.getCommands()));
}

// A target that has held its new moving state for part of the wait when the
// battle is saved: the loaded attack plans anew at the same update as the
// one never saved, with the same draws.
TEST_F(AIODiveBombingMovingTest, aLoadedAttackPlansAnewForAChangedTargetAtTheSameUpdate)
{
    // Plays one battle up to the new plan, with or without a save and load halfway through the
    // wait. The suffix keeps the names of the two runs apart, as both use the same fixture.
    const auto run = [this](const std::string& suffix, bool reload) {
        // Both runs begin with the same table, so the positions they return can be compared.
        OgreExt::Math::buildRandTable(41);
        TLUnit& plane = crewed("Stuka" + suffix, Ogre::Vector3(0.0f, 500.0f, 0.0f));
        DiveTarget& ship = boxedTarget("Ship" + suffix, Ogre::Vector3(3000.0f, 0.0f, 0.0f));
        AIOrdersQueue& queue = *plane.getOrdersQueue();
        queue.setOrder(new AIODiveBombingMoving(&ship, 0), false);
        queue.update();
        ship.moving = true;
        for (int i = 0; i < AIODiveBombingMoving::STATE_CHANGE_UPDATES / 2; ++i)
            queue.update();
        if (reload)
        {
            const ObjectAttributeRef saved = makeObjectAttribute("OrdersQueue");
            EXPECT_TRUE(queue.saveAll(saved));
            queue.clear(false);
            EXPECT_TRUE(queue.loadAll(saved));
            EXPECT_TRUE(queue.postLoad());
        }
        // The update at which the new plan comes and the table's place then.
        int updates = 0;
        // Fetched only after the reload, since loading puts another order in the queue.
        const auto* order = dynamic_cast<const AIODiveBombingMoving*>(queue.getFront());
        // The bound of twice the wait ends the loop if no new plan ever comes.
        while (order != nullptr && !order->isTargetMoving() && updates < 2 * AIODiveBombingMoving::STATE_CHANGE_UPDATES)
        {
            queue.update();
            ++updates;
        }
        return std::make_pair(updates, OgreExt::Math::GetRandomPos());
    };
    const auto kept = run("Kept", false);
    const auto loaded = run("Loaded", true);
    // Part of the wait is already spent, and the subtraction allows for an odd number: of 5
    // updates 2 come before the save and 3 after. Without this check, two runs that both reached
    // the bound would count as equal.
    EXPECT_EQ(AIODiveBombingMoving::STATE_CHANGE_UPDATES - AIODiveBombingMoving::STATE_CHANGE_UPDATES / 2, kept.first);
    EXPECT_EQ(kept, loaded);
}

