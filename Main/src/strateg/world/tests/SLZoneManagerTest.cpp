/*
 * Checks how the zone manager builds its zones from the configuration, finds them by id or name,
 * and saves, loads and resets them. Zones get consecutive ids from 0, so an id is also a position
 * in the list, and unknown ids or names give an empty result. Loading restores the zones' own
 * state alone: players, bases and messages are left untouched. The test world's zones have to be
 * made before a test can use them, and ai->init then hands out the first owners.
 */
#include "SLZoneTestSupport.h"

#include "SLPlayer.h"
#include "SLZone.h"
#include "SLZoneScriptClass.h"

#include <gtest/gtest.h>

TEST(SLZoneManager, numbersTheZonesUpToTheFirstMissingNode)
{
    ZoneTestWorld world;
    world.makeZones();
    SLZoneManager& zones = *world.zones;
    // Making the manager also sets the global pointer to it.
    EXPECT_EQ(&zones, theSLZoneManager);
    EXPECT_EQ(2, zones.getLastId());
    EXPECT_EQ(3u, zones.getZones().size());
    EXPECT_EQ("Zones_arcade", zones.getConfigName());
    struct Case
    {
        const char* name;
        std::int32_t id;
    };
    // An id is the number in the name minus one. Numbering stops at the missing Zone4, so Zone5
    // gets no id either.
    const Case cases[] = {{"Zone1", 0}, {"Zone2", 1}, {"Zone3", 2}, {"Zone5", -1}, {"Zone4", -1}, {"", -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.id, zones.getZoneIdByName(c.name));
    }
    EXPECT_FALSE(zones.getZone(-1));
    EXPECT_FALSE(zones.getZone(3));
    ASSERT_TRUE(zones.getZone(1));
    EXPECT_EQ("Zone2", zones.getZone(1)->getConfigName());
}

// The entry for a zone is found by its id as text. Pieces between underscores must be whole
// numbers: "3a" is dropped with a warning and not read as 3, while the valid pieces around it are
// kept. The list of 300 ids shows that its length is not limited, and an absent or empty entry
// means no neighbours and no warning.
TEST(SLZoneManager, readsEveryNeighbourPieceAndSkipsPiecesThatAreNoNumbers)
{
    std::string longList;
    std::vector<std::int32_t> longIds;
    for (int k = 0; k < 300; ++k)
    {
        longList += (k ? "_" : "") + std::to_string(k);
        longIds.push_back(k);
    }
    struct Case
    {
        std::string entry;   // empty: no entry for zone 0
        std::vector<std::int32_t> neighbours;
        bool warned;
    };
    const Case cases[] = {
        {"<string name=\"0\" value=\"2_5\"/>", {2, 5}, false},
        {"<string name=\"0\" value=\"\"/>", {}, false},
        {"", {}, false},
        {"<string name=\"0\" value=\"" + longList + "\"/>", longIds, false},
        {"<string name=\"0\" value=\"1_x_3a_2\"/>", {1, 2}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entry.substr(0, 40));
        ZoneTestWorld world("<root><object name=\"N\">" + c.entry + "</object></root>");
        world.makeZones();
        EXPECT_EQ(c.neighbours, world.zones->getZone(0)->getNeighbours());
        EXPECT_TRUE(world.zones->getZone(1)->getNeighbours().empty());
        EXPECT_EQ(c.warned, world.env.log.contains("is no zone id"));
    }
}

TEST(SLZoneManager, withoutItsConfigurationHasNoZonesAndSaysSo)
{
    ZoneTestWorld world;
    // Null configurations are accepted and give an empty manager, whose last id is -1.
    SLZoneManager zones{ObjectAttributeRef(), ObjectAttributeRef()};
    EXPECT_EQ(-1, zones.getLastId());
    EXPECT_FALSE(zones.getZone(0));
    EXPECT_TRUE(world.env.log.contains("has no zones"));
}

TEST(SLZoneManager, scriptsGetAZoneByItsConfigurationName)
{
    ZoneTestWorld world;
    world.makeZones();
    ScriptContext& lua = world.context();
    ASSERT_EQ(0, lua.doString("z = sl_get_zone ('Zone2') owner = z:get_player_id () none = sl_get_zone ('Zone9')"));
    // The script object wraps the manager's own zone and not a copy, so scripts change the real
    // one.
    EXPECT_EQ(world.zones->getZone(1).get(), SLZoneScriptClass::getPtr(lua.getGlobal("z")));
    EXPECT_EQ(255, lua.getGlobal("owner").getNumber());
    EXPECT_TRUE(lua.getGlobal("none").isNil());
}

