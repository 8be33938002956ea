/*
 * Checks a formation's route: its way points, the coloured pieces it is drawn in, moving along it,
 * cutting, saving and its patrol sign. Tests that look at lines or scene nodes build a MarkerBoard
 * first, which supplies the engine, the map root and the "Routes" batch. The others use a bare
 * route, since its geometry and its saved form need no scene. Moving along a route shortens it
 * from the front and also uses up the length limits of its pieces.
 */
#include "SLRoute.h"

#include "BatchLine.h"
#include "SLMarkerTestSupport.h"
#include "WidePolyline.h"

#include <OgreEntity.h>
#include <OgreMath.h>
#include <OgreSubEntity.h>

#include <gtest/gtest.h>

namespace
{
// Appends to whatever points the route already has and returns the same route.
SLRoute& fillRoute(SLRoute& route, const std::vector<Ogre::Vector2>& points)
{
    for (const Ogre::Vector2& point : points)
        route.addPoint(point);
    return route;
}

// Packs the colour through a BatchLine, so the expected value has the same form as the one read
// from a drawn line.
std::uint32_t packed(const Ogre::ColourValue& colour)
{
    return BatchLine(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_X, 1.0f, colour).getColour();
}
}

TEST(SLRoute, aSinglePointIsNeitherDrawnNorShown)
{
    // Declared before the route, so the route is destroyed first, while the lines manager it draws
    // with still exists.
    MarkerBoard board;
    SLRoute route;
    route.addPoint(Ogre::Vector2(10, 10));
    route.draw();
    EXPECT_FALSE(route.isShown());
    for (int piece = 0; piece < SLRoute::PIECE_COUNT; ++piece)
        EXPECT_EQ(nullptr, route.getLine(piece));
    EXPECT_EQ(0u, board.lines->getBatch("Routes", 1)->getLineCount());
}

TEST(SLRoute, theFirstPieceEndsAtItsLimitAndTheNextTakesItsOwnColour)
{
    MarkerBoard board;
    SLRoute route;
    fillRoute(route, {{0, 0}, {300, 0}, {300, 400}});
    // The limit is measured along the path: 300 units use up the first segment and the remaining
    // 200 reach (300, 200) on the second. The next piece starts at that very point, leaving no
    // gap. Map y becomes world z in the drawn points.
    route.setPieceLimit(0, 500);
    route.draw();
    ASSERT_TRUE(route.isShown());
    struct Case
    {
        int piece;
        std::vector<Ogre::Vector3> points;
        Ogre::ColourValue colour;
    };
    const Case cases[] = {
        {0, {{0, 0, 0}, {300, 0, 0}, {300, 0, 200}}, Ogre::ColourValue(1, 1, 0.5f, 1)},
        {1, {{300, 0, 200}, {300, 0, 400}}, Ogre::ColourValue(1, 0, 0, 1)},
    };
    LineBatch* routes = board.lines->getBatch("Routes", 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.piece);
        const WidePolyline* line = route.getLine(c.piece);
        ASSERT_NE(nullptr, line);
        ASSERT_EQ(c.points.size(), line->getPoints().size());
        for (std::size_t k = 0; k < c.points.size(); ++k)
            EXPECT_TRUE(c.points[k].positionEquals(line->getPoints()[k], 1e-3f)) << k;
        EXPECT_EQ(packed(c.colour), line->getColour());
        EXPECT_TRUE(routes->hasLine(line));
    }
    // Piece 1 has no limit set and takes the rest of the route, so nothing is left for piece 2.
    EXPECT_EQ(nullptr, route.getLine(2));
    EXPECT_FLOAT_EQ(700.0f, route.getLength());
    route.clearLines();
    EXPECT_FALSE(route.isShown());
    EXPECT_EQ(0u, routes->getLineCount());
}

