/*
 * Checks how Japan's economist decides what to build: it compares a war profile with what is owned
 * and queued, takes the greatest need it can meet, and queues it in batches cut to the day's
 * income. The test world adds unit types, prices and products to a shared production setup, then
 * makes the unit manager and the players anew so that they see the new parameters. Tests fill in
 * profiles, formations, queued orders and a balance before they call the plan or the fitting step.
 * The last two tests cover how profiles become amounts by type number.
 */
#include "SLProductionTestSupport.h"

#include "QMCC.h"
#include "SLDateTime.h"
#include "SLFormation.h"
#include "SLStrategist.h"
#include "SLUnitManager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Eight unit types: the formations' five, a destroyer (5), a bomber (6) and
// a seaplane numbered past the count of types (9).
// Japan may build a cruiser, a fighter, a tanker, a submarine and a
// destroyer (which takes iron); its bomber is of 1944, and nobody builds a
// transport.  Every unit lists 120 money: five of them cost 100 each, 500
// in all, over 10 days.
const char* const PURCHASE_PARAMS =
    "<root><object name=\"GameParams\">"
    "<object name=\"UnitsType\">"
    "<object name=\"Cruiser\"><string name=\"Kind\" value=\"Ships\"/></object>"
    "<object name=\"Fighter\"><string name=\"Kind\" value=\"Airplanes\"/></object>"
    "<object name=\"Tanker\"><string name=\"Kind\" value=\"Ships\"/></object>"
    "<object name=\"Transport\"><string name=\"Kind\" value=\"Ships\"/></object>"
    "<object name=\"Submarine\"><string name=\"Kind\" value=\"Ships\"/></object>"
    "<object name=\"Destroyer\"><integer name=\"Num\" value=\"5\"/><string name=\"Kind\" value=\"Ships\"/></object>"
    "<object name=\"Bomber\"><integer name=\"Num\" value=\"6\"/><string name=\"Kind\" value=\"Airplanes\"/></object>"
    "<object name=\"Seaplane\"><integer name=\"Num\" value=\"9\"/><string name=\"Kind\" value=\"Airplanes\"/></object>"
    "</object>"
    "<object name=\"UnitsByType\"><object name=\"9\"><object name=\"Seaplane\">"
    "<string name=\"ChildTable\" value=\"Airplanes\"/></object></object></object>"
    "<object name=\"Ships\"><object name=\"Destroyer\"><integer name=\"Type\" value=\"5\"/>"
    "<object name=\"Prototype\"/></object></object>"
    "<object name=\"Airplanes\"><object name=\"Bomber\"><integer name=\"Type\" value=\"6\"/>"
    "<integer name=\"Year\" value=\"44\"/><object name=\"Prototype\"/></object>"
    "<object name=\"Seaplane\"><integer name=\"Type\" value=\"9\"/><object name=\"Prototype\"/></object></object>"
    "</object></root>";

// A type is unbuildable for Japan when it has no product here, as with Transport. The submarine's
// model is called Sub, so a product cannot be found by its type's name alone.
const char* const JAPAN_PRODUCTS[] = {"Ships.Cruiser.Prototype",   "Ships.Tanker.Prototype",
                                      "Ships.Sub.Prototype",       "Ships.Destroyer.Prototype",
                                      "Airplanes.Fighter.Prototype", "Airplanes.Bomber.Prototype",
                                      "Airplanes.Seaplane.Prototype"};

