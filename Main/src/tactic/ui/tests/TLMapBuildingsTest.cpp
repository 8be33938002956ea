/*
 * Checks how a map's objects are tied to a base's building records and how their damage gets back
 * into those records. Placing an object through the fixture also files a building for it in the
 * shared buildings holder. bindBaseBuildings then hands out records from an attribute tree, sets
 * health from them and may take surplus objects off the map. writeBaseBuildingHealth later changes
 * the tree it is given. The usual order is place, bind, damage, write, because writing relies on
 * the records the binding assigned. Some loops use a holder of their own to keep their rounds
 * apart.
 */
#include "BaseBattleTestSupport.h"

#include "TLStaticObjectManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Writes record trees as text and places objects by name, so a test states the base's records and
// the map's objects side by side.
class TLMapBuildingsTest : public BaseBattleFixture
{
protected:
    // One kind's records: each record's name and "Health".
    static ObjectAttributeRef kindTree(const std::string& kind, const std::string& maxHealth,
                                       const std::vector<std::pair<std::string, float>>& records)
    {
        // The root is called Buildings and so is the inner list under the kind, so the path to a
        // record is Buildings, kind, Buildings, record name.
        return parse("Buildings", kindText(kind, maxHealth, records));
    }
    // The maximum is finished markup that goes in as it stands, so an empty string leaves the kind
    // without one. The result has no root, which lets a test join the text of several kinds before
    // parsing it. Names are not escaped and must not hold quotes or angle brackets.
    static std::string kindText(const std::string& kind, const std::string& maxHealth,
                                const std::vector<std::pair<std::string, float>>& records)
    {
        std::string body = "<object name=\"" + kind + "\">" + maxHealth + "<object name=\"Buildings\">";
        for (const auto& [name, health] : records)
            body += "<object name=\"" + name + "\"><float name=\"Health\" value=\"" + std::to_string(health) +
                    "\"/></object>";
        return body + "</object></object>";
    }
    static std::string maxHealth(float value)
    {
        // std::to_string writes six decimals, so 800 becomes 800.000000. A maximum of 0 is still
        // written out, which is a different tree from one without the entry.
        return "<float name=\"MaxHealth\" value=\"" + std::to_string(value) + "\"/>";
    }
    // The objects arrive in the order of the names and the pointers come back in that same order,
    // so index 0 belongs to the first name.
    std::vector<TLStaticObject*> placeAll(const std::string& kind, const std::vector<std::string>& names)
    {
        std::vector<TLStaticObject*> placed;
        for (const std::string& name : names)
            placed.push_back(&place(name, kind));
        return placed;
    }
    // A billion points exceed the health of the objects used here, so one hit destroys the object
    // whatever its maximum is.
    static void destroy(TLStaticObject& object) { object.applyDamage(1e9f); }
};
} // namespace

TEST_F(TLMapBuildingsTest, aBuildingTakesItsObjectsKindAndTheMapFilesItByName)
{
    place("Store_a", "Store");
    const TLBuilding* building = buildings->findBuilding("Store_a");
    ASSERT_NE(nullptr, building);
    EXPECT_EQ("Store", building->getKind());
    EXPECT_FALSE(building->isDestroyed());
    // A name that was not placed gives null, not an empty building.
    EXPECT_EQ(nullptr, buildings->findBuilding("Store_b"));
}

TEST_F(TLMapBuildingsTest, threeHouseRecordsKeepTheFirstThreeOfFiveHousesInNameOrder)
{
    // Placed out of name order: the binding goes by name, not by arrival.
    placeAll("House", {"House_e", "House_b", "House_d", "House_a", "House_c"});
    const ObjectAttributeRef base = sampleBase();
    const ObjectAttributeRef tree = getChildObject(base, "Buildings", false);

    buildings->bindBaseBuildings(tree);

    // In name order the houses run from a to e. With three records, a takes House_0, b takes
    // House_1 and c takes House_2, and the arrival order e, b, d, a, c must not show.
    const std::vector<std::pair<std::string, std::string>> kept{
        {"House_a", "House_0"}, {"House_b", "House_1"}, {"House_c", "House_2"}};
    for (const auto& [object, record] : kept)
    {
        const TLBuilding* building = buildings->findBuilding(object);
        ASSERT_NE(nullptr, building) << object;
        ASSERT_TRUE(building->getRecord()) << object;
        EXPECT_EQ(record, building->getRecord()->getName()) << object;
        EXPECT_NE(nullptr, houses->statics->getObject(object)) << object;
    }
    // A house without a record goes from both places: the holder forgets the building and the
    // object leaves the map's statics.
    for (const char* removed : {"House_d", "House_e"})
    {
        EXPECT_EQ(nullptr, buildings->findBuilding(removed)) << removed;
        EXPECT_EQ(nullptr, houses->statics->getObject(removed)) << removed;
    }
}

