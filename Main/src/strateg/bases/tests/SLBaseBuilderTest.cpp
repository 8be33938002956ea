/*
 * Exercises a base's builder from construction through ordering, battle, saving and device
 * exchange to the calls scripts make. Three pieces of state have to stay in step: the queue of
 * orders, the kind nodes under the base with their status and number in process, and the store
 * with the device pieces. A device leaves the store when its order is accepted, stays with the
 * order or the unfinished building, and comes back when the order is cancelled, so many tests read
 * store counts. Changes to the configuration are made before the base or the order that is to read
 * them.
 */
#include "SLBaseBuilder.h"

#include "SLBaseBuilderTestSupport.h"
#include "SLUnitManager.h"
#include "SLZone.h"

#include <OgreExt/Math.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace
{
using Names = std::vector<std::string>;

// Gives the queue from front to back as kind and work type, such as "House/upgrade", so that one
// comparison checks both content and order.
Names queueKinds(const SLBaseBuilder& builder)
{
    Names kinds;
    for (std::int32_t i = 0; i < builder.getQueueLength(); ++i)
        kinds.push_back(builder.getOrder(i)->mBuildingName + "/" + builder.getOrder(i)->mWorkType);
    return kinds;
}

// Lists names in the order the node iterates them, which is by text: "10" comes before "2".
Names childNames(const ObjectAttributeRef& node)
{
    Names names;
    for (auto it = node->childrenBegin(); it != node->childrenEnd(); ++it)
        names.push_back(it->first);
    return names;
}

// An unreadable file reaches the parser as empty text, so callers assert that the tree is there
// before using it.
ObjectAttributeRef readBuilderSample(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return ObjectAttributeRef(QMCC::parseText(text.str()));
}

// Fails when the store takes fewer pieces than asked, for example for lack of room, so that later
// counts start from a known stock. The assertion leaves this helper, not the calling test.
void stock(SLBase& base, const std::string& kind, const std::string& item, int count)
{
    ASSERT_EQ(count, BuilderWorld::store(base).addCount(kind, item, count));
}
}

TEST(SLBaseBuilder, constructionMakesOneKindNodePerKindWithItsHealthAndTheBasesAllowance)
{
    BuilderWorld world;
    SLBase& base = world.base();
    // The kinds come out sorted by name, and each is present even if the base has no building of
    // it.
    EXPECT_EQ((Names{"Airport", "Artillery", "House", "Mine", "Port", "Radar", "Store"}),
              childNames(base.getBuildings()));
    struct Case
    {
        const char* kind;
        float maxHealth;
        int maxCount;
    };
    const Case cases[] = {{"House", 100, 5}, {"Artillery", 120, 4}, {"Store", 150, 3}, {"Radar", 80, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const ObjectAttributeRef kind = world.kind(base, c.kind);
        // The fallback of -1 is no valid health, so a missing attribute cannot pass as a match.
        EXPECT_EQ(c.maxHealth, getFloatAttribute(kind, "MaxHealth", -1));
        EXPECT_EQ(c.maxCount, base.getBuilder().getMaxBuildingCount(c.kind));
        EXPECT_EQ("normal", world.status(base, c.kind));
        EXPECT_EQ(0, world.inProcess(base, c.kind));
        EXPECT_TRUE(getChildObject(kind, "Buildings", false));
    }
    // Radar has no allowance in Base1's configuration: one warning names both.
    int warnings = 0;
    // Each comparison adds 0 or 1: a line counts when it holds both quoted names, and the sum
    // shows that the warning is not repeated.
    for (const std::string& line : world.env.log.lines)
        warnings += line.find("'Base1'") != std::string::npos && line.find("'Radar'") != std::string::npos;
    EXPECT_EQ(1, warnings);
}

TEST(SLBaseBuilder, kindNodesAreCopiesSoOneBaseLeavesTheTemplateAndOtherBasesAlone)
{
    BuilderWorld world;
    // Set before Base2 is made, so that its builder finds an allowance of 2 where Base1 has 5.
    world.host.params->getOrCreateByPath(AttributePath("Bases.Base2.House"), ATTR_INTEGER)->fromString("2");
    SLBase& first = world.storeBase();
    SLBase& second = world.base("Base2");
    ASSERT_TRUE(first.getBuilder().addOrder("House", "upgrade", 0.0f));
    EXPECT_EQ("upgrade", world.status(first, "House"));
    EXPECT_EQ("normal", world.status(second, "House"));
    EXPECT_EQ(2, second.getBuilder().getMaxBuildingCount("House"));
    // The order changed the first base's status and the second base has its own MaxCount. The
    // template must still read "normal" and 0, or later bases would start with another base's
    // state.
    const ObjectAttributeRef templ(findConfigValue(AttributeRef(world.host.config),
                                                   "StrategLevel.ObjectAttributeTemplates.TypedBuildings"));
    EXPECT_EQ("normal", getStringAttribute(templ, "Status", "?"));
    EXPECT_EQ(0, getIntAttribute(templ, "MaxCount", -1));
}

TEST(SLBaseBuilder, aMissingKindTemplateIsLoggedAndTheBaseGetsNoKinds)
{
    // The false leaves out the kind template. The builder then logs the path it looked for and the
    // base stays without kinds, so even a House is refused.
    BuilderWorld world(false);
    SLBase& base = world.base();
    EXPECT_EQ(0u, base.getBuildings()->childCount());
    EXPECT_TRUE(world.env.log.contains("StrategLevel.ObjectAttributeTemplates.TypedBuildings"));
    EXPECT_FALSE(base.getBuilder().addOrder("House", "building", 0.0f));
}

TEST(SLBaseBuilder, addOrderRefusesARepeatedUpgradeOrRepairButQueuesAnotherBuilding)
{
    struct Step
    {
        const char* workType;
        bool accepted;
        const char* status;
        int inProcess;
    };
    // A repeat is judged by the kind's present status, not by the queue. The last upgrade is
    // accepted although the first is still queued, because building and repair orders have changed
    // the status since. Refused steps leave status and count as they were.
    const Step steps[] = {
        {"upgrade", true, "upgrade", 1},   {"upgrade", false, "upgrade", 1}, {"building", true, "building", 2},
        {"building", true, "building", 3}, {"repair", true, "repair", 4},    {"repair", false, "repair", 4},
        {"upgrade", true, "upgrade", 5},
    };
    BuilderWorld world;
    SLBase& base = world.storeBase();
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.workType);
        EXPECT_EQ(s.accepted, base.getBuilder().addOrder("House", s.workType, 0.0f));
        EXPECT_EQ(s.status, world.status(base, "House"));
        EXPECT_EQ(s.inProcess, world.inProcess(base, "House"));
        EXPECT_EQ(s.inProcess, base.getBuilder().countInQueue("House"));
    }
}

