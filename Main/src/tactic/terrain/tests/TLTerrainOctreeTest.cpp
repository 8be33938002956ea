/*
 * Checks the octree that files ground triangles into cells, and the box and sphere tests for
 * single triangles. The octree tests fill a TestGround, which keeps the corners and triangles and
 * inserts them into its tree. They then query it by ray or sphere, or walk down to one leaf to see
 * what it holds. The last test needs no tree: it throws random triangles around a box and compares
 * the quick answers with slow clipping and distance arithmetic, leaving out cases too close to
 * call.
 */
#include "TLTerrainOctree.h"
#include "TLTriangleTests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// A side of 100000 halved eight times gives leaves of 390.625. Half the root is 128 such leaves,
// so leaf borders fall on 0 and on multiples of 390.625, which the coordinates in the tests rely
// on.
const Ogre::AxisAlignedBox ROOT_BOX(Ogre::Vector3(-50000.0f), Ogre::Vector3(50000.0f));
const Ogre::Vector3 DOWN(0.0f, -1.0f, 0.0f);

// A ground of horizontal triangles, each given by its corners.
struct TestGround
{
    TLTerrainOctreeNode root{ROOT_BOX, nullptr};
    // Triangles refer to these corners by index, so the vector may reallocate as it grows, but
    // corners must not be reordered or removed. Each insertion and query is handed the same list.
    std::vector<Ogre::Vector3> positions;
    std::vector<SharedRef<TLTerrainTriangle>> triangles;

    const TLTerrainTriangle* add(const Ogre::Vector3& a, const Ogre::Vector3& b, const Ogre::Vector3& c)
    {
        // Taken before the corners go in, so it is the index of the first of them: the second
        // triangle added gets 3, 4 and 5.
        const auto first = std::uint32_t(positions.size());
        positions.insert(positions.end(), {a, b, c});
        triangles.emplace_back(new TLTerrainTriangle{first, first + 1, first + 2});
        root.insert(triangles.back(), positions);
        // The pointer stays good while the ground lives, since a growing vector moves the
        // references and not the triangles.
        return triangles.back().get();
    }
    // A flat right triangle at height y, its right corner at (x, z).
    const TLTerrainTriangle* addFlat(float x, float z, float size, float y)
    {
        // With this corner order the cross product of the edges points down, along the test rays,
        // so the expected hits need a ray test that accepts either side of a triangle.
        return add({x, y, z}, {x + size, y, z}, {x, y, z + size});
    }
    TLRayHit down(float x, float z, bool firstOnly) const
    {
        // Starting at height 1000 makes the expected distance 1000 minus the ground's height:
        // ground at 5 is hit at 995.
        return root.rayIntersect(Ogre::Ray({x, 1000.0f, z}, DOWN), firstOnly, positions);
    }
};

// The leaf whose box holds the point, or null where the tree never split.
const TLTerrainOctreeNode* leafAt(const TLTerrainOctreeNode& root, const Ogre::Vector3& point)
{
    // The root's own box is not tested. A point outside it gives null once the root has split, but
    // an unsplit root is returned for whatever point is asked.
    const TLTerrainOctreeNode* node = &root;
    while (node != nullptr && !node->isLeaf())
    {
        const TLTerrainOctreeNode* next = nullptr;
        // A point on a shared face counts as inside both neighbours, and the child with the lower
        // index wins.
        for (int i = 0; i < 8 && next == nullptr; ++i)
            if (node->getChild(i) != nullptr && node->getChild(i)->getBox().contains(point))
                next = node->getChild(i);
        node = next;
    }
    return node;
}

bool holds(const TLTerrainOctreeNode* leaf, const TLTerrainTriangle* triangle)
{
    // A missing leaf and a leaf without a list both count as not holding the triangle, so callers
    // may pass on what leafAt returns unchecked.
    if (leaf == nullptr || leaf->getTriangles() == nullptr)
        return false;
    const auto& list = *leaf->getTriangles();
    // Compares addresses, so another triangle with equal corners would not count.
    return std::any_of(list.begin(), list.end(), [triangle](const auto& t) { return t.get() == triangle; });
}
}

