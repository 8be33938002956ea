// The opening camera flight's keys over two deployment zones: where the
// camera stands, where it looks and how long each way lasts.

#include "BattlePlacer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct ExpectedKey
{
    Ogre::Vector3 position;
    Ogre::Vector3 direction;
    std::uint32_t duration;
};

void expectNear(const Ogre::Vector3& expected, const Ogre::Vector3& actual, const std::string& label)
{
    EXPECT_NEAR(expected.x, actual.x, 0.01f) << label;
    EXPECT_NEAR(expected.y, actual.y, 0.01f) << label;
    EXPECT_NEAR(expected.z, actual.z, 0.01f) << label;
}

// An island under one corner of the player's zone: the ground rises to 150
// south of z -300 west of the origin; elsewhere the sea floor lies below 0.
float islandGround(float x, float z) { return x < 0.0f && z < -300.0f ? 150.0f : -20.0f; }
}

TEST(BattlePlacerFlightTest, theFlightCirclesTheRivalsZoneAndEndsBehindThePlayersOwn)
{
    // Zones at the origin (first dimension 500) and 4000 east (800).  The
    // keys around the zones are c (-1300, 0, 0), e (-1600, 0, 0),
    // h (-606.218, 150, -350) over the island, l (6161.293, 0, 786.646),
    // m (5400, 0, 0), o (4886.327, 0, -156.283) and t (2227.346, 0, -312.567).
    const std::vector<ExpectedKey> expected = {
        {{-1300.0f, 200.0f, 0.0f}, {7461.293f, 0.0f, 786.646f}, 400},
        {{6161.293f, 200.0f, 786.646f}, {-761.293f, 0.0f, -786.646f}, 250},
        {{5400.0f, 200.0f, 0.0f}, {-513.673f, 0.0f, -156.283f}, 150},
        {{4886.327f, 200.0f, -156.283f}, {-2658.981f, 0.0f, -156.284f}, 250},
        {{2227.346f, 200.0f, -312.567f}, {-2833.564f, 150.0f, -37.433f}, 250},
        {{-606.218f, 350.0f, -350.0f}, {-693.782f, -150.0f, 350.0f}, 150},
        {{-1600.0f, 600.0f, 0.0f}, {300.0f, 0.0f, 0.0f}, 250},
        {{-1300.0f, 400.0f, 0.0f}, {300.0f, -50.0f, 0.0f}, 150},
    };
    const std::vector<TLOverviewPathPoint> flight = BattlePlacer::computeOpeningFlight(
        Ogre::Vector3::ZERO, 500.0f, Ogre::Vector3(4000.0f, 0.0f, 0.0f), 800.0f, islandGround);
    ASSERT_EQ(expected.size(), flight.size());
    for (std::size_t i = 0; i < flight.size(); ++i)
    {
        const std::string label = "key " + std::to_string(i);
        expectNear(expected[i].position, flight[i].position, label + " position");
        expectNear(expected[i].direction, flight[i].direction, label + " direction");
        EXPECT_EQ(expected[i].duration, flight[i].duration) << label;
    }
}

TEST(BattlePlacerFlightTest, theKeysTurnWithTheLineBetweenTheZones)
{
    // The rival's zone lies south: the flight starts north of the player's
    // zone, and the key behind the rival's lies farther south still.
    const std::vector<TLOverviewPathPoint> flight = BattlePlacer::computeOpeningFlight(
        Ogre::Vector3::ZERO, 500.0f, Ogre::Vector3(0.0f, 0.0f, -3000.0f), 800.0f,
        [](float, float) { return -20.0f; });
    ASSERT_EQ(8u, flight.size());
    expectNear({0.0f, 200.0f, 1300.0f}, flight[0].position, "c");
    expectNear({0.0f, 200.0f, -4400.0f}, flight[2].position, "m");
    expectNear({-350.0f, 200.0f, 606.218f}, flight[5].position, "h");
    expectNear({0.0f, 600.0f, 1600.0f}, flight[6].position, "e");
}

TEST(BattlePlacerFlightTest, aPlayerAloneFliesAboutHisOwnZoneWithoutNumbersGoingWrong)
{
    // Without a rival's zone the flight takes the player's twice: the line
    // between them has no length.
    const Ogre::Vector3 zone(1000.0f, 0.0f, -2000.0f);
    const std::vector<TLOverviewPathPoint> flight =
        BattlePlacer::computeOpeningFlight(zone, 500.0f, zone, 500.0f, [](float, float) { return -20.0f; });
    ASSERT_EQ(8u, flight.size());
    for (const TLOverviewPathPoint& key : flight)
    {
        EXPECT_FALSE(key.position.isNaN());
        EXPECT_FALSE(key.direction.isNaN());
    }
}