TEST(SLBaseBuilder, addOrderFillsTheOrderFromTheKindAndTheModes)
{
    struct Case
    {
        const char* kind;
        bool debug, mission;
        float progress, labor;
        bool important;
    };
    // Debug mode lifts the given progress of 10 to 100, and a mission cuts the House's labour from
    // 2.0 to 0.2. Port, Mine and Airport orders start out important; House and Store orders do
    // not.
    const Case cases[] = {
        {"House", false, false, 10, 2.0f, false}, {"House", true, false, 100, 2.0f, false},
        {"House", false, true, 10, 0.2f, false},  {"Port", false, false, 10, 1.0f, true},
        {"Mine", false, false, 10, 1.0f, true},   {"Airport", false, false, 10, 1.0f, true},
        {"Store", false, false, 10, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + (c.debug ? " debug" : "") + (c.mission ? " mission" : ""));
        BuilderWorld world;
        SLBase& base = world.storeBase();
        // The modes are switched after the base is made and before the order, since they act at
        // the moment of ordering.
        world.host.debug = c.debug;
        world.host.mission = c.mission;
        ASSERT_TRUE(base.getBuilder().addOrder(c.kind, "building", 10.0f));
        const BuildOrder& order = *base.getBuilder().getOrder(0);
        EXPECT_EQ(c.progress, order.mProgress);
        EXPECT_FLOAT_EQ(c.labor, order.mLabor);
        EXPECT_EQ(c.important, order.mImportand);
        EXPECT_FALSE(order.mPaused);
        EXPECT_EQ("", order.mDevice);
    }
    // A separate world with the modes untouched checks the numbers copied from the House kind
    // itself.
    BuilderWorld world;
    SLBase& base = world.storeBase();
    ASSERT_TRUE(base.getBuilder().addOrder("House", "building", 0.0f));
    EXPECT_EQ(8, base.getBuilder().getOrder(0)->mMaxEngineers);
    EXPECT_FLOAT_EQ(10.0f, base.getBuilder().getOrder(0)->mMoneyPerPercent);
}

TEST(SLBaseBuilder, aNewBuildingOfADeviceKindTakesTheFirstFittingDeviceOrIsRefused)
{
    BuilderWorld world;
    SLBase& base = world.storeBase();
    SLBaseBuilder& builder = base.getBuilder();
    // Loose lies in the turret store but does not fit Artillery. The refusal must leave no trace
    // in the queue, the count or the status.
    stock(base, "Turrets", "Loose", 1);
    EXPECT_FALSE(builder.addOrder("Artillery", "building", 0.0f));
    EXPECT_EQ(0, builder.getQueueLength());
    EXPECT_EQ(0, world.inProcess(base, "Artillery"));
    EXPECT_EQ("normal", world.status(base, "Artillery"));

    // GunB is stocked first, yet GunA is taken: the choice follows the item names, not the order
    // of stocking. The second order gets GunB because GunA is used up.
    stock(base, "Turrets", "GunB", 2);
    stock(base, "Turrets", "GunA", 1);
    ASSERT_TRUE(builder.addOrder("Artillery", "building", 0.0f));
    EXPECT_EQ("Turrets.GunA", builder.getOrder(0)->mDevice);
    EXPECT_EQ(0, world.store(base).getCount("Turrets", "GunA"));
    EXPECT_EQ(2, world.store(base).getCount("Turrets", "GunB"));
    ASSERT_TRUE(builder.addOrder("Artillery", "building", 0.0f));
    EXPECT_EQ("Turrets.GunB", builder.getOrder(1)->mDevice);
    EXPECT_EQ(1, world.store(base).getCount("Turrets", "GunB"));
    // An upgrade takes no device.
    ASSERT_TRUE(builder.addOrder("Artillery", "upgrade", 0.0f));
    EXPECT_EQ("", builder.getOrder(2)->mDevice);
    EXPECT_EQ(1, world.store(base).getCount("Turrets", "GunB"));
}

TEST(SLBaseBuilder, anOrderOfAnUnknownKindIsRefusedWithAWarningNamingTheKind)
{
    BuilderWorld world;
    SLBase& base = world.storeBase();
    // An empty name is treated like an unknown one, and the warning then shows empty quotes.
    for (const char* kind : {"Castle", ""})
    {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(base.getBuilder().addOrder(kind, "building", 0.0f));
        EXPECT_TRUE(world.env.log.contains("building kind '" + std::string(kind) + "'"));
    }
    EXPECT_EQ(0, base.getBuilder().getQueueLength());
}

