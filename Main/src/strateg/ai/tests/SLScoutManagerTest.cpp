#include "SLScoutManager.h"

#include "SLFormationTestSupport.h"

#include <gtest/gtest.h>

namespace
{
const std::uint32_t SCOUTING = SLScoutManager::SCOUTING_PROBLEM;

// An air group whose airplanes are out scouting for it.
struct ScoutingGroup
{
    explicit ScoutingGroup(SLFormationTestWorld& world) : group(world.formation("Fighter_Group"))
    {
        for (std::int32_t& id : scouts)
        {
            id = world.unit("Airplanes.Fighter");
            group.addUnit(id, false);
            world.get(id)->setProblem(SCOUTING, true);
            group.getScoutManager().addScout(id);
        }
        group.updateParams();
        group.updateProblems(0);
    }
    SLFormation& group;
    std::int32_t scouts[2] = {-1, -1};
};
}

TEST(SLScoutManager, clearScoutsCallsEveryScoutBack)
{
    SLFormationTestWorld world;
    ScoutingGroup scouting(world);
    ASSERT_TRUE(scouting.group.getProblems() & SCOUTING);

    scouting.group.getScoutManager().clearScouts();
    EXPECT_TRUE(scouting.group.getScoutManager().getScouts().empty());
    EXPECT_FLOAT_EQ(0.0f, scouting.group.getScoutManager().getScoutRange());
    for (std::int32_t id : scouting.scouts)
        EXPECT_FALSE(world.get(id)->getProblems() & SCOUTING);
    EXPECT_FALSE(scouting.group.getProblems() & SCOUTING);
}

TEST(SLScoutManager, removeScoutReleasesOneAirplane)
{
    SLFormationTestWorld world;
    ScoutingGroup scouting(world);
    SLScoutManager& manager = scouting.group.getScoutManager();

    manager.removeScout(scouting.scouts[0]);
    EXPECT_EQ(std::set<std::int32_t>{scouting.scouts[1]}, manager.getScouts());
    EXPECT_FALSE(world.get(scouting.scouts[0])->getProblems() & SCOUTING);
    EXPECT_TRUE(world.get(scouting.scouts[1])->getProblems() & SCOUTING);
    // A missing unit is only taken out of the set.
    manager.addScout(77);
    manager.removeScout(77);
    EXPECT_EQ(1u, manager.getScouts().size());
}

TEST(SLScoutManager, removeScoutsReleasesTheUnitsOfAFormation)
{
    SLFormationTestWorld world;
    ScoutingGroup scouting(world);
    SLScoutManager base(static_cast<SLBase*>(nullptr));
    for (std::int32_t id : scouting.scouts)
        base.addScout(id);
    base.addScout(50);

    base.removeScouts(scouting.group);
    EXPECT_EQ(std::set<std::int32_t>{50}, base.getScouts());
    for (std::int32_t id : scouting.scouts)
        EXPECT_FALSE(world.get(id)->getProblems() & SCOUTING);
    EXPECT_FALSE(scouting.group.getProblems() & SCOUTING);
}

TEST(SLScoutManager, aNewManagerSendsEvery720MinutesAndWithoutAMapUsesTheFixedSpeedFactor)
{
    SLScoutManager manager(static_cast<SLFormation*>(nullptr));
    EXPECT_TRUE(manager.isEnable());
    EXPECT_EQ(720, manager.getPeriod());
    EXPECT_FLOAT_EQ(325.5088f, manager.getSpeedFactor());
    EXPECT_FLOAT_EQ(1.0f, manager.getMaxScoutRange());
}
