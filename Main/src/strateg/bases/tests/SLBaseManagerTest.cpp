/*
 * Tests the owner of all bases: how it numbers and finds them, orders the building kinds for each
 * strategy, and writes them to a campaign tree and reads them back. Most tests build a small world
 * with an XML configuration and call the manager directly; one checks the shipped sample data
 * against the rules the loader and builders rely on. The saving tests go from a stocked campaign
 * to a tree, from the tree into a second manager, and from there to a tree again, comparing the
 * texts. That works only if both managers are built from the same base configuration, because
 * names missing there create nothing.
 */
#include "SLBaseManager.h"

#include "CargoManager.h"
#include "QMCC.h"
#include "SLBase.h"
#include "SLBaseBuilderTestSupport.h"
#include "SLBaseTestSupport.h"
#include "SLDocker.h"
#include "SLDockerTestSupport.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLMen.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "TreeValues.h"
#include "SLEconomist.h"
#include "SLHelpers.h"
#include "SLPlayer.h"
#include "SLZone.h"
#include "SLZoneManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace
{
// Makes the XML of one building kind. The four numbers are places in four separate lists: building
// and upgrading, each for the strategies "Offensive" (A) and "Defence" (D).
std::string buildingKind(const std::string& name, int orderA, int orderD = 0, int upgA = 0, int upgD = 0)
{
    return "<object name=\"" + name + "\"><integer name=\"Order_A\" value=\"" + std::to_string(orderA)
           + "\"/><integer name=\"Order_D\" value=\"" + std::to_string(orderD)
           + "\"/><integer name=\"UpgOrder_A\" value=\"" + std::to_string(upgA)
           + "\"/><integer name=\"UpgOrder_D\" value=\"" + std::to_string(upgD) + "\"/></object>";
}

using Order = std::vector<std::string>;

// Opened in binary so that the bytes arrive unchanged on every platform. A file that cannot be
// opened gives an empty string.
std::string readSampleFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
}

// An unknown name returns -1 and uses up no number: after "Nowhere" the last id is still 1 and the
// next base gets 2. While there are no bases the last id is -1, one before the first.
TEST(SLBaseManager, basesAreNumberedFromZeroAndUnknownNamesCreateNothing)
{
    BaseFormationWorld world;
    SLBaseManager& manager = *world.manager;
    EXPECT_EQ(-1, manager.getLastId());
    EXPECT_EQ(0, manager.createBase("A"));
    EXPECT_EQ(1, manager.createBase("B"));
    EXPECT_EQ(-1, manager.createBase("Nowhere"));
    EXPECT_EQ(1, manager.getLastId());
    EXPECT_EQ(2, manager.createBase("B2"));
    EXPECT_EQ(3u, manager.getBases().size());
    EXPECT_EQ("B", manager.getBase(1)->getName());
    EXPECT_EQ(1, manager.getBase(1)->getId());
    EXPECT_EQ(nullptr, manager.getBase(-1));
    EXPECT_EQ(nullptr, manager.getBase(3));
}

// The match is by whole name and case. "B2" is configured but was not created, so the lookup among
// living bases gives null, while getBaseConfig() answers for "C" without any base of that name.
TEST(SLBaseManager, getBaseByNameMatchesExactly)
{
    BaseFormationWorld world;
    SLBaseManager& manager = *world.manager;
    manager.createBase("A");
    manager.createBase("B");
    ASSERT_NE(nullptr, manager.getBaseByName("B"));
    EXPECT_EQ(1, manager.getBaseByName("B")->getId());
    EXPECT_EQ(nullptr, manager.getBaseByName("b"));
    EXPECT_EQ(nullptr, manager.getBaseByName("B2"));
    EXPECT_EQ(nullptr, manager.getBaseByName(""));
    EXPECT_TRUE(manager.getBaseConfig("C"));
    EXPECT_FALSE(manager.getBaseConfig("D"));
}

// Only the bases and the numbering start afresh. The switch for founding bases is a setting and
// survives clear().
TEST(SLBaseManager, clearDeletesTheBasesAndNumberingStartsAgain)
{
    BaseFormationWorld world;
    SLBaseManager& manager = *world.manager;
    manager.createBase("A");
    manager.createBase("B");
    manager.setFoundationEnabled(false);
    manager.clear();
    EXPECT_TRUE(manager.getBases().empty());
    EXPECT_EQ(-1, manager.getLastId());
    EXPECT_EQ(0, manager.createBase("C"));
    EXPECT_FALSE(manager.isFoundationEnabled());
}