TEST(SLBaseBuilder, removeOrderGivesTheDeviceBackAndEndsTheStatusWithTheKindsLastOrder)
{
    BuilderWorld world;
    SLBase& base = world.storeBase();
    SLBaseBuilder& builder = base.getBuilder();
    stock(base, "Turrets", "GunA", 2);
    // Both GunA leave the store with these two orders, so each one given back later can be seen in
    // the count.
    ASSERT_TRUE(builder.addOrder("Artillery", "building", 0.0f));
    ASSERT_TRUE(builder.addOrder("Artillery", "building", 0.0f));
    ASSERT_TRUE(builder.addOrder("House", "building", 0.0f));
    EXPECT_EQ(0, world.store(base).getCount("Turrets", "GunA"));

    // With three orders the valid indexes are 0 to 2, so 3 tests the first one past the end. A
    // refused removal changes neither the queue nor the counts.
    for (std::int32_t index : {-1, 3, 100})
    {
        SCOPED_TRACE(index);
        EXPECT_FALSE(builder.removeOrder(index));
        EXPECT_EQ(3, builder.getQueueLength());
        EXPECT_EQ(2, world.inProcess(base, "Artillery"));
    }
    // One Artillery order remains after this, so the kind keeps its "building" status although a
    // gun is already back in the store.
    ASSERT_TRUE(builder.removeOrder(0));
    EXPECT_EQ(1, world.store(base).getCount("Turrets", "GunA"));
    EXPECT_EQ("building", world.status(base, "Artillery"));
    EXPECT_EQ(1, world.inProcess(base, "Artillery"));
    // Index 0 again, because the second Artillery order has moved to the front. It is the kind's
    // last one, so the status ends with it.
    ASSERT_TRUE(builder.removeOrder(0));
    EXPECT_EQ(2, world.store(base).getCount("Turrets", "GunA"));
    EXPECT_EQ("normal", world.status(base, "Artillery"));
    EXPECT_EQ(0, world.inProcess(base, "Artillery"));
    EXPECT_EQ((Names{"House/building"}), queueKinds(builder));
}