TEST(TLTerrainOctreeTest, leavesAreEightHalvingsOfTheRootAndHoldTheirTriangles)
{
    TestGround ground;
    const TLTerrainTriangle* triangle = ground.addFlat(1000.0f, 1000.0f, 50.0f, 10.0f);
    // The point falls in the cell from 781.25 to 1171.875 in x and z and from 0 to 390.625 in y,
    // which encloses the whole triangle.
    const TLTerrainOctreeNode* leaf = leafAt(ground.root, {1010.0f, 10.0f, 1010.0f});
    ASSERT_NE(leaf, nullptr);
    EXPECT_FLOAT_EQ(leaf->getBox().getSize().x, 390.625f);
    EXPECT_FLOAT_EQ(leaf->getBox().getSize().y, 390.625f);
    EXPECT_TRUE(holds(leaf, triangle));
    int depth = 0;
    // Counts the steps up to the root, the node without a parent.
    for (const TLTerrainOctreeNode* node = leaf; node->getParent() != nullptr; node = node->getParent())
        ++depth;
    EXPECT_EQ(depth, 8);
    // Only cells that met a triangle hold a list: the one above it, split
    // from the same parent, has none.
    const TLTerrainOctreeNode* above = leafAt(ground.root, {1010.0f, 500.0f, 1010.0f});
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(above->getParent(), leaf->getParent());
    EXPECT_EQ(above->getTriangles(), nullptr);
}

TEST(TLTerrainOctreeTest, triangleAcrossALeafBorderIsFoundFromBothLeaves)
{
    TestGround ground;
    // Leaves meet at x = 390.625.
    const TLTerrainTriangle* triangle = ground.addFlat(300.0f, 100.0f, 200.0f, 5.0f);
    // The triangle spans x from 300 to 500, so these two points lie on it on either side of the
    // border.
    const Ogre::Vector3 left(320.0f, 5.0f, 110.0f);
    const Ogre::Vector3 right(420.0f, 5.0f, 110.0f);
    const TLTerrainOctreeNode* leftLeaf = leafAt(ground.root, left);
    const TLTerrainOctreeNode* rightLeaf = leafAt(ground.root, right);
    // Without this the two checks below could look at one leaf twice and prove nothing about the
    // border.
    ASSERT_NE(leftLeaf, rightLeaf);
    EXPECT_TRUE(holds(leftLeaf, triangle));
    EXPECT_TRUE(holds(rightLeaf, triangle));
    // A ray along the border between the leaves runs on the face of both.
    const Ogre::Vector3 border(390.625f, 5.0f, 110.0f);
    for (const Ogre::Vector3& point : {left, right, border})
    {
        // The distance must be the same from either leaf and on the border: 1000 - 5 = 995.
        const TLRayHit hit = ground.down(point.x, point.z, false);
        EXPECT_TRUE(hit.first) << point;
        EXPECT_FLOAT_EQ(hit.second, 995.0f) << point;
        EXPECT_TRUE(ground.root.intersects(Ogre::Sphere(point + Ogre::Vector3(0, 1, 0), 1.5f), ground.positions));
        // From inside the leaves' height too.
        const Ogre::Ray low(point + Ogre::Vector3(0, 95, 0), DOWN);
        // This ray starts at height 100, within the leaf layer from 0 to 390.625, so its origin is
        // already inside the cells it has to search.
        EXPECT_EQ(ground.root.rayIntersect(low, true, ground.positions), TLRayHit(true, 95.0f)) << point;
    }
}

TEST(TLTerrainOctreeTest, firstOnlyStopsAtTheFirstOctantWhileTheFullQueryFindsTheNearest)
{
    // The two grounds lie on either side of y = 0, the root's middle plane, so the first split
    // already parts them into different octants.
    TestGround ground;
    // The lower octants come first: the deeper ground is met first.
    ground.addFlat(0.0f, 0.0f, 100.0f, -200.0f);
    ground.addFlat(0.0f, 0.0f, 100.0f, 200.0f);
    // From height 1000 the ground at -200 is 1200 away and the one at 200 is 800 away. Stopping at
    // the first hit gives the farther one, so firstOnly answers whether there is a hit, not which
    // is nearest.
    const TLRayHit first = ground.down(10.0f, 10.0f, true);
    const TLRayHit nearest = ground.down(10.0f, 10.0f, false);
    EXPECT_TRUE(first.first);
    EXPECT_FLOAT_EQ(first.second, 1200.0f);
    EXPECT_TRUE(nearest.first);
    EXPECT_FLOAT_EQ(nearest.second, 800.0f);
    // The point shares its column of leaves with both triangles but lies outside them, so reaching
    // a filled leaf must not count as a hit.
    const TLRayHit miss = ground.down(150.0f, 150.0f, false);
    EXPECT_FALSE(miss.first);
}

