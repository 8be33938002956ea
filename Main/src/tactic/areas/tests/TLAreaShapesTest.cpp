/*
 * Pins down how circular and rectangular areas answer questions about points on the ground plane,
 * and how they keep their dimensions. Most tests make their areas with the fixture's two helpers,
 * walk a table of cases and compare the answers with results worked out by hand. Several areas
 * live in one manager at the same time, so the helpers number the names. The scene's log is read
 * as well, because a direction or size that cannot be used shows up there as a warning.
 */
#include "AreaTestScene.h"

#include "TLCircularArea.h"
#include "TLRectangularArea.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

class TLAreaShapesTest : public ::testing::Test, public AreaTestScene
{
protected:
    TLArea* circle(float radius, const Ogre::Vector3& at = Ogre::Vector3::ZERO)
    {
        TLArea* area = manager->createArea("circle" + std::to_string(++mCount), "Circular", "Invisible");
        // Only the radius matters to the tests that use this helper. The second value is a whole
        // number within the limit, so a circle stores it unchanged.
        area->setDimensions(radius, 6.0f);
        area->setPosition(at);
        return area;
    }
    TLArea* rectangle(float width, float depth, const Ogre::Vector3& at = Ogre::Vector3::ZERO)
    {
        TLArea* area = manager->createArea("rectangle" + std::to_string(++mCount), "Rectangular", "Invisible");
        area->setDimensions(width, depth);
        area->setPosition(at);
        return area;
    }

private:
    // Shared by both helpers, so no name repeats within a test. Googletest builds a new fixture
    // for each test, which starts the count again.
    int mCount = 0;
};

namespace
{
// Compares axis by axis, so a failure tells which coordinate is off; the tolerance absorbs float
// rounding from square roots and divisions.
void expectNear(const Ogre::Vector3& expected, const Ogre::Vector3& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-3f);
    EXPECT_NEAR(expected.y, actual.y, 1e-3f);
    EXPECT_NEAR(expected.z, actual.z, 1e-3f);
}
}

TEST_F(TLAreaShapesTest, tellsInsideFromOutsideWithTheirBorders)
{
    // Away from the origin on both axes, so an area that forgot its own position would fail.
    const Ogre::Vector3 at(1000.0f, 0.0f, -500.0f);
    TLArea* round = circle(50.0f, at);
    TLArea* square = rectangle(100.0f, 100.0f, at);
    // The offsets count from the centre. At 35.4, 35.4 the distance is about 50.06, just outside
    // the circle of 50, while each coordinate alone would still be within it.
    struct Case
    {
        const TLArea* area;
        float x, z;
        bool inside;
    };
    // A circle's border is inside, a rectangle's outside.
    const Case cases[] = {
        {round, 50.0f, 0.0f, true},     {round, 0.0f, -50.0f, true},  {round, 35.4f, 35.4f, false},
        {round, 0.0f, 0.0f, true},      {square, 50.0f, 0.0f, false}, {square, 49.9f, 49.9f, true},
        {square, 0.0f, -50.0f, false},  {square, -49.9f, 0.0f, true}, {square, 60.0f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.area->getName() + " " + std::to_string(c.x) + "," + std::to_string(c.z));
        EXPECT_EQ(c.inside, c.area->isInside(at.x + c.x, at.z + c.z));
        // The same ground point 900 up must give the same answer: height plays no part in being
        // inside.
        EXPECT_EQ(c.inside, c.area->isInside(Ogre::Vector3(at.x + c.x, 900.0f, at.z + c.z)));
    }
}

