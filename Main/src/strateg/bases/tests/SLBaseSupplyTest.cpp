/*
 * Checks what a base orders by itself: resources traded with another base, ammunition and people.
 * The tests prepare stocks and options, call tradeResources, orderAmmunition or orderMen directly
 * on the island, and read the orders filed at the sending base: the island's own CargoManager for
 * exports, the supplying base's for whatever comes in. Each table row gets a new BaseStepWorld, so
 * no order carries over to the next.
 */
#include "SLBase.h"

#include "SLBaseStepTestSupport.h"
#include "SLHelpers.h"
#include "SLProduction.h"
#include "SLProductionOrder.h"

#include <OgreExt/Math.h>

#include <gtest/gtest.h>

#include <string>

// Of 50000 oil the reserve of 30000 stays and 20000 leaves; with 44000 just 14000 is over, below
// the least export, so none goes. The importing row holds 2000 and wants far more, but its store
// has room for 12000 and that caps the order. Iron goes from 8000 and aluminium from 60, the whole
// stock at once.
TEST(SLBaseSupply, resourcesLeaveOnlyZonesThatExtractThemAndOilComesOnlyWhereNoneIsExtracted)
{
    struct Case
    {
        const char* what;
        bool oilZone;
        bool ironZone;
        bool aluminiumZone;
        std::int32_t options;
        float oil;
        float iron;
        float aluminium;
        float sourceOil;
        float oilOut;
        float ironOut;
        float aluminiumOut;
        float oilIn;
    };
    // The fuel level works in both directions: it holds oil back from export and is the stock an
    // import aims at.
    const std::int32_t trade = SLBase::AUTO_RES_EXPORT_OPT | SLBase::FUEL_LEVEL_OPT;
    const Case cases[] = {
        {"an oil zone ships the surplus over its reserve", true, false, false, trade, 50000, 0, 0, 0, 20000, 0, 0, 0},
        {"without the reserve all oil is surplus", true, false, false, SLBase::AUTO_RES_EXPORT_OPT, 16000, 0, 0, 0,
         16000, 0, 0, 0},
        {"a surplus below the least export", true, false, false, trade, 44000, 0, 0, 0, 0, 0, 0, 0},
        {"no export without its option", true, false, false, SLBase::FUEL_LEVEL_OPT, 50000, 0, 0, 0, 0, 0, 0, 0},
        {"an oil zone never imports", true, false, false, trade, 2000, 0, 0, 50000, 0, 0, 0, 0},
        {"a zone without oil never exports it", false, false, false, SLBase::AUTO_RES_EXPORT_OPT, 50000, 0, 0, 50000,
         0, 0, 0, 0},
        {"a zone without oil imports what it wants", false, false, false, trade, 2000, 0, 0, 50000, 0, 0, 0, 12000},
        {"a source that spares too little is dropped", false, false, false, trade, 2000, 0, 0, 4000, 0, 0, 0, 0},
        {"iron and aluminium at their thresholds", false, true, true, SLBase::AUTO_RES_EXPORT_OPT, 0, 8000, 60, 0, 0,
         8000, 60, 0},
        {"iron and aluminium below them", false, true, true, SLBase::AUTO_RES_EXPORT_OPT, 0, 7999, 59, 0, 0, 0, 0, 0},
        {"iron and aluminium of a zone without them", false, false, false, SLBase::AUTO_RES_EXPORT_OPT, 0, 9000, 90, 0,
         0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseStepWorld world;
        SLBase& island = world.island;
        world.extract(island, "Oil", c.oilZone ? 1.0f : 0.0f);
        world.extract(island, "Iron", c.ironZone ? 1.0f : 0.0f);
        world.extract(island, "Aluminium", c.aluminiumZone ? 1.0f : 0.0f);
        island.setOption(c.options, true);
        island.setFuelLevel(30000.0f);
        // Room for 12000 more oil than it holds.
        BaseStepWorld::liquid(island).setCapacity(c.oil + 12000.0f);
        BaseStepWorld::liquid(island).add("Resources", "Oil", c.oil);
        BaseStepWorld::dry(island).add("Resources", "Iron", c.iron);
        BaseStepWorld::dry(island).add("Resources", "Aluminium", c.aluminium);
        BaseStepWorld::liquid(world.main).add("Resources", "Oil", c.sourceOil);

        // Minute 5760 is 4 days of 1440 minutes, one of the days on which oil may be imported; on
        // another day the importing row would find no order.
        island.tradeResources(5760, world.main.getId(), world.economist());
        EXPECT_FLOAT_EQ(c.oilOut, BaseStepWorld::ordered(island, world.main, "Oil"));
        EXPECT_FLOAT_EQ(c.ironOut, BaseStepWorld::ordered(island, world.main, "Iron"));
        EXPECT_FLOAT_EQ(c.aluminiumOut, BaseStepWorld::ordered(island, world.main, "Aluminium"));
        EXPECT_FLOAT_EQ(c.oilIn, BaseStepWorld::ordered(world.main, island, "Oil"));
    }
}

// The day is the minute divided by 1440: 11520 is day 8, a multiple of 4, and 8640 is day 6, which
// isn't. The island holds no oil, so it wants the full level of 30000; 15000 on its way is half of
// that and stops the import, 14999 doesn't.
TEST(SLBaseSupply, oilIsImportedOnlyEveryFourthDayAndNotWhileHalfIsOnItsWay)
{
    struct Case { const char* what; std::uint32_t minute; float queued; bool imported; };
    const Case cases[] = {
        {"a fourth day", 11520, 0.0f, true},
        {"a second day", 8640, 0.0f, false},
        {"half the want already ordered", 5760, 15000.0f, false},
        {"less than half ordered", 5760, 14999.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseStepWorld world;
        SLBase& island = world.island;
        island.setOption(SLBase::FUEL_LEVEL_OPT, true);
        island.setFuelLevel(30000.0f);
        BaseStepWorld::liquid(world.main).add("Resources", "Oil", 100000.0);
        if (c.queued > 0.0f)
            world.main.getCargoManager().addOrder(
                CargoOrder(island.getId(), world.main.getId(), "Resources", "Oil", c.queued, 0), false, -1.0f);
        const float before = BaseStepWorld::ordered(world.main, island, "Oil");
        island.tradeResources(c.minute, world.main.getId(), world.economist());
        EXPECT_EQ(c.imported, BaseStepWorld::ordered(world.main, island, "Oil") > before);
    }
}

namespace
{
// `ordered` is the total on its way from the main base after the call, a pending order included.
// The pending row therefore expects 100, which means that nothing was added.
struct AmmoCase
{
    const char* what;
    bool userIsOwner;
    std::int32_t options;
    float wanted;
    float stock;
    float mainStock;
    bool pending;
    float ordered;
};
}

// The target here is 14000, so a stock of 10000 is 4000 short and a computer player's base orders
// a fifth, 800. The user's base orders 15000 instead, the least it asks for. At 25000 the main
// base gives nothing; at 25001 it gives the full 15000 and not just the 1 above.
TEST(SLBaseSupply, generalAmmunitionIsOrderedFromTheMainBaseAboveItsReserve)
{
    const AmmoCase cases[] = {
        {"a computer player's base orders a fifth of the gap", false, SLBase::AUTO_AMMO_ORDERING_OPT, 9000, 10000,
         100000, false, 800},
        {"a base of the user orders at least 15000", true, SLBase::AUTO_AMMO_ORDERING_OPT, 9000, 10000, 100000, false,
         15000},
        {"the main base keeps its reserve", true, SLBase::AUTO_AMMO_ORDERING_OPT, 9000, 10000, 25000, false, 0},
        {"the main base just above its reserve", true, SLBase::AUTO_AMMO_ORDERING_OPT, 9000, 10000, 25001, false,
         15000},
        {"a stock at the target", false, SLBase::AUTO_AMMO_ORDERING_OPT, 9000, 14000, 100000, false, 0},
        {"without the option", false, SLBase::AUTO_SUPER_AMMO_ORDERING_OPT, 9000, 10000, 100000, false, 0},
        {"an order already pending", false, SLBase::AUTO_AMMO_ORDERING_OPT, 9000, 10000, 100000, true, 100},
    };
    for (const AmmoCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseStepWorld world;
        // The bases stay with the usa; making Japan the user's country turns them into a computer
        // player's bases.
        if (!c.userIsOwner)
            world.ai->setMyPlayer("Japan");
        world.allowAmmo("Ammo");
        world.wanting(world.island, "Ammo", c.wanted);
        world.island.setOption(c.options, true);
        BaseStepWorld::dry(world.island).add("Ammos", "Ammo", c.stock);
        BaseStepWorld::dry(world.main).add("Ammos", "Ammo", c.mainStock);
        if (c.pending)
            world.main.getCargoManager().addOrder(
                CargoOrder(world.island.getId(), world.main.getId(), "Ammos", "Ammo", 100.0f, 0), false, -1.0f);
        world.island.orderAmmunition(world.main, world.economist());
        EXPECT_FLOAT_EQ(c.ordered, BaseStepWorld::ordered(world.main, world.island, "Ammo"));
    }
}

// A want of 3 shells gives an order of 1 piece, a third of it. Shells go by
// AUTO_SUPER_AMMO_ORDERING_OPT, the option that orders no "Ammo" in the test above.
TEST(SLBaseSupply, pieceAmmunitionOrdersAThirdOfTheTargetInPieces)
{
    BaseStepWorld world;
    world.allowAmmo("Shell");
    writeChildValue<FloatAttribute>(getChildObject(getChildObject(world.host.params, "Ammos", true), "Shell", true),
                                    "Weight", 100.0f);
    world.wanting(world.island, "Shell", 3.0f);
    world.island.setOption(SLBase::AUTO_SUPER_AMMO_ORDERING_OPT, true);
    BaseStepWorld::dry(world.main).addCount("Ammos", "Shell", 10);
    world.island.orderAmmunition(world.main, world.economist());
    const CargoManager::OrderListRef list = world.main.getCargoManager().getOrders(world.island.getId());
    ASSERT_TRUE(list);
    ASSERT_EQ(1u, list->size());
    EXPECT_EQ(1, list->front().CargoQuantity);
    EXPECT_FLOAT_EQ(300.0f, list->front().CargoWeight);
}

// The main base has no ammunition, so the missing 800, a fifth of the gap between 14000 and 10000,
// goes into production. The second round finds that production order and adds no other.
TEST(SLBaseSupply, ammunitionIsPutIntoProductionOnlyWhenNoneIsBeingMade)
{
    BaseStepWorld world;
    world.ai->setMyPlayer("Japan");
    world.allowAmmo("Ammo");
    world.wanting(world.island, "Ammo", 9000.0f);
    world.island.setOption(SLBase::AUTO_AMMO_ORDERING_OPT, true);
    BaseStepWorld::dry(world.island).add("Ammos", "Ammo", 10000.0);
    SLProduction& production = world.economist().getProduction();
    for (int round = 0; round < 2; ++round)
    {
        world.island.orderAmmunition(world.main, world.economist());
        // Any order still on its way to the island could stop the second round by itself. Clearing
        // it leaves the running production as the reason why no second one is made.
        world.main.getCargoManager().removeOrdersTo(world.island.getId());
    }
    EXPECT_EQ(1, production.countOrders("Ammos.Ammo.Ammo"));
    EXPECT_EQ(800, production.getOrder(0)->getQuantity());
}

namespace
{
// The island with 10 engineers among its 400 places; the main base with
// 5000 of every kind of people.
void prepareMenOrders(BaseStepWorld& world)
{
    // A quarter of the 400 places is 100 engineers; the 10 already there leave 90 to order, the
    // figure the tests below expect.
    world.host.setFloat("StrategLevel.Misc.MenDelivery.Engineers", 0.25f);
    world.island.getMen().addMen(3, 0, 10, 0.5f);
    for (int kind = 0; kind < SLMen::KINDS; ++kind)
        world.main.getMen().addMen(kind, 0, 5000, 0.5f);
}

// The result follows the columns of the tables: engineers, soldiers, pilots, seamen. That isn't
// the numbering addMen uses, where seamen are 0 and engineers 3.
std::vector<float> menOrdered(const BaseStepWorld& world, const SLBase& source)
{
    std::vector<float> ordered;
    for (const char* kind : {"Engineers", "Soldiers", "Pilots", "Seamen"})
        ordered.push_back(BaseStepWorld::ordered(source, world.island, kind));
    return ordered;
}
}

// The home-country rows turn on free places. With 191 added to the 10 engineers, 201 of 400 are
// taken, more than half, and nobody is ordered. With 190 there are 200 free: 90 go to the
// engineers, who are served first, and the soldiers get the remaining 110 of the 200 they would
// have elsewhere. A formation at the base adds 80 seamen, 20 pilots or both, depending on its
// units.
TEST(SLBaseSupply, peopleAreOrderedByTheSharesOfTheBaseAndTheCrewsItsFormationsNeed)
{
    struct Case
    {
        const char* what;
        const char* formationType;
        const char* model;
        bool home;
        std::int32_t people;
        std::vector<float> ordered;
    };
    const Case cases[] = {
        {"no formations: engineers and soldiers", nullptr, nullptr, false, 0, {90, 200, 0, 0}},
        {"a sea formation adds seamen", "Division_usa", "Ships.Cruiser", false, 0, {90, 200, 0, 80}},
        {"an air formation adds pilots", "Fighter_Group", "Airplanes.Fighter", false, 0, {90, 200, 20, 0}},
        {"a carrier group adds both", "Division_usa", "Ships.Carrier", false, 0, {90, 200, 20, 80}},
        {"a home-country base half full", nullptr, nullptr, true, 191, {0, 0, 0, 0}},
        {"a home-country base with half free", nullptr, nullptr, true, 190, {90, 110, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseStepWorld world;
        prepareMenOrders(world);
        if (c.home)
        {
            world.island.setMetropoly(true);
            world.island.getMen().addMen(0, 0, c.people, 0.5f);
        }
        if (c.formationType != nullptr)
        {
            SLFormation& formation =
                world.placed(world.island.getPosition().x, world.island.getPosition().y, 0, c.formationType);
            formation.addUnit(world.unit(c.model), false);
            formation.updateParams();
            formation.enterBase(world.island.getId(), false);
        }
        world.island.orderMen();
        EXPECT_EQ(c.ordered, menOrdered(world, world.main));
    }
}

// Pilots on their way stop the engineers and soldiers too. The least number of engineers is
// checked later: the island has 10, fewer than 11, yet its 90 engineers are already ordered by
// then and the soldiers are held back.
TEST(SLBaseSupply, noPeopleAreOrderedWhileAnyoneIsOnTheWayOrWithoutTheDeliveryRules)
{
    struct Case { const char* what; bool pending; bool rules; std::int32_t minimum; };
    const Case cases[] = {
        {"pilots on their way", true, true, 1},
        {"no delivery rules", false, false, 1},
        {"fewer engineers than the least", false, true, 11},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseStepWorld world;
        // Without the rules the main base is still given its people, so an empty source can't be
        // the reason why no order comes.
        if (c.rules)
        {
            prepareMenOrders(world);
            world.host.setInt("StrategLevel.Misc.MenDelivery.MinEngineers", c.minimum);
        }
        else
            for (int kind = 0; kind < SLMen::KINDS; ++kind)
                world.main.getMen().addMen(kind, 0, 5000, 0.5f);
        if (c.pending)
            world.main.getCargoManager().addOrder(
                CargoOrder(world.island.getId(), world.main.getId(), "Men", "Pilots", 5.0f, 0), false, -1.0f);
        world.island.orderMen();
        const std::vector<float> ordered = menOrdered(world, world.main);
        EXPECT_FLOAT_EQ(0.0f, ordered[1]) << "soldiers";
        if (c.minimum > 1)
            EXPECT_FLOAT_EQ(90.0f, ordered[0]) << "the engineers are ordered before the check";
        else
            EXPECT_FLOAT_EQ(0.0f, ordered[0]);
    }
}

// orderMen picks its source by a random number, and the test makes the same draw beforehand: a
// value between 0.01 and 1.99, cut to a whole number, gives 0 or 1 for the two home bases.
TEST(SLBaseSupply, theSourceOfPeopleIsTheSynchronisedDrawAmongTheHomeBases)
{
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u})
    {
        SCOPED_TRACE(seed);
        BaseStepWorld world;
        SLBase& other = world.baseAt("Home2", 60.0f, 100.0f);
        other.setMetropoly(true);
        prepareMenOrders(world);
        // prepareMenOrders fills the main base alone. With as many people in Home2 both could
        // serve the island, and the draw decides.
        for (int kind = 0; kind < SLMen::KINDS; ++kind)
            other.getMen().addMen(kind, 0, 5000, 0.5f);
        OgreExt::Math::buildRandTable(seed);
        const std::size_t drawn = static_cast<std::size_t>(OgreExt::Math::RangeRandom(0.01f, 1.99f));
        // Building the table again from the same seed lets orderMen start at the draw just seen.
        // Another draw made in orderMen before its choice would shift it and break the
        // expectation.
        OgreExt::Math::buildRandTable(seed);
        world.island.orderMen();
        // Bases in id order: the main base first, then Home2.
        const SLBase& expected = drawn == 0 ? world.main : other;
        const SLBase& passed = drawn == 0 ? other : world.main;
        EXPECT_FLOAT_EQ(90.0f, BaseStepWorld::ordered(expected, world.island, "Engineers"));
        EXPECT_FLOAT_EQ(0.0f, BaseStepWorld::ordered(passed, world.island, "Engineers"));
    }
}