struct PurchaseWorld : ProductionTestWorld
{
    // The order matters: the old players go before their unit manager is replaced, then come the
    // parameters, the manager and the players. The table entries are written last, because they
    // belong to the new players and would be lost if written earlier.
    PurchaseWorld()
    {
        // The unit manager learns the type names when it is made.
        ai.reset();
        QMCC::mergeTree(world.host.params, ObjectAttributeRef(QMCC::parseText(PURCHASE_PARAMS)), true);
        world.units = std::make_unique<SLUnitManager>();
        ai = makeFormationTestPlayers(world);
        for (const char* kind : {"ShipsDefault", "AirplanesDefault"})
        {
            const std::string path = std::string("StrategLevel.ProductionOrdersTemplates.") + kind;
            world.host.setFloat(path + ".Priority", 100.0);
            world.host.setFloat(path + ".KCost", 1.0);
        }
        for (const char* product : JAPAN_PRODUCTS)
        {
            // Products are written straight into Japan's table, without an editor tree. Only the
            // destroyer needs Iron, so it is the one product that a lack of iron can hold back.
            const ObjectAttributeRef node(
                japan().getModifications()->getOrCreateByPath(AttributePath(product), ATTR_OBJECT));
            writeChildValue<FloatAttribute>(node, "Money", 120.0f);
            if (std::string(product) == "Ships.Destroyer.Prototype")
                writeChildValue<FloatAttribute>(node, "Iron", 10.0f);
        }
    }
    SLEconomist& japan() { return economist(1); }
    // The last day earned exactly these amounts.
    void setBalance(float money, float iron)
    {
        SLEconomist& economist = japan();
        // The first update sets the starting point and the second takes the difference, so stock
        // held before does not count as income. A negative amount stands for a day that spent more
        // than it earned.
        economist.updateBalance();
        economist.getResources().getResource("Money") += money;
        economist.getResources().getResource("Iron") += iron;
        economist.getResources().getResource("Aluminium") += 1000.0f;
        economist.getResources().getResource("Oil") += 1000.0f;
        economist.updateBalance();
    }
    // A formation of japan's holding units of these models ("Ships.Cruiser").
    SLFormation& japaneseFormation(const std::vector<std::string>& models, SLFormation* parent)
    {
        SLFormation& made = world.formation();
        made.setPlayerId(1);
        if (parent != nullptr)
            parent->attachChild(&made);
        for (const std::string& model : models)
            made.addUnit(world.unit(model), false);
        // Roots and children alike enter Japan's list, so it is the parent, not this list, that
        // decides whether their units count.
        ai->getPlayer(1)->getArmedForces().getFormations().link(&made);
        return made;
    }
    // Writes each order as product and quantity, such as "Ships.Cruiser.Prototype 5", in queue
    // order. One comparison then checks choice, batch size and sequence, including orders queued
    // before the plan.
    std::vector<std::string> queue()
    {
        std::vector<std::string> orders;
        for (std::size_t k = 0; k < production(1).getOrderCount(); ++k)
        {
            const SLProductionOrder& order = *production(1).getOrder(std::int64_t(k));
            orders.push_back(order.getProductName() + " " + std::to_string(order.getQuantity()));
        }
        return orders;
    }

    SLDateTime calendar{1, 6, 1943, 0, 0, 0};
};

ObjectAttributeRef profileNode(const std::string& name, const std::vector<std::pair<std::string, std::int32_t>>& amounts)
{
    const ObjectAttributeRef profile = makeObjectAttribute(name);
    for (const auto& [entry, amount] : amounts)
        writeChildValue<IntegerAttribute>(getChildObject(profile, entry, true), "Amount", amount);
    return profile;
}

// The position is the type number: {3, 1} wants three of type 0 and one of type 1. Zeros are
// written as entries too, because the length of the profile follows the number of entries; type 9
// is reached only with ten values.
ObjectAttributeRef profileOf(const std::vector<std::int32_t>& amounts)
{
    std::vector<std::pair<std::string, std::int32_t>> entries;
    for (std::size_t type = 0; type < amounts.size(); ++type)
        entries.emplace_back(std::to_string(type), amounts[type]);
    return profileNode("japan_D", entries);
}
}

