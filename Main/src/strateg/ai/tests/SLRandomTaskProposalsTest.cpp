/*
 * Checks the functions that propose a random task: a building to make, a building to destroy or a
 * technology to research. They draw from the random table of OgreExt::Math, which the tests share
 * with them, so a test builds the table from a known seed just before the call. Taking one more
 * draw afterwards and comparing it with drawAfter() shows how many draws the call used. A refused
 * proposal has have set to false and usually the placeholders "none" and 1 day. The last test
 * reads the same proposals through their Lua functions.
 */
#include "SLBaseBuilderTestSupport.h"
#include "SLTechnologyTestSupport.h"

#include "SLRandomTaskManager.h"

#include <OgreExt/Math.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// The draw that follows `draws` draws of the table built from the seed.
float drawAfter(std::uint32_t seed, int draws)
{
    // Starts the shared table afresh, so a caller must take the draw it wants to compare before
    // calling this.
    OgreExt::Math::buildRandTable(seed);
    for (int k = 0; k < draws; ++k)
        OgreExt::Math::RangeRandom(0.0f, 1.0f);
    // With draws at 0 this is the very first draw of the seed, which means that the tested call
    // drew nothing.
    return OgreExt::Math::RangeRandom(0.0f, 1.0f);
}

struct Proposed
{
    bool have;
    std::string base;
    std::int32_t time;
    std::string subject;
};

Proposed proposed(const SLRandomTaskProposal& proposal)
{
    // Subject is a building kind or a technology name, depending on which function made the
    // proposal.
    return {proposal.have, proposal.base, proposal.time, proposal.subject};
}

