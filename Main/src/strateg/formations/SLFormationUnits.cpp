/*
 * Gathers and judges a formation's units over its tree of child formations. Some methods recurse
 * through the children by themselves, while the sums, averages and status queries walk
 * mAllUnitsId, a flat list of ids that collectUnitIds has to fill first. Ids are turned into units
 * through the unit manager at each use, and an id that yields no unit is skipped. Results mostly
 * go into containers or counters of the caller, so one caller can add up several formations.
 */
#include "SLFormation.h"

#include "CargoHold.h"
#include "FormationTemplate.h"
#include "Log.h"
#include "SLAmmoLoadout.h"
#include "SLFormationManager.h"
#include "SLHelpers.h"
#include "SLMen.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "ValueText.h"

#include <algorithm>

namespace
{
SharedRef<SLUnit> treeUnit(std::int32_t id)
{
    // Without a unit manager the reference is empty, so each caller tests it before use.
    return theSLUnitManager ? theSLUnitManager->getUnit(id) : SharedRef<SLUnit>();
}

std::string treeUnitTypeName(const SLUnit& unit)
{
    return theSLUnitManager ? theSLUnitManager->getTypeName(unit.getUnitTypeNumber()) : std::string();
}

const char* const STATUS_LOADING = "IDS_FT_Loading";
const char* const STATUS_UNLOADING = "IDS_FT_Unloading";
const char* const STATUS_LOADING_UNLOADING = "IDS_Status_Loading_Unloading";
}

// With null the ids land in this formation's own mAllUnitsId; otherwise they are appended to the
// caller's list, whose earlier content stays. Own units come before those of the children.
void SLFormation::collectUnitIds(std::vector<std::int32_t>* ids)
{
    // Runs for each formation visited, so collecting from a root leaves the children's flat lists
    // empty. A root with units 1 and 2 and a child with unit 3 ends with 1, 2, 3, and the child
    // with nothing in mAllUnitsId.
    mAllUnitsId.clear();
    std::vector<std::int32_t>& target = ids != nullptr ? *ids : mAllUnitsId;
    target.insert(target.end(), mUnitsId.begin(), mUnitsId.end());
    for (SLFormation* child : getChildren())
        child->collectUnitIds(&target);
}

// Searches depth first and tests this formation before its children; null means the id is nowhere
// in this subtree.
SLFormation* SLFormation::findFormation(std::int32_t id)
{
    if (mId == id)
        return this;
    for (SLFormation* child : getChildren())
        if (SLFormation* found = child->findFormation(id))
            return found;
    return nullptr;
}

void SLFormation::collectDescendants(std::vector<SLFormation*>& formations) const
{
    for (SLFormation* child : getChildren())
    {
        // A parent is pushed ahead of its own children, and the formation the call started from is
        // not in the list.
        formations.push_back(child);
        child->collectDescendants(formations);
    }
}

void SLFormation::collectAirGroups(std::vector<SLFormation*>& groups) const
{
    // Recursion passes only through carrier groups: any other kind returns here at once, so air
    // formations beneath it are not found.
    if (mKind != FK_CARRIER_GROUP)
        return;
    for (SLFormation* child : getChildren())
    {
        if (child->mKind == FK_AIR)
            groups.push_back(child);
        else
            child->collectAirGroups(groups);
    }
}

void SLFormation::collectNonAirUnitIds(std::vector<std::int32_t>& ids) const
{
    // An air formation cuts off its whole subtree, not just its own units.
    if (mKind == FK_AIR)
        return;
    ids.insert(ids.end(), mUnitsId.begin(), mUnitsId.end());
    for (SLFormation* child : getChildren())
        child->collectNonAirUnitIds(ids);
}

void SLFormation::getCarrierUnits(std::vector<SharedRef<SLUnit>>& units) const
{
    // A tree is never deeper than there are formations; a damaged save's
    // loop ends here.
    std::size_t depth = 0;
    // Starts at the parent, so a carrier group never gets its own units here. Only the nearest
    // carrier group above counts, and nothing is added when there is none.
    for (const SLFormation* formation = findParent(); formation != nullptr; formation = formation->findParent())
    {
        if (formation->mKind == FK_CARRIER_GROUP)
        {
            for (std::int32_t id : formation->mUnitsId)
                if (const SharedRef<SLUnit> unit = treeUnit(id))
                    units.push_back(unit);
            return;
        }
        // The walk ends at a root or once it has taken more steps than there are slots: with 4
        // slots, the fifth step gives up.
        if (formation->mParentFormation == -1 || (theSLFormationManager && ++depth > theSLFormationManager->getSlotCount()))
            return;
    }
}

