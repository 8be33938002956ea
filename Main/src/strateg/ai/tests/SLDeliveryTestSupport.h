/*
 * Builds a world in which finished products can become units, join formations or enter a base's
 * store. The constructor fills the host's parameters first and then creates the managers, players,
 * bases and zones on top of them. The helpers work from player ids: the player's main base id
 * leads to the base, and formations are placed there. Orders are bare attribute nodes that a test
 * completes and hands to the economist, reading the outcome back from the managers.
 */
#pragma once

// The zones' world with real bases, units and formations, for what hands the
// players units.

#include "SLZoneTestSupport.h"

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLFormationTestSupport.h"
#include "SLPlayer.h"
#include "SLRandom.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "SLZone.h"
#include "TreeValues.h"

#include <memory>
#include <string>
#include <vector>

// The zones' world (usa, the local player, on Base1 of Zone1; japan on
// Base2) with the formations' sample units: a "Division_usa" takes one
// cruiser, a "Fighter_Group" two fighters.
struct DeliveryWorld : ZoneTestWorld
{
    DeliveryWorld()
    {
        const ObjectAttributeRef unitParams(QMCC::parseText(SL_FORMATION_TEST_PARAMS));
        for (auto it = unitParams->childrenBegin(); it != unitParams->childrenEnd(); ++it)
            host.params->addChild(shareAttribute(it->second, nullptr, true));
        const ObjectAttributeRef contents = getChildObject(host.params, "FormationsContents", true);
        writeChildValue<IntegerAttribute>(
            getChildObject(getChildObject(contents, "Division_usa", true), "Cruiser", true), "Count", 1);
        writeChildValue<IntegerAttribute>(
            getChildObject(getChildObject(contents, "Fighter_Group", true), "Fighter", true), "Count", 2);
        units = std::make_unique<SLUnitManager>();
        formations = std::make_unique<SLFormationManager>();
        makePlayers();
        ai->setMyPlayer("usa");
        baseManager = std::make_unique<SLBaseManager>(getChildObject(host.params, "Bases", false));
        makeZones();
        ai->init();
        writeChildValue<FloatAttribute>(
            getAttributeByPath<ObjectAttribute>(host.params, AttributePath("Turrets.gun_a"), true), "Weight", 2.0f);
        writeChildValue<IntegerAttribute>(
            getAttributeByPath<ObjectAttribute>(host.params, AttributePath("Ships.Cruiser"), false), "Crew", 20);
        // mainBase goes through the player's main base id, so this has to wait until the bases and
        // zones exist. The raised capacity leaves room for test deliveries such as 250 rounds of
        // ammunition.
        for (std::uint8_t player : {0, 1})
            mainBase(player).getCargoStore(CargoHold::DRY)->setCapacity(10000.0f);
        // Each text is its own key followed by the name slot, so the finished line shows which
        // message was chosen: a crane gives "IDS_MSG_OnUnitProductDone: Crane".
        for (const char* key : {"IDS_MSG_OnProductDone", "IDS_MSG_OnUnitShipProductDone",
                                "IDS_MSG_OnUnitAirProductDone", "IDS_MSG_OnUnitProductDone", "IDS_MSG_OnProductionDone"})
            host.specTexts[key] = utf8ToUtf16(std::string(key) + ": %name%");
    }
    ~DeliveryWorld()
    {
        // Formations go first, then the units, and the base manager last. Left to reverse
        // declaration order, the base manager would go first, while formations and units still
        // existed.
        formations.reset();
        units.reset();
        baseManager.reset();
    }
    SLPlayer& player(std::uint8_t id = 0) { return *ai->getPlayer(id); }
    // The user's main zone becomes one without a base.
    void moveMainZoneOffTheBases()
    {
        // The loop does not stop at a match, so the last zone without a base wins. Afterwards
        // getMainBaseId gives -1 and mainBase has no base to return.
        for (const std::shared_ptr<SLZone>& zone : zones->getZones())
            if (zone->getBaseId() == -1)
                player().setMainZone(zone->getId());
    }
    SLEconomist& economist(std::uint8_t id = 0) { return player(id).getEconomist(); }
    SLBase& mainBase(std::uint8_t id = 0) { return *baseManager->getBase(player(id).getMainBaseId()); }
    // A formation of the player on its main base.
    SLFormation& formationOnBase(const std::string& type, std::uint8_t owner = 0)
    {
        SLFormation& made = *formations->createEmptyFormation(
            getAttributeByPath<ObjectAttribute>(host.params, AttributePath("Formations." + type), false));
        made.setPlayerId(owner);
        mainBase(owner).addFormation(made.getId(), false);
        return made;
    }
    // The entry of the user's modifications table, made when missing.
    ObjectAttributeRef modification(const std::string& product)
    {
        return getAttributeByPath<ObjectAttribute>(economist().getModifications(), AttributePath(product), true);
    }
    ObjectAttributeRef order(const std::string& product, std::int32_t quantity = 1)
    {
        // The economist refuses to price a product its table lacks, so the entry is made along
        // with the order. It goes into the user's table; an order for player 1 needs an entry of
        // its own.
        modification(product);
        const ObjectAttributeRef made = makeObjectAttribute(product);
        writeChildValue<IntegerAttribute>(made, "Quantity", quantity);
        return made;
    }
    // The units of the player, in id order.
    std::vector<SharedRef<SLUnit>> playersUnits(std::uint8_t id = 0) const
    {
        std::vector<SLUnitManager::UnitRef> all;
        units->getAllUnits(all);
        std::vector<SharedRef<SLUnit>> owned;
        // Null references are skipped. Tests take the last element as the newest unit, so the
        // order of the result matters.
        for (const SLUnitManager::UnitRef& unit : all)
            if (unit && unit->getPlayerId() == id)
                owned.push_back(unit);
        return owned;
    }

    SLRandom random{1};
    std::unique_ptr<SLUnitManager> units;
    std::unique_ptr<SLFormationManager> formations;
    std::unique_ptr<SLBaseManager> baseManager;
};