TEST(SLRandomTaskProposals, aBuildingIsProposedOnlyOnALocalBaseThatCanStartItSoon)
{
    struct Case
    {
        const char* what;
        const char* labour;
        std::uint8_t owner;
        bool have;
    };
    // The labour value decides the length of the work: 4000 stays under the limit of 300 days,
    // 12000 does not.
    const std::vector<Case> cases = {
        {"a local base", "4000", 0, true},
        {"only a foreign base", "4000", 1, false},
        {"work of 300 days or more", "12000", 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Several seeds, because both the building and the days added to it are drawn.
        for (const std::uint32_t seed : {1u, 2u, 3u})
        {
            BuilderWorld world;
            // A foreign base stands in every case and must never be the one proposed; the second
            // base is local or foreign as the case says.
            taskBase(world, 100, "Base2", 1);
            SLBase& base = taskBase(world, 100, "Base1", c.owner);
            // Both kinds get the same labour, so the outcome does not hang on which of them is
            // drawn.
            for (const char* kind : {"House", "Artillery"})
                world.host.params->getOrCreateByPath(AttributePath(std::string("Buildings.") + kind + ".Labor"),
                                                     ATTR_FLOAT)
                    ->fromString(c.labour);
            // The building each base offers comes first from the same table.
            OgreExt::Math::buildRandTable(seed);
            // Asks the base itself for its offer to learn the expected kind and days.
            std::string kind;
            std::int32_t offered = 0;
            base.getRandomValidBuilding(kind, offered);
            // Without this second start the manager would go on from the draws used above and
            // could pick another building.
            OgreExt::Math::buildRandTable(seed);
            const Proposed got = proposed(SLRandomTaskManager::getParamsForMakeBuildingOnBase());
            EXPECT_EQ(c.have, got.have);
            if (!c.have)
            {
                EXPECT_EQ("none", got.base);
                EXPECT_EQ(1, got.time);
                EXPECT_EQ("none", got.subject);
                continue;
            }
            EXPECT_EQ("Base1", got.base);
            EXPECT_EQ(kind, got.subject);
            // Between 4 and 10 days are added to the time of the building itself: an offer of 20
            // days comes back as 24 to 30.
            EXPECT_GE(got.time, offered + 4);
            EXPECT_LE(got.time, offered + 10);
        }
    }
}

TEST(SLRandomTaskProposals, aBuildingToDestroyIsDrawnOnAForeignBaseWithBuildings)
{
    struct Case
    {
        const char* what;
        bool foreignBuilding;
        bool ownBuilding;
        bool have;
    };
    // The own base has a house in both cases, so the second one shows that own buildings do not
    // count.
    const std::vector<Case> cases = {
        {"a foreign house", true, true, true},
        {"the foreign base is empty", false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BuilderWorld world;
        SLBase& own = world.base("Base1", 0);
        SLBase& foreign = world.base("Base2", 1);
        if (c.ownBuilding)
            BuilderWorld::addBuilding(own, "House", "1");
        if (c.foreignBuilding)
            BuilderWorld::addBuilding(foreign, "House", "1");
        OgreExt::Math::buildRandTable(5);
        const Proposed got = proposed(SLRandomTaskManager::getParamsForDestroyBuilding());
        EXPECT_EQ(c.have, got.have);
        EXPECT_EQ(c.have ? "Base2" : "none", got.base);
        EXPECT_EQ(c.have ? "House" : "none", got.subject);
        if (c.have)
        {
            // At least 30 days and fewer than 65.
            EXPECT_GE(got.time, 30);
            EXPECT_LT(got.time, 65);
        }
        else
        {
            EXPECT_EQ(1, got.time);
            // The days are drawn for the foreign base all the same.
            // The next draw is taken before the expectation rebuilds the table.
            const float next = OgreExt::Math::RangeRandom(0.0f, 1.0f);
            // One draw used means that the next one is the second of seed 5.
            EXPECT_EQ(drawAfter(5, 1), next);
        }
    }
}

// Each try costs one draw, and the first technology under 300 days ends the search. After ten slow
// ones the proposal is refused, but it still carries the name and the time of a slow technology
// and not the placeholders.
TEST(SLRandomTaskProposals, anUpgradeIsATechnologyOfLessThan300DaysAfterAtMostTenTries)
{
    struct Case
    {
        const char* what;
        std::string tree;
        bool have;
        // A set, since the draw decides which of several fitting names comes out.
        std::set<std::string> names;
        // The expected number of draws; -1 leaves it unchecked, where slow picks may come before
        // the quick one.
        int draws;
    };
    std::string slow;
    std::set<std::string> slowNames;
    // Ten technologies of 300 to 309 days, so that no try can succeed.
    for (int k = 0; k < 10; ++k)
    {
        slow += technologyEntry("U_S" + std::to_string(k), 1, 1, "None", 10, 300 + k);
        slowNames.insert("U_S" + std::to_string(k));
    }
    // The values 299 and 300 stand on both sides of the limit. The last tree offers nothing to
    // research, and then no draw is made at all.
    const std::vector<Case> cases = {
        {"quick ones: the first try", technologyEntry("U_Q1", 1, 1, "None", 10, 5) + technologyEntry("U_Q2", 1, 2,
                                                                                                   "None", 10, 299),
         true, {"U_Q1", "U_Q2"}, 1},
        {"a quick one beside a slow one", technologyEntry("U_S", 1, 1, "None", 10, 300)
                                              + technologyEntry("U_Q", 1, 1, "None", 10, 299),
         true, {"U_Q"}, -1},
        {"all of 300 days or more", slow, false, slowNames, 10},
        {"nothing to research", technologyEntry("U_X", 1, 1, "U_Y", 10, 5), false, {"none"}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TechnologyWorld world(c.tree);
        OgreExt::Math::buildRandTable(9);
        const Proposed got = proposed(SLRandomTaskManager::getParamsForMakeUpgrade());
        // Has to come before drawAfter(), which builds the table anew.
        const float next = OgreExt::Math::RangeRandom(0.0f, 1.0f);
        EXPECT_EQ(c.have, got.have);
        EXPECT_EQ(1u, c.names.count(got.subject)) << got.subject;
        const ObjectAttributeRef record = world.record("usa", got.subject);
        // The time is the record's own MinTime without any days added; for "none" there is no
        // record and the time is 1.
        EXPECT_EQ(record ? getIntAttribute(record, "MinTime", 0) : 1, got.time);
        if (c.draws >= 0)
        {
            EXPECT_EQ(drawAfter(9, c.draws), next);
        }
    }
}

TEST(SLRandomTaskProposals, theScriptFunctionsAnswerTables)
{
    TechnologyWorld world(technologyEntry("U_Q", 1, 1, "None", 10, 12));
    SLRandomTaskManager tasks;
    ScriptContext& context = world.world.context();
    // tostring is needed because Lua does not join a boolean to a string. The three results go to
    // globals, where the test can read them after the chunk has ended.
    ASSERT_EQ(0, context.doString(
                     "local u = sl_rt_get_params_for_make_upgrade () "
                     "upgrade = tostring (u.have) .. ' ' .. u.time .. ' ' .. u.upgrade "
                     "local b = sl_rt_get_params_for_make_building_on_base () "
                     "building = tostring (b.have) .. ' ' .. b.base .. ' ' .. b.time .. ' ' .. b.building "
                     "local d = sl_rt_get_params_for_destroy_building () "
                     "destroy = tostring (d.have) .. ' ' .. d.base .. ' ' .. d.time .. ' ' .. d.building"));
    EXPECT_EQ("true 12 U_Q", context.getGlobal("upgrade").getString());
    // This world offers no base to build on or to attack, so both answers are the placeholders.
    EXPECT_EQ("false none 1 none", context.getGlobal("building").getString());
    EXPECT_EQ("false none 1 none", context.getGlobal("destroy").getString());
}
}