// Adds to both counters without resetting them, which the recursion relies on; the first caller
// sets the starting values.
void SLFormation::countTankersAndTransports(std::int32_t& tankers, std::int32_t& transports) const
{
    for (std::int32_t id : mUnitsId)
    {
        const SharedRef<SLUnit> unit = treeUnit(id);
        if (!unit)
            continue;
        const std::string type = treeUnitTypeName(*unit);
        if (type == "Tanker")
            ++tankers;
        else if (type == "Transport")
            ++transports;
    }
    for (SLFormation* child : getChildren())
        child->countTankersAndTransports(tankers, transports);
}

void SLFormation::sumCargo(CargoHold& hold) const
{
    for (std::int32_t id : mAllUnitsId)
        if (const SharedRef<SLUnit> unit = treeUnit(id))
            if (const CargoHold* own = unit->getCargoHold())
                hold.addAll(*own);
}

void SLFormation::collectAmmoTemplates(std::map<std::string, float>& amounts, float factor) const
{
    // Old content is dropped here, so amounts describes this formation alone. Each amount is
    // scaled before it is added: 8 with a factor of 0.5 goes in as 4.
    amounts.clear();
    for (std::int32_t id : mAllUnitsId)
        if (const SharedRef<SLUnit> unit = treeUnit(id))
            for (const auto& [name, amount] : unit->getAmmoTemplate())
                addAmmoAmount(amounts, name, amount * factor);
}

void addFormationTemplateContents(const std::string& typeName, std::int32_t factor,
                                  std::map<std::string, std::int32_t>& counts)
{
    if (theSLFormationManager == nullptr)
        return;
    // A type not yet in the map starts at zero. With factor 2 a template count of 3 adds 6; a
    // negative factor subtracts.
    for (const auto& [type, count] : theSLFormationManager->getFormationTemplate(typeName).mUnitCounts)
        counts[type] += factor * count;
}

void SLFormation::getMissingUnits(std::map<std::string, std::int32_t>& counts) const
{
    // The template's wanted counts go in first, then each unit present takes one off. Wanting 2 of
    // a type and having 3 leaves -1, so a positive number is a shortage, a negative one a surplus,
    // and zero entries stay in the map.
    addFormationTemplateContents(getFormationTypeName(), 1, counts);
    for (std::int32_t id : mAllUnitsId)
        if (const SharedRef<SLUnit> unit = treeUnit(id))
            counts[treeUnitTypeName(*unit)] -= 1;
}

std::int32_t SLFormation::getFreeMenCapacity() const
{
    std::int32_t capacity = 0;
    for (std::int32_t id : mAllUnitsId)
        if (const SharedRef<SLUnit> unit = treeUnit(id))
            capacity += unit->getFreeMenCapacity();
    return capacity;
}

bool SLFormation::hasFreeAirplanePlaces() const
{
    // An air formation offers no places, whatever its units report.
    if (mKind == FK_AIR)
        return false;
    for (std::int32_t id : mAllUnitsId)
        if (const SharedRef<SLUnit> unit = treeUnit(id))
            if (unit->getFreeAirplanePlaces() > 0)
                return true;
    return false;
}

// Compares this formation's own units that name the group's type as their air group with the
// direct children of that type. The group asked about is left out, so it may already be a child.
// Two matching carriers and one other such group give 1 < 2, true; two other groups give false.
bool SLFormation::existEmptyCarrier(const SLFormation& airGroup) const
{
    const std::string type = airGroup.getFormationTypeName();
    std::int32_t carriers = 0;
    for (std::int32_t id : mUnitsId)
        if (const SharedRef<SLUnit> unit = treeUnit(id))
            if (getStringAttribute(unit->getTypeNode(), "Airgroup", "") == type)
                ++carriers;
    std::int32_t groups = 0;
    for (SLFormation* child : getChildren())
        if (child != &airGroup && child->getFormationTypeName() == type)
            ++groups;
    return groups < carriers;
}

// Each output pointer may be null. Fuel is pooled over all tanks, while ammo and health are plain
// averages per unit: tanks at 10 of 100 and 50 of 50 give 60 / 150 = 0.4, not the mean of 0.1 and
// 1.0.
void SLFormation::getFAH(float* fuel, float* ammo, float* health) const
{
    float fuelSum = 0.0f;
    float maxFuelSum = 0.0f;
    float ammoSum = 0.0f;
    float healthSum = 0.0f;
    for (std::int32_t id : mAllUnitsId)
    {
        const SharedRef<SLUnit> unit = treeUnit(id);
        if (!unit)
        {
            logInfo("SLFormation::getFAH", "Invalid unit " + formatInt(id));
            continue;
        }
        fuelSum += unit->getFuel();
        maxFuelSum += unit->getMaxFuel();
        ammoSum += unit->getAmmoFraction();
        // A unit without vitality to lose counts as wrecked, not as a NaN.
        if (unit->getMaxHealth() > 0.0f)
            healthSum += unit->getHealth() / unit->getMaxHealth();
    }
    // Ids without a unit still count in this divisor, so they lower ammo and health but leave the
    // fuel fraction alone.
    const float count = static_cast<float>(mAllUnitsId.size());
    if (fuel != nullptr)
        *fuel = maxFuelSum > 0.0f ? fuelSum / maxFuelSum : 0.0f;
    if (ammo != nullptr)
        *ammo = count > 0.0f ? ammoSum / count : 0.0f;
    if (health != nullptr)
        *health = count > 0.0f ? healthSum / count : 0.0f;
}

