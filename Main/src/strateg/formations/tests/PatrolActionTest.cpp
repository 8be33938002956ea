/*
 * Tests a patrol that runs back and forth over its points. A patrol collects its points when it is
 * constructed, from the formation's position and the marches queued at that time. On activation it
 * queues marches along the points in reverse and then another patrol, which is how the loop keeps
 * itself going. Further tests cover the detour for fuel before a long loop and the text in which
 * the points are saved.
 */
#include "PatrolAction.h"

#include "FormationOrderTestSupport.h"
#include "QMCC.h"
#include "ValueText.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Two legs of 100 at a right angle, so that the order of the points and its reverse are easy to
// tell apart.
const Ogre::Vector2 A(60.0f, 1000.0f);
const Ogre::Vector2 B(160.0f, 1000.0f);
const Ogre::Vector2 C(160.0f, 1100.0f);

// A patrol made at A with marches to B and C queued, the queue then
// dropped and the formation moved to C.
std::unique_ptr<PatrolAction> patrolFromAtoC(OrderWorld& world, SLFormation& formation)
{
    formation.setPosition(A.x, A.y);
    formation.addAction(std::make_unique<GoToPointAction>(&formation, B, 1), false);
    formation.addAction(std::make_unique<GoToPointAction>(&formation, C, 1), false);
    // Must be constructed before stop(): its points come from the queue, and afterwards only the
    // position would be left.
    auto patrol = std::make_unique<PatrolAction>(&formation);
    formation.stop();
    formation.setPosition(C.x, C.y);
    (void)world;
    return patrol;
}

void runUntilIdle(SLFormation& formation, int steps)
{
    // Limited in steps because a patrol queues its own successor, so the queue would not run empty
    // by itself.
    for (int step = 0; step < steps && formation.getActionCount() != 0; ++step)
    {
        formation.executeActions(10);
        // Marches until move() returns false on arrival, then clears the task, which ends this
        // loop and lets the next step execute the queue again. The 5000 minutes bound a march that
        // does not arrive.
        for (int minute = 0; minute < 5000 && formation.getTask() == FT_MARCH; ++minute)
            if (!formation.move())
                formation.setTask(FT_NONE);
    }
}
}

TEST(PatrolAction, itsPointsAreThePositionAndTheQueuedMarches)
{
    OrderWorld world;
    SLFormation& ships = world.ships(A.x, A.y);
    const std::unique_ptr<PatrolAction> patrol = patrolFromAtoC(world, ships);
    EXPECT_EQ((std::deque<Ogre::Vector2>{A, B, C}), patrol->getPoints());
}

TEST(PatrolAction, activatedAtTheLastPointItQueuesTheWayBackAndTheNextPatrol)
{
    OrderWorld world;
    SLFormation& ships = world.ships(A.x, A.y);
    // The helper has emptied the queue by the time the patrol is added, so the patrol becomes
    // current and is activated at once.
    ships.addAction(patrolFromAtoC(world, ships), false);

    ASSERT_EQ((std::vector<std::string>{"Patrol", "GoToPoint", "GoToPoint", "GoToPoint", "Patrol"}),
              OrderWorld::names(ships));
    // The way back begins with a march to C, where the formation already stands; C still appears
    // only once in the next patrol's points.
    EXPECT_EQ(C, OrderWorld::goal(ships, 1));
    EXPECT_EQ(B, OrderWorld::goal(ships, 2));
    EXPECT_EQ(A, OrderWorld::goal(ships, 3));
    for (std::size_t index = 1; index <= 3; ++index)
        EXPECT_EQ(1, dynamic_cast<GoToPointAction&>(*ships.getActions()[index]).getTolerance());
    const auto& next = dynamic_cast<const PatrolAction&>(*ships.getActions().back());
    EXPECT_EQ((std::deque<Ogre::Vector2>{C, B, A}), next.getPoints());
}

TEST(PatrolAction, theFormationGoesRoundBackAndForthWithoutTheLoopGrowing)
{
    OrderWorld world;
    SLFormation& ships = world.ships(A.x, A.y);
    ships.addAction(patrolFromAtoC(world, ships), false);

    // C to A, then A to C: the third patrol has just been activated at C.
    runUntilIdle(ships, 8);

    // After two laps, each a patrol and three marches, the queue has the same five entries as
    // after the first activation, so finished actions leave as quickly as new ones arrive.
    EXPECT_TRUE(ships.isWithin(C, 1.0f));
    ASSERT_EQ((std::vector<std::string>{"Patrol", "GoToPoint", "GoToPoint", "GoToPoint", "Patrol"}),
              OrderWorld::names(ships));
    const auto& next = dynamic_cast<const PatrolAction&>(*ships.getActions().back());
    EXPECT_EQ((std::deque<Ogre::Vector2>{C, B, A}), next.getPoints());

    // Clearing the queue also removes the waiting patrol, and with it the only thing that would
    // queue another lap.
    ships.clearActions();
    runUntilIdle(ships, 3);
    EXPECT_EQ(0u, ships.getActionCount());
}