TEST(SLBaseBuilder, removeOrdersLooksAtCountEntriesFromTheFront)
{
    struct Case
    {
        const char* kind;
        const char* workType;
        int count;
        Names left;
    };
    // The count limits the entries looked at, not those removed. With 3, the first three are
    // House, House and Store: two Houses go and the fourth entry stays. With 2, the Store at index
    // 2 is not reached, so nothing goes.
    const Case cases[] = {
        {"House", "building", 3, {"Store/building", "House/building"}},
        {"House", "building", 10, {"Store/building"}},
        {"House", "building", 0, {"House/building", "House/building", "Store/building", "House/building"}},
        {"House", "upgrade", 4, {"House/building", "House/building", "Store/building", "House/building"}},
        {"Store", "building", 2, {"House/building", "House/building", "Store/building", "House/building"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " " + c.workType + " " + std::to_string(c.count));
        BuilderWorld world;
        SLBase& base = world.storeBase();
        for (const char* kind : {"House", "House", "Store", "House"})
            ASSERT_TRUE(base.getBuilder().addOrder(kind, "building", 0.0f));
        base.getBuilder().removeOrders(c.kind, c.workType, c.count);
        EXPECT_EQ(c.left, queueKinds(base.getBuilder()));
        // The number in process has to follow the queue when several orders go in one call.
        EXPECT_EQ(base.getBuilder().countInQueue("House"), world.inProcess(base, "House"));
    }
}

TEST(SLBaseBuilder, queueEntriesMoveAndTakeFlagsOnlyWithinTheQueue)
{
    BuilderWorld world;
    SLBase& base = world.storeBase();
    SLBaseBuilder& builder = base.getBuilder();
    for (const char* kind : {"House", "Store", "Port"})
        ASSERT_TRUE(builder.addOrder(kind, "building", 0.0f));
    // The target is the index the entry has afterwards: moving 0 to 2 in a queue of three puts
    // House last, and moving 2 to 0 restores the old order.
    EXPECT_TRUE(builder.moveQueueEntry(0, 2));
    EXPECT_EQ((Names{"Store/building", "Port/building", "House/building"}), queueKinds(builder));
    EXPECT_TRUE(builder.moveQueueEntry(2, 0));
    EXPECT_EQ((Names{"House/building", "Store/building", "Port/building"}), queueKinds(builder));

    struct Case
    {
        std::int32_t from, to;
    };
    // Both ends are checked on their own, with 3 as the first index past the queue and -1 as the
    // one before it.
    for (const Case& c : {Case{3, 0}, Case{0, 3}, Case{-1, 0}, Case{0, -1}})
    {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        EXPECT_FALSE(builder.moveQueueEntry(c.from, c.to));
    }
    for (std::int32_t index : {-1, 3})
    {
        SCOPED_TRACE(index);
        EXPECT_FALSE(builder.setOrderPaused(index, true));
        EXPECT_FALSE(builder.setOrderImportant(index, true));
    }
    EXPECT_EQ((Names{"House/building", "Store/building", "Port/building"}), queueKinds(builder));
    EXPECT_TRUE(builder.setOrderPaused(1, true));
    // Port orders start out important, so clearing the flag here is a real change.
    EXPECT_TRUE(builder.setOrderImportant(2, false));
    EXPECT_TRUE(builder.getOrder(1)->mPaused);
    EXPECT_FALSE(builder.getOrder(2)->mImportand);
    EXPECT_EQ(nullptr, builder.getOrder(3));
}

TEST(SLBaseBuilder, engineersSplitIntoFreeBusyAndMissingLeavingPausedOrdersOut)
{
    struct Case
    {
        int engineers;
        std::vector<std::pair<int, bool>> orders;   // MaxEngineers, paused
        int free, busy, missing;
    };
    // Two orders of 8 want 16: with 10 engineers all are busy and 6 are missing. With the second
    // order paused only 8 are wanted, which leaves 2 free and none missing.
    const Case cases[] = {
        {10, {{8, false}, {8, true}}, 2, 8, 0},
        {10, {{8, false}, {8, false}}, 0, 10, 6},
        {20, {{6, false}}, 14, 6, 0},
        {0, {{6, false}}, 0, 0, 6},
        {5, {}, 5, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.engineers);
        BuilderWorld world;
        SLBase& base = world.storeBase();
        base.getMen().addMen(3, 0, c.engineers, 0.5f);
        // These 50 men are of another type and must not be counted as engineers.
        base.getMen().addMen(0, 0, 50, 0.5f);
        const AttributeRef maxEngineers =
            world.host.params->getOrCreateByPath(AttributePath("Buildings.House.MaxEngineers"), ATTR_INTEGER);
        for (std::size_t k = 0; k < c.orders.size(); ++k)
        {
            // Written before each order, because an order takes its number of engineers from the
            // kind when it is added.
            maxEngineers->fromString(std::to_string(c.orders[k].first));
            ASSERT_TRUE(base.getBuilder().addOrder("House", "building", 0.0f));
            base.getBuilder().setOrderPaused(std::int32_t(k), c.orders[k].second);
        }
        // Preset to -1, which is no possible result, so an output left unwritten would be noticed.
        std::int32_t busy = -1;
        std::int32_t missing = -1;
        EXPECT_EQ(c.free, base.getBuilder().getEngineers(busy, missing));
        EXPECT_EQ(c.busy, busy);
        EXPECT_EQ(c.missing, missing);
    }
}

TEST(SLBaseBuilder, aBattleTurnsUnfinishedBuildingsIntoBuildingNodesAndQueuesTheSurvivorsAgain)
{
    BuilderWorld world;
    SLBase& base = world.storeBase();
    SLBaseBuilder& builder = base.getBuilder();
    ASSERT_TRUE(builder.addOrder("House", "building", 40.0f));
    ASSERT_TRUE(builder.addOrder("Store", "upgrade", 30.0f));
    ASSERT_TRUE(builder.addOrder("House", "building", 70.0f));

    // Starting the battle takes the two House orders out of the queue and makes them building
    // nodes "0" and "1", with progress as health: 40 becomes 0.4 and 70 becomes 0.7. The Store
    // upgrade has no building of its own to make and stays queued.
    base.setBattleId(7);
    EXPECT_TRUE(builder.isBattle());
    EXPECT_EQ((Names{"Store/upgrade"}), queueKinds(builder));
    EXPECT_EQ(1, builder.getLastId());
    struct Node
    {
        const char* id;
        double health;
    };
    for (const Node& n : {Node{"0", 0.4}, Node{"1", 0.7}})
    {
        SCOPED_TRACE(n.id);
        const ObjectAttributeRef building = world.building(base, "House", n.id);
        ASSERT_TRUE(building);
        EXPECT_NEAR(n.health, getFloatAttribute(building, "Health", -1), 1e-6);
        EXPECT_EQ("building", getStringAttribute(building, "Status", "?"));
    }
    // Nothing of House is in process now, but the kind keeps its "building" status because its
    // unfinished buildings are to return to the queue.
    EXPECT_EQ(0, world.inProcess(base, "House"));
    EXPECT_EQ("building", world.status(base, "House"));
    EXPECT_EQ(1, world.inProcess(base, "Store"));

    // The battle damaged the first and destroyed the second.
    world.building(base, "House", "0")->getOrCreateByPath(AttributePath("Health"), ATTR_FLOAT)->fromString("0.25");
    getChildObject(world.kind(base, "House"), "Buildings", false)->removeChild("1");
    // Ending the battle queues the surviving node again with its health as progress: 0.25 becomes
    // 25. The removed node "1" does not come back.
    base.setBattleId(-1);
    EXPECT_FALSE(builder.isBattle());
    // The returning House joins the end, behind the upgrade that stayed queued during the battle.
    ASSERT_EQ((Names{"Store/upgrade", "House/building"}), queueKinds(builder));
    EXPECT_FLOAT_EQ(25.0f, builder.getOrder(1)->mProgress);
    EXPECT_FLOAT_EQ(30.0f, builder.getOrder(0)->mProgress);
    // The unfinished node is gone from the kind, so the House is not counted both as a building
    // and as an order.
    EXPECT_EQ(0, builder.getBuildingCount("House"));
    EXPECT_EQ(1, world.inProcess(base, "House"));
}

TEST(SLBaseBuilder, anUnfinishedDeviceBuildingKeepsItsDeviceThroughTheBattle)
{
    BuilderWorld world;
    SLBase& base = world.storeBase();
    SLBaseBuilder& builder = base.getBuilder();
    stock(base, "Turrets", "GunB", 1);
    ASSERT_TRUE(builder.addOrder("Artillery", "building", 40.0f));
    ASSERT_EQ(0, world.store(base).getCount("Turrets", "GunB"));

    builder.setBattle(true);
    // The gun moves from the order to the building node without passing through the store, whose
    // count stays 0 both here and after the battle.
    EXPECT_EQ("Turrets.GunB", world.device(base, "Artillery", "0"));
    EXPECT_EQ(0, world.store(base).getCount("Turrets", "GunB"));
    builder.setBattle(false);
    ASSERT_EQ(1, builder.getQueueLength());
    EXPECT_EQ("Turrets.GunB", builder.getOrder(0)->mDevice);
    EXPECT_FLOAT_EQ(40.0f, builder.getOrder(0)->mProgress);
    EXPECT_EQ(0, world.store(base).getCount("Turrets", "GunB"));
    EXPECT_EQ(0, builder.getBuildingCount("Artillery"));
    // Cancelled afterwards, the device goes back: none was lost or made.
    ASSERT_TRUE(builder.removeOrder(0));
    EXPECT_EQ(1, world.store(base).getCount("Turrets", "GunB"));
}

TEST(SLBaseBuilder, withoutTheBuildingTemplateABattleLeavesNewBuildingsQueued)
{
    BuilderWorld world;
    SLBase& base = world.storeBase();
    ASSERT_TRUE(base.getBuilder().addOrder("House", "building", 40.0f));
    // The template is removed after ordering and just before the battle. With nothing to copy a
    // node from, the builder must keep the order in the queue, or the House would be lost.
    getChildObject(getChildObject(world.host.config, "StrategLevel", false), "ObjectAttributeTemplates", false)
        ->removeChild("Building");
    base.getBuilder().setBattle(true);
    EXPECT_EQ((Names{"House/building"}), queueKinds(base.getBuilder()));
    EXPECT_TRUE(world.env.log.contains("StrategLevel.ObjectAttributeTemplates.Building"));
}

TEST(SLBaseBuilder, clearQueueGivesEveryDeviceBackAndSetsEveryKindNormal)
{
    BuilderWorld world;
    SLBase& base = world.storeBase();
    SLBaseBuilder& builder = base.getBuilder();
    stock(base, "Turrets", "GunA", 1);
    stock(base, "Turrets", "GunB", 1);
    for (const char* kind : {"Artillery", "House", "Artillery"})
        ASSERT_TRUE(builder.addOrder(kind, "building", 0.0f));
    ASSERT_TRUE(builder.addOrder("Store", "repair", 0.0f));
    // The Artillery orders return their guns, while House and Store have none to return. Port had
    // no order and shows that untouched kinds stay normal as well.
    EXPECT_TRUE(builder.clearQueue());
    EXPECT_EQ(0, builder.getQueueLength());
    EXPECT_EQ(1, world.store(base).getCount("Turrets", "GunA"));
    EXPECT_EQ(1, world.store(base).getCount("Turrets", "GunB"));
    for (const char* kind : {"Artillery", "House", "Store", "Port"})
    {
        SCOPED_TRACE(kind);
        EXPECT_EQ("normal", world.status(base, kind));
        EXPECT_EQ(0, world.inProcess(base, kind));
    }
}

TEST(SLBaseBuilder, saveThenLoadThenSaveGivesTheSameTree)
{
    BuilderWorld world;
    SLBase& base = world.storeBase();
    SLBaseBuilder& builder = base.getBuilder();
    stock(base, "Turrets", "GunA", 1);
    ASSERT_TRUE(builder.addOrder("House", "building", 40.0f));
    // The battle begins between the orders: the first House becomes node "0", which sets the last
    // id to 0, and the two orders added after it stay queued during the battle.
    builder.setBattle(true);
    ASSERT_TRUE(builder.addOrder("Artillery", "building", 12.5f));
    ASSERT_TRUE(builder.addOrder("House", "upgrade", 3.0f));
    builder.setOrderPaused(1, true);
    builder.setDayLabour(2.5f);
    const ObjectAttributeRef first = makeObjectAttribute("Base");
    ASSERT_TRUE(builder.save(first));

    // A second world makes sure that nothing is left over from the first. No gun is stocked in it,
    // so the device of the loaded order must come from the saved tree.
    BuilderWorld other;
    SLBase& loaded = other.storeBase();
    ASSERT_TRUE(loaded.getBuilder().load(first));
    EXPECT_TRUE(loaded.getBuilder().isBattle());
    EXPECT_EQ(0, loaded.getBuilder().getLastId());
    EXPECT_FLOAT_EQ(2.5f, loaded.getBuilder().getDayLabour());
    ASSERT_EQ((Names{"Artillery/building", "House/upgrade"}), queueKinds(loaded.getBuilder()));
    EXPECT_EQ("Turrets.GunA", loaded.getBuilder().getOrder(0)->mDevice);
    EXPECT_TRUE(loaded.getBuilder().getOrder(1)->mPaused);
    const ObjectAttributeRef second = makeObjectAttribute("Base");
    ASSERT_TRUE(loaded.getBuilder().save(second));
    // Comparing the whole text also finds a field that is saved but lost in loading, without
    // naming each one.
    EXPECT_EQ(QMCC::saveTreeToText(AttributeRef(first)), QMCC::saveTreeToText(AttributeRef(second)));
}

TEST(SLBaseBuilder, anEmptyQueueSavesNoQueueAndLoadingWithoutBuilderFails)
{
    BuilderWorld world;
    SLBase& base = world.storeBase();
    const ObjectAttributeRef saved = makeObjectAttribute("Base");
    ASSERT_TRUE(base.getBuilder().save(saved));
    const ObjectAttributeRef builder = getChildObject(saved, "Builder", false);
    ASSERT_TRUE(builder);
    // An empty queue leaves out the Queue node entirely, and load() has to take its absence as an
    // empty queue, not as an error.
    EXPECT_FALSE(builder->getChild("Queue"));
    EXPECT_EQ((Names{"DayLabour", "IsBattle", "LastId"}), childNames(builder));
    // Added after saving, so the length of 0 below shows that loading replaces the queue instead
    // of adding to it.
    ASSERT_TRUE(base.getBuilder().addOrder("House", "building", 0.0f));
    ASSERT_TRUE(base.getBuilder().load(saved));
    EXPECT_EQ(0, base.getBuilder().getQueueLength());
    EXPECT_FALSE(base.getBuilder().load(makeObjectAttribute("Base")));
}

TEST(SLBaseBuilder, twelveQueuedOrdersComeBackInQueueOrder)
{
    BuilderWorld world;
    SLBase& base = world.storeBase();
    const char* kinds[] = {"House", "Store", "Port", "Mine", "Airport"};
    Names expected;
    // Twelve orders give two-digit names. The kinds repeat after five, so the progress k is what
    // tells one order from another.
    for (int k = 0; k < 12; ++k)
    {
        ASSERT_TRUE(base.getBuilder().addOrder(kinds[k % 5], "building", float(k)));
        expected.push_back(std::string(kinds[k % 5]) + "/building");
    }
    const ObjectAttributeRef saved = makeObjectAttribute("Base");
    ASSERT_TRUE(base.getBuilder().save(saved));
    const ObjectAttributeRef queue = getChildObject(getChildObject(saved, "Builder", false), "Queue", false);
    // The node keeps its children by text, with "10" and "11" ahead of "2". Loading must therefore
    // sort by number, or the third order would come back as the eleventh.
    EXPECT_EQ((Names{"0", "1", "10", "11", "2", "3", "4", "5", "6", "7", "8", "9"}), childNames(queue));
    BuilderWorld other;
    SLBase& loaded = other.storeBase();
    ASSERT_TRUE(loaded.getBuilder().load(saved));
    EXPECT_EQ(expected, queueKinds(loaded.getBuilder()));
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(float(k), loaded.getBuilder().getOrder(k)->mProgress);
}

TEST(SLBaseBuilder, aQueueWithAGapOrAStrayEntryLoadsEveryNumberedOrder)
{
    BuilderWorld world;
    SLBase& base = world.storeBase();
    // Order 1 is absent and "x" is no number. Loading must not stop at the gap: 0 and 2 become
    // neighbours in the queue, and the stray entry is skipped with a log line.
    const ObjectAttributeRef saved(QMCC::parseText(
        "<root><object name=\"Base\"><object name=\"Builder\"><integer name=\"LastId\" value=\"4\"/><object name=\"Queue\">"
        "<object name=\"0\"><string name=\"BuildingName\" value=\"House\"/><string name=\"WorkType\" value=\"building\"/></object>"
        "<object name=\"2\"><string name=\"BuildingName\" value=\"Store\"/><string name=\"WorkType\" value=\"repair\"/></object>"
        "<object name=\"x\"/>"
        "</object></object></object></root>"));
    ASSERT_TRUE(base.getBuilder().load(saved));
    EXPECT_EQ((Names{"House/building", "Store/repair"}), queueKinds(base.getBuilder()));
    // Missing keys keep the order's defaults.
    EXPECT_FLOAT_EQ(1.0f, base.getBuilder().getOrder(0)->mLabor);
    EXPECT_EQ(1, base.getBuilder().getOrder(0)->mMaxEngineers);
    EXPECT_EQ(4, base.getBuilder().getLastId());
    EXPECT_TRUE(world.env.log.contains("'x'"));
}

TEST(SLBaseBuilder, availableDevicesAreTheFittingStockedPiecesByStoreKindThenItem)
{
    BuilderWorld world;
    SLBase& base = world.storeBase();
    SLBaseBuilder& builder = base.getBuilder();
    // The entry shows that a kind without devices answers false and leaves the caller's list as it
    // is.
    std::vector<std::string> devices{"untouched"};
    EXPECT_FALSE(builder.getAvailableDevices("House", devices));
    EXPECT_EQ((Names{"untouched"}), devices);
    EXPECT_TRUE(builder.canOrderBuilding("House"));
    EXPECT_FALSE(builder.needsDevice("House"));
    EXPECT_TRUE(builder.needsDevice("Artillery"));

    devices.clear();
    // True with an empty list: the answer tells that the kind uses devices, not that one is in
    // stock. Whether an order is possible now is the matter of canOrderBuilding().
    EXPECT_TRUE(builder.getAvailableDevices("Artillery", devices));
    EXPECT_TRUE(devices.empty());
    EXPECT_FALSE(builder.canOrderBuilding("Artillery"));

    // Stocked out of order, so the sorted result cannot be an accident. Loose, Shell100 and SetA
    // do not fit Artillery and must be missing from it.
    stock(base, "Turrets", "GunB", 1);
    stock(base, "Turrets", "Loose", 3);
    stock(base, "Turrets", "GunA", 2);
    stock(base, "Ammos", "Mortar", 1);
    stock(base, "Ammos", "Shell100", 5);
    stock(base, "Probes", "SetA", 1);
    stock(base, "Turrets", "GunC", 1);
    // Taking the only GunC out again leaves a count of 0, which must not be offered as a piece.
    ASSERT_EQ(1, world.store(base).takeCount("Turrets", "GunC", 1));
    EXPECT_TRUE(builder.getAvailableDevices("Artillery", devices));
    EXPECT_EQ((Names{"Ammos.Mortar", "Turrets.GunA", "Turrets.GunB"}), devices);
    EXPECT_TRUE(builder.canOrderBuilding("Artillery"));
}

TEST(SLBaseBuilder, aDeviceReplacesOnlyAWorseDeviceOfItsType)
{
    struct Case
    {
        const char* kind;
        const char* installed;
        const char* offered;
        bool replaces;
    };
    // The offered device has to be strictly better, so GunB does not replace GunB. GunC has a fire
    // power of 1200 against the 200 of GunA and is still refused, because its type differs.
    const Case cases[] = {
        // Guns by calibre times amount, whatever their rating.
        {"Artillery", "Turrets.GunA", "Turrets.GunB", true},
        {"Artillery", "Turrets.GunB", "Turrets.GunA", false},
        {"Artillery", "Turrets.GunB", "Turrets.GunB", false},
        // Another type never replaces, however strong.
        {"Artillery", "Turrets.GunA", "Turrets.GunC", false},
        // Other kinds by rating, whatever they fire.
        {"Radar", "Probes.SetA", "Probes.SetB", true},
        {"Radar", "Probes.SetB", "Probes.SetA", false},
        // Another store kind, or a device without a text, is never replaced.
        {"Artillery", "Ammos.Mortar", "Turrets.GunB", false},
        {"Artillery", "", "Turrets.GunB", false},
        {"Artillery", "Turrets.GunA", "Turrets", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.installed) + " <- " + c.offered);
        BuilderWorld world;
        SLBase& base = world.storeBase();
        BuilderWorld::addBuilding(base, c.kind, "7", c.installed);
        // The answer is the id of the building to change, here "7", or an empty string when none
        // is worse.
        EXPECT_EQ(c.replaces ? "7" : "", base.getBuilder().findReplaceableBuilding(c.kind, c.offered));
    }
}

