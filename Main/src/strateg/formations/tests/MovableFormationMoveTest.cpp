/*
 * Tests moving a formation along its route on a small test map: arrival, course, zone membership
 * and detection. A fresh world places the formation, its speed is set so that one move covers a
 * chosen distance, a route is filled in, and move() is then called and the formation's state read
 * back. Route, position and speed all have to be set before move(), since the expected numbers
 * follow from them.
 */
#include "MovableFormation.h"

#include "SLFormationMapTestSupport.h"

#include <gtest/gtest.h>

namespace
{
void fillMarchRoute(SLFormation& formation, std::initializer_list<Ogre::Vector2> points)
{
    // Cleared first so that the route holds just the given points and the remaining count can be
    // compared exactly.
    formation.getRoute().clear();
    for (const Ogre::Vector2& point : points)
        formation.getRoute().addPoint(point);
}
}

TEST(MovableFormation, moveReportsTheArrivalInTheMinuteAfterTheEnd)
{
    SLFormationMapWorld world;
    SLFormation& formation = world.placed(10.0f, 10.0f);
    formation.setTask(FT_MARCH);
    formation.setSpeed(world.speedFor(6.0f));
    fillMarchRoute(formation, {{10.0f, 10.0f}, {20.0f, 10.0f}});

    struct Step { float x; bool result; std::size_t pointsLeft; };
    // Six units a move: 10 to 16 keeps both points, and the next move would reach 22 but stops at
    // 20 with one point left. Arrival is reported one call later, when false comes back and the
    // route empties. A further call on the empty route returns true again.
    const Step steps[] = {{16.0f, true, 2}, {20.0f, true, 1}, {20.0f, false, 0}, {20.0f, true, 0}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.x);
        EXPECT_EQ(step.result, formation.move());
        EXPECT_NEAR(step.x, formation.getPosX(), 0.01f);
        EXPECT_FLOAT_EQ(10.0f, formation.getPosY());
        EXPECT_EQ(step.pointsLeft, formation.getRoute().getPointCount());
    }
}

TEST(MovableFormation, theCourseFollowsOnlyWaypointsPassedOnLongerRoutes)
{
    struct Case
    {
        const char* what;
        float step;
        std::initializer_list<Ogre::Vector2> route;
        float course;
    };
    // Eight units pass the waypoint six units away, so the course turns to PI for the leg towards
    // larger y; two units fall short of it. The last route also heads towards larger y, so its 0
    // shows that passing the end sets no course.
    const Case cases[] = {
        {"a waypoint passed on a three-point route", 8.0f, {{10, 10}, {16, 10}, {16, 30}}, Ogre::Math::PI},
        {"no waypoint passed", 2.0f, {{10, 10}, {16, 10}, {16, 30}}, 0.0f},
        {"the end of a two-point route passed", 8.0f, {{10, 10}, {10, 16}}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationMapWorld world;
        SLFormation& formation = world.placed(10.0f, 10.0f);
        formation.setSpeed(world.speedFor(c.step));
        fillMarchRoute(formation, c.route);
        formation.move();
        EXPECT_NEAR(c.course, formation.getCourse(), 0.0001f);
    }
}

TEST(MovableFormation, crossingAZoneBorderMovesTheFormationBetweenTheZonesSets)
{
    SLFormationMapWorld world;
    SLFormation& formation = world.placed(100.0f, 10.0f);
    ASSERT_EQ(0, formation.getZoneId());
    ASSERT_TRUE(world.zones->getZone(0)->getFormations().contains(&formation));
    // Forty units take x from 100 to 140, across the border between zones 0 and 1.
    formation.setSpeed(world.speedFor(40.0f));
    fillMarchRoute(formation, {{100.0f, 10.0f}, {200.0f, 10.0f}});
    formation.move();
    EXPECT_EQ(1, formation.getZoneId());
    EXPECT_FALSE(world.zones->getZone(0)->getFormations().contains(&formation));
    EXPECT_TRUE(world.zones->getZone(1)->getFormations().contains(&formation));

    // Linked to zone 1 by hand, so that updateZone() has both an id and a set entry to undo.
    SLFormation& unplaced = world.formation();
    unplaced.setZoneId(1);
    world.zones->getZone(1)->getFormations().link(&unplaced);
    unplaced.updateZone();
    EXPECT_EQ(-1, unplaced.getZoneId());
    EXPECT_FALSE(world.zones->getZone(1)->getFormations().contains(&unplaced));
}

TEST(MovableFormation, detectionCountsRiseAndFallButNotInMissionMode)
{
    SLFormationMapWorld world;
    struct Case { const char* what; bool mission; int start; bool up; bool reset; int count; };
    // Mission mode blocks lowering and resetting but not raising: 2 stays 2, or becomes 3.
    const Case cases[] = {
        {"raised", false, 0, true, false, 1},
        {"lowered", false, 2, false, false, 1},
        {"lowered at 0 stays 0", false, 0, false, false, 0},
        {"reset", false, 3, false, true, 0},
        {"not lowered in a mission", true, 2, false, false, 2},
        {"not reset in a mission", true, 2, false, true, 2},
        {"raised in a mission", true, 2, true, false, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.host.missionMode = c.mission;
        SLFormation& formation = world.placed(10.0f, 10.0f, 1);
        formation.setVisibleForEnemy(c.start);
        formation.changeDetection(c.up, c.reset);
        EXPECT_EQ(c.count, formation.getVisibleForEnemy());
    }
}

TEST(MovableFormation, anEnemyLostByEveryFinderTurnsInvisible)
{
    SLFormationMapWorld world;
    SLFormation& formation = world.placed(10.0f, 10.0f, 1);
    formation.changeDetection(true, false);
    EXPECT_TRUE(formation.isVisible());
    formation.changeDetection(false, false);
    EXPECT_FALSE(formation.isVisible());
}
