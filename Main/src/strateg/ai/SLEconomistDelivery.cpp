/*
 * Hands finished products over to their player. onProductionDone splits the product path into kind
 * and item, posts a message for the human player, then sends ships and aircraft to
 * onUnitProductionDone and everything else to storeProduct. Units go to the formation the order
 * names, else to a formation of the main base that reinforces itself, else to the base's unformed
 * units; items go into the base's dry store. Without a main base nothing is delivered and the loss
 * is logged. The returned text is the message line, empty when nothing was told.
 */
#include "SLEconomist.h"

#include "CargoHold.h"
#include "Log.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMessageManager.h"
#include "SLPlayer.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <vector>

namespace
{
const char* const DELIVERY = "SLEconomist::onProductionDone";
// The base pages find the base by id; the map point is never used.
const float NO_POINT = -1000.0f;

// The first two parts of a product path. Further parts, such as the modification's name, are
// dropped, and a missing part is an empty string.
struct ProductParts
{
    std::string kind;
    std::string item;
};

ProductParts splitProduct(const std::string& product)
{
    const std::vector<std::string> parts = splitList(product, '.');
    return {parts.empty() ? std::string() : parts[0], parts.size() < 2 ? std::string() : parts[1]};
}

const char* unitMessageKey(const std::string& kind)
{
    if (kind == "Probes" || kind == "Turrets")
        return "IDS_MSG_OnProductDone";
    if (kind == "Ships")
        return "IDS_MSG_OnUnitShipProductDone";
    if (kind == "Airplanes")
        return "IDS_MSG_OnUnitAirProductDone";
    return "IDS_MSG_OnUnitProductDone";
}

// The production page names the product once it exists; until then a
// ship's or aircraft's type name stands in, and for an item the name its
// entry of the modifications table carries.
StringW productDisplayName(const std::string& product, const ProductParts& parts, const ObjectAttributeRef& entry)
{
    StringW name = SLLevelHost::get()->getProductDisplayName(product);
    if (!name.empty())
        return name;
    if (parts.kind != "Ships" && parts.kind != "Airplanes")
        name = readChildValue<WideStringAttribute>(entry, "Name", StringW(), false, DELIVERY);
    // Also the last resort for an item whose entry carries no name, so the result may still be
    // empty when the unit manager is missing.
    if (name.empty() && theSLUnitManager != nullptr)
        name = theSLUnitManager->getTypeDisplayNameByPath(parts.kind + "." + parts.item);
    return name;
}

// A mass-destruction weapon is told in its own long text.
const char* ammunitionLongTextKey(const std::string& item)
{
    // Null means the item has no long text, and postAmmunitionMessage then falls back to the
    // common short message.
    if (item == "bomb_Jap_BL200")
        return "IDS_MSG_On_BioBombDone";
    if (item == "bomb_US_NU2000")
        return "IDS_MSG_On_NukeBombDone";
    return nullptr;
}

bool placeInFormation(SLFormation& formation, const std::string& typeName, std::int32_t unitId)
{
    // The root's parameters are updated once the unit has found a place; a refusal leaves the
    // formation to the caller as it was asked.
    if (!formation.placeUnitByContents(typeName, unitId, false))
        return false;
    formation.updateRootParams();
    return true;
}

void placeOnBase(SLBase& base, const std::string& typeName, std::int32_t unitId)
{
    // The first formation that accepts the unit ends the search, so the order of the base's
    // formations decides who is filled first. With the option off, the unit goes straight to the
    // unformed ones.
    if (base.hasOptions(SLBase::AUTO_REINFORCE_FORMS_OPT))
        for (SLFormation* formation : base.getFormations().getTargetsAs<SLFormation>())
            if (placeInFormation(*formation, typeName, unitId))
                return;
    base.addUnformedUnit(unitId);
}

// The order's formation, when it names one that still exists.
SLFormation* orderFormation(const ObjectAttributeRef& order)
{
    // A null result is no error: the units are then placed through the base.
    if (getStringAttribute(order, "Allocation", "") != "Formation" || theSLFormationManager == nullptr)
        return nullptr;
    return theSLFormationManager->getFormation(getIntAttribute(order, "ParentFormationID", -1));
}
}

StringW SLEconomist::onProductionDone(const ObjectAttributeRef& order, std::int32_t count, bool complete,
                                      bool important)
{
    const std::string product = order ? order->getName() : std::string();
    const ProductParts parts = splitProduct(product);
    StringW line;
    // Ammunition is told when the whole order is complete, while other products are told on every
    // call. The computer's products are delivered without a message.
    if (!isComputerPlayer() && theSLMessageManager != nullptr)
        line = parts.kind == "Ammos" ? (complete ? postAmmunitionMessage(order, important) : StringW())
                                     : postProductionMessage(order);
    // Delivery does not depend on the message: `count` pieces are handed over even when `complete`
    // is false and the line stayed empty.
    if (parts.kind == "Ships" || parts.kind == "Airplanes")
        onUnitProductionDone(order, count);
    else
        storeProduct(order, count);
    return line;
}