void SLFormation::getFAH(SLFormationFAH& record) const
{
    // With no units the record keeps what it held; this also keeps the divisions by count below
    // away from zero.
    if (mAllUnitsId.empty())
        return;
    SLFormationFAH made;
    // Starts at full so that the minimum can only fall; units without a tank do not touch it.
    made.smallestFuelFraction = 1.0f;
    float maxFuelSum = 0.0f;
    float moodSum = 0.0f;
    std::int32_t men = 0;
    for (std::int32_t id : mAllUnitsId)
    {
        const SharedRef<SLUnit> unit = treeUnit(id);
        if (!unit)
        {
            logFormationMessage("SLFormation::getFAH(), Invalid unit " + formatInt(id));
            continue;
        }
        made.totalFuel += unit->getFuel();
        maxFuelSum += unit->getMaxFuel();
        if (unit->getMaxFuel() > 0.0f)
            made.smallestFuelFraction = std::min(made.smallestFuelFraction, unit->getFuel() / unit->getMaxFuel());
        made.ammoFraction += unit->getAmmoFraction();
        if (unit->getMaxHealth() > 0.0f)
            made.healthFraction += unit->getHealth() / unit->getMaxHealth();
        // Mood is weighted by crew size: 10 men at 0.5 and 30 men at 0.9 give (5 + 27) / 40 = 0.8.
        moodSum += unit->getMen().getMood() * static_cast<float>(unit->getMen().getTotal());
        men += unit->getMen().getTotal();
        made.longestUpgrade = std::max(made.longestUpgrade, unit->getUpgradeTime());
        made.longestAmmoChange = std::max(made.longestAmmoChange, unit->getPreparationTime());
    }
    const float count = static_cast<float>(mAllUnitsId.size());
    made.fuelFraction = maxFuelSum > 0.0f ? made.totalFuel / maxFuelSum : 0.0f;
    made.ammoFraction /= count;
    made.healthFraction /= count;
    made.mood = men > 0 ? moodSum / static_cast<float>(men) : 0.0f;
    record = made;
}

bool SLFormation::isCombatReady() const
{
    float fuel = 0.0f;
    float ammo = 0.0f;
    float health = 0.0f;
    getFAH(&fuel, &ammo, &health);
    // An empty formation gets three zeros from getFAH and so is not ready.
    return fuel >= 0.5f && ammo >= 0.5f && health >= 0.5f;
}

bool SLFormation::isReadyForStrike() const
{
    float fuel = 0.0f;
    float ammo = 0.0f;
    getFAH(&fuel, &ammo, nullptr);
    // Both limits are strict: ammo of exactly 0.25 is not enough.
    return ammo > 0.25f && fuel > 0.3f;
}

// The keys already in the set take part in the result, so one set can be carried over several
// formations.
std::string SLFormation::getUnitsStatus(std::set<std::string>& keys) const
{
    for (std::int32_t id : mAllUnitsId)
        if (const SharedRef<SLUnit> unit = treeUnit(id))
            keys.insert(unit->getStatusKey());
    // Loading and unloading side by side become one combined key, and the single keys then go, so
    // that the pair can still count as one common status below.
    if (keys.count(STATUS_LOADING) != 0 && keys.count(STATUS_UNLOADING) != 0)
        keys.insert(STATUS_LOADING_UNLOADING);
    if (keys.count(STATUS_LOADING_UNLOADING) != 0)
    {
        keys.erase(STATUS_LOADING);
        keys.erase(STATUS_UNLOADING);
    }
    // Differing keys, or no key at all, give the undefined status; only a single shared key is
    // returned as it is.
    const std::string status = keys.size() == 1 ? *keys.begin() : std::string("IDS_NotDefined");
    return status.empty() ? std::string("IDS_FT_None") : status;
}

void SLFormation::setUnitsStatus(const std::string& key, bool onlyIdle)
{
    const int activity = SLUnit::getTrainingKind(key);
    for (std::int32_t id : mAllUnitsId)
    {
        const SharedRef<SLUnit> unit = treeUnit(id);
        if (!unit)
            continue;
        if (onlyIdle && !unit->getStatusKey().empty() && unit->getStatusKey() != "IDS_FT_None")
            continue;
        // A key that stands for no training goes to every unit that got this far; a training key
        // goes only to units able to perform it.
        if (activity == SLUnit::NO_TRAINING || unit->canPerform(static_cast<std::uint32_t>(activity)))
            unit->setStatus(key);
    }
}