TEST(SLRoute, advancingWalksTheDistanceOfTheMinutesAtTheSpeed)
{
    struct Case
    {
        const char* what;
        std::vector<Ogre::Vector2> points;
        float minutes;
        bool passed;
        std::vector<Ogre::Vector2> left;
    };
    // At the speed used below, 60 minutes cover 6 units. In the first row 4 units reach (4, 0),
    // which is dropped, and 2 more lead to (4, 2), the new first point. The result is true only
    // when a way point was passed or reached; distance beyond the last point is lost and that
    // point stays.
    const Case cases[] = {
        {"passes the first point", {{0, 0}, {4, 0}, {4, 10}}, 60, true, {{4, 2}, {4, 10}}},
        {"stops inside a segment", {{0, 0}, {10, 0}}, 60, false, {{6, 0}, {10, 0}}},
        {"reaches the end", {{0, 0}, {3, 0}}, 60, true, {{3, 0}}},
        {"no minutes", {{0, 0}, {10, 0}}, 0, false, {{0, 0}, {10, 0}}},
        {"no points", {}, 60, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLRoute route;
        fillRoute(route, c.points);
        EXPECT_EQ(c.passed, route.advance(c.minutes, 360.0f, 1.0f));
        ASSERT_EQ(c.left.size(), route.getPointCount());
        for (std::size_t k = 0; k < c.left.size(); ++k)
            EXPECT_TRUE(c.left[k].positionEquals(route.getPoints()[k], 1e-4f)) << k;
    }
}

TEST(SLRoute, advancingSpendsThePieceLimitsInOrder)
{
    SLRoute route;
    fillRoute(route, {{0, 0}, {100, 0}});
    route.setPieceLimit(0, 5);
    route.advance(60, 360, 1);
    // Of the 6 units walked, piece 0 pays its 5 and piece 1 the remaining 1. NO_LIMIT is an
    // ordinary number that shrinks like any other limit.
    EXPECT_FLOAT_EQ(0.0f, route.getPieceLimit(0));
    EXPECT_FLOAT_EQ(SLRoute::NO_LIMIT - 1.0f, route.getPieceLimit(1));
    EXPECT_FLOAT_EQ(SLRoute::NO_LIMIT, route.getPieceLimit(2));
    // A spent piece takes nothing more.
    route.advance(10, 360, 1);
    // Ten minutes are 1 unit, and all of it now comes from piece 1; a spent limit stays at 0 and
    // does not turn negative.
    EXPECT_FLOAT_EQ(0.0f, route.getPieceLimit(0));
    EXPECT_FLOAT_EQ(SLRoute::NO_LIMIT - 2.0f, route.getPieceLimit(1));
}

TEST(SLRoute, advancingAShownRouteDrawsItAgain)
{
    MarkerBoard board;
    SLRoute route;
    fillRoute(route, {{0, 0}, {100, 0}});
    route.draw();
    route.advance(60, 360, 1);
    ASSERT_NE(nullptr, route.getLine(0));
    // The drawn line has to start at the new position, 6 units on, without another call of draw().
    EXPECT_TRUE(Ogre::Vector3(6, 0, 0).positionEquals(route.getLine(0)->getPoints().front(), 1e-4f));
}

TEST(SLRoute, clipCutsTheRouteAtTheGivenLength)
{
    struct Case
    {
        const char* what;
        std::vector<Ogre::Vector2> points;
        float result;
        std::vector<Ogre::Vector2> left;
    };
    // The first 50 units are kept whole and the other 50 end halfway down the second segment, at
    // (50, 50). A route shorter than the limit is unchanged, and clip returns the length that
    // remains, here 80.
    const Case cases[] = {
        {"50 + 100 cut at 100", {{0, 0}, {50, 0}, {50, 100}}, 100, {{0, 0}, {50, 0}, {50, 50}}},
        {"80 is shorter", {{0, 0}, {80, 0}}, 80, {{0, 0}, {80, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLRoute route;
        fillRoute(route, c.points);
        EXPECT_FLOAT_EQ(c.result, route.clip(100));
        EXPECT_FLOAT_EQ(c.result, route.getLength());
        ASSERT_EQ(c.left.size(), route.getPointCount());
        for (std::size_t k = 0; k < c.left.size(); ++k)
            EXPECT_TRUE(c.left[k].positionEquals(route.getPoints()[k], 1e-4f)) << k;
    }
}

TEST(SLRoute, theCourseIsTheFirstSegmentsHeadingClockwiseFromMinusY)
{
    struct Case
    {
        const char* what;
        Ogre::Vector2 second;
        float course;
    };
    // Headings lie within one turn from 0, so -x gives three quarters of a turn and not minus one
    // quarter.
    const Case cases[] = {
        {"+x", {10, 0}, Ogre::Math::HALF_PI},
        {"+y", {0, 10}, Ogre::Math::PI},
        {"-x", {-10, 0}, 3 * Ogre::Math::HALF_PI},
        {"-y", {0, -10}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLRoute route;
        fillRoute(route, {{0, 0}, c.second});
        EXPECT_NEAR(c.course, route.getCourse(), 1e-5f);
    }
    SLRoute single;
    single.addPoint(Ogre::Vector2(5, 5));
    // A single point has no segment to take a heading from, and the course is then 0.
    EXPECT_FLOAT_EQ(0.0f, single.getCourse());
}

TEST(SLRoute, anglesAreReducedIntoOneTurn)
{
    struct Case
    {
        double angle;
        float reduced;
    };
    // In the first row the 1e-9 is lost when the angle is narrowed to float, which leaves a whole
    // turn that must come back as 0. Five half turns lose two whole turns and leave PI.
    const Case cases[] = {
        {2 * 3.14159265358979 - 1e-9, 0.0f},
        {-Ogre::Math::HALF_PI, 3 * Ogre::Math::HALF_PI},
        {5 * Ogre::Math::PI, Ogre::Math::PI},
        {1.0, 1.0f},
        {0.0, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.reduced, normaliseAngle(float(c.angle)), 1e-5f) << c.angle;
}

TEST(SLRoute, aSavedRouteLoadsBackAndSavesTheSame)
{
    SLRoute route;
    fillRoute(route, {{1.5f, 2.0f}, {3.0f, 4.0f}});
    // No board exists here, yet drawing still marks the route as shown. That mark is saved as
    // IsShow and restored on loading.
    route.draw();
    const ObjectAttributeRef first = makeObjectAttribute("Formation");
    ASSERT_TRUE(route.save(first));
    SLRoute loaded;
    ASSERT_TRUE(loaded.load(first));
    ASSERT_EQ(2u, loaded.getPointCount());
    EXPECT_EQ(Ogre::Vector2(1.5f, 2.0f), loaded.getPoints()[0]);
    EXPECT_EQ(Ogre::Vector2(3.0f, 4.0f), loaded.getPoints()[1]);
    EXPECT_TRUE(loaded.isShown());
    const ObjectAttributeRef second = makeObjectAttribute("Formation");
    ASSERT_TRUE(loaded.save(second));
    const ObjectAttributeRef section = getChildObject(second, "Route", false);
    ASSERT_TRUE(section);
    EXPECT_EQ(readChildValue<StringAttribute>(getChildObject(first, "Route", false), "WayPoints", "", false, ""),
              readChildValue<StringAttribute>(section, "WayPoints", "", false, ""));
    // Each coordinate is followed by an underscore, the last one too, and whole numbers carry no
    // decimals.
    EXPECT_EQ("1.5_2_3_4_", readChildValue<StringAttribute>(section, "WayPoints", "", false, ""));
    EXPECT_TRUE(readChildValue<BooleanAttribute>(section, "IsShow", false, false, ""));
}

// A point needing all of a float's digits comes back bit-equal, so that a
// formation loaded on its way sails on from where it stood.
TEST(SLRoute, aSavedRouteKeepsEveryDigitOfItsPoints)
{
    SLRoute route;
    const Ogre::Vector2 start(3487.5498f, 810.64819f);
    const Ogre::Vector2 end(2987.1533f, 1238.3977f);
    fillRoute(route, {start, end});
    const ObjectAttributeRef saved = makeObjectAttribute("Formation");
    ASSERT_TRUE(route.save(saved));
    SLRoute loaded;
    ASSERT_TRUE(loaded.load(saved));
    ASSERT_EQ(2u, loaded.getPointCount());
    // Compared exactly, not within a tolerance: written with six digits, 3487.5498 would come back
    // as 3487.55 and fail.
    EXPECT_EQ(start, loaded.getPoints()[0]);
    EXPECT_EQ(end, loaded.getPoints()[1]);
}

TEST(SLRoute, loadingIgnoresAnOddPieceAndAMissingSection)
{
    const ObjectAttributeRef parent = makeObjectAttribute("Formation");
    const ObjectAttributeRef section = getChildObject(parent, "Route", true);
    // The empty piece between the two underscores is skipped, so the numbers pair up as (1, 2) and
    // (3, 4). The 5 has no partner and is dropped. IsShow is absent, which counts as not shown.
    writeChildValue<StringAttribute>(section, "WayPoints", "1_2__3_4_5_");
    SLRoute route;
    ASSERT_TRUE(route.load(parent));
    ASSERT_EQ(2u, route.getPointCount());
    EXPECT_EQ(Ogre::Vector2(3, 4), route.getPoints()[1]);
    EXPECT_FALSE(route.isShown());

    SLRoute untouched;
    untouched.addPoint(Ogre::Vector2(7, 8));
    // A missing section is no failure: load returns true and the route keeps the points it had.
    EXPECT_TRUE(untouched.load(makeObjectAttribute("Formation")));
    ASSERT_EQ(1u, untouched.getPointCount());
    EXPECT_EQ(Ogre::Vector2(7, 8), untouched.getPoints()[0]);
}

TEST(SLRoute, thePatrolSignStandsOnTheLastPointOnce)
{
    MarkerBoard board;
    board.host.objectScale = 2.0f;
    SLRoute route;
    fillRoute(route, {{10, 20}, {30, 40}});
    route.createPatrolSign(17);
    ASSERT_TRUE(board.scene->hasSceneNode("PatrolSign17"));
    Ogre::SceneNode* sign = board.scene->getSceneNode("PatrolSign17");
    EXPECT_EQ(sign, route.getPatrolSign());
    EXPECT_EQ(board.host.mapRoot, sign->getParent());
    // The last point (30, 40) gives x and z, the height is fixed at 5, and the scale is the host's
    // object scale of 2.
    EXPECT_EQ(Ogre::Vector3(30, 5, 40), sign->getPosition());
    EXPECT_EQ(Ogre::Vector3(2, 2, 2), sign->getScale());
    Ogre::Entity* entity = board.scene->getEntity("PatrolSign17");
    EXPECT_EQ("SL/RouteCycle", entity->getSubEntity(0)->getMaterialName());
    EXPECT_EQ(30, entity->getRenderQueueGroup());
    EXPECT_EQ("BasePict", entity->getMesh()->getName());

    // While a sign stands, further calls change nothing, even with another id, so no PatrolSign18
    // appears.
    route.createPatrolSign(17);
    route.createPatrolSign(18);
    EXPECT_FALSE(board.scene->hasSceneNode("PatrolSign18"));

    // Takes away both the node and the entity and resets the pointer, which frees the name for a
    // later sign.
    route.removeDrawing();
    EXPECT_FALSE(board.scene->hasSceneNode("PatrolSign17"));
    EXPECT_FALSE(board.scene->hasEntity("PatrolSign17"));
    EXPECT_EQ(nullptr, route.getPatrolSign());
}

TEST(SLRoute, thePatrolSignUsesTheBasePictureMeshWhoeverMadeIt)
{
    MarkerBoard board;
    // The mesh is made under the sign's mesh name before any route asks for it. Both signs must
    // then use this same object; the differing ids keep their scene names apart.
    const Ogre::MeshPtr made = Ogre::MeshManager::getSingleton().createPlane(
        "BasePict", Ogre::RGN_DEFAULT, Ogre::Plane(Ogre::Vector3::UNIT_Y, 0.0f), 32, 32, 1, 1, true, 1, 1, 1,
        Ogre::Vector3::NEGATIVE_UNIT_Z);
    SLRoute first;
    SLRoute second;
    fillRoute(first, {{10, 20}});
    fillRoute(second, {{50, 60}});
    first.createPatrolSign(1);
    second.createPatrolSign(2);
    EXPECT_EQ(made.get(), board.scene->getEntity("PatrolSign1")->getMesh().get());
    EXPECT_EQ(made.get(), board.scene->getEntity("PatrolSign2")->getMesh().get());
}

TEST(SLRoute, thePatrolSignOfAnEmptyRouteStandsOffTheBoard)
{
    MarkerBoard board;
    SLRoute route;
    route.createPatrolSign(3);
    // With no last point to stand on, the sign goes to -1000 on both axes, outside the board's 0
    // to 640.
    EXPECT_EQ(Ogre::Vector3(-1000, 5, -1000), board.scene->getSceneNode("PatrolSign3")->getPosition());
    // Nobody made the mesh beforehand in this test, so creating the sign had to make it.
    EXPECT_TRUE(Ogre::MeshManager::getSingleton().resourceExists("BasePict", Ogre::RGN_DEFAULT));
}