TEST(TLTerrainOctreeTest, sphereCountsWhenItTouchesAndNotWhenAHundredthAway)
{
    TestGround ground;
    ground.add({0, 0, 0}, {100, 0, 0}, {0, 0, 100});
    struct Case
    {
        const char* what;
        Ogre::Vector3 centre;
        float distance;
    };
    // Each distance is exact by geometry. From (55, 0, 55) the nearest point of the slanted edge
    // is (50, 0, 50), which gives the root of 50; the corner case is a 3-4-5 triangle.
    const Case cases[] = {
        {"edge", {50.0f, 0.0f, -5.0f}, 5.0f},
        {"slanted edge", {55.0f, 0.0f, 55.0f}, std::sqrt(50.0f)},
        {"corner", {-3.0f, 0.0f, -4.0f}, 5.0f},
        {"face", {20.0f, 5.0f, 20.0f}, 5.0f},
    };
    for (const Case& c : cases)
    {
        // The small excess over the exact distance absorbs float rounding, which could otherwise
        // decide a mere touch either way.
        EXPECT_TRUE(ground.root.intersects(Ogre::Sphere(c.centre, c.distance + 1e-4f), ground.positions)) << c.what;
        EXPECT_FALSE(ground.root.intersects(Ogre::Sphere(c.centre, c.distance - 0.01f), ground.positions))
            << c.what;
    }
}

namespace
{
using Polygon = std::vector<Ogre::Vector3>;

// Keeps the part of the polygon where the coordinate `axis` is on the inner
// side of `limit` (below it when `upper`).
Polygon clip(const Polygon& polygon, int axis, double limit, bool upper)
{
    Polygon kept;
    for (std::size_t i = 0; i < polygon.size(); ++i)
    {
        const Ogre::Vector3& p = polygon[i];
        const Ogre::Vector3& q = polygon[(i + 1) % polygon.size()];
        // Signed distances to the limit, zero or more on the kept side, so a corner exactly on the
        // limit stays.
        const double dp = upper ? limit - p[axis] : p[axis] - limit;
        const double dq = upper ? limit - q[axis] : q[axis] - limit;
        if (dp >= 0)
            kept.push_back(p);
        // The edge crosses the limit, so the crossing point joins the outline. With an upper limit
        // of 10, p at 8 and q at 14, dp is 2 and dq is -4, and a third of the way gives 10. The
        // signs differ, so the divisor cannot be zero.
        if ((dp >= 0) != (dq >= 0))
            kept.push_back(p + (q - p) * float(dp / (dp - dq)));
    }
    return kept;
}

// Whether anything of the triangle is left after cutting away all outside
// the box grown by `margin` on every side.
bool clippedMeets(const Ogre::AxisAlignedBox& box, const Polygon& triangle, double margin)
{
    // Cuts by the six faces in turn, each cut working on what the last one left. A negative margin
    // shrinks the box instead.
    Polygon polygon = triangle;
    for (int axis = 0; axis < 3 && !polygon.empty(); ++axis)
    {
        polygon = clip(polygon, axis, box.getMinimum()[axis] - margin, false);
        polygon = clip(polygon, axis, box.getMaximum()[axis] + margin, true);
    }
    return !polygon.empty();
}

double segmentDistance(const Ogre::Vector3& p, const Ogre::Vector3& a, const Ogre::Vector3& b)
{
    const Ogre::Vector3 ab = b - a;
    // The share of the way from a to b nearest to p, clamped so that a point beyond an end
    // measures to that end. The ends must differ, or the division has no meaning.
    const double t = std::clamp(double(ab.dotProduct(p - a)) / ab.squaredLength(), 0.0, 1.0);
    return p.distance(a + ab * float(t));
}

// Distance from p to the triangle: to its plane when the foot lies inside,
// else to the nearest edge.
double triangleDistance(const Ogre::Vector3& p, const Ogre::Vector3& a, const Ogre::Vector3& b,
                        const Ogre::Vector3& c)
{
    const Ogre::Vector3 normal = (b - a).crossProduct(c - a).normalisedCopy();
    const Ogre::Vector3 foot = p - normal * normal.dotProduct(p - a);
    // The normal comes from the same corner order as the edges, so a foot on the inner side gives
    // three values of zero or more whichever way the triangle winds.
    const bool inside = (b - a).crossProduct(foot - a).dotProduct(normal) >= 0 &&
                        (c - b).crossProduct(foot - b).dotProduct(normal) >= 0 &&
                        (a - c).crossProduct(foot - c).dotProduct(normal) >= 0;
    if (inside)
        return std::fabs(normal.dotProduct(p - a));
    return std::min({segmentDistance(p, a, b), segmentDistance(p, b, c), segmentDistance(p, c, a)});
}

// A point on a corner, an edge or a face of the box, picked at random.
Ogre::Vector3 featurePoint(const Ogre::AxisAlignedBox& box, std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int kind = int(random() % 3);   // free coordinates: 0 corner, 1 edge, 2 face
    Ogre::Vector3 point;
    for (int axis = 0; axis < 3; ++axis)
    {
        // The first `kind` axes get any value along the box, the rest snap to its lower or upper
        // face.
        const float t = axis < kind ? unit(random) : float(random() % 2);
        point[axis] = box.getMinimum()[axis] + t * box.getSize()[axis];
    }
    // Without the swap the free axes would always be the first ones. Trading coordinates keeps the
    // point on the box only because the box used is a cube with the same range on each axis.
    std::swap(point[random() % 3], point[random() % 3]);
    return point;
}

struct Agreement
{
    int meets = 0, misses = 0, skipped = 0;
};
}

