/*
 * Follows finished products from the production step to where they end up. Ships become crewed
 * units that look for a formation, while turrets and ammunition go into the main base's dry store.
 * onProductionDone also tells the local player what was finished, with a handler that leads to the
 * matching base page. Some tests call the economist directly and others queue an order and run the
 * production step, so both the delivery and its trigger are covered. Worlds are rebuilt for each
 * case because deliveries change them.
 */
#include "SLDeliveryTestSupport.h"

#include "CargoHold.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLFormationTestSupport.h"
#include "SLMessageManager.h"
#include "SLPlayer.h"
#include "SLProduction.h"
#include "SLProductionOrder.h"
#include "SLRandom.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "SLZone.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace
{
// An order the next production step finishes at once.
ObjectAttributeRef fundedOrder(DeliveryWorld& world, const std::string& product, std::int32_t quantity)
{
    // These orders go to addOrder without being priced first, so the time and cost that
    // calculateExpenses would write are set by hand. The tiny MinTime is what lets one update
    // finish the whole quantity.
    const ObjectAttributeRef order = world.order(product, quantity);
    for (const auto& [key, value] : std::vector<std::pair<const char*, float>>{
             {"MinTime", 0.01f}, {"TotalCost", 10.0f}, {"Progress", 0.0f}, {"Priority", 100.0f}})
        writeChildValue<FloatAttribute>(order, key, value);
    writeChildValue<StringAttribute>(order, "Resources", "");
    return order;
}

bool loggedErrorWith(const RecordingSink& log, std::initializer_list<std::string> parts)
{
    // The parts must stand together on one error line; finding them spread over several lines does
    // not count.
    for (const std::string& line : log.lines)
        if (line.find("ERROR") != std::string::npos
            && std::all_of(parts.begin(), parts.end(),
                           [&line](const std::string& part) { return line.find(part) != std::string::npos; }))
            return true;
    return false;
}

enum class Placed
{
    ORDER_FORMATION,
    BASE_FORMATION,
    UNFORMED
};
}

TEST(SLEconomistDelivery, aFinishedShipIsCrewedAndGoesToTheFirstPlaceThatTakesIt)
{
    struct Case
    {
        const char* what;
        bool orderFormationFull;
        bool orderFormationGone;
        bool baseFormationTakesIt;
        bool reinforceOption;
        Placed placed;
    };
    // The order of preference is the formation named by the order, then a formation on the base
    // that accepts the ship, then the base's unformed units. The middle step depends on the base's
    // reinforce option. A formation that no longer exists is passed over just like a full one.
    const Case cases[] = {
        {"its formation takes it", false, false, true, true, Placed::ORDER_FORMATION},
        {"its formation is full, the base reinforces", true, false, true, true, Placed::BASE_FORMATION},
        {"no formation on the base takes it", true, false, false, true, Placed::UNFORMED},
        {"the base does not reinforce", true, false, true, false, Placed::UNFORMED},
        {"its formation is gone", false, true, true, true, Placed::BASE_FORMATION},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeliveryWorld world;
        SLBase& base = world.mainBase();
        base.setOption(SLBase::AUTO_REINFORCE_FORMS_OPT, c.reinforceOption);
        // Off the base: only the order names it.
        SLFormation& target = *world.formations->createEmptyFormation(
            getAttributeByPath<ObjectAttribute>(world.host.params, AttributePath("Formations.Division_usa"), false));
        target.setPlayerId(0);
        if (c.orderFormationFull)
        {
            // A Division_usa takes one cruiser, so this one fills it and the ordered ship has to
            // go elsewhere.
            const ObjectAttributeRef cruiser = world.modification("Ships.Cruiser.Prototype");
            ASSERT_TRUE(target.addUnit(world.units->createUnit("Ships.Cruiser", cruiser), false));
        }
        // The id is read while the formation surely exists. Once destroyFormation has run, target
        // must not be used; the case that destroys it expects the base's formation instead.
        const std::int32_t targetId = target.getId();
        // A formation whose contents refuse the cruiser comes first.
        world.formationOnBase("Fighter_Group");
        SLFormation& onBase = world.formationOnBase(c.baseFormationTakesIt ? "Division_usa" : "Fighter_Group");
        if (c.orderFormationGone)
            world.formations->destroyFormation(targetId, false);
        const ObjectAttributeRef order = world.order("Ships.Cruiser.Prototype");
        writeChildValue<StringAttribute>(order, "Allocation", "Formation");
        writeChildValue<IntegerAttribute>(order, "ParentFormationID", targetId);

        // The base's list is compared by its growth, so units that were there beforehand do not
        // matter.
        const std::size_t unformedBefore = base.getUnformedUnits().size();
        world.economist().onUnitProductionDone(order, 1);

        std::vector<SharedRef<SLUnit>> made = world.playersUnits();
        ASSERT_FALSE(made.empty());
        // The list is in id order, so the last entry is taken as the new ship. That matters where
        // the cruiser used to fill the formation exists as well.
        const SLUnit& unit = *made.back();
        EXPECT_EQ("Prototype", unit.getModificationName());
        EXPECT_LT(0, unit.getCrew());
        const SLFormation* expected = c.placed == Placed::ORDER_FORMATION ? &target
                                      : c.placed == Placed::BASE_FORMATION ? &onBase
                                                                            : nullptr;
        // The link is checked from both ends: the unit names its formation, and the formation
        // lists the unit.
        EXPECT_EQ(expected, unit.getFormation());
        if (expected != nullptr)
        {
            EXPECT_TRUE(expected->hasUnit(unit.getId()));
            // The root's values count its new unit.
            EXPECT_EQ(c.placed == Placed::ORDER_FORMATION && c.orderFormationFull ? 2 : 1, expected->getShipCount());
        }
        EXPECT_EQ(unformedBefore + (c.placed == Placed::UNFORMED ? 1u : 0u), base.getUnformedUnits().size());
    }
}