// One object serves two global access points, and both have to be null once it is destroyed, or
// later callers would reach a dead manager.
TEST(SLBaseManager, theManagerAnswersTheZonesAndStepsAside)
{
    BaseFormationWorld world;
    SLBaseManager& manager = *world.manager;
    EXPECT_EQ(&manager, theSLBaseManager);
    EXPECT_EQ(&manager, SLZoneBases::get());
    const std::int32_t id = manager.createBase("A");
    // The zones know bases by id alone, so these setters take the id and pass the value on to the
    // base.
    manager.setZoneId(id, 4);
    manager.setMainBase(id, true);
    manager.setPlayerId(id, 1);
    EXPECT_EQ(4, manager.getBase(id)->getZoneId());
    EXPECT_TRUE(manager.getBase(id)->isMainBase());
    EXPECT_EQ(1, manager.getBase(id)->getPlayerId());
    EXPECT_EQ(manager.getBase(id)->getCargoStore(1), manager.getCargoStore(id, 1));
    // An id without a base gives null instead of a store.
    EXPECT_EQ(nullptr, manager.getCargoStore(7, 0));
    EXPECT_EQ("A", manager.getConfigName(id));
    world.manager.reset();
    EXPECT_EQ(nullptr, theSLBaseManager);
    EXPECT_EQ(nullptr, SLZoneBases::get());
}

// Each kind stands at the index it names. For "Offensive" building the Order_A values are Port 0,
// Store 1 and House 2, which gives Port, Store, House. Strategy names match by case, and an
// unknown one gives null, not an empty list.
TEST(SLBaseManager, buildingOrdersPlaceEachKindByItsFourIndices)
{
    BaseFormationWorld world(buildingKind("House", 2, 0, 1, 2) + buildingKind("Port", 0, 1, 2, 0)
                             + buildingKind("Store", 1, 2, 0, 1));
    const SLBaseManager& manager = *world.manager;
    ASSERT_NE(nullptr, manager.getBuildOrder("Offensive"));
    EXPECT_EQ((Order{"Port", "Store", "House"}), *manager.getBuildOrder("Offensive"));
    EXPECT_EQ((Order{"House", "Port", "Store"}), *manager.getBuildOrder("Defence"));
    EXPECT_EQ((Order{"Store", "House", "Port"}), *manager.getUpgradeOrder("Offensive"));
    EXPECT_EQ((Order{"Port", "Store", "House"}), *manager.getUpgradeOrder("Defence"));
    EXPECT_EQ(nullptr, manager.getBuildOrder("offensive"));
    EXPECT_EQ(nullptr, manager.getUpgradeOrder("Attack"));
}

// Both kinds claim place 1 of Order_A. Port comes later in name order and overwrites House, and
// nobody claims place 0, so it stays an empty string. The list keeps one place per kind, so users
// of an order must expect empty names.
TEST(SLBaseManager, aSharedPlaceGoesToTheKindLaterInNameOrderAndLeavesAnEmptyPlace)
{
    BaseFormationWorld world(buildingKind("House", 1, 0) + buildingKind("Port", 1, 1));
    EXPECT_EQ((Order{"", "Port"}), *world.manager->getBuildOrder("Offensive"));
    EXPECT_EQ((Order{"House", "Port"}), *world.manager->getBuildOrder("Defence"));
}

