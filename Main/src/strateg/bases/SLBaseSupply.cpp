/*
 * Decides what a base ships to the main base and what it asks from others: surplus oil and
 * minerals go out, while missing oil and ammunition are ordered in. No goods move here. Each
 * decision ends in a cargo order filed with the manager of the giving base, and ammunition may
 * also be put into production. Stocks are read through getStoredAmount, so goods already promised
 * are not offered twice.
 */
#include "SLBase.h"

#include "CargoHold.h"
#include "CargoManager.h"
#include "ConfigValues.h"
#include "SLBaseManager.h"
#include "SLEconomist.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLProduction.h"
#include "SLZone.h"
#include "SLZoneManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const char* const RESOURCES = "Resources";
const std::uint32_t OIL_IMPORT_PERIOD = 5760;
const float LEAST_OIL_ROOM = 5000.0f;
const float GENERAL_AMMO_MARGIN = 5000.0f;
const float RAISED_AMMO_ORDER = 15000.0f;

// A value that is not an object counts as missing and gives an empty reference.
ObjectAttributeRef supplyConfigNode(const std::string& path)
{
    const AttributeRef node = SLLevelHost::get()->getConfigValue(path);
    return node && node->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(node) : ObjectAttributeRef();
}

bool zoneExtracts(const SLZone& zone, const std::string& name)
{
    return std::fabs(zone.getResource(name)) > std::numeric_limits<float>::epsilon();
}

// Without the fuel level option nothing is kept back and the whole oil stock counts as surplus.
float ownOilReserve(const SLBase& base)
{
    return base.hasOptions(SLBase::FUEL_LEVEL_OPT) ? base.getFuelLevel() : 0.0f;
}

void shipToMainBase(SLBase& base, std::int32_t mainBaseId, const std::string& name, float weight)
{
    base.getCargoManager().addOrder(CargoOrder(mainBaseId, base.getId(), RESOURCES, name, weight, 0), true, -1.0f);
}
}

void SLBase::tradeResources(std::uint32_t minute, std::int32_t mainBaseId, SLEconomist& economist)
{
    const std::shared_ptr<SLZone> zone = theSLZoneManager != nullptr ? theSLZoneManager->getZone(mZoneId) : nullptr;
    if (!zone)
        return;
    const ObjectAttributeRef limits = supplyConfigNode("StrategLevel.Economics.ResExport");
    const float oil = getStoredAmount(CargoHold::LIQUID, RESOURCES, CargoOrder::OIL);
    // Exports go to the main base; a base that is the main base, or a player
    // without one, keeps its goods.
    const bool exporting = hasOptions(AUTO_RES_EXPORT_OPT) && mainBaseId != -1 && mainBaseId != mId;
    // A base in a zone with oil may export it but never imports it here. Imports fall on every
    // second trade, as 5760 is twice the trade period of 2880.
    if (zoneExtracts(*zone, CargoOrder::OIL))
    {
        // A stock of 40000 with a fuel level of 10000 ships 30000. The limit only decides whether
        // to ship, and then the whole surplus goes.
        const float surplus = oil - ownOilReserve(*this);
        if (exporting && surplus >= getFloatAttribute(limits, "MinOil", 15000.0f))
            shipToMainBase(*this, mainBaseId, CargoOrder::OIL, surplus);
    }
    else if (hasOptions(FUEL_LEVEL_OPT) && minute % OIL_IMPORT_PERIOD == 0)
        importOil(oil, economist);
    const std::pair<const char*, float> minerals[] = {{"Iron", 8000.0f}, {"Aluminium", 60.0f}};
    for (const auto& [name, least] : minerals)
    {
        if (!exporting || !zoneExtracts(*zone, name))
            continue;
        // Minerals have no reserve, so once the limit is reached the whole unpromised stock is
        // sent.
        const float stock = getStoredAmount(CargoHold::DRY, RESOURCES, name);
        if (stock >= getFloatAttribute(limits, std::string("Min") + name, least))
            shipToMainBase(*this, mainBaseId, name, stock);
    }
}