TEST(SLBaseBuilder, firePowerIsTheContentsCalibreTimesTheAmount)
{
    BuilderWorld world;
    const ObjectAttributeRef turrets = getChildObject(world.host.params, "Turrets", false);
    // The values are products of calibre and amount. Loose yields 0, and so does a null reference,
    // so callers need not check the node first.
    EXPECT_FLOAT_EQ(200.0f, getDeviceFirePower(getChildObject(turrets, "GunA", false)));
    EXPECT_FLOAT_EQ(1200.0f, getDeviceFirePower(getChildObject(turrets, "GunC", false)));
    EXPECT_FLOAT_EQ(0.0f, getDeviceFirePower(getChildObject(turrets, "Loose", false)));
    EXPECT_FLOAT_EQ(0.0f, getDeviceFirePower(ObjectAttributeRef()));
}

TEST(SLBaseBuilder, updateDevicesExchangesAsManyAsThereAreBetterPiecesAndWorseBuildings)
{
    BuilderWorld world;
    SLBase& base = world.storeBase();
    SLBaseBuilder& builder = base.getBuilder();
    BuilderWorld::addBuilding(base, "Artillery", "1", "Turrets.GunA");
    BuilderWorld::addBuilding(base, "Artillery", "2", "Turrets.GunA");
    stock(base, "Turrets", "GunB", 3);

    // With true as the second argument the builder only tells whether an exchange is possible; the
    // device and both store counts stay as they were.
    EXPECT_TRUE(builder.updateDevices("Artillery", true, false));
    EXPECT_EQ("Turrets.GunA", world.device(base, "Artillery", "1"));
    EXPECT_EQ(3, world.store(base).getCount("Turrets", "GunB"));
    EXPECT_EQ(0, world.store(base).getCount("Turrets", "GunA"));

    // Three better guns meet two worse buildings, so two are exchanged: GunB falls from 3 to 1 and
    // the two GunA taken out go into the store.
    EXPECT_TRUE(builder.updateDevices("Artillery", false, false));
    EXPECT_EQ("Turrets.GunB", world.device(base, "Artillery", "1"));
    EXPECT_EQ("Turrets.GunB", world.device(base, "Artillery", "2"));
    EXPECT_EQ(1, world.store(base).getCount("Turrets", "GunB"));
    EXPECT_EQ(2, world.store(base).getCount("Turrets", "GunA"));

    // One GunB is left, but both buildings already have that gun, so neither the question nor the
    // exchange finds anything to do.
    EXPECT_FALSE(builder.updateDevices("Artillery", true, false));
    EXPECT_FALSE(builder.updateDevices("Artillery", false, false));
    EXPECT_EQ(1, world.store(base).getCount("Turrets", "GunB"));
    EXPECT_EQ(2, world.store(base).getCount("Turrets", "GunA"));
    EXPECT_FALSE(builder.updateDevices("House", false, false));
}

