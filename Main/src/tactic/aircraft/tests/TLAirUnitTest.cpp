#include "AircraftTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace
{
class TLAirUnitTest : public AircraftFixture
{
};
} // namespace

TEST_F(TLAirUnitTest, constructionSetsTheAircraftsRangesAndDefaults)
{
    defineAircraft("ct_plane");
    TLAirUnit& plane = makeOwner<TLAirUnit>("p", "ct_plane", TLUnit::UF_UPDATEABLE);
    const TLAirUnit fresh("ct_fresh", makeObjectAttribute("ct_plane"), unitRoot);
    EXPECT_NE(0u, fresh.Flags & TLUnit::UF_IS_PLANE);
    EXPECT_FALSE(plane.isShip());
    EXPECT_TRUE(plane.isMovable());
    EXPECT_FLOAT_EQ(3000.0f, fresh.EnemyVisibilityRange);
    EXPECT_FLOAT_EQ(600.0f, fresh.EnemySubmarinesVisibilityRange);
    EXPECT_FLOAT_EQ(7000.0f * 7000.0f, fresh.VisibilityRangeSq);
    EXPECT_FLOAT_EQ(200.0f, fresh.CrSpeed);
    EXPECT_FLOAT_EQ(100.0f, fresh.MaxFuel);
    EXPECT_FLOAT_EQ(12.0f, fresh.EPR);
    EXPECT_FLOAT_EQ(0.2f, fresh.DFuel);
    // What the flight commands and the action panel read before any order.
    EXPECT_FALSE(fresh.IsKamikadzeEnabled);
    EXPECT_TRUE(fresh.IsAutolandingEnabled);
    EXPECT_FALSE(fresh.IsCheckingHeight);
    EXPECT_FLOAT_EQ(300.0f, fresh.FlyingHeightMin);
    EXPECT_FLOAT_EQ(800.0f, fresh.FlyingHeightMax);
}

TEST_F(TLAirUnitTest, classSetsAltitudeBandDistanceAndPriorities)
{
    struct Case
    {
        const char* icon;
        float low;
        float high;
        std::int32_t activity;
        std::int32_t distance;
        std::array<std::uint8_t, 8> priorities;
    };
    const Case cases[] = {
        {"Fighter", 300.0f, 800.0f, 3, 3, {6, 7, 5, 1, 1, 1, 1, 1}},
        {"Pikir", 500.0f, 700.0f, 3, 1, {1, 1, 1, 7, 5, 1, 1, 6}},
        {"TorpedoBomber", 200.0f, 300.0f, 3, 1, {1, 1, 1, 7, 5, 1, 1, 6}},
        {"Bomber", 1200.0f, 1500.0f, 3, 1, {1, 1, 1, 7, 5, 1, 1, 6}},
        {"Scout", 1200.0f, 1500.0f, 2, 1, {1, 1, 1, 1, 1, 1, 5, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.icon);
        defineAircraft(std::string("cb_") + c.icon, c.icon);
        const TLAirUnit& plane = addAircraft("p", std::string("cb_") + c.icon);
        EXPECT_FLOAT_EQ(c.low, plane.FlyingHeightMin);
        EXPECT_FLOAT_EQ(c.high, plane.FlyingHeightMax);
        EXPECT_EQ(c.activity, plane.ActivityType);
        EXPECT_EQ(c.distance, plane.DistanceType);
        std::array<std::uint8_t, 8> priorities{};
        plane.getPriorityTargets(priorities.data());
        EXPECT_EQ(c.priorities, priorities);
    }
}