// A need is the profile's amount less the units in child formations and the quantity queued: 5
// tankers wanted and 4 queued leave 1. The greatest need wins and a tie goes to the higher type
// number, but a type that cannot be built or paid for gives way to the next. A batch holds at most
// 5, so 7 becomes 5 and 2.
TEST(SLEconomistPurchases, thePlanOrdersTheGreatestNeedItCanBuildInBatchesItsIncomePays)
{
    struct Case
    {
        const char* what;
        // Cruiser, fighter, tanker, transport, submarine, destroyer, bomber,
        // none, none, seaplane.
        std::vector<std::int32_t> profile;
        std::vector<std::string> childUnits;
        std::vector<std::string> rootUnits;
        // Queued orders matter by quantity and by number. With 9 submarines wanted and five orders
        // of 1 waiting, the need of 4 beats 3 cruisers, yet five orders are enough to pass the
        // choice on to the cruisers. With four waiting, a batch of 5 still goes in.
        std::vector<std::pair<const char*, std::int32_t>> queued;
        // Income of one day. Five cruisers cost 500 over 10 days, so 50 a day, and 25 cuts them to
        // 2. When 7 are wanted, the second batch of 2 costs 22 a day and is measured against the
        // same 25, so it stays whole.
        float money, iron;
        std::vector<std::string> expected;
    };
    const float rich = 1.0e6f;
    const Case cases[] = {
        {"what it has and has ordered is enough", {2, 3}, {"Ships.Cruiser", "Ships.Cruiser"}, {},
         {{"Airplanes.Fighter.Prototype", 3}}, rich, rich, {"Airplanes.Fighter.Prototype 3"}},
        {"the greatest need first, one type a plan", {3, 1}, {}, {}, {}, rich, rich,
         {"Ships.Cruiser.Prototype 3"}},
        {"of equal needs the higher type number", {2, 0, 0, 0, 2}, {}, {}, {}, rich, rich,
         {"Ships.Sub.Prototype 2"}},
        {"a type nobody builds gives way", {2, 0, 0, 4}, {}, {}, {}, rich, rich, {"Ships.Cruiser.Prototype 2"}},
        {"a type not yet of this year gives way", {0, 1, 0, 0, 0, 0, 4}, {}, {}, {}, rich, rich,
         {"Airplanes.Fighter.Prototype 1"}},
        {"five queued orders of the choice give way", {3, 0, 0, 0, 9}, {}, {},
         {{"Ships.Sub.Prototype", 1}, {"Ships.Sub.Prototype", 1}, {"Ships.Sub.Prototype", 1},
          {"Ships.Sub.Prototype", 1}, {"Ships.Sub.Prototype", 1}},
         rich, rich,
         {"Ships.Sub.Prototype 1", "Ships.Sub.Prototype 1", "Ships.Sub.Prototype 1", "Ships.Sub.Prototype 1",
          "Ships.Sub.Prototype 1", "Ships.Cruiser.Prototype 3"}},
        {"four queued orders take one more batch", {0, 0, 0, 0, 9}, {}, {},
         {{"Ships.Sub.Prototype", 1}, {"Ships.Sub.Prototype", 1}, {"Ships.Sub.Prototype", 1},
          {"Ships.Sub.Prototype", 1}},
         rich, rich,
         {"Ships.Sub.Prototype 1", "Ships.Sub.Prototype 1", "Ships.Sub.Prototype 1", "Ships.Sub.Prototype 1",
          "Ships.Sub.Prototype 5"}},
        {"a need of seven in two batches", {7}, {}, {}, {}, rich, rich,
         {"Ships.Cruiser.Prototype 5", "Ships.Cruiser.Prototype 2"}},
        {"a need of five in one batch", {5}, {}, {}, {}, rich, rich, {"Ships.Cruiser.Prototype 5"}},
        {"half the money a day halves the batch", {5}, {}, {}, {}, 25.0f, rich, {"Ships.Cruiser.Prototype 2"}},
        {"every batch is fitted", {7}, {}, {}, {}, 25.0f, rich,
         {"Ships.Cruiser.Prototype 2", "Ships.Cruiser.Prototype 2"}},
        {"no iron earned: the destroyer gives way", {1, 0, 0, 0, 0, 2}, {}, {}, {}, rich, 0.0f,
         {"Ships.Cruiser.Prototype 1"}},
        {"some iron earned cuts the destroyers", {0, 0, 0, 0, 0, 2}, {}, {}, {}, rich, 1.0f,
         {"Ships.Destroyer.Prototype 1"}},
        {"a short profile wants none of the other types", {0, 0, 0, 0, 1}, {"Airplanes.Fighter"}, {}, {}, rich, rich,
         {"Ships.Sub.Prototype 1"}},
        {"a type numbered past the count of types", {0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, {"Airplanes.Seaplane"}, {},
         {}, rich, rich, {"Airplanes.Seaplane.Prototype 2"}},
        {"units of child formations count", {3}, {"Ships.Cruiser", "Ships.Cruiser"}, {}, {}, rich, rich,
         {"Ships.Cruiser.Prototype 1"}},
        {"a root's own units do not", {3}, {}, {"Ships.Cruiser", "Ships.Cruiser"}, {}, rich, rich,
         {"Ships.Cruiser.Prototype 3"}},
        {"queued ships count by quantity", {0, 0, 5}, {}, {}, {{"Ships.Tanker.Prototype", 4}}, rich, rich,
         {"Ships.Tanker.Prototype 4", "Ships.Tanker.Prototype 1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PurchaseWorld world;
        SLEconomist& japan = world.japan();
        japan.addWarProfile(SLEconomist::DEFENCE, profileOf(c.profile));
        SLFormation& root = world.japaneseFormation(c.rootUnits, nullptr);
        // Attached even when it holds no units, so the cases differ only in where the units stand.
        world.japaneseFormation(c.childUnits, &root);
        for (const auto& [product, quantity] : c.queued)
            ASSERT_TRUE(world.production(1).addOrder(productionOrderNode(product, 100.0f, quantity)));
        world.setBalance(c.money, c.iron);
        japan.makePurchasePlan();
        EXPECT_EQ(c.expected, world.queue());
        // A type that gives way must do so without an error in the log.
        for (const std::string& line : world.world.env.log.lines)
            EXPECT_EQ(std::string::npos, line.find("ERROR")) << line;
    }
}

// The resource with the largest shortfall a day sets the cut: its income over its need, times the
// quantity, rounded down. With 45 money and 1 iron, five destroyers are short by 5 and 4, so money
// decides and 45 / 50 of 5 gives 4. With 49 money the shortfalls are 1 and 4, so iron decides and
// 1 / 5 of 5 gives 1.
TEST(SLEconomistPurchases, theFitCutsTheQuantityToTheScarcestResourceAndRefusesNothing)
{
    struct Case
    {
        const char* what;
        const char* product;
        std::int32_t quantity;
        float money, iron;
        // False does not mean that the order is untouched. Without income of a needed resource, or
        // without the product, the quantity stays; but two destroyers on 5 money come to 5 / 22 of
        // 2, which rounds to 0, and that 0 is left in the order.
        bool fits;
        std::int32_t fitted;
    };
    // Five destroyers need 50 money and 5 iron a day, two 22 money and 2 iron.
    const Case cases[] = {
        {"enough of everything", "Ships.Destroyer.Prototype", 5, 50.0f, 5.0f, true, 5},
        {"money short by half", "Ships.Destroyer.Prototype", 5, 25.0f, 5.0f, true, 2},
        // The greatest shortfall decides, not the smallest share.
        {"money short by 5, iron by 4", "Ships.Destroyer.Prototype", 5, 45.0f, 1.0f, true, 4},
        {"money short by 1, iron by 4", "Ships.Destroyer.Prototype", 5, 49.0f, 1.0f, true, 1},
        {"no iron at all", "Ships.Destroyer.Prototype", 5, 50.0f, 0.0f, false, 5},
        {"iron spent last day", "Ships.Destroyer.Prototype", 5, 50.0f, -3.0f, false, 5},
        {"a cut to nothing is no order", "Ships.Destroyer.Prototype", 2, 5.0f, 2.0f, false, 0},
        {"no iron needed", "Ships.Cruiser.Prototype", 2, 22.0f, 0.0f, true, 2},
        {"a product the table lacks", "Ships.Nothing.Prototype", 2, 50.0f, 5.0f, false, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PurchaseWorld world;
        world.setBalance(c.money, c.iron);
        const ObjectAttributeRef order = SLProduction::makeOrderTemplate("ShipsDefault", c.product);
        writeChildValue<IntegerAttribute>(order, "Quantity", c.quantity);
        EXPECT_EQ(c.fits, world.japan().fitOrderToBalance(order));
        EXPECT_EQ(c.fitted, getIntAttribute(order, "Quantity", -1));
        // A cut order is priced again for what is left of it.
        if (c.fits)
        {
            // The price per unit falls as the quantity grows, so the old total cannot simply be
            // scaled: five cost 500, but two cost 240 * (5 / 12 + 0.5) = 220, not 200.
            EXPECT_NEAR(c.fitted * 120.0f * (5.0f / float(c.fitted + 10) + 0.5f),
                        getFloatAttribute(order, "TotalCost", 0.0f), 0.01f);
        }
    }
}

TEST(SLEconomistPurchases, profilesAreReadByTypeNumberAndAStrayEntryIsIgnored)
{
    PurchaseWorld world;
    SLEconomist& japan = world.japan();
    std::vector<std::pair<std::string, std::int32_t>> entries;
    for (int type = 0; type < 9; ++type)
        entries.emplace_back(std::to_string(type), type + 1);
    entries.emplace_back("12", 40);
    japan.addWarProfile(SLEconomist::OFFENSIVE, profileNode("japan_A", entries));
    // The length is the number of entries, not the highest type number. Nine regular entries and
    // the stray 12 make ten slots, so 12 falls outside and slot 9 stays 0.
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}), japan.getWarProfile(SLEconomist::OFFENSIVE));
    EXPECT_TRUE(world.world.env.log.contains("SLEconomist::addWarProfile"));
    EXPECT_TRUE(world.world.env.log.contains("!!!"));

    // A name that is no number stands for the first type; a negative one
    // is outside; an entry that is no object wants nothing.
    const ObjectAttributeRef odd = profileNode("japan_D", {{"1", 4}, {"x", 6}, {"-1", 9}});
    odd->addChild(AttributeRef(new IntegerAttribute("2", 7)));
    // Cleared so that the message checked below comes from the second profile.
    world.world.env.log.lines.clear();
    japan.addWarProfile(SLEconomist::DEFENCE, odd);
    // Four entries make four slots. "x" puts 6 in slot 0, "1" puts 4 in slot 1, and the plain
    // integer "2" leaves its slot at 0 despite its value of 7. The rejected "-1" still adds to the
    // length, hence the last 0.
    EXPECT_EQ((std::vector<std::int32_t>{6, 4, 0, 0}), japan.getWarProfile(SLEconomist::DEFENCE));
    EXPECT_TRUE(world.world.env.log.contains("!!! entry \"-1\""));
    EXPECT_TRUE(world.economist(0).getWarProfile(SLEconomist::DEFENCE).empty());
}

TEST(SLEconomistPurchases, eachPlayerReadsItsTwoProfilesWhenItIsMade)
{
    PurchaseWorld world;
    // The players already made had no chance to see the profiles merged below, so they are dropped
    // and made again afterwards. The suffix _A fills the offensive profile and _D the defensive
    // one.
    world.ai.reset();
    QMCC::mergeTree(world.world.host.params,
                    ObjectAttributeRef(QMCC::parseText(
                        "<root><object name=\"GameParams\"><object name=\"WarProfile\">"
                        "<object name=\"japan_A\"><object name=\"0\"><integer name=\"Amount\" value=\"7\"/></object>"
                        "<object name=\"1\"><integer name=\"Amount\" value=\"3\"/></object></object>"
                        "<object name=\"japan_D\"><object name=\"0\"><integer name=\"Amount\" value=\"2\"/></object>"
                        "</object><object name=\"usa_A\"/></object></object></root>")),
                    true);
    world.ai = makeFormationTestPlayers(world.world);
    EXPECT_EQ((std::vector<std::int32_t>{7, 3}), world.japan().getWarProfile(SLEconomist::OFFENSIVE));
    EXPECT_EQ((std::vector<std::int32_t>{2}), world.japan().getWarProfile(SLEconomist::DEFENCE));
    // usa_D has no node at all, unlike usa_A, which is there but empty.
    EXPECT_TRUE(world.world.env.log.contains("no war profile \"usa_D\""));
    // Both Japanese profiles exist with valid entries, so no message may name either of them.
    EXPECT_FALSE(world.world.env.log.contains("japan_"));
}