TEST_F(TLMapBuildingsTest, aRecordsHealthSetsItsBuildingsStartingDamage)
{
    struct Case
    {
        float health;
        float percent;
    };
    // 600 of 800 is 75 percent. 900 lies above the maximum and is held to 100 percent, 800 is
    // exactly full, and 0 gives 0 percent with the object still there to be asked.
    for (const Case& c : {Case{600.0f, 75.0f}, Case{900.0f, 100.0f}, Case{800.0f, 100.0f}, Case{0.0f, 0.0f}})
    {
        // The health becomes part of the name, as in House_600 and House_900, so the rounds do not
        // reuse a name.
        TLStaticObject& house = place("House_" + std::to_string(static_cast<int>(c.health)), "House");
        // A new holder has just this round's house for the single record. In a shared one, the
        // houses of earlier rounds would compete for it.
        TLMapBuildings fresh;
        fresh.addBuilding(std::make_unique<TLBuilding>(&house));

        fresh.bindBaseBuildings(kindTree("House", maxHealth(800.0f), {{"H", c.health}}));

        EXPECT_FLOAT_EQ(800.0f, house.getMaxHealth()) << c.health;
        EXPECT_FLOAT_EQ(c.percent, house.getHealthPercent()) << c.health;
    }
}

TEST_F(TLMapBuildingsTest, anAirportsPartsShareItsRecordAndWriteBackTheirSum)
{
    const std::vector<TLStaticObject*> parts =
        placeAll("Airport", {"Airport_a", "Airport_b", "Airport_c", "Airport_d"});
    // One record of 1000 points over four parts makes a maximum of 250 for each part.
    const ObjectAttributeRef tree = kindTree("Airport", maxHealth(1000.0f), {{"Field", 1000.0f}});
    buildings->bindBaseBuildings(tree);
    ASSERT_EQ(4, buildings->getAirportParts());
    for (const TLStaticObject* part : parts)
    {
        EXPECT_FLOAT_EQ(250.0f, part->getMaxHealth());
        EXPECT_FLOAT_EQ(100.0f, part->getHealthPercent());
    }

    // Half of 250 is 125, the destroyed part adds nothing and the two whole ones add 250 each, so
    // the record gets 125 + 250 + 0 + 250 = 625.
    parts[0]->setHealthPercent(50.0f);
    destroy(*parts[2]);
    buildings->writeBaseBuildingHealth(tree);

    EXPECT_FLOAT_EQ(625.0f, recordHealth(tree, "Airport", "Field"));
}

TEST_F(TLMapBuildingsTest, anAirportWithEveryPartDestroyedLosesItsRecord)
{
    const std::vector<TLStaticObject*> parts = placeAll("Airport", {"Airport_a", "Airport_b"});
    const ObjectAttributeRef tree = kindTree("Airport", maxHealth(1000.0f), {{"Field", 1000.0f}});
    buildings->bindBaseBuildings(tree);
    // One of the two parts still stands, so the record has to survive this write.
    destroy(*parts[0]);
    buildings->writeBaseBuildingHealth(tree);
    ASSERT_TRUE(hasRecord(tree, "Airport", "Field"));

    // With the last part gone too, the write must drop the record, not leave it in the tree with a
    // health of 0.
    destroy(*parts[1]);
    buildings->writeBaseBuildingHealth(tree);

    EXPECT_FALSE(hasRecord(tree, "Airport", "Field"));
}