TEST(SLEconomistDelivery, finishedItemsGoIntoTheMainBasesDryStore)
{
    DeliveryWorld world;
    SLEconomist& economist = world.economist();
    // The store is keyed by the first two parts of the product path, so separate deliveries add
    // up: 3 + 1 gives 4 guns.
    economist.storeProduct(world.order("Turrets.gun_a.gun_a"), 3);
    economist.storeProduct(world.order("Ammos.Ammo.Ammo"), 250);
    economist.storeProduct(world.order("Turrets.gun_a.gun_a"), 1);
    const CargoHold& store = *world.mainBase().getCargoStore(CargoHold::DRY);
    EXPECT_EQ(4, store.getCount("Turrets", "gun_a"));
    // Ammunition is held as an amount and not as counted pieces, so its count stays 0 while the
    // amount is 250.
    EXPECT_FLOAT_EQ(250.0f, store.getAmount("Ammos", "Ammo"));
    EXPECT_EQ(0, store.getCount("Ammos", "Ammo"));
}

// The production step counts what it finished even where the player has no
// base to take it.
TEST(SLEconomistDelivery, withoutAMainBaseNothingIsMadeAndTheErrorNamesTheProductAndTheNumber)
{
    for (const char* product : {"Ships.Cruiser.Prototype", "Turrets.gun_a.gun_a"})
    {
        SCOPED_TRACE(product);
        DeliveryWorld world;
        world.moveMainZoneOffTheBases();
        ASSERT_EQ(-1, world.player().getMainBaseId());
        // Plenty of money keeps the order from stalling for lack of funds; the missing base is
        // then the one obstacle.
        world.economist().getResources().getResource("Money") = 1.0e6f;
        SLProduction& production = world.economist().getProduction();
        ASSERT_TRUE(production.addOrder(fundedOrder(world, product, 2)));
        const std::size_t unitsBefore = world.playersUnits().size();
        production.update(180.0);
        EXPECT_EQ(unitsBefore, world.playersUnits().size());
        // The count goes up to 2 although no unit was made, so later prices of this product fall
        // as well.
        EXPECT_EQ(2, production.getProducedQuantity(product));
        EXPECT_TRUE(loggedErrorWith(world.env.log, {product, "2 of"}));
    }
}