StringW SLEconomist::postProductionMessage(const ObjectAttributeRef& order) const
{
    const ProductParts parts = splitProduct(order->getName());
    const ObjectAttributeRef entry =
        getAttributeByPath<ObjectAttribute>(getModifications(), AttributePath(order->getName()), false);
    const StringW name = productDisplayName(order->getName(), parts, entry);
    const char* key = unitMessageKey(parts.kind);
    const std::int32_t mainBase = mPlayer.getMainBaseId();
    // Probes and turrets lie in the store, so their message leads to the store page; units lead to
    // the formations page, and for them no handler is set without a main base.
    if (parts.kind == "Probes" || parts.kind == "Turrets")
        theSLMessageManager->setHandler(
            SLMessageHandler(SLMessageHandler::KIND_BASE_STORE, NO_POINT, NO_POINT, mainBase, -1));
    else if (mainBase != -1)
        theSLMessageManager->setHandler(
            SLMessageHandler(SLMessageHandler::KIND_BASE_FORMATIONS, NO_POINT, NO_POINT, mainBase, -1));
    theSLMessageManager->postMessage(key, name, StringW());
    // The same key and name are filled in again to give the caller the line as text.
    return theSLMessageManager->fillText(key, name, StringW(), StringW(), StringW());
}

// Ammunition is told once its order is complete; the plain gun ammunition,
// made all the time, only when the player marked it important.
StringW SLEconomist::postAmmunitionMessage(const ObjectAttributeRef& order, bool important) const
{
    const ProductParts parts = splitProduct(order->getName());
    const bool plain = parts.item == "Ammo";
    if (plain && !important)
        return StringW();
    SLLevelHost* host = SLLevelHost::get();
    // Builds the name followed by the ordered amount in brackets, with a unit word after the
    // number for all but the plain ammunition. The number is the order's Quantity, not the count
    // delivered by this call.
    StringW text = host->getTextString(parts.item) + u" (" + intToStringW(getIntAttribute(order, "Quantity", 0));
    if (!plain)
        text += host->getTextString("IDS_Shtuka");
    text += u")";
    const std::int32_t mainBase = mPlayer.getMainBaseId();
    if (mainBase != -1)
        theSLMessageManager->setHandler(
            SLMessageHandler(SLMessageHandler::KIND_BASE_STORE, NO_POINT, NO_POINT, mainBase, -1));
    const char* key = "IDS_MSG_OnProductionDone";
    theSLMessageManager->postMessage(key, text, StringW());
    const char* longKey = ammunitionLongTextKey(parts.item);
    if (longKey == nullptr)
        return theSLMessageManager->fillText(key, text, StringW(), StringW(), StringW());
    // The long text is added as a line of its own after the short message, and it is what the
    // caller gets back.
    const StringW line = host->getLongText(longKey);
    theSLMessageManager->addLine(line, false);
    return line;
}

SLBase* SLEconomist::findMainBase() const
{
    const std::int32_t id = mPlayer.getMainBaseId();
    // Null stands for each way the base can be missing: no id, no base manager, or whatever the
    // manager returns for an id it cannot resolve.
    return id != -1 && theSLBaseManager != nullptr ? theSLBaseManager->getBase(id) : nullptr;
}

void SLEconomist::onUnitProductionDone(const ObjectAttributeRef& order, std::int32_t count)
{
    const std::string product = order ? order->getName() : std::string();
    SLBase* base = findMainBase();
    if (base == nullptr || theSLUnitManager == nullptr)
    {
        // The units cannot be put anywhere; the order still counts them made.
        logError(DELIVERY, "player '" + mPlayer.getName() + "' has no main base: " + formatInt(count) + " of '"
                               + product + "' are not delivered");
        return;
    }
    const ProductParts parts = splitProduct(product);
    const std::string prototype = parts.kind + "." + parts.item;
    const ObjectAttributeRef modification =
        getAttributeByPath<ObjectAttribute>(getModifications(), AttributePath(product), false);
    const ObjectAttributeRef prototypeNode =
        getAttributeByPath<ObjectAttribute>(SLLevelHost::get()->getGameParams(), AttributePath(prototype), false);
    // The type name comes from the prototype's Type number; formations use it to find a fitting
    // place for the unit.
    const std::string typeName = theSLUnitManager->getTypeName(getIntAttribute(prototypeNode, "Type", -1));
    SLFormation* parent = orderFormation(order);
    for (std::int32_t made = 0; made < count; ++made)
    {
        const std::int32_t id = theSLUnitManager->createUnit(prototype, modification, -1);
        const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(id);
        // One failure ends the whole delivery. Units made in earlier rounds keep their places, and
        // the log tells how many there were.
        if (!unit)
        {
            logError(DELIVERY, "no unit of '" + product + "' could be made; " + formatInt(made) + " of "
                                   + formatInt(count) + " delivered");
            return;
        }
        // Crew and owner are set before the unit is placed, so formation and base receive a
        // finished unit.
        unit->assignCrew(false, -1, -1.0f);
        unit->setPlayerId(mPlayer.getId());
        // The named formation is asked anew for every unit. If it takes 3 of 5, the other 2 go on
        // to the base, so one order can end up split.
        if (parent == nullptr || !placeInFormation(*parent, typeName, id))
            placeOnBase(*base, typeName, id);
    }
}

void SLEconomist::storeProduct(const ObjectAttributeRef& order, std::int32_t count)
{
    const std::string product = order ? order->getName() : std::string();
    SLBase* base = findMainBase();
    // A missing base and a base without a dry store both end in a null store and share one error.
    CargoHold* store = base != nullptr ? base->getCargoStore(CargoHold::DRY) : nullptr;
    if (store == nullptr)
    {
        logError(DELIVERY, "player '" + mPlayer.getName() + "' has no main base: " + formatInt(count) + " of '"
                               + product + "' are not stored");
        return;
    }
    const ProductParts parts = splitProduct(product);
    // Plain ammunition is added as a floating-point amount, other items as a whole number of
    // pieces. The kind keeps items named "Ammo" apart by their table.
    if (parts.item == "Ammo")
        store->add(parts.kind, parts.item, static_cast<double>(count));
    else
        store->addCount(parts.kind, parts.item, count);
}
