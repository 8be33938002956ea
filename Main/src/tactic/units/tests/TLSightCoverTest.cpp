/*
 * Compares a cover of sight circles with a plain check of every circle. A cover is filled with
 * add(), sealed and then asked about points, and clear() makes it ready to be filled again. Random
 * fleets supply the bulk of the comparisons, while hand-picked points cover circle edges, height,
 * infinite and not-a-number values, and circles added after sealing.
 */
#include "TLSightCover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
struct Circle
{
    Ogre::Vector3 centre;
    float radius;
};

// The reference answer: distance is taken in all three axes and the edge itself counts as seen. A
// centre that is not a number makes the comparison false, so such a circle sees nothing.
bool seenByAny(const std::vector<Circle>& circles, const Ogre::Vector3& point)
{
    return std::any_of(circles.begin(), circles.end(), [&point](const Circle& c) {
        return (point - c.centre).squaredLength() <= c.radius * c.radius;
    });
}

TLSightCover coverOf(const std::vector<Circle>& circles)
{
    TLSightCover cover;
    for (const Circle& c : circles)
        cover.add(c.centre, c.radius);
    cover.seal();
    return cover;
}

// Fleets 40 km apart (some on negative coordinates), each a cluster of eyes
// of 2 to 9 km; one lookout sees 15 km.
std::vector<Circle> fleets(std::mt19937& random, int fleetCount, int eyesPerFleet)
{
    std::uniform_real_distribution<float> spread(-1500.0f, 1500.0f);
    std::uniform_real_distribution<float> sight(2000.0f, 9000.0f);
    std::vector<Circle> circles;
    for (int f = 0; f < fleetCount; ++f)
    {
        // Bases lie on a grid four wide: fleet 0 stands at (-80000, -40000), and fleet 5 has 5 % 4
        // - 2 = -1 and 5 / 4 - 1 = 0, which gives (-40000, 0).
        const Ogre::Vector3 base(static_cast<float>(f % 4 - 2) * 40000.0f, 0.0f, static_cast<float>(f / 4 - 1) * 40000.0f);
        for (int e = 0; e < eyesPerFleet; ++e)
            circles.push_back({base + Ogre::Vector3(spread(random), 0.0f, spread(random)), sight(random)});
    }
    // The lookout shares the base point of fleet 0, and its sight is the longest of all, well
    // above the 9000 limit of the others.
    circles.push_back({Ogre::Vector3(-80000.0f, 0.0f, -40000.0f), 15000.0f});
    return circles;
}
}

TEST(TLSightCoverTest, aPointIsSeenExactlyWhenSomeCircleHoldsIt)
{
    // A fixed seed gives the same fleets on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 random(7);
    struct Case
    {
        int fleetCount;
        int eyesPerFleet;
    };
    // A short list is scanned, longer ones are sorted by square.
    for (const Case& c : {Case{1, 10}, Case{8, 25}, Case{12, 40}})
    {
        SCOPED_TRACE(c.fleetCount * c.eyesPerFleet);
        // With the lookout the three lists hold 11, 201 and 481 circles.
        const std::vector<Circle> circles = fleets(random, c.fleetCount, c.eyesPerFleet);
        const TLSightCover cover = coverOf(circles);
        // The sampled area reaches past the outermost fleets on every side, so both answers turn
        // up.
        std::uniform_real_distribution<float> x(-100000.0f, 80000.0f);
        std::uniform_real_distribution<float> z(-60000.0f, 60000.0f);
        std::uniform_real_distribution<float> height(0.0f, 3000.0f);
        int seen = 0;
        for (int i = 0; i < 20000; ++i)
        {
            const Ogre::Vector3 point(x(random), height(random), z(random));
            const bool expected = seenByAny(circles, point);
            ASSERT_EQ(cover.covers(point), expected) << point;
            seen += expected ? 1 : 0;
        }
        // Guards against a hollow pass: if hardly any point were seen, a cover that always said no
        // would nearly agree.
        EXPECT_GT(seen, 100);
        // Just inside and just beyond each circle's edge, in every direction.
        for (const Circle& circle : circles)
            for (const Ogre::Vector3 direction : {Ogre::Vector3::UNIT_X, Ogre::Vector3::NEGATIVE_UNIT_X,
                                                  Ogre::Vector3::UNIT_Z, Ogre::Vector3::NEGATIVE_UNIT_Z,
                                                  Ogre::Vector3(0.6f, 0.0f, -0.8f)})
                for (const float reach : {circle.radius * 0.999f, circle.radius * 1.001f})
                {
                    // Each direction has length 1 (0.36 + 0.64 for the slanted one), so a radius
                    // of 5000 is tried at 4995 and 5005. The outer point may still lie in a
                    // neighbouring circle, which is why the expected answer comes from
                    // seenByAny().
                    const Ogre::Vector3 point = circle.centre + direction * reach;
                    ASSERT_EQ(cover.covers(point), seenByAny(circles, point)) << point;
                }
    }
}

