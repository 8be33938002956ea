/*
 * Checks how the scout manager keeps its set of scout ids in step with the scouting problem flag
 * on the units and on their formation, and how its settings survive saving and loading. Releasing
 * a scout has to change all three places: the id leaves the set, the unit loses the flag, and the
 * formation's flag follows once none of its airplanes scouts. The load tests cover a full section
 * as well as missing or mistyped values.
 */
#include "SLScoutManager.h"

#include "SLFormationTestSupport.h"

#include <gtest/gtest.h>

namespace
{
const std::uint32_t SCOUTING = SLScoutManager::SCOUTING_PROBLEM;

// An air group whose airplanes are out scouting for it.
struct ScoutingGroup
{
    // The group belongs to the world, so the world must outlive this object.
    explicit ScoutingGroup(SLFormationTestWorld& world) : group(world.formation("Fighter_Group"))
    {
        for (std::int32_t& id : scouts)
        {
            id = world.unit("Airplanes.Fighter");
            group.addUnit(id, false);
            // The unit's flag and the manager's set are separate records, and both have to be
            // filled for a scout to count as being out.
            world.get(id)->setProblem(SCOUTING, true);
            group.getScoutManager().addScout(id);
        }
        // Done after the loop, so that the group's own problems take in the flags just set on its
        // airplanes.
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
    // The test calls no update itself, so clearScouts() has to refresh the group's problems too.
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
    // No unit has the id 77, so there is no flag to clear, yet the id must still leave the set and
    // the other scout must stay.
    manager.removeScout(77);
    EXPECT_EQ(1u, manager.getScouts().size());
}

TEST(SLScoutManager, removeScoutsReleasesTheUnitsOfAFormation)
{
    SLFormationTestWorld world;
    ScoutingGroup scouting(world);
    // The cast picks the constructor: a bare nullptr would fit both the base and the formation
    // pointer.
    SLScoutManager base(static_cast<SLBase*>(nullptr));
    for (std::int32_t id : scouting.scouts)
        base.addScout(id);
    // Not a unit of the group, so it must be left in the set when the formation's scouts are
    // removed.
    base.addScout(50);

    base.removeScouts(scouting.group);
    EXPECT_EQ(std::set<std::int32_t>{50}, base.getScouts());
    for (std::int32_t id : scouting.scouts)
        EXPECT_FALSE(world.get(id)->getProblems() & SCOUTING);
    // The manager here has no owner, so the flag is refreshed on the formation passed in.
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

TEST(SLScoutManager, saveAndLoadKeepTheRingThePeriodAndTheSets)
{
    SLFormationTestWorld world;
    SLFormation& owner = world.formation("Fighter_Group");
    SLScoutManager& scouts = owner.getScoutManager();
    scouts.setPeriod(150);
    scouts.setEnable(false);
    scouts.addScout(4);
    scouts.addScout(12);
    const ObjectAttributeRef parent = makeObjectAttribute("Formation0");
    EXPECT_TRUE(scouts.save(parent));
    const ObjectAttributeRef section = getChildObject(parent, "ScoutManager", false);
    ASSERT_TRUE(section);
    // Each id is followed by an underscore, the last one too, in the ascending order of the set.
    // An empty set writes no entry at all, as the next check shows.
    EXPECT_EQ("4_12_", section->getChild("Scouts")->toString());
    EXPECT_FALSE(section->getChild("ScoutedEnemies"));
    // Written straight into the section to give load() values that the saved manager did not have.
    writeChildValue<FloatAttribute>(section, "ScoutRange", 35.0);
    writeChildValue<StringAttribute>(section, "ScoutedEnemies", "3_");

    SLScoutManager loaded(&owner);
    // Must vanish on loading: a stored list replaces the set and is not added to it.
    loaded.addScout(99);
    EXPECT_TRUE(loaded.load(parent));

    EXPECT_EQ(150, loaded.getPeriod());
    EXPECT_FALSE(loaded.isEnable());
    EXPECT_FLOAT_EQ(35.0f, loaded.getScoutRange());
    EXPECT_FLOAT_EQ(1.0f, loaded.getMaxScoutRange());
    EXPECT_FLOAT_EQ(1.0f, loaded.getScoutSpeed());
    EXPECT_EQ((std::set<std::int32_t>{4, 12}), loaded.getScouts());
    EXPECT_EQ((std::set<std::int32_t>{3}), loaded.getScoutedEnemies());
}

TEST(SLScoutManager, aDamagedSectionKeepsWhatTheManagerHad)
{
    struct Case
    {
        const char* what;
        const char* section;
        std::int32_t period;
        std::size_t scouts;
    };
    // A period of 0 is raised to 1, while an absent one, or one stored as a float, leaves the
    // default 720. In the same way a scout list that is not a string is ignored.
    const Case cases[] = {
        {"no section", "", 720, 1},
        {"a period below one", "<object name=\"ScoutManager\"><integer name=\"Period\" value=\"0\"/></object>", 1, 1},
        {"lists of another type",
         "<object name=\"ScoutManager\"><object name=\"Scouts\"/><float name=\"Period\" value=\"3\"/></object>", 720, 1},
        {"a new list", "<object name=\"ScoutManager\"><string name=\"Scouts\" value=\"5_6_\"/></object>", 720, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        SLScoutManager scouts(&world.formation("Fighter_Group"));
        // Tells a kept set from a replaced one: size 1 means that 9 is still there, and 2 means
        // that 5 and 6 took its place, as merging would give 3.
        scouts.addScout(9);
        const ObjectAttributeRef parent(
            QMCC::parseText(std::string("<root><object name=\"Formation0\">") + c.section + "</object></root>"));

        // Loading reports success in each case, even with no section, so only the values show what
        // was taken over.
        EXPECT_TRUE(scouts.load(parent));

        EXPECT_EQ(c.period, scouts.getPeriod());
        EXPECT_EQ(c.scouts, scouts.getScouts().size());
        EXPECT_TRUE(scouts.isEnable());
    }
}
