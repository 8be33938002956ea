/*
 * Checks that docks written into an attribute tree come back in the same state, and how loading
 * treats a damaged tree. A test brings a DockWorld's docks into some state, saves them under a
 * parent object and loads a second SLDocker from that parent. Round trips are judged by saving
 * both again and comparing the texts. For damage, the saved tree is edited between save and load;
 * the result is either a dropped part with a warning or a failed load.
 */
#include "SLDocker.h"

#include "QMCC.h"
#include "SLDockerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Two docks count as the same when these texts match, so the comparison covers just what save
// writes.
std::string dockerText(const SLDocker& docks)
{
    const ObjectAttributeRef parent = makeObjectAttribute("Base");
    EXPECT_TRUE(docks.save(parent));
    return QMCC::saveTreeToText(AttributeRef(parent));
}

// Returns the parent, not the section inside it, because load is given the parent and finds
// "Docker" itself.
ObjectAttributeRef savedSection(const SLDocker& docks)
{
    const ObjectAttributeRef parent = makeObjectAttribute("Base");
    docks.save(parent);
    return parent;
}

ObjectAttributeRef section(const ObjectAttributeRef& parent)
{
    return getChildObject(parent, "Docker", false);
}
}

TEST(SLDocker, emptyDocksSaveEveryPartAndLoadBackTheSame)
{
    DockWorld world;
    const ObjectAttributeRef parent = savedSection(world.docks());
    const ObjectAttributeRef docker = section(parent);
    ASSERT_TRUE(docker);
    // The fallbacks -1 and "?" differ from the expected values, so a part that save left out fails
    // here instead of passing as empty.
    EXPECT_EQ(0, readChildValue<IntegerAttribute>(getChildObject(docker, "PQueue", false), "Count", -1, false, "t"));
    EXPECT_EQ(0u, getChildObject(docker, "DOrders", false)->childCount());
    EXPECT_EQ("", readChildValue<StringAttribute>(docker, "Formations", "?", false, "t"));
    EXPECT_EQ(0u, getChildObject(docker, "Transporters", false)->childCount());

    SLDocker loaded(world.base);
    ASSERT_TRUE(loaded.load(parent));
    EXPECT_EQ(dockerText(world.docks()), dockerText(loaded));
}

TEST(SLDocker, busyDocksSaveAndLoadBackTheSame)
{
    DockWorld world;
    world.dry().addCount("Ammos", "Shell", 20);
    SLFormation& ships = world.onBase({"Ships.Transport", "Ships.Transport"});
    ASSERT_TRUE(world.docks().startLoading(ships, world.orders({world.order("Resources", "Iron", 20.0f)})));
    const std::int32_t unit = world.firstUnit(world.onBase());
    // Eleven orders: a name-ordered section lists "10" before "2".
    for (std::int32_t pieces = 1; pieces <= 11; ++pieces)
        ASSERT_TRUE(world.docks().addDockOrder(
            world.into(unit, CargoRecord::makePieces("Ammos", "Shell", pieces % 2 + 1, 10.0f)), 1));
    world.docks().setRate(3000.0f);
    world.docks().setPause(true);
    const ObjectAttributeRef parent = savedSection(world.docks());

    SLDocker loaded(world.base);
    ASSERT_TRUE(loaded.load(parent));
    EXPECT_EQ(dockerText(world.docks()), dockerText(loaded));
    ASSERT_EQ(11u, loaded.getDockOrders().size());
    // The pieces alternate 2, 1, 2, 1 in the order of adding. Sorted by name the children would
    // run "0", "1", "10", "2", and index 3 would hold 2 pieces where 1 is expected.
    for (std::size_t index = 0; index < 11; ++index)
        EXPECT_EQ((index + 1) % 2 + 1, std::size_t(loaded.getDockOrders()[index].Cargo.mAmount)) << index;
    EXPECT_TRUE(loaded.isPaused());
    EXPECT_FLOAT_EQ(3000.0f, loaded.getRate());
}

TEST(SLDocker, loadTakesTheSavedCountsAndRefusesDamagedParts)
{
    struct Case
    {
        const char* what;
        const char* formations;
        std::vector<std::pair<std::int32_t, std::int32_t>> counts;
        bool warned;
    };
    // The text is a run of id_count_ pairs. One bad piece refuses the whole text: "12_3_40_" has a
    // complete first pair, yet no count is kept. The load still succeeds and the warning alone
    // tells of the loss.
    const Case cases[] = {
        {"one entry", "5_2_", {{5, 2}}, false},
        {"two entries", "12_3_40_1_", {{12, 3}, {40, 1}}, false},
        {"an odd number of pieces", "12_3_40_", {}, true},
        {"a piece that is no number", "12_x_", {}, true},
    };
    for (const Case& c : cases)
    {
        DockWorld world;
        const ObjectAttributeRef parent = savedSection(world.docks());
        writeChildValue<StringAttribute>(section(parent), "Formations", c.formations);
        SLDocker loaded(world.base);
        EXPECT_TRUE(loaded.load(parent)) << c.what;
        const std::vector<std::pair<std::int32_t, std::int32_t>> counts(loaded.getFormationCounts().begin(),
                                                                        loaded.getFormationCounts().end());
        EXPECT_EQ(c.counts, counts) << c.what;
        EXPECT_EQ(c.warned, world.env.log.contains("formation counts")) << c.what;
    }
}