TEST(SLBaseBuilder, findTurretForBuildingTakesTheFirstTurretOfTheKindTheOwnerMayBuild)
{
    BuilderWorld world;
    SLUnitManager units;
    SLBase& base = world.storeBase();
    const ObjectAttributeRef available = units.getAvailableModifications(base.getPlayerId());
    // Nothing has been made available to the owner yet, and the empty string says that no turret
    // was found.
    EXPECT_EQ("", base.getBuilder().findTurretForBuilding("Artillery"));
    for (const char* path : {"Turrets.GunB.GunB", "Turrets.GunC.GunC", "Turrets.Loose.Loose"})
        available->getOrCreateByPath(AttributePath(path), ATTR_OBJECT);
    EXPECT_EQ("Turrets.GunB", base.getBuilder().findTurretForBuilding("Artillery"));
    // GunA is made available last and still comes before GunB: the first turret is the first by
    // name, not by time.
    available->getOrCreateByPath(AttributePath("Turrets.GunA.GunA"), ATTR_OBJECT);
    EXPECT_EQ("Turrets.GunA", base.getBuilder().findTurretForBuilding("Artillery"));
    // None of the four turrets made available suits Radar, and Bunker is not a kind of this base;
    // both end in an empty string.
    EXPECT_EQ("", base.getBuilder().findTurretForBuilding("Radar"));
    EXPECT_EQ("", base.getBuilder().findTurretForBuilding("Bunker"));
}