// Seven kinds allow the indices 0 to 6. The cases try the first value past the end, larger ones
// and a negative one, each in a different list, and expect the kind to be left out of that list
// alone.
TEST(SLBaseManager, anIndexOutsideTheKindsIsSkippedWithAWarning)
{
    struct Case
    {
        const char* attribute;
        int index;
    };
    const Case cases[] = {{"Order_A", 9}, {"Order_D", -1}, {"UpgOrder_A", 7}, {"UpgOrder_D", 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        std::string kinds;
        // Every kind first gets its own number in all four lists, so that a single changed index
        // is the only irregularity.
        for (int k = 0; k < 7; ++k)
            kinds += buildingKind("Kind" + std::to_string(k), k, k, k, k);
        // The opening quote is part of the search text; without it "Order_A" would also be found
        // inside "UpgOrder_A". The value 3 belongs to Kind3 alone, so the first match is the right
        // one.
        const std::string attribute = std::string("\"") + c.attribute + "\" value=\"3\"";
        kinds.replace(kinds.find(attribute), attribute.size(),
                      std::string("\"") + c.attribute + "\" value=\"" + std::to_string(c.index) + "\"");
        BaseFormationWorld world(kinds);
        EXPECT_TRUE(world.env.log.contains("'Kind3' has " + std::string(c.attribute) + " "
                                           + std::to_string(c.index)));
        const std::string table = std::string(c.attribute).find("Upg") == 0 ? "upgrade" : "build";
        // The last letter of the attribute picks the strategy: A for "Offensive", D for "Defence".
        const bool offensive = std::string(c.attribute).back() == 'A';
        const auto* order = table == "upgrade" ? world.manager->getUpgradeOrder(offensive ? "Offensive" : "Defence")
                                               : world.manager->getBuildOrder(offensive ? "Offensive" : "Defence");
        ASSERT_NE(nullptr, order);
        // Place 3 stays empty; the later kinds do not move up.
        EXPECT_EQ((Order{"Kind0", "Kind1", "Kind2", "", "Kind4", "Kind5", "Kind6"}), *order);
    }
}

TEST(SLBaseManager, zonesCreateTheirBasesWithTheirIdAndHomeCountriesAreMetropoly)
{
    BaseZoneWorld world;
    // The manager has to exist before the zones start, since they create their bases through it
    // and keep the ids they get back.
    world.makeManager();
    world.makeZones();
    world.ai->init();
    SLBaseManager& manager = *world.manager;
    const std::int32_t homeId = world.zones->getZone(0)->getBaseId();
    const std::int32_t sharedId = world.zones->getZone(1)->getBaseId();
    ASSERT_NE(nullptr, manager.getBase(homeId));
    ASSERT_NE(nullptr, manager.getBase(sharedId));
    EXPECT_EQ("Base1", manager.getBase(homeId)->getName());
    EXPECT_EQ(0, manager.getBase(homeId)->getZoneId());
    EXPECT_TRUE(manager.getBase(homeId)->isMetropoly());
    EXPECT_EQ(1, manager.getBase(sharedId)->getZoneId());
    EXPECT_FALSE(manager.getBase(sharedId)->isMetropoly());
    EXPECT_EQ(2u, manager.getBases().size());
}

// Guards the data, not the code: an edit of the sample parameters that drops a kind, gives two
// kinds the same index or leaves a zone's base unconfigured fails here.
TEST(SLBaseManager, theSampleDataGivesEveryZoneBaseAPlaceAndFullBuildingOrders)
{
    SLFormationTestWorld world(readSampleFile(std::string(QM_DATA_DIR) + "/arch0000/params/GameParams.xml"));
    SLBaseManager manager(world.node("Bases"));
    // Written in sorted order, because each building order is sorted before it is compared with
    // this list. Equality then proves that no kind is missing, doubled or replaced by an empty
    // place.
    const Order kinds{"AAGun", "Airport", "Artillery",    "Bunker",        "Church", "Defence", "Hospital", "House",
                      "Mine",  "Port",    "Radar",        "RadioStation", "ShootingRange", "Store",  "Tank"};
    for (const char* strategy : {"Offensive", "Defence"})
        for (const Order* order : {manager.getBuildOrder(strategy), manager.getUpgradeOrder(strategy)})
        {
            ASSERT_NE(nullptr, order);
            // Last, so every kind the campaign bases build keeps its place.
            EXPECT_EQ("Defence", order->back());
            // A copy, since the order itself belongs to the manager and must keep its sequence.
            Order sorted = *order;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(kinds, sorted);
        }
    EXPECT_EQ(50, SLBaseManager::getHousePeople());
    const ObjectAttributeRef zones = world.node("Zones_arcade");
    for (auto it = zones->childrenBegin(); it != zones->childrenEnd(); ++it)
    {
        const std::string base = getStringAttribute(getChildObject(zones, it->first, false), "Base", "");
        // A zone may have no base; there is nothing to check for it.
        if (base.empty())
            continue;
        SCOPED_TRACE(base);
        // The saved list joins names and ids with underscores, as in "A_0_B_5_". A name holding
        // one would be split in the wrong place on loading.
        EXPECT_EQ(std::string::npos, base.find('_'));
        const ObjectAttributeRef config = manager.getBaseConfig(base);
        ASSERT_TRUE(config);
        EXPECT_TRUE(config->getChild("Latitude"));
        EXPECT_TRUE(config->getChild("Longitude"));
        // Every kind is named, so no base builder warns of a missing one; a
        // shooting range is what some bases may build and others may not,
        // and defences are the sample base's alone.
        for (const std::string& kind : kinds)
        {
            const AttributeRef allowance = config->getChild(kind);
            // Presence and type are checked first, because reading with a default would hide a
            // missing or wrongly typed entry.
            ASSERT_TRUE(allowance && allowance->typeCode() == ATTR_INTEGER) << kind;
            if (kind == "Defence")
            {
                EXPECT_EQ(getIntAttribute(config, kind, -1), 0);
            }
            else if (kind != "ShootingRange")
            {
                EXPECT_GT(getIntAttribute(config, kind, 0), 0) << kind;
            }
        }
    }
    EXPECT_TRUE(manager.getBaseConfig("SampleBase")->getChild("MapFile"));
}

namespace
{
// "BaseManager" holding only the list "Bases".
ObjectAttributeRef savedBaseList(const std::string& list)
{
    // The root carries the same name as in a real save, and the bases have no sections of their
    // own, so load() has to manage with the list alone.
    const ObjectAttributeRef parent = makeObjectAttribute("Campaign");
    writeChildValue<StringAttribute>(getChildObject(parent, "BaseManager", true), "Bases", list);
    return parent;
}

// Saves under a fresh root named "Campaign". The tests compare this text with that of their own
// tree, so the root names must agree.
std::string baseManagerText(const SLBaseManager& manager)
{
    const ObjectAttributeRef parent = makeObjectAttribute("Campaign");
    EXPECT_TRUE(manager.save(parent));
    return QMCC::saveTreeToText(parent);
}
}

TEST(SLBaseManager, aCampaignWithoutBasesSavesAnEmptyListAndLoadsBackEmpty)
{
    BaseFormationWorld world;
    const ObjectAttributeRef parent = makeObjectAttribute("Campaign");
    ASSERT_TRUE(world.manager->save(parent));
    EXPECT_EQ("", getStringAttribute(getChildObject(parent, "BaseManager", false), "Bases", "<none>"));

    SLBaseManager loaded(world.node("Bases"));
    ASSERT_TRUE(loaded.load(parent));
    EXPECT_TRUE(loaded.getBases().empty());
    EXPECT_EQ(-1, loaded.getLastId());
}

// The list is read as pairs of name and id: A with 0, B with 5. Ids are kept as saved because
// other objects refer to bases by them, so the gap from 1 to 4 stays open and the next base gets
// 6.
TEST(SLBaseManager, loadingGoesOnNumberingAfterTheLastListedId)
{
    BaseFormationWorld world;
    SLBaseManager loaded(world.node("Bases"));
    ASSERT_TRUE(loaded.load(savedBaseList("A_0_B_5_")));
    ASSERT_NE(nullptr, loaded.getBase(0));
    ASSERT_NE(nullptr, loaded.getBase(5));
    EXPECT_EQ("A", loaded.getBase(0)->getName());
    EXPECT_EQ("B", loaded.getBase(5)->getName());
    for (std::int32_t id = 1; id <= 4; ++id)
        EXPECT_EQ(nullptr, loaded.getBase(id)) << id;
    EXPECT_EQ(6, loaded.createBase("C"));
}

// Each bad entry costs only itself. A last name without an id, an unconfigured name, an id already
// taken and an id that is no number are passed over with a warning, and reading goes on with the
// next pair: "A_x_B_1_" still gives base 1.
TEST(SLBaseManager, aDamagedListLoadsTheSoundEntriesAndWarnsOfTheRest)
{
    struct Case
    {
        const char* list;
        std::vector<std::int32_t> ids;
        const char* warning;
    };
    const Case cases[] = {
        {"A_0_B", {0}, "'B' without an id"},
        {"A_0_Nowhere_1_B_2_", {0, 2}, "'Nowhere'"},
        {"A_0_B_0_", {0}, "'B'"},
        {"A_x_B_1_", {1}, "'A'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.list);
        BaseFormationWorld world;
        SLBaseManager loaded(world.node("Bases"));
        // Emptied so that the warning looked for below can only come from load().
        world.env.log.lines.clear();
        ASSERT_TRUE(loaded.load(savedBaseList(c.list)));
        std::vector<std::int32_t> ids;
        for (const auto& entry : loaded.getBases())
            ids.push_back(entry.first);
        EXPECT_EQ(c.ids, ids);
        EXPECT_TRUE(world.env.log.contains(c.warning));
        // Numbering follows the bases that were really made, not the skipped entries.
        EXPECT_EQ(c.ids.back(), loaded.getLastId());
    }
}

// A missing section makes load() return false, unlike an empty list, which is a valid campaign
// without bases.
TEST(SLBaseManager, withoutItsSectionLoadingFailsAndMakesNothing)
{
    BaseFormationWorld world;
    SLBaseManager loaded(world.node("Bases"));
    EXPECT_FALSE(loaded.load(makeObjectAttribute("Campaign")));
    EXPECT_TRUE(loaded.getBases().empty());
    EXPECT_EQ(-1, loaded.getLastId());
}

namespace
{
// Three bases of both players with goods, people, persons, a queue, cargo
// orders, a formation and a mortality process each.
struct SavedCampaign : BuilderWorld
{
    // Base3 is added to the configuration before the bases are created, since an unconfigured name
    // would create nothing. Owners alternate by i % 2, so Base1 and Base3 belong to player 0 and
    // Base2 to player 1.
    SavedCampaign()
    {
        const ObjectAttributeRef third = getChildObject(getChildObject(host.params, "Bases", false), "Base3", true);
        writeChildValue<FloatAttribute>(third, "Latitude", 10.0f);
        const ObjectAttributeRef data = makeObjectAttribute("Persons");
        for (const char* name : {"Abel", "Bree", "Cole"})
            writeChildValue<IntegerAttribute>(getChildObject(data, name, true), "Charisma", 50);
        persons = std::make_unique<SLPersonManager>(data);
        const char* const names[] = {"Base1", "Base2", "Base3"};
        const char* const personNames[] = {"Abel", "Bree", "Cole"};
        for (int i = 0; i < 3; ++i)
            stock(base(names[i], std::uint8_t(i % 2)), personNames[i], i);
        SLBase& first = *manager->getBase(0);
        first.getCargoManager().addOrder(CargoOrder(2, 0, "Resources", "Iron", 5.0f, 0), false, -1.0f);
    }
    // Members are destroyed in reverse order, which would take the persons first. The reset makes
    // the formations go while the persons and the world still exist.
    ~SavedCampaign() { formations.reset(); }
    // Amounts depend on i, so that data loaded into the wrong base shows: 10, 20 and 30 of iron,
    // 10 to 12 men, dock rates of 500 to 502, and a pause on the second base only.
    void stock(SLBase& base, const char* person, int i)
    {
        // The capacities are set first so that there is room for the goods added next.
        for (CargoHold* store : {base.getCargoStore(CargoHold::DRY), base.getCargoStore(CargoHold::LIQUID)})
            store->setCapacity(1000.0f);
        base.getCargoStore(CargoHold::DRY)->add("Resources", "Iron", 10.0 * (i + 1));
        base.getMen().addMen(0, 1, 10 + i, 0.5f);
        base.getPersons().link(persons->getPerson(person));
        base.getBuilder().addOrder("House", "building", 0.0f);
        base.addMortalityProcess(1, 100 + i);
        base.addUnformedUnit(40 + i);
        base.getDocker().setRate(500.0f + float(i));
        base.getDocker().setPause(i == 1);
        SLFormation& lying = *formations->createEmptyFormation(ObjectAttributeRef());
        // Owner and base id are set on the formation itself as well, so that both sides of the
        // link agree before the base takes it in.
        lying.setOwner(base.getPlayerId());
        lying.setBaseId(base.getId());
        base.addFormation(lying.getId(), false);
    }

    std::unique_ptr<SLFormationManager> formations = std::make_unique<SLFormationManager>();
    std::unique_ptr<SLPersonManager> persons;
};
}

// Equal texts show that loading and saving again loses nothing the tree holds. A value that save()
// left out would be missing from both texts alike, so some values are also read from the loaded
// bases: 10 + 2 = 12 men and a rate of 500 + 2 = 502 on base 2.
TEST(SLBaseManager, aSavedCampaignLoadsIntoFreshManagersAndSavesTheSame)
{
    SavedCampaign campaign;
    const ObjectAttributeRef first = makeObjectAttribute("Campaign");
    ASSERT_TRUE(campaign.manager->save(first));
    const std::string text = QMCC::saveTreeToText(first);
    const ObjectAttributeRef list = getChildObject(first, "BaseManager", false);
    EXPECT_EQ("Base1_0_Base2_1_Base3_2_", getStringAttribute(list, "Bases", ""));

    SLBaseManager loaded(getChildObject(campaign.host.params, "Bases", false));
    ASSERT_TRUE(loaded.load(first));
    EXPECT_EQ(text, baseManagerText(loaded));
    ASSERT_EQ(3u, loaded.getBases().size());
    EXPECT_EQ(1, loaded.getBase(0)->getBuilder().getQueueLength());
    EXPECT_EQ(1, loaded.getBase(2)->getPersonsCount());
    EXPECT_EQ(12, loaded.getBase(2)->getMen().getTotal());
    EXPECT_FLOAT_EQ(502.0f, loaded.getBase(2)->getDocker().getRate());
    EXPECT_TRUE(loaded.getBase(1)->getDocker().isPaused());
}

// The tree must hold copies. If a base shared nodes with it, later changes would appear in the
// saved text; this is tried on the bases that were saved and on those that were loaded.
TEST(SLBaseManager, aSaveTreeAndTheBasesNeverChangeEachOther)
{
    SavedCampaign campaign;
    const ObjectAttributeRef first = makeObjectAttribute("Campaign");
    ASSERT_TRUE(campaign.manager->save(first));
    const std::string text = QMCC::saveTreeToText(first);

    SLBase& original = *campaign.manager->getBase(0);
    original.getBuilder().addBuilding("House", "");
    original.setOption(SLBase::AUTO_TRAINING_OPT, true);
    original.setMaxAirplaneWeight(99.0f);
    EXPECT_EQ(text, QMCC::saveTreeToText(first));

    SLBaseManager loaded(getChildObject(campaign.host.params, "Bases", false));
    ASSERT_TRUE(loaded.load(first));
    loaded.getBase(1)->getBuilder().addBuilding("House", "");
    loaded.getBase(1)->setFuelLevel(1.0f);
    EXPECT_EQ(text, QMCC::saveTreeToText(first));
}

// Saves in the middle of dock work: transports being loaded for an order and a separate dock order
// for a single unit. Both have to come back, not just the goods in store.
TEST(SLBaseManager, busyDocksComeBackWithTheirBases)
{
    DockWorld world;
    world.baseAt("Third", 100.0f, 300.0f, 1);
    world.base.getCargoManager().addOrder(world.order("Resources", "Iron", 20.0f), false, -1.0f);
    SLFormation& ships = world.onBase({"Ships.Transport", "Ships.Transport"});
    world.base.getCargoManager().addTransporter(&ships, world.far.getId());
    ASSERT_TRUE(world.base.getCargoManager().startLoading(ships));
    // Puts shells in store before the dock order below asks for two of them.
    world.dry().addCount("Ammos", "Shell", 20);
    const std::int32_t unit = world.firstUnit(world.onBase());
    ASSERT_TRUE(world.docks().addDockOrder(world.into(unit, CargoRecord::makePieces("Ammos", "Shell", 2, 10.0f)), 1));
    const ObjectAttributeRef first = makeObjectAttribute("Campaign");
    ASSERT_TRUE(world.bases->save(first));

    SLBaseManager loaded(world.node("Bases"));
    ASSERT_TRUE(loaded.load(first));
    EXPECT_EQ(QMCC::saveTreeToText(first), baseManagerText(loaded));
    const SLDocker& docks = loaded.getBase(world.base.getId())->getDocker();
    // Compared with the live dock, since the queue's length follows from how the loading was split
    // up and not from a number given here.
    EXPECT_EQ(world.docks().getQueue().size(), docks.getQueue().size());
    EXPECT_EQ(1u, docks.getDockOrders().size());
}

// The first-update mark shows whether a base's step has run. With an id that has no base the mark
// stays set; with the right id it is cleared.
TEST(SLBaseManager, theZonesStepRunsTheBasesMinuteAndAnUnknownBaseIsSkipped)
{
    BaseZoneWorld world;
    SLBase& base = world.base();
    SLEconomist& economist = world.ai->getPlayer(0)->getEconomist();
    world.manager->update(base.getId() + 7, economist);
    EXPECT_TRUE(base.isFirstUpdate());
    world.manager->update(base.getId(), economist);
    EXPECT_FALSE(base.isFirstUpdate());
}