TEST(TLTriangleTestsTest, boxAndSphereTestsAgreeWithBruteForceNearBoxFeatures)
{
    // A fixed seed, so that a failure comes back on the next run.
    std::mt19937 random(20261216);
    std::uniform_real_distribution<float> offset(-6.0f, 6.0f);
    const Ogre::AxisAlignedBox box(Ogre::Vector3(0.0f), Ogre::Vector3(10.0f));
    const double margin = 1e-3;
    Agreement boxes, spheres;
    for (int i = 0; i < 10000; ++i)
    {
        const Ogre::Vector3 anchor = featurePoint(box, random);
        Polygon triangle;
        for (int corner = 0; corner < 3; ++corner)
            triangle.push_back(anchor + Ogre::Vector3(offset(random), offset(random), offset(random)));
        const Ogre::Vector3 &a = triangle[0], &b = triangle[1], &c = triangle[2];

        // Clipping against a box slightly smaller and one slightly larger brackets the answer.
        // Where both agree it is beyond rounding doubt and serves as the expected value; where
        // they differ the triangle merely grazes the box and is skipped.
        const bool surely = clippedMeets(box, triangle, -margin);
        const bool possibly = clippedMeets(box, triangle, margin);
        if (surely == possibly)
        {
            ASSERT_EQ(TLTriangleTests::boxMeetsTriangle(box, a, b, c), surely) << a << b << c;
            ++(surely ? boxes.meets : boxes.misses);
        }
        else
            ++boxes.skipped;

        // Corners lie up to 6 from the centre on each axis, so a radius of 3 gives plenty of
        // triangles on both sides of the limit.
        const Ogre::Sphere sphere(anchor, 3.0f);
        const double distance = triangleDistance(anchor, a, b, c);
        if (std::fabs(distance - sphere.getRadius()) > margin)
        {
            ASSERT_EQ(TLTriangleTests::sphereMeetsTriangle(sphere, a, b, c), distance < sphere.getRadius())
                << a << b << c;
            ++(distance < sphere.getRadius() ? spheres.meets : spheres.misses);
        }
        else
            ++spheres.skipped;
    }
    // Both answers must have been asked often, and few cases fall on the border.
    for (const Agreement& agreement : {boxes, spheres})
    {
        // Guards the test itself: an agreement reached on nearly all hits or nearly all misses
        // would say little.
        EXPECT_GT(agreement.meets, 2000);
        EXPECT_GT(agreement.misses, 2000);
        EXPECT_LT(agreement.skipped, 100);
    }
}