namespace
{
// The names come from different sources on purpose: ammunition from the text strings, ships and
// turrets from the production page, and the probe from its modification's Name. A line with the
// right name thus shows that the right source was read.
void giveTexts(DeliveryWorld& world)
{
    world.host.textStrings["torpedo"] = u"Torpedo";
    world.host.textStrings["bomb_Jap_BL200"] = u"Bio bomb";
    world.host.textStrings["Ammo"] = u"Shells";
    world.host.textStrings["IDS_Shtuka"] = u" pcs";
    world.host.longTexts["IDS_MSG_On_BioBombDone"] = u"The bio bomb is ready.";
    world.host.productNames["Ships.Cruiser.Prototype"] = u"Heavy cruiser";
    world.host.productNames["Turrets.gun_a.gun_a"] = u"gun_a";
    world.host.productNames["Others.crane.crane"] = u"Crane";
    writeChildValue<WideStringAttribute>(world.modification("Probes.sonar.sonar"), "Name", u"Sonar set");
}
}

TEST(SLEconomistDelivery, theLocalPlayerIsToldWhatWasFinishedAndWhereToFindIt)
{
    const std::int32_t none = SLMessageHandler::KIND_NONE;
    const std::int32_t formations = SLMessageHandler::KIND_BASE_FORMATIONS;
    const std::int32_t store = SLMessageHandler::KIND_BASE_STORE;
    struct Case
    {
        const char* what;
        const char* product;
        bool complete, important, mainBase;
        std::vector<StringW> lines;   // the message list's text lines
        StringW returned;
        std::int32_t handler;                // of the first line
    };
    // Ammunition is announced when its order is complete, and plain Ammo needs the important flag
    // as well; being important does not make up for being incomplete. The bio bomb adds a second
    // line, and the call returns the last line added. Items lead to the store page and units to
    // the formations page. Without a main base, turrets keep their store handler with base -1,
    // while ships get no handler.
    const Case cases[] = {
        {"probes, named by their table entry", "Probes.sonar.sonar", false, false, true,
         {u"IDS_MSG_OnProductDone: Sonar set"}, u"IDS_MSG_OnProductDone: Sonar set", store},
        {"turrets", "Turrets.gun_a.gun_a", true, false, true, {u"IDS_MSG_OnProductDone: gun_a"},
         u"IDS_MSG_OnProductDone: gun_a", store},
        {"turrets without a main base", "Turrets.gun_a.gun_a", true, false, false,
         {u"IDS_MSG_OnProductDone: gun_a"}, u"IDS_MSG_OnProductDone: gun_a", store},
        {"ships, named by the production page", "Ships.Cruiser.Prototype", false, false, true,
         {u"IDS_MSG_OnUnitShipProductDone: Heavy cruiser"}, u"IDS_MSG_OnUnitShipProductDone: Heavy cruiser",
         formations},
        {"ships without a main base", "Ships.Cruiser.Prototype", false, false, false,
         {u"IDS_MSG_OnUnitShipProductDone: Heavy cruiser"}, u"IDS_MSG_OnUnitShipProductDone: Heavy cruiser", none},
        {"another kind", "Others.crane.crane", false, false, true, {u"IDS_MSG_OnUnitProductDone: Crane"},
         u"IDS_MSG_OnUnitProductDone: Crane", formations},
        {"a complete ammunition order", "Ammos.torpedo.torpedo", true, false, true,
         {u"IDS_MSG_OnProductionDone: Torpedo (5 pcs)"}, u"IDS_MSG_OnProductionDone: Torpedo (5 pcs)", store},
        {"ammunition not complete", "Ammos.torpedo.torpedo", false, true, true, {}, u"", none},
        {"the bio bomb", "Ammos.bomb_Jap_BL200.bomb_Jap_BL200", true, false, true,
         {u"IDS_MSG_OnProductionDone: Bio bomb (5 pcs)", u"The bio bomb is ready."}, u"The bio bomb is ready.",
         store},
        {"plain ammunition", "Ammos.Ammo.Ammo", true, false, true, {}, u"", none},
        {"plain ammunition, important", "Ammos.Ammo.Ammo", true, true, true,
         {u"IDS_MSG_OnProductionDone: Shells (5)"}, u"IDS_MSG_OnProductionDone: Shells (5)", store},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeliveryWorld world;
        giveTexts(world);
        // The id has to be read before the main zone moves, because the player answers -1
        // afterwards.
        const std::int32_t mainBase = world.player().getMainBaseId();
        if (!c.mainBase)
            world.moveMainZoneOffTheBases();
        const StringW line =
            world.economist().onProductionDone(world.order(c.product, 5), 5, c.complete, c.important);
        EXPECT_EQ(c.returned, line);
        EXPECT_EQ(c.lines, world.messageTexts());
        // With no message there is no first line whose handler could be looked up.
        if (c.lines.empty())
            continue;
        const SLMessageHandler* handler = world.messages->getHandlerOfLine(1);
        // A line without a handler gives null, which the table writes as KIND_NONE.
        EXPECT_EQ(c.handler, handler != nullptr ? handler->mType : none);
        if (handler != nullptr)
        {
            EXPECT_EQ(c.mainBase ? mainBase : -1, handler->mBase);
            EXPECT_EQ(-1000.0f, handler->x);
            EXPECT_EQ(-1000.0f, handler->y);
            EXPECT_EQ(-1, handler->mBattleId);
        }
    }
}