TEST(PatrolAction, aLoopTooLongForTheFuelStartsWithARefuellingDetour)
{
    struct Case
    {
        const char* what;
        bool bases;
        float loopPlusWayHome;   // in tenths of the range
        bool detour;
    };
    // The loop's length plus the way from its end to the base is compared with 0.9 of the range.
    // Without a base there is no detour even at 0.95, as there is nowhere to go.
    const Case cases[] = {
        {"below 0.9 of the range", true, 8.9f, false},
        {"beyond 0.9 of the range", true, 9.1f, true},
        {"no base at all", false, 9.5f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OrderWorld world;
        const StandInRefuelOrders refuel;
        SLFormation& ships = world.ships(100.0f, 1000.0f);
        const float range = ships.getFuelRange();
        // Keeps the leg computed below well above zero.
        ASSERT_GT(range, 200.0f);
        // The loop runs out south and back; the base lies 10 west of the
        // formation, which is also the loop's first point.
        const float leg = (c.loopPlusWayHome * range / 10.0f - 10.0f) / 2.0f;
        // With a range of 1000, 9.1 gives a leg of 450: 900 there and back plus 10 to the base is
        // 910, above the limit of 900. With 8.9 the leg is 440 and the sum 890.
        const Ogre::Vector2 first(100.0f, 1000.0f + leg);
        std::int32_t nearBase = -1;
        if (c.bases)
            nearBase = world.zoneBase(0, "Near", 90.0f, 1000.0f).getId();
        ships.addAction(std::make_unique<GoToPointAction>(&ships, first, 1), false);
        auto patrol = std::make_unique<PatrolAction>(&ships);
        ships.stop();
        // Activated where it was made: the way back to the first point is
        // the whole loop.
        ships.addAction(std::move(patrol), false);

        const std::vector<std::string> names = OrderWorld::names(ships);
        ASSERT_FALSE(names.empty());
        // The detour goes ahead of everything else in the queue, so refuelling comes before the
        // loop.
        EXPECT_EQ(c.detour, names.front() == "GoToBase");
        if (c.detour)
        {
            EXPECT_EQ("FuellingOnBase", names[1]);
            EXPECT_EQ(nearBase, dynamic_cast<const StandInOrder&>(*ships.getActions().front()).getBaseId());
        }
    }
}

TEST(PatrolAction, itsPointsSaveAsPairsAndLoadBackEqual)
{
    OrderWorld world;
    SLFormation& ships = world.ships(12.5f, 3.25f);
    // These fractions have no exact binary form, so equality after loading requires enough digits
    // in the text.
    ships.addAction(std::make_unique<GoToPointAction>(&ships, Ogre::Vector2(0.1f, 1234.5678f), 1), false);
    const PatrolAction saved(&ships);
    const ObjectAttributeRef node = makeObjectAttribute("0");
    ASSERT_TRUE(saved.save(node));

    PatrolAction loaded;
    loaded.setActor(&ships);
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(saved.getPoints(), loaded.getPoints());
    const std::string text = getChildAttribute<StringAttribute>(node, "Points", false)->readValue();
    // Two points make four numbers, and the separator also follows the last one.
    EXPECT_EQ(4u, splitList(text).size());
    EXPECT_EQ('_', text.back());

    const ObjectAttributeRef again = makeObjectAttribute("0");
    loaded.save(again);
    EXPECT_EQ(QMCC::saveTreeToText(AttributeRef(node)), QMCC::saveTreeToText(AttributeRef(again)));
}

TEST(PatrolAction, damagedPointListsLoadWhatTheyHold)
{
    struct Case
    {
        const char* text;
        std::size_t points;
    };
    // A number without a partner makes no point: 1_2_3_ gives one point and 1_2_3_4_ gives two.
    // Loading succeeds in each case, and here without an actor.
    const Case cases[] = {{"", 0}, {"1_2_3_", 1}, {"1__2_", 1}, {"1_2_3_4_", 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const ObjectAttributeRef node = makeObjectAttribute("0");
        writeChildValue<StringAttribute>(node, "Points", std::string(c.text));
        PatrolAction loaded;
        ASSERT_TRUE(loaded.load(node));
        EXPECT_EQ(c.points, loaded.getPoints().size());
    }
}
