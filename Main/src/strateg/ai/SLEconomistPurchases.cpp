#include "SLEconomist.h"

#include "Log.h"
#include "SLFormation.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLProduction.h"
#include "SLProductionOrder.h"
#include "SLStrategist.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
const char* const PLAN = "SLEconomist::makePurchasePlan";
// A plan orders a type in at most this many batches of at most this many
// units, and leaves a modification alone while this many orders of it wait.
const std::int32_t BATCHES = 5;
const std::int32_t BATCH_SIZE = 5;
const std::int32_t QUEUED_LIMIT = 5;

ObjectAttributeRef gameParam(const std::string& path)
{
    return getAttributeByPath<ObjectAttribute>(SLLevelHost::get()->getGameParams(), AttributePath(path), false);
}

bool isUnitKind(const std::string& kind)
{
    return kind == "Ships" || kind == "Airplanes";
}

// A type number from the data counts only when the table has room for it;
// anything else is a slip of the data, named in the log.
void countType(std::vector<std::int32_t>& have, std::int32_t type, std::int32_t count, const std::string& what)
{
    if (type >= 0 && std::size_t(type) < have.size())
        have[std::size_t(type)] += count;
    else
        logError(PLAN, what + " has the unit type " + std::to_string(type) + ", not one of the "
                           + std::to_string(have.size()) + " types; not counted");
}

}

bool SLEconomist::isRunByComputer() const
{
    return isComputerPlayer() || SLLevelHost::get()->isHomeCountryAIEnabled();
}

// Parameters without any war profile make a campaign whose computer buys
// nothing; one that has profiles but none for this player is a data slip.
void SLEconomist::readWarProfiles()
{
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    const ObjectAttributeRef profiles = params ? getChildObject(params, "WarProfile", false) : ObjectAttributeRef();
    if (!profiles)
        return;
    const std::pair<const char*, const char*> suffixes[] = {{"_A", OFFENSIVE}, {"_D", DEFENCE}};
    for (const auto& [suffix, strategy] : suffixes)
    {
        const std::string name = mPlayer.getName() + suffix;
        const ObjectAttributeRef profile = objectChild(profiles, name, false, "SLEconomist::addWarProfile");
        if (profile)
            addWarProfile(strategy, profile);
        else
            logError("SLEconomist::addWarProfile",
                     "no war profile \"" + name + "\"; the computer buys nothing under " + strategy);
    }
}

void SLEconomist::addWarProfile(const std::string& strategy, const ObjectAttributeRef& profile)
{
    std::vector<std::int32_t>& amounts = mWarProfiles[strategy];
    if (!profile)
        return;
    amounts.resize(profile->childCount(), 0);
    for (auto entry = profile->childrenBegin(); entry != profile->childrenEnd(); ++entry)
    {
        const std::int32_t index = parseInt(entry->first);
        if (index < 0 || std::size_t(index) >= amounts.size())
        {
            logError("SLEconomist::addWarProfile", "!!! entry \"" + entry->first + "\" of \"" + profile->getName()
                                                       + "\" is outside its " + std::to_string(amounts.size())
                                                       + " entries; ignored");
            continue;
        }
        const ObjectAttributeRef value =
            entry->second->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(entry->second) : ObjectAttributeRef();
        amounts[std::size_t(index)] = getIntAttribute(value, "Amount", 0);
    }
}

const std::vector<std::int32_t>& SLEconomist::getWarProfile(const std::string& strategy) const
{
    static const std::vector<std::int32_t> none;
    const auto found = mWarProfiles.find(strategy);
    return found != mWarProfiles.end() ? found->second : none;
}

// What the player has in child formations (a root formation's units sit in
// its children) and what its queue still makes of ships and aircraft.
std::vector<std::int32_t> SLEconomist::countUnitsByType(std::size_t typeCount) const
{
    std::vector<std::int32_t> have(typeCount, 0);
    for (const SLFormation* formation : mPlayer.getArmedForces().getFormations().getTargetsAs<SLFormation>())
    {
        if (formation->getParentFormation() == -1)
            continue;
        for (std::int32_t unitId : formation->getUnitsId())
            if (const SharedRef<SLUnit> unit = theSLUnitManager != nullptr ? theSLUnitManager->getUnit(unitId)
                                                                           : SharedRef<SLUnit>())
                countType(have, unit->getUnitTypeNumber(), 1, "unit " + std::to_string(unitId));
    }
    for (std::size_t k = 0; k < mProduction->getOrderCount(); ++k)
    {
        const SLProductionOrder& order = *mProduction->getOrder(std::int64_t(k));
        const std::string product = order.getProductName();
        const std::vector<std::string> parts = splitList(product, '.');
        if (parts.size() < 2 || !isUnitKind(parts[0]))
            continue;
        const ObjectAttributeRef prototype = gameParam(parts[0] + "." + parts[1]);
        countType(have, getIntAttribute(prototype, "Type", -1), order.getQuantity(), "the order of " + product);
    }
    return have;
}