TEST(SLEconomistDelivery, withoutAPageNameTheUnitTypesNameStandsIn)
{
    DeliveryWorld world;
    // giveTexts is not called here, so the production page has no name for the cruiser. The check
    // for an empty name keeps the comparison below from passing without any name in the line.
    const StringW typeName = world.units->getTypeDisplayNameByPath("Ships.Cruiser");
    ASSERT_FALSE(typeName.empty());
    const StringW line = world.economist().onProductionDone(world.order("Ships.Cruiser.Prototype"), 1, true, false);
    EXPECT_EQ(u"IDS_MSG_OnUnitShipProductDone: " + typeName, line);
}

TEST(SLEconomistDelivery, theComputerPlayerHearsNothingButGetsItsUnits)
{
    DeliveryWorld world;
    SLEconomist& japan = world.economist(1);
    // The world's modification and order helpers serve player 0, so the computer player's table
    // entry and order are made by hand.
    getAttributeByPath<ObjectAttribute>(japan.getModifications(), AttributePath("Ships.Cruiser.Prototype"), true);
    const ObjectAttributeRef order = makeObjectAttribute("Ships.Cruiser.Prototype");
    const std::size_t before = world.playersUnits(1).size();
    // Completeness and importance are both set, yet the line is empty because usa is the local
    // player. Delivery goes by the number passed in, as the order itself has no Quantity: two
    // units are made.
    EXPECT_TRUE(japan.onProductionDone(order, 2, true, true).empty());
    EXPECT_TRUE(world.messageTexts().empty());
    EXPECT_EQ(before + 2, world.playersUnits(1).size());
}

TEST(SLEconomistDelivery, anImportantFinishedOrderOpensTheBasePageOfItsKind)
{
    struct Case
    {
        const char* product;
        std::int32_t kind;
    };
    const Case cases[] = {
        {"Ships.Cruiser.Prototype", SLMessageHandler::KIND_BASE_FORMATIONS},
        {"Airplanes.Fighter.Prototype", SLMessageHandler::KIND_BASE_FORMATIONS},
        {"Turrets.gun_a.gun_a", SLMessageHandler::KIND_BASE_STORE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.product);
        DeliveryWorld world;
        world.economist().getResources().getResource("Money") = 1.0e6f;
        SLProduction& production = world.economist().getProduction();
        ASSERT_TRUE(production.addOrder(fundedOrder(world, c.product, 1)));
        // The flag is set on the queued order itself, after addOrder, since the node written by
        // fundedOrder does not carry it.
        production.getOrder(0)->importand = true;
        production.update(180.0);
        // A finished order leaves the queue, which shows that the message comes from completion
        // and not from partial progress.
        ASSERT_EQ(0u, production.getOrderCount());
        const auto& important = world.messages->getImportantMessages();
        ASSERT_EQ(1u, important.size());
        // An important message is kept under its text, with the handler as its value, so the same
        // line must also stand last in the ordinary list.
        EXPECT_EQ(world.messageTexts().back(), important.begin()->first);
        EXPECT_EQ(c.kind, important.begin()->second.mType);
        EXPECT_EQ(world.player().getMainBaseId(), important.begin()->second.mBase);
    }
}