TEST(SLDocker, loadRefusesDockOrdersNamedByNoPlace)
{
    DockWorld world;
    const std::int32_t unit = world.firstUnit(world.onBase());
    world.docks().addDockOrder(world.into(unit, CargoRecord::makeBulk("Resources", "Iron", 5.0f)), 1);
    world.docks().addDockOrder(world.into(unit, CargoRecord::makeBulk("Resources", "Iron", 7.0f)), 1);
    const ObjectAttributeRef parent = savedSection(world.docks());
    const ObjectAttributeRef orders = getChildObject(section(parent), "DOrders", false);
    // The first order, 5 of iron, moves from "0" to "7", a place that a list of two does not have.
    // The order left afterwards weighs 7 because it is the second one, not because of that name.
    const AttributeRef moved = orders->getChild("0");
    orders->removeChild("0");
    moved->setName("7");
    orders->addChild(moved);
    SLDocker loaded(world.base);
    EXPECT_TRUE(loaded.load(parent));
    ASSERT_EQ(1u, loaded.getDockOrders().size());
    EXPECT_FLOAT_EQ(7.0f, loaded.getDockOrders().front().Cargo.mWeight);
    EXPECT_TRUE(world.env.log.contains("dock order '7' refused"));
}

TEST(SLDocker, aLoadingEntryOfAnotherWorkIsDroppedWithAWarning)
{
    DockWorld world;
    SLFormation& ships = world.onBase({"Ships.Transport", "Ships.Transport"});
    ASSERT_TRUE(world.docks().startLoading(ships, world.orders({world.order("Resources", "Iron", 20.0f)})));
    const ObjectAttributeRef parent = savedSection(world.docks());
    const ObjectAttributeRef entry = getChildObject(getChildObject(section(parent), "PQueue", false), "1", false);
    // Just entry "1" is altered; the other transport's entry stays valid and must survive the
    // load.
    writeChildValue<IntegerAttribute>(entry, "Work", 2);
    const std::int32_t damagedUnit = readChildValue<IntegerAttribute>(entry, "Unit", -1, false, "t");

    SLDocker loaded(world.base);
    EXPECT_TRUE(loaded.load(parent));
    ASSERT_EQ(1u, loaded.getQueue().size());
    EXPECT_EQ(1, loaded.getFormationCount(ships.getId()));
    EXPECT_TRUE(world.env.log.contains("loading entry of unit " + std::to_string(damagedUnit)));
    // The surviving entry must still work. Only the loaded docks are stepped, so the iron found
    // aboard the first transport was moved by them.
    world.ai->setUpdateCount(10);
    loaded.update();
    EXPECT_NEAR(6.9444447f, world.hold(world.firstUnit(ships)).getAmount("Resources", "Iron"), 1e-4);
}

TEST(SLDocker, aMissingLoadingEntryFailsTheLoad)
{
    DockWorld world;
    const ObjectAttributeRef parent = savedSection(world.docks());
    // Count now promises an entry that the tree does not hold. Unlike a refused dock order or
    // count text, this fails the whole load, and so does a parent without a "Docker" section.
    writeChildValue<IntegerAttribute>(getChildObject(section(parent), "PQueue", false), "Count", 1);
    SLDocker loaded(world.base);
    EXPECT_FALSE(loaded.load(parent));
    EXPECT_FALSE(loaded.load(makeObjectAttribute("Base")));
}

TEST(SLDocker, loadedTransportersShareTheCargoManagersOrderList)
{
    DockWorld world;
    SLFormation& ships = world.onBase();
    world.base.getCargoManager().addTransporter(&ships, world.far.getId());
    world.base.getCargoManager().addOrder(world.order("Resources", "Iron", 20.0f), false, -1.0f);
    ASSERT_TRUE(world.base.getCargoManager().startLoading(ships));
    const ObjectAttributeRef parent = makeObjectAttribute("Base");
    world.base.getCargoManager().save(parent);
    world.docks().save(parent);

    // A base loaded from the same tree: its docks work the list of its
    // cargo manager, whose order is then done and goes.
    SLBase& twin = world.baseAt("Twin", 40.0f, 100.0f);
    twin.getCargoStore(CargoHold::DRY)->add("Resources", "Iron", 500.0);
    // The cargo manager has to load before the docks, which then share its list for the
    // destination. Without it, as for "Lone" below, they keep a copy of their own.
    ASSERT_TRUE(twin.getCargoManager().load(parent));
    SLDocker& loaded = twin.getDocker();
    ASSERT_TRUE(loaded.load(parent));
    const CargoManager::OrderListRef managed = twin.getCargoManager().getOrders(world.far.getId());
    ASSERT_TRUE(managed);
    EXPECT_EQ(managed.get(), loaded.getFormationOrders(ships.getId()).get());
    // At the pace of the dropped entry's test, about 6.94 iron in ten minutes, three steps are
    // just enough for the 20 ordered: 3 * 6.94 = 20.8.
    for (std::uint32_t minute : {10u, 20u, 30u})
    {
        world.ai->setUpdateCount(minute);
        loaded.update();
    }
    world.ai->setUpdateCount(31);
    twin.getCargoManager().update();
    EXPECT_TRUE(managed->empty());

    // Without a list of the manager the saved copy loads.
    SLBase& lone = world.baseAt("Lone", 40.0f, 100.0f);
    ASSERT_TRUE(lone.getDocker().load(parent));
    ASSERT_TRUE(lone.getDocker().getFormationOrders(ships.getId()));
    // The copy still shows the full 20 because the tree was saved before any docks step; the
    // twin's work did not touch it.
    EXPECT_FLOAT_EQ(20.0f, lone.getDocker().getFormationOrders(ships.getId())->front().CargoWeight);
}