TEST(TLSightCoverTest, heightCountsAndFarOrBrokenValuesAreStillAnsweredRight)
{
    std::mt19937 random(11);
    std::vector<Circle> circles = fleets(random, 8, 10);
    const Circle first = circles.front();
    // Straight above the eyes but higher than the farthest sight.
    EXPECT_FALSE(coverOf(circles).covers(first.centre + Ogre::Vector3(0.0f, 15100.0f, 0.0f)));
    // Inside the first eye's own sphere, so it is seen even though it lies high above the squares.
    EXPECT_TRUE(coverOf(circles).covers(first.centre + Ogre::Vector3(0.0f, first.radius - 10.0f, 0.0f)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(coverOf(circles).covers(Ogre::Vector3(nan, 0.0f, 0.0f)));
    EXPECT_FALSE(coverOf(circles).covers(Ogre::Vector3(1e30f, 0.0f, 1e30f)));

    struct Case
    {
        const char* what;
        Circle extra;
        Ogre::Vector3 point;
        bool seen;
    };
    // Worked out by hand: the far point is about 54 from its eye (50 along, 20 up), within the
    // 100. The broken centre must not cover a point that lies far from all fleets, and an infinite
    // radius holds any finite distance.
    const Case cases[] = {
        {"an eye beyond the numbered squares", {Ogre::Vector3(1e30f, 0.0f, 0.0f), 5000.0f},
         Ogre::Vector3(1e30f, 0.0f, 100.0f), true},
        {"an endless sight", {Ogre::Vector3(0.0f), std::numeric_limits<float>::infinity()},
         Ogre::Vector3(3e6f, 0.0f, -3e6f), true},
        {"a broken centre", {Ogre::Vector3(nan, 0.0f, 0.0f), 5000.0f}, Ogre::Vector3(-200000.0f, 0.0f, 0.0f),
         false},
        {"a far point", {Ogre::Vector3(200000.0f, 0.0f, 0.0f), 100.0f}, Ogre::Vector3(200050.0f, 20.0f, 0.0f),
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Circle> with = circles;
        with.push_back(c.extra);
        const TLSightCover cover = coverOf(with);
        EXPECT_EQ(cover.covers(c.point), c.seen);
        // One odd circle must not spoil the answers for the ordinary ones.
        EXPECT_EQ(cover.covers(first.centre), true);
    }
}

TEST(TLSightCoverTest, clearingForgetsEveryCircle)
{
    std::mt19937 random(3);
    const std::vector<Circle> circles = fleets(random, 8, 12);
    TLSightCover cover = coverOf(circles);
    // Without this the later refusals would prove nothing.
    ASSERT_TRUE(cover.covers(circles[5].centre));
    cover.clear();
    // Sealing with no circles at all must work too, and then nothing is seen.
    cover.seal();
    EXPECT_FALSE(cover.covers(circles[5].centre));
    // Filled again with other circles, it answers for those alone.
    for (const Circle& c : circles)
        cover.add(c.centre + Ogre::Vector3(500000.0f, 0.0f, 0.0f), c.radius);
    // The shift of 500000 is far beyond any sight, so the old centre can be seen only if an old
    // circle has survived.
    cover.seal();
    EXPECT_FALSE(cover.covers(circles[5].centre));
    EXPECT_TRUE(cover.covers(circles[5].centre + Ogre::Vector3(500000.0f, 0.0f, 0.0f)));
    // One more added after sorting is seen at once.
    cover.add(Ogre::Vector3(-700000.0f, 0.0f, 0.0f), 50.0f);
    // No seal() follows the late add(). The point is about 22 from the new centre (20 along, 10
    // up), within the 50, and the circles sealed earlier must go on answering.
    EXPECT_TRUE(cover.covers(Ogre::Vector3(-700020.0f, 10.0f, 0.0f)));
    EXPECT_TRUE(cover.covers(circles[5].centre + Ogre::Vector3(500000.0f, 0.0f, 0.0f)));
}