TEST(SLZoneManager, aSaveLoadsBackIntoEqualZonesWithoutTellingAnybody)
{
    ZoneTestWorld world;
    world.makeAll();
    world.ai->init();
    SLZone& shared = *world.zones->getZone(1);
    // Values that differ from the starting ones, so that a load which skipped them would show up
    // below.
    shared.setPopulation(250);
    shared.setExtractionRate(0.75f);
    const ObjectAttributeRef saved = makeObjectAttribute("Save");
    ASSERT_TRUE(world.zones->save(saved));

    ZoneTestWorld other;
    other.makeAll();
    // Has to be set before init, which would otherwise give the zones their first owners from the
    // configuration and create bases.
    other.host.loaded = true;
    other.ai->init();
    ASSERT_TRUE(other.zones->load(saved));
    for (std::int32_t id = 0; id <= 2; ++id)
    {
        SCOPED_TRACE(id);
        const SLZone& a = *world.zones->getZone(id);
        const SLZone& b = *other.zones->getZone(id);
        EXPECT_EQ(a.getPlayerId(), b.getPlayerId());
        EXPECT_EQ(a.getBaseId(), b.getBaseId());
        EXPECT_EQ(a.isMetropoly(), b.isMetropoly());
        EXPECT_EQ(a.getCaptureTime(), b.getCaptureTime());
        EXPECT_EQ(a.getExtractionRate(), b.getExtractionRate());
        EXPECT_EQ(a.getPopulation(), b.getPopulation());
        EXPECT_EQ(a.getResources().getAmounts(), b.getResources().getAmounts());
        EXPECT_TRUE(b.isSetUp());
    }
    // A loaded owner is written into the zone without the effects of a capture: no message, no
    // entry in the player's zone set and no base created.
    EXPECT_TRUE(other.log->lines.empty());
    EXPECT_TRUE(other.ai->getPlayer(0)->getZones().empty());
    EXPECT_TRUE(other.bases.bases.empty());
    const ObjectAttributeRef again = makeObjectAttribute("Save");
    other.zones->save(again);
    // Comparing the saved texts also covers saved values that have no comparison of their own
    // above.
    EXPECT_EQ(QMCC::saveTreeToText(AttributeRef(saved)), QMCC::saveTreeToText(AttributeRef(again)));
    EXPECT_FALSE(other.zones->load(makeObjectAttribute("Empty")));
}

TEST(SLZoneManager, clearingOwnersLeavesZonesWaitingForTheirFirstOwner)
{
    ZoneTestWorld world;
    world.makeAll();
    world.ai->init();
    ASSERT_EQ(0, world.zones->getZone(0)->getPlayerId());
    // Clearing goes further than the owner: the link to the base, the home country mark and the
    // set-up state are dropped as well, so a first owner can be given anew.
    world.zones->clearOwners();
    for (const auto& zone : world.zones->getZones())
    {
        EXPECT_EQ(SLZone::NO_PLAYER, zone->getPlayerId());
        EXPECT_EQ(-1, zone->getBaseId());
        EXPECT_FALSE(zone->isSetUp());
        EXPECT_FALSE(zone->isMetropoly());
    }
}

TEST(SLZoneManager, resetReadsAnotherGameTypeAndRefusesAnUnknownName)
{
    ZoneTestWorld world;
    world.makeZones();
    const ObjectAttributeRef real = ObjectAttributeRef(
        getChildObject(world.host.params, "Zones_arcade", false)->share(nullptr, true));
    real->setName("Zones_real");
    // The second set differs from the first in this one amount, which makes the money of Zone3
    // show which set is in use.
    getChildAttribute<FloatAttribute>(getChildObject(real, "Zone3", false), "Money", false)->setValue(86400.0);
    world.host.params->addChild(AttributeRef(real));
    world.zones->reset("Zones_none");
    EXPECT_TRUE(world.env.log.has("SLZoneManager::reset() invalid zone name Zones_none"));
    // A refused reset leaves the zones as they were.
    EXPECT_FLOAT_EQ(0.5f, world.zones->getZone(2)->getResource("Money"));
    world.zones->reset("Zones_real");
    EXPECT_FLOAT_EQ(1.0f, world.zones->getZone(2)->getResource("Money"));
    // A successful reset replaces the zones' amounts, but the manager keeps reporting the name it
    // was built with.
    EXPECT_EQ("Zones_arcade", world.zones->getConfigName());
}