TEST_F(TLMapBuildingsTest, aHouseWritesItsDamageBackAndADestroyedOneTakesItsRecordAlong)
{
    const std::vector<TLStaticObject*> map = placeAll("House", {"House_a", "House_b"});
    const ObjectAttributeRef tree = kindTree("House", maxHealth(800.0f), {{"H0", 800.0f}, {"H1", 800.0f}});
    buildings->bindBaseBuildings(tree);
    // 25 percent of the maximum of 800 is written back as 200.
    map[0]->setHealthPercent(25.0f);
    destroy(*map[1]);

    buildings->writeBaseBuildingHealth(tree);
    // The second write finds H1 already gone and must leave the tree as the first one made it.
    buildings->writeBaseBuildingHealth(tree);

    EXPECT_FLOAT_EQ(200.0f, recordHealth(tree, "House", "H0"));
    EXPECT_FALSE(hasRecord(tree, "House", "H1"));
    // The record is gone, yet the map still knows the destroyed building by its name.
    EXPECT_NE(nullptr, buildings->findBuilding("House_b"));
}

TEST_F(TLMapBuildingsTest, aDestroyedDefenceLowersTheDefenceCountAtOnce)
{
    SLMen men;
    campaign(&men);
    const std::vector<TLStaticObject*> map = placeAll("Defence", {"Defence_a", "Defence_b", "Defence_c"});
    buildings->bindBaseBuildings(getChildObject(sampleBase(), "Buildings", false));
    // Two records: the third defence is not the base's.
    ASSERT_EQ(2, buildings->getDefenceCount());

    // No write follows, so the count has to fall from 2 to 1 through the death itself.
    destroy(*map[0]);

    EXPECT_EQ(1, buildings->getDefenceCount());
    EXPECT_TRUE(buildings->findBuilding("Defence_a")->isDestroyed());
}

TEST_F(TLMapBuildingsTest, aKindWithoutBuildingsIsReportedAndLeftOut)
{
    RecordingLogSink log;
    place("Store_a", "Store");
    // The kind has a maximum but no inner list at all, which is not the same as an empty list. The
    // store must then not be taken off the map for want of a record.
    const ObjectAttributeRef tree = parse("Buildings", "<object name=\"Store\">" + maxHealth(100.0f) + "</object>");

    buildings->bindBaseBuildings(tree);

    EXPECT_EQ(1, log.countContaining("Cannot find 'Buildings' section for Store"));
    EXPECT_NE(nullptr, houses->statics->getObject("Store_a"));
}

TEST_F(TLMapBuildingsTest, aKindWithoutMaximumKeepsTheMapsHealthAndItsRecords)
{
    // Two ways of having no maximum: the entry is missing, or it is there with the value 0.
    for (const std::string& maximum : {std::string(), maxHealth(0.0f)})
    {
        TLMapBuildings fresh;
        // The length of the markup keeps the names of the two rounds apart. It is 0 for the
        // missing entry, which gives House_x0 and House_y0.
        const std::vector<TLStaticObject*> map = {&place("House_x" + std::to_string(maximum.size()), "House"),
                                                  &place("House_y" + std::to_string(maximum.size()), "House")};
        const ObjectAttributeRef tree = kindTree("House", maximum, {{"H0", 600.0f}, {"H1", 700.0f}});

        fresh.bindBaseBuildings(tree);
        map[0]->setHealthPercent(40.0f);
        destroy(*map[1]);
        fresh.writeBaseBuildingHealth(tree);

        EXPECT_FLOAT_EQ(100.0f, map[0]->getMaxHealth()) << maximum;
        EXPECT_FLOAT_EQ(600.0f, recordHealth(tree, "House", "H0")) << maximum;
        EXPECT_FLOAT_EQ(700.0f, recordHealth(tree, "House", "H1")) << maximum;
    }
}

TEST_F(TLMapBuildingsTest, aReplacedBuildingStopsListeningToItsObject)
{
    SLMen men;
    campaign(&men);
    const std::vector<TLStaticObject*> map = placeAll("Defence", {"Defence_a", "Defence_b"});
    buildings->bindBaseBuildings(getChildObject(sampleBase(), "Buildings", false));
    ASSERT_EQ(2, buildings->getDefenceCount());
    // The new building stands for the same object and so has the same name, which puts it in the
    // first one's place while the object stays on the map.
    buildings->addBuilding(std::make_unique<TLBuilding>(map[0]));

    destroy(*map[0]);

    // The replaced building would have counted the death a second time.
    EXPECT_EQ(1, buildings->getDefenceCount());
}