void SLEconomist::makePurchasePlan()
{
    const ObjectAttributeRef types = getChildObject(SLLevelHost::get()->getGameParams(), "UnitsType", false);
    if (!types || theSLUnitManager == nullptr)
        return;
    const std::size_t typeCount = countUnitTypeNumbers(types);
    const std::vector<std::int32_t> have = countUnitsByType(typeCount);
    const std::vector<std::int32_t>& profile = getWarProfile(mStrategy);
    std::multimap<std::int32_t, std::size_t> needs;
    for (std::size_t type = 0; type < typeCount; ++type)
    {
        // A profile shorter than the types wants none of the rest.
        const std::int32_t wanted = type < profile.size() ? profile[type] : 0;
        if (wanted - have[type] > 0)
            needs.emplace(wanted - have[type], type);
    }
    // Greatest need first; of equal needs the one inserted last, the higher
    // type number.
    for (auto need = needs.rbegin(); need != needs.rend(); ++need)
    {
        const std::string& typeName = theSLUnitManager->getTypeName(std::int32_t(need->second));
        const std::string kind =
            getStringAttribute(getChildObject(types, typeName, false), "Kind", std::string());
        std::vector<std::string> prototypes;
        getTypedModifications(prototypes, kind, typeName);
        const std::string modification = chooseModification(prototypes, true, true);
        if (!modification.empty() && orderBatches(kind, modification, need->first))
            return;
    }
}

// Batches are taken from the need whether or not the fit lets them through,
// so a poor player orders less, not the same need again.
bool SLEconomist::orderBatches(const std::string& kind, const std::string& modification, std::int32_t need)
{
    bool ordered = false;
    for (std::int32_t batch = 0; batch < BATCHES && need > 0; ++batch)
    {
        if (mProduction->countOrders(modification) >= QUEUED_LIMIT)
            continue;
        const ObjectAttributeRef order = SLProduction::makeOrderTemplate(kind + "Default", modification);
        const std::int32_t quantity = std::min(need, BATCH_SIZE);
        need -= quantity;
        writeChildValue<IntegerAttribute>(order, "Quantity", quantity);
        if (fitOrderToBalance(order) && mProduction->addOrder(order))
            ordered = true;
    }
    return ordered;
}

bool SLEconomist::fitOrderToBalance(const ObjectAttributeRef& order) const
{
    if (!calculateExpenses(order))
        return false;
    const float minTime = getFloatAttribute(order, "MinTime", 0.0f);
    if (!(minTime > 0.0f))
        return false;
    SLEconomicResources daily;
    daily.getResource("Money") = getFloatAttribute(order, "TotalCost", 0.0f) / minTime;
    const std::vector<std::string> resources = splitList(getStringAttribute(order, "Resources", std::string()));
    for (std::size_t k = 0; k + 1 < resources.size(); k += 2)
        if (daily.hasResource(resources[k]))
            daily.getResource(resources[k]) = static_cast<float>(parseFloat(resources[k + 1])) / minTime;
    float excess = 0.0f;
    float cutNeed = 0.0f;
    float cutBalance = 0.0f;
    for (const auto& [name, need] : daily.getAmounts())
    {
        if (!(need > 0.0f))
            continue;
        const float balance = mDailyBalance.hasResource(name) ? mDailyBalance.getResource(name) : 0.0f;
        if (balance <= 0.0f)
            return false;
        if (balance < need && need - balance > excess)
        {
            excess = need - balance;
            cutNeed = need;
            cutBalance = balance;
        }
    }
    if (excess == 0.0f)
        return true;
    // Multiplied before dividing: a balance that is an exact share of the
    // need then gives the exact whole quantity, not one below it.
    const double quantity =
        std::trunc(double(getIntAttribute(order, "Quantity", 0)) * double(cutBalance) / double(cutNeed));
    writeChildValue<IntegerAttribute>(order, "Quantity", static_cast<std::int32_t>(quantity));
    // The queue takes no order of nothing.
    return quantity >= 1.0 && calculateExpenses(order);
}

void SLEconomist::aiMakeModificationsAfterResearchDone()
{
    if (!isRunByComputer() || theSLUnitManager == nullptr || theSLMainAI == nullptr)
        return;
    const std::uint8_t country = theSLMainAI->getCountryId(mPlayer.getName());
    std::map<std::int32_t, std::string> bestByType;
    std::vector<SharedRef<SLUnit>> units;
    theSLUnitManager->getAllUnits(units);
    for (const SharedRef<SLUnit>& unit : units)
    {
        if (unit->getPlayerId() != mPlayer.getId())
            continue;
        const std::int32_t type = unit->getUnitTypeNumber();
        auto best = bestByType.find(type);
        if (best == bestByType.end())
            best = bestByType
                       .emplace(type, theSLUnitManager->getBestModification(
                                          country, theSLUnitManager->getTypeName(type), true, true))
                       .first;
        const std::string& path = best->second;
        // Only the variant's name is compared: a unit on a variant of that
        // name keeps it, whichever prototype it was made from.
        if (path.empty() || unit->getModificationName() == path.substr(path.rfind('.') + 1))
            continue;
        const ObjectAttributeRef modification =
            getAttributeByPath<ObjectAttribute>(getModifications(), AttributePath(path), false);
        if (modification)
            unit->readTypeParams(modification);
        else
            logError("SLEconomist::aiMakeModificationsAfterResearchDone", "Invalid modName " + path);
    }
}