TEST(SLBaseBuilder, queriesCountBuildingsAndAnswerZeroForUnknownKinds)
{
    BuilderWorld world;
    SLBase& base = world.storeBase();
    SLBaseBuilder& builder = base.getBuilder();
    for (const char* id : {"1", "2", "10"})
        BuilderWorld::addBuilding(base, "House", id);
    BuilderWorld::addBuilding(base, "Mine", "3");
    EXPECT_EQ(3, builder.getBuildingCount("House"));
    EXPECT_EQ(4, builder.getAllBuildingCount());
    // The base's own total has to agree with the builder's: three Houses and one Mine.
    EXPECT_EQ(4, base.getTotalBuildingCount());
    EXPECT_EQ(3, builder.getMaxUpgrade("House"));
    EXPECT_EQ(0, builder.getUpgradeLevel("House"));
    // An unknown or empty kind gives a null node and zeros, so callers can ask about any name
    // without checking it first.
    for (const char* kind : {"Castle", ""})
    {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(builder.getBuildingKind(kind));
        EXPECT_EQ(0, builder.getBuildingCount(kind));
        EXPECT_EQ(0, builder.getUpgradeLevel(kind));
        EXPECT_EQ(0, builder.getMaxUpgrade(kind));
        EXPECT_EQ(0, builder.getMaxBuildingCount(kind));
    }
}

TEST(SLBaseBuilder, aRandomBuildingKindIsDrawnAmongTheKindsTheBaseHasWithHousesTwice)
{
    BuilderWorld world;
    // Adds Tank as a further kind. It has to be there before the base is made, because the kind
    // nodes are created at construction.
    world.host.params->getOrCreateByPath(AttributePath("Buildings.Tank.DeviceType"), ATTR_STRING)
        ->fromString("NoDevice");
    SLBase& base = world.storeBase();
    // Preset so that a failed draw on a base without buildings can be seen to leave the name
    // alone.
    std::string name = "none";
    EXPECT_FALSE(base.getRandomBuildingKind(name));
    EXPECT_EQ("none", name);

    BuilderWorld::addBuilding(base, "House", "1");
    BuilderWorld::addBuilding(base, "Tank", "2");
    BuilderWorld::addBuilding(base, "Port", "3");
    // A fixed seed makes the draws the same in each run, so the bounds below cannot fail by
    // chance.
    OgreExt::Math::buildRandTable(12345);
    std::map<std::string, int> drawn;
    for (int k = 0; k < 600; ++k)
    {
        ASSERT_TRUE(base.getRandomBuildingKind(name));
        ++drawn[name];
    }
    // Three kinds have a building, but only House and Tank are drawn: Port is left out.
    EXPECT_EQ(2u, drawn.size());
    // With House counted twice, 600 draws should give about 400 Houses and 200 Tanks. The bounds
    // accept a ratio between 1.5 and 2.5, here 300 to 500 Houses.
    EXPECT_GT(drawn["House"], drawn["Tank"] * 3 / 2);
    EXPECT_LT(drawn["House"], drawn["Tank"] * 5 / 2);
}

