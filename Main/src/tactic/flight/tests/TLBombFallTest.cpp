/*
 * Checks the predicted fall time and impact point of a bomb released from an aircraft, for free
 * and for retarded bombs. Expected times come from the closed formula in expectedFallTime(), and
 * expected points from that time multiplied by the slowed horizontal speed. The first tests run
 * over the flat sea or an invented wall. The island tests send the height queries to a real
 * terrain and count them, so that both the accuracy and the cost of the search for the ground are
 * held.
 */
#include "TLBombFall.h"

#include "FlightTestScene.h"
#include "TLTerrainManager.h"
#include "TerrainTestEngine.h"

#include <OgreMath.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using TLBombFallTest = FlightFixture;

// (−v − √(v² − 2 g h)) / g for a fall from `height`.
double expectedFallTime(double vy, double gravity, double height)
{
    // Gravity is passed as a negative number, so this root is the positive one. With -5 m/s, -9.81
    // and 1000 m the square root is 140.16, and (5 - 140.16) / -9.81 gives 13.78 s.
    return (-vy - std::sqrt(vy * vy - 2.0 * gravity * height)) / gravity;
}
}

TEST_F(TLBombFallTest, theFallTimeCountsTheEjectionAndNotTheFlightSpeed)
{
    const double ejected = expectedFallTime(-5.0, -9.81, 1000.0);
    // Pins the helper to a number worked out separately, since the other expectations lean on it.
    ASSERT_NEAR(13.78, ejected, 0.005);
    struct Case
    {
        const char* label;
        Ogre::Vector3 speed;
        float roll;
        bool retarded;
        double seconds;
    };
    // The ejection adds 5 m/s downwards along the aircraft's own axis, so a climb at 20 m/s leaves
    // 15. The retarded bomb gets no such push: it keeps 0.233 of the speed, which turns -10 into
    // -2.33, and falls with a gravity of -1.
    const Case cases[] = {
        {"level at 100 m/s", {100, 0, 0}, 0.0f, false, ejected},
        {"level at 250 m/s", {0, 0, -250}, 0.0f, false, ejected},
        // Banked on its side the push goes sideways.
        {"banked 90 degrees", {100, 0, 0}, 90.0f, false, expectedFallTime(0.0, -9.81, 1000.0)},
        {"climbing", {100, 20, 0}, 0.0f, false, expectedFallTime(15.0, -9.81, 1000.0)},
        {"retarded", {100, -10, 0}, 0.0f, true, expectedFallTime(-2.33, -1.0, 1000.0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnit& plane = body(c.label, TLUnit::UF_IS_PLANE, Ogre::Vector3(0, 1000, 0), c.speed);
        // The roll turns the node and leaves the speed alone, so only the direction of the
        // ejection changes.
        plane.getSceneNode()->roll(Ogre::Degree(c.roll));
        EXPECT_NEAR(c.seconds, calcBombFallTime(&plane, c.retarded), 1e-3);
    }
}

TEST_F(TLBombFallTest, theFallTimeIsNeverBelowAHundredthOfASecond)
{
    struct Case
    {
        const char* label;
        float height;
    };
    // The plain formula would fall short of the limit in these cases. From 0.01 m at 50 m/s it
    // gives about 0.0002 s, and from 20 m under water a negative time.
    for (const Case& c : {Case{"on the surface", 0.0f}, Case{"under water", -20.0f}, Case{"just above", 0.01f}})
    {
        SCOPED_TRACE(c.label);
        TLUnit& low = body(c.label, 0, Ogre::Vector3(0, c.height, 0), Ogre::Vector3(0, -50, 0));
        const float seconds = calcBombFallTime(&low, false);
        EXPECT_TRUE(std::isfinite(seconds));
        EXPECT_GE(seconds, 0.01f);
    }
    // Without a unit the answer is exactly the lower limit.
    EXPECT_EQ(0.01f, calcBombFallTime(nullptr, false));
}

TEST_F(TLBombFallTest, overTheSeaTheImpactPointLiesAheadAtTheAirSlowedSpeed)
{
    const float t = static_cast<float>(expectedFallTime(-5.0, -9.81, 1000.0));
    struct Case
    {
        const char* label;
        Ogre::Vector3 speed;
        bool retarded;
        Ogre::Vector3 expected;
    };
    // Level flight gives the retarded bomb no vertical speed, so it falls for the root of 2000,
    // about 44.7 s.
    const float retardedTime = static_cast<float>(expectedFallTime(0.0, -1.0, 1000.0));
    // The free bomb keeps 0.904 of its horizontal speed on each axis. The level case therefore
    // lands near x = 10 + 13.78 * 90.4, about 1255; the retarded one lands near 10 + 44.7 * 23.3,
    // about 1052.
    const Case cases[] = {
        {"level", {100, 0, 0}, false, {10 + t * 90.4f, 0, 20}},
        {"diagonal", {30, 0, -40}, false, {10 + t * 27.12f, 0, 20 - t * 36.16f}},
        {"retarded", {100, 0, 0}, true, {10 + retardedTime * 23.3f, 0, 20}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnit& plane = body(c.label, TLUnit::UF_IS_PLANE, Ogre::Vector3(10, 1000, 20), c.speed);
        EXPECT_TRUE(calcBombImpactPoint(&plane, c.retarded).positionEquals(c.expected, 0.01f));
    }
    EXPECT_EQ(Ogre::Vector3::ZERO, calcBombImpactPoint(nullptr, false));
}

TEST_F(TLBombFallTest, belowARidgeThePointStaysFinite)
{
    // A wall 500 m high ahead of an aircraft flying at 120 m.
    host.ground = [](float x, float) { return x > 50.0f ? 500.0f : -10.0f; };
    // Beyond x = 50 the ground lies 380 m above the aircraft. Put into the formula, that height
    // makes the value under the root negative, 25 - 7456, and the result would not be a number.
    TLUnit& low = body("low", TLUnit::UF_IS_PLANE, Ogre::Vector3(0, 120, 0), Ogre::Vector3(100, 0, 0));
    const Ogre::Vector3 point = calcBombImpactPoint(&low, false);
    EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z));
    const float seconds = calcBombFallTime(&low, false);
    EXPECT_TRUE(std::isfinite(seconds));
}

namespace
{
// The terrain's sample island under a unit host that asks it for heights;
// an engine of its own, so no unit manager.
class TLBombFallIslandTest : public ::testing::Test
{
protected:
    TLBombFallIslandTest()
    {
        terrain = std::make_unique<TLTerrainManager>(engine.scene->getRootSceneNode(), nullptr);
        terrain->createTerrainFromHeightMap("isle", "sample_isle.png", "Test/Terrain", 64, Ogre::Vector3::ZERO,
                                            Ogre::Vector3::UNIT_SCALE, false);
        // Counts the queries that come through the host; the tests' own calls to the terrain
        // bypass the counter.
        host.ground = [this](float x, float z) {
            ++heightQueries;
            return terrain->getHeight(x, z);
        };
        TLUnitHost::install(&host);
    }
    ~TLBombFallIslandTest() override
    {
        // The units go while their host is still installed, and the global pointer is cleared
        // before the host itself is destroyed.
        units.clear();
        TLUnitHost::install(nullptr);
    }
    TLUnit& plane(const std::string& name, const Ogre::Vector3& position, const Ogre::Vector3& speed)
    {
        units.emplace_back(new TLUnit(name, makeObjectAttribute("plain"), engine.scene->getRootSceneNode()));
        units.back()->Flags = TLUnit::UF_IS_PLANE;
        units.back()->setPosition(position);
        units.back()->Speed = speed;
        return *units.back();
    }

    // Declared first and so destroyed last, since the terrain and the units hang on its scene.
    TerrainTestEngine engine;
    std::unique_ptr<TLTerrainManager> terrain;
    FakeUnitHost host;
    int heightQueries = 0;
    std::vector<TLUnitRef> units;
};
}

TEST_F(TLBombFallIslandTest, overThePlateauThePointMeetsTheGroundWithinTwoMetres)
{
    // The flat plateau in the island's west.
    const Ogre::Vector3 plateau(100, 0, 128);
    // The release below assumes a fall of 900 m from 1000 m, which holds only while the plateau is
    // about 100 m high.
    ASSERT_NEAR(100.0f, terrain->getHeight(plateau.x, plateau.z), 1.0f);
    // Released so that the fall ends on the plateau: the first guess, at sea
    // level, lies beyond it, on the plateau's edge or on the ridge east of it.
    const float t = static_cast<float>(expectedFallTime(-5.0, -9.81, 900.0));
    for (float speed : {40.0f, 80.0f, 120.0f})
    {
        SCOPED_TRACE(speed);
        // Backs off by the distance flown during the 13.05 s fall. At 120 m/s the release lies
        // about 1415 m before the plateau, and a fall to sea level would end some 79 m beyond it.
        const Ogre::Vector3 release(plateau.x - t * speed * 0.904f, 1000, plateau.z);
        TLUnit& bomber = plane("over" + std::to_string(static_cast<int>(speed)), release, Ogre::Vector3(speed, 0, 0));
        // Reset after the aircraft is built, so that only the queries of the call below count.
        heightQueries = 0;
        const Ogre::Vector3 point = calcBombImpactPoint(&bomber, false);
        // The sea test, then at most 21 refinements.
        EXPECT_LE(heightQueries, 1 + 21);
        EXPECT_NEAR(terrain->getHeight(point.x, point.z), point.y, 2.0f);
        EXPECT_NEAR(plateau.x, point.x, 1.0f);
        // The speed has no part along z, so this must be exact.
        EXPECT_EQ(plateau.z, point.z);
    }
}