// Objects the map loads after the binding are held to the same records as
// the ones it found: what is left over is taken in the order they come.
TEST_F(TLMapBuildingsTest, buildingsThatComeAfterTheBindingTakeTheRecordsLeftOrLeaveTheMap)
{
    SLMen men;
    campaign(&men);
    place("House_a", "House");
    const ObjectAttributeRef tree =
        parse("Buildings", kindText("House", maxHealth(800.0f), {{"H0", 800.0f}, {"H1", 600.0f}}) +
                               kindText("Defence", maxHealth(400.0f), {{"D0", 100.0f}}) +
                               kindText("Airport", maxHealth(1000.0f), {{"Field", 1000.0f}}));
    buildings->bindBaseBuildings(tree);
    ASSERT_EQ("H0", buildings->findBuilding("House_a")->getRecord()->getName());

    // The order of the rows is part of the test, because a record that one arrival takes is no
    // longer free for the next. The percentages follow from the records: H1 holds 600 of 800, so
    // 75, and D0 holds 100 of 400, so 25.
    const struct
    {
        const char* name;
        const char* kind;
        const char* record;  // null: no record
        bool staysOnTheMap;
        // Below 0, the records give no number for the maximum.
        float maxHealth;
        float percent;
    } arrivals[] = {
        {"House_b", "House", "H1", true, 800.0f, 75.0f},
        // Every record is taken: the base has no such house.
        {"House_c", "House", nullptr, false, 0.0f, 0.0f},
        {"Defence_a", "Defence", "D0", true, 400.0f, 25.0f},
        // The base keeps no stores: the map's store stays as it was.
        {"Store_a", "Store", nullptr, true, -1.0f, 100.0f},
        {"Airport_a", "Airport", "Field", true, 1000.0f, 100.0f},
        // The record went to the first part; the second keeps its own health.
        {"Airport_b", "Airport", nullptr, true, -1.0f, 100.0f},
    };
    for (const auto& c : arrivals)
    {
        // Placing is enough here. The binding made above is applied as the object arrives, without
        // a second call to bindBaseBuildings.
        TLStaticObject& object = place(c.name, c.kind);
        const float ownMaximum = object.getMaxHealth();
        const TLBuilding* building = buildings->findBuilding(c.name);
        EXPECT_EQ(c.staysOnTheMap, houses->statics->getObject(c.name) != nullptr) << c.name;
        ASSERT_EQ(c.staysOnTheMap, building != nullptr) << c.name;
        if (building == nullptr)
            continue;
        // A missing record is compared as an empty string on both sides, so one check covers rows
        // with and without a record.
        EXPECT_EQ(c.record != nullptr ? c.record : "",
                  building->getRecord() ? building->getRecord()->getName() : std::string()) << c.name;
        EXPECT_FLOAT_EQ(c.maxHealth < 0.0f ? ownMaximum : c.maxHealth, object.getMaxHealth()) << c.name;
        EXPECT_FLOAT_EQ(c.percent, object.getHealthPercent()) << c.name;
    }
    EXPECT_EQ(1, buildings->getDefenceCount());
    EXPECT_EQ(1, buildings->getAirportParts());

    // A house taken off the map gives its record to the next one to come.
    houses->statics->removeObject("House_a");
    TLStaticObject& house = place("House_d", "House");
    ASSERT_NE(nullptr, buildings->findBuilding("House_d"));
    // H1 is still held by House_b, so the record that House_a gave up is the free one.
    EXPECT_EQ("H0", buildings->findBuilding("House_d")->getRecord()->getName());
    EXPECT_FLOAT_EQ(100.0f, house.getHealthPercent());
    // Half of 800 puts 400 into H0, while House_b, still at 75 percent, puts 600 into H1.
    house.setHealthPercent(50.0f);
    buildings->writeBaseBuildingHealth(tree);
    EXPECT_FLOAT_EQ(400.0f, recordHealth(tree, "House", "H0"));
    EXPECT_FLOAT_EQ(600.0f, recordHealth(tree, "House", "H1"));
}

TEST_F(TLMapBuildingsTest, goneBuildingsLeaveNoListenerOnTheirObjects)
{
    TLStaticObject& house = place("House_a", "House");
    place("House_b", "House");
    // One way for a building to go: its object is taken off the map while the holder lives on.
    houses->statics->removeObject("House_b");
    EXPECT_EQ(nullptr, buildings->findBuilding("House_b"));

    // The other way: the holder goes, and the object of House_a outlives its building.
    buildings.reset();

    // Told of its death, a forgotten listener would be a dangling one.
    destroy(house);
    EXPECT_LE(house.getHealth(), 0.0f);
}