void SLBase::importOil(float oilStock, SLEconomist& economist)
{
    const float room = static_cast<float>(mLiquidStore->getCapacity());
    if (!(oilStock < mFuelLevel) || room < LEAST_OIL_ROOM)
        return;
    // The request is for the full fuel level, not the gap, capped by the free room: room for 30000
    // and a level of 20000 ask for 20000.
    const float wanted = std::min(room, mFuelLevel);
    float coming = 0.0f;
    std::int32_t pieces = 0;
    mCargoManager->getAmountInTransports(RESOURCES, CargoOrder::OIL, coming, pieces);
    // If half the wanted amount or more is already on its way, nothing is ordered: with 20000
    // wanted, 10000 coming is enough.
    if (!(wanted * 0.5f > coming))
        return;
    SLBase* source = economist.findOilSupplyBase();
    if (source == nullptr)
        return;
    // The source keeps its own fuel level, so helping this base does not eat into that reserve.
    const float available =
        source->getStoredAmount(CargoHold::LIQUID, RESOURCES, CargoOrder::OIL) - ownOilReserve(*source);
    const float least = getFloatAttribute(supplyConfigNode("StrategLevel.Economics.MinImport"), "Oil", 5000.0f);
    source->getCargoManager().addOrder(
        CargoOrder(mId, source->getId(), RESOURCES, CargoOrder::OIL, std::min(available, wanted), 0), true, least);
}

void SLBase::orderAmmunition(SLBase& mainBase, SLEconomist& economist)
{
    // The needs must be rebuilt first, because the loops below and orderAmmoName read them
    // directly.
    updateAmmoNeeds();
    for (const std::string& kind : mAmmoNeeds->getKinds())
        for (const std::string& name : mAmmoNeeds->getCargoIds(kind))
            orderAmmoName(kind, name, mainBase, economist);
}

void SLBase::orderAmmoName(const std::string& kind, const std::string& name, const SLBase& mainBase,
                           SLEconomist& economist)
{
    const bool general = name == "Ammo";
    if (!hasOptions(general ? AUTO_AMMO_ORDERING_OPT : AUTO_SUPER_AMMO_ORDERING_OPT))
        return;
    // The name was taken from mAmmoNeeds, so its record is expected to exist and is used without a
    // test.
    const CargoRecord* need = mAmmoNeeds->find(kind, name);
    const float stock = getStoredAmount(CargoHold::DRY, kind, name);
    const float target = need->mWeight + (general ? GENERAL_AMMO_MARGIN : 0.0f);
    // A delivery already on its way stops another of the same name, so a gap is not ordered twice.
    if (!(stock < target) || mainBase.getCargoManager().countOrdersTo(mId, name) != 0)
        return;
    // The added half makes the cast round to the nearest piece: 5.6 becomes 6.
    std::int32_t pieces = need->mIsInt ? static_cast<std::int32_t>(target / need->mOneWeight + 0.5f) : 0;
    float weight = target;
    if (pieces < 1)
    {
        // Goods by weight are ordered a fifth of the gap at a time and at least 1: a gap of 10000
        // orders 2000.
        weight = std::max((target - stock) * 0.2f, 1.0f);
        pieces = 0;
    }
    else
        pieces = std::max(pieces / 3, 1);
    const std::string product = kind + "." + name + "." + name;
    // Production is requested before the main base's stock is checked, so it can start even when
    // no delivery follows.
    if (economist.getProduction().countOrders(product) == 0)
        economist.addToProduction(product, pieces != 0 ? pieces : static_cast<std::int32_t>(weight), 0.0f);
    if (kind == "Ammos" && general)
    {
        // An order smaller than this base's reserve is raised to 15000. A main base with 40000 and
        // a reserve of 20000 can send that, but one with 35000 would be left exactly at its
        // reserve and sends nothing.
        if (getAmmoReserve() > weight)
            weight = RAISED_AMMO_ORDER;
        // The main base never ships into its own reserve.
        if (mainBase.getStoredAmount(CargoHold::DRY, "Ammos", "Ammo") - weight <= mainBase.getAmmoReserve())
            return;
    }
    mainBase.getCargoManager().addOrder(CargoOrder(mId, mainBase.getId(), kind, name, weight, pieces), true, -1.0f);
}