TEST(SLBaseBuilder, mineIncomeFollowsTheNumberOfMines)
{
    BuilderWorld world;
    world.makeManager();
    world.makeZones();
    world.ai->init();
    // The base is found through zone 0, because that zone's extraction rate is what the test
    // reads.
    SLBase* found = world.manager->getBase(world.zones->getZone(0)->getBaseId());
    ASSERT_NE(nullptr, found);
    SLBase& base = *found;
    for (const char* id : {"1", "2", "3"})
        BuilderWorld::addBuilding(base, "Mine", id);
    // Adding or removing a Mine node does not change the rate by itself here; the update counts
    // the Mines afresh, 3 first and then 2.
    base.updateMineIncome();
    EXPECT_EQ(3.0f, world.zones->getZone(0)->getExtractionRate());
    getChildObject(world.kind(base, "Mine"), "Buildings", false)->removeChild("2");
    base.updateMineIncome();
    EXPECT_EQ(2.0f, world.zones->getZone(0)->getExtractionRate());
}

TEST(SLBaseBuilder, theSampleDataGivesABaseEveryKindAndItsArtilleryTwoGunsToChooseFrom)
{
    BaseZoneWorld world;
    // Both trees are replaced before the base is made, since its kinds and allowances are read
    // from them.
    world.host.params = readBuilderSample(QM_DATA_DIR "/arch0000/params/GameParams.xml");
    world.host.config = readBuilderSample(QM_CONFIG_DIR "/gamecfg.xml");
    ASSERT_TRUE(world.host.params);
    ASSERT_TRUE(world.host.config);
    // Emptied here, so the loop below sees what making the base logged and no earlier lines.
    world.env.log.lines.clear();
    SLBase& base = world.base("PearlHarbor");
    for (const std::string& line : world.env.log.lines)
        EXPECT_EQ(std::string::npos, line.find("SLBaseBuilder")) << line;
    EXPECT_EQ((Names{"AAGun", "Airport", "Artillery", "Bunker", "Church", "Defence", "Hospital", "House", "Mine", "Port",
                     "Radar", "RadioStation", "ShootingRange", "Store", "Tank"}),
              childNames(base.getBuildings()));
    SLBaseBuilder& builder = base.getBuilder();
    EXPECT_EQ(6, builder.getMaxBuildingCount("Artillery"));
    EXPECT_EQ(8, builder.getMaxBuildingCount("House"));
    for (const char* kind : {"Airport", "Church", "Hospital", "House", "Mine", "Port", "Radar", "Store", "Tank"})
        EXPECT_TRUE(builder.canOrderBuilding(kind)) << kind;
    // Artillery needs a gun and the store has none yet; the kinds above can be ordered without
    // one.
    EXPECT_FALSE(builder.canOrderBuilding("Artillery"));
    // Defences belong to the sample base alone.
    EXPECT_EQ(0, builder.getMaxBuildingCount("Defence"));

    // Makes room for the guns; stock() fails if a piece does not fit.
    base.getCargoStore(CargoHold::DRY)->setCapacity(100000.0f);
    stock(base, "Turrets", "shore_gun_152", 1);
    ASSERT_TRUE(builder.addOrder("Artillery", "building", 0.0f));
    EXPECT_EQ("Turrets.shore_gun_152", builder.getOrder(0)->mDevice);
    // Adds a finished building with the lighter gun beside the queued one, because
    // findReplaceableBuilding looks for a standing building.
    BuilderWorld::addBuilding(base, "Artillery", "1", "Turrets.shore_gun_152");
    stock(base, "Turrets", "shore_gun_203", 1);
    // The heavier gun fires more calibre though its rating is lower.
    EXPECT_EQ("1", builder.findReplaceableBuilding("Artillery", "Turrets.shore_gun_203"));
    // The same gun is no improvement on itself, so no building is named.
    EXPECT_EQ("", builder.findReplaceableBuilding("Artillery", "Turrets.shore_gun_152"));
}

// The owner's script object builds on a base by name, as far as the base's
// configuration allows one call to.
TEST(SLBaseBuilder, thePlayersScriptAddsBuildingsUpToTheBasesConfiguration)
{
    BuilderWorld world;
    SLBase& base = world.storeBase();
    // The script must run without an error even when the answer is false: a refusal is a return
    // value, not a script error.
    const auto answer = [&](const std::string& call) {
        EXPECT_EQ(0, world.context().doString("result = get_base ('Base1'):get_player ():" + call));
        return world.context().getGlobal("result").getBoolean();
    };
    struct Case
    {
        const char* call;
        bool answer;
        std::int32_t houses;
    };
    // The rows share one base, so the House counts run on from row to row. Asking for 7 gives the
    // 5 allowed to one call, and the last row adds 2 more to reach 7: the limit holds for a call,
    // not for the total. Zero, negative numbers, unknown kinds and unknown bases add nothing.
    const Case cases[] = {
        {"add_building ('House', 'building', 7, 'Base1')", true, 5},
        {"add_building ('House', 'building', 0, 'Base1')", false, 5},
        {"add_building ('House', 'building', -3, 'Base1')", false, 5},
        {"add_building ('Castle', 'building', 1, 'Base1')", false, 5},
        {"add_building ('House', 'building', 1, 'Nowhere')", false, 5},
        {"add_building ('Radar', 'building', 1, 'Base1')", false, 5},
        {"add_building ('House', 'building', 2, 'Base1')", true, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.answer, answer(c.call));
        EXPECT_EQ(c.houses, base.getBuilder().getBuildingCount("House"));
    }
    EXPECT_EQ(0, base.getBuilder().getBuildingCount("Radar"));
    EXPECT_TRUE(world.env.log.contains("names no number of 'Radar' buildings"));

    EXPECT_TRUE(answer("set_building_upgrade ('House', 2, 'Base1')"));
    EXPECT_EQ(2, base.getBuilder().getUpgradeLevel("House"));
    // A House can be upgraded 3 times at most, so 7 is refused outright and not cut down; the
    // level stays 2.
    EXPECT_FALSE(answer("set_building_upgrade ('House', 7, 'Base1')"));
    EXPECT_FALSE(answer("set_building_upgrade ('House', 1, 'Nowhere')"));
    EXPECT_EQ(2, base.getBuilder().getUpgradeLevel("House"));
}