TEST_F(TLAreaShapesTest, answersTheNearestInsideAndOutsidePoints)
{
    // The flag picks the query: true asks for the nearest inside point, false for the nearest
    // outside one. The point's height is expected back unchanged in both.
    struct Case
    {
        const char* label;
        TLArea* area;
        bool inside;
        Ogre::Vector3 point;
        float margin;
        Ogre::Vector3 expected;
    };
    // For the first rectangle the half sizes 50 and 20 less the margin of 30 give 20 and 0, hence
    // x 20 and z 0. The circle of 100 asked from 300, 400, a distance of 500, answers 60, 80: on
    // the full radius, not 10 further in. Going out of a circle adds the margin: 50 + 100 + 5 =
    // 155.
    const Case cases[] = {
        // The margin shrinks each half size, down to nothing.
        {"rectangle in", rectangle(100.0f, 40.0f), true, {100, 7, 100}, 30.0f, {20, 7, 0}},
        {"rectangle in, moved", rectangle(100.0f, 40.0f, {500, 0, 500}), true, {0, 3, 510}, 10.0f, {460, 3, 510}},
        {"rectangle out +z", rectangle(100.0f, 100.0f), false, {10, 0, 20}, 1.0f, {10, 0, 51}},
        {"rectangle out -z", rectangle(100.0f, 100.0f), false, {10, 0, -20}, 1.0f, {10, 0, -51}},
        {"rectangle out -x", rectangle(100.0f, 100.0f), false, {-45, 0, 0}, 2.0f, {-52, 0, 0}},
        // A tie goes to the later side: +x after +z.
        {"rectangle out tie", rectangle(100.0f, 100.0f), false, {40, 0, 40}, 1.0f, {51, 0, 40}},
        {"circle in, margin over radius", circle(1000.0f), true, {5000, 12, 300}, 2000.0f, {0, 12, 0}},
        {"circle in, inside", circle(1000.0f), true, {300, 12, 300}, 10.0f, {300, 12, 300}},
        {"circle in, outside", circle(100.0f), true, {300, 12, 400}, 10.0f, {60, 12, 80}},
        {"circle out", circle(100.0f, {0, 0, 50}), false, {0, 0, 60}, 5.0f, {0, 0, 155}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        expectNear(c.expected, c.inside ? c.area->getNearestInsidePoint(c.point, c.margin)
                                        : c.area->getNearestOutsidePoint(c.point, c.margin));
    }
}

TEST_F(TLAreaShapesTest, leavesAlongADirection)
{
    // Directions need not have unit length; several cases use longer ones to show that only the
    // heading counts.
    struct Case
    {
        const char* label;
        TLArea* area;
        Ogre::Vector3 direction;
        float margin;
        Ogre::Vector3 expected;
    };
    // Half the diagonal plus the margin. A rectangle's margin is added along the direction, about
    // 71.7 in all; pushing both sides out by 1 would give about 72.1.
    const float corner = 50.0f * std::sqrt(2.0f) + 1.0f;
    const Case cases[] = {
        // A circle's margin scales its radius.
        {"circle", circle(200.0f), {0, 0, 5}, 1.0f, {0, 0, 200}},
        {"circle, margin 2", circle(200.0f, {100, 0, 0}), {-3, 0, 0}, 2.0f, {-300, 0, 0}},
        {"rectangle +x", rectangle(100.0f, 100.0f), {1, 0, 0}, 1.0f, {51, 0, 0}},
        {"rectangle -z", rectangle(100.0f, 60.0f, {0, 0, 1000}), {0, 0, -2}, 1.0f, {0, 0, 969}},
        {"rectangle slanted", rectangle(100.0f, 100.0f), {1, 0, 0.5f}, 0.0f, {50, 0, 25}},
        {"rectangle corner", rectangle(100.0f, 100.0f), {-1, 0, -1}, 1.0f,
         Ogre::Vector3(-1, 0, -1).normalisedCopy() * corner},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        expectNear(c.expected, c.area->getOutsidePoint(c.direction, c.margin));
    }
    // Each direction above has a ground part, so none of them may cause the warning that the next
    // test expects.
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(TLAreaShapesTest, aDirectionWithoutGroundPartLeavesTheRectangleByTheNearestSide)
{
    TLArea* square = rectangle(100.0f, 60.0f, {200, 0, 0});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Straight up has a length but no x or z, and zero has neither. NaN compares false with
    // everything, so a plain test for zero would let it through.
    for (const Ogre::Vector3& direction : {Ogre::Vector3::UNIT_Y, Ogre::Vector3::ZERO, Ogre::Vector3(nan, 0, nan)})
        // Equally near the two z sides and the two x sides: +x, the last.
        expectNear({251, 0, 0}, square->getOutsidePoint(direction, 1.0f));
    // Once per area: a ship asks it in every step.
    EXPECT_EQ(1u, log.containing("has no side in a direction").size());
}

TEST_F(TLAreaShapesTest, keepsDimensionsAsTheKindsStoreThem)
{
    // A circle cuts its second dimension to a whole number towards zero, so -2.5 becomes -2 and
    // not -3, and caps it at 4096. A rectangle keeps both values as given, fractions and negative
    // sizes included.
    struct Case
    {
        const char* type;
        float d1, d2;
        float stored1, stored2;
    };
    const Case cases[] = {
        {"Circular", 100.0f, 7.9f, 100.0f, 7.0f},
        {"Circular", 100.0f, -2.5f, 100.0f, -2.0f},
        {"Circular", 100.0f, 1e9f, 100.0f, 4096.0f},
        {"Rectangular", 24000.0f, 12.5f, 24000.0f, 12.5f},
        {"Rectangular", -30.0f, -40.0f, -30.0f, -40.0f},
    };
    int i = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.d2));
        TLArea* area = manager->createArea("a" + std::to_string(i++), c.type, "Solid");
        area->setDimensions(c.d1, c.d2);
        float d1 = 0.0f;
        float d2 = 0.0f;
        area->getDimensions(d1, d2);
        // Exact comparison is fine here: the expected values are all representable as floats.
        EXPECT_EQ(c.stored1, d1);
        EXPECT_EQ(c.stored2, d2);
    }
}

TEST_F(TLAreaShapesTest, aSizeThatIsNoNumberChangesNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const char* type : {"Circular", "Rectangular"})
    {
        SCOPED_TRACE(type);
        TLArea* area = manager->createArea(type, type, "Solid");
        // A valid size first, so that the two refused calls have something to leave in place.
        area->setDimensions(120.0f, 8.0f);
        area->setDimensions(nan, 8.0f);
        area->setDimensions(120.0f, inf);
        float d1 = 0.0f;
        float d2 = 0.0f;
        area->getDimensions(d1, d2);
        EXPECT_EQ(120.0f, d1);
        EXPECT_EQ(8.0f, d2);
    }
    // Two refused calls for each of the two kinds, one warning apiece; the valid calls add none.
    EXPECT_EQ(4u, log.warnings().size());
}
