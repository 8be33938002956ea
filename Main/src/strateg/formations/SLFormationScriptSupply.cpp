/*
 * Lets scripts set what a formation's units carry: supply loads, racks, gun and special
 * ammunition, and also the mood of their crews. The percent methods ask a helper for each unit's
 * change, the amount wanted less the amount present, and then book that change in the unit's cargo
 * hold. For airplanes the helpers also alter the guns or the loadout on the spot; for other units
 * the hold is the only place changed. All of them reach the units through collectUnits, so a
 * formation without units passes without effect.
 */
#include "SLFormationScriptClass.h"

#include "CargoHold.h"
#include "SLAmmoLoadout.h"
#include "SLFuelManager.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMen.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "ValueText.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
// Names both the section of a cargo hold and the group in the game parameters that describes the
// ammunition.
const char* const SCRIPT_AMMOS = "Ammos";
const char* const SCRIPT_GUN_AMMO = "Ammo";
const float SCRIPT_AMMO_EPSILON = 0.001f;
const float SUPPLY_LOAD_FACTOR = 10.0f;

// A positive change comes aboard, any other goes ashore with its sign turned.
void changeHeldAmount(CargoHold* hold, const std::string& name, float change)
{
    // A unit without a hold has nowhere to book the change, so it is passed over.
    if (hold == nullptr)
        return;
    if (change > 0.0f)
        hold->add(SCRIPT_AMMOS, name, change);
    else
        hold->take(SCRIPT_AMMOS, name, -change);
}

// The same rule for ammunition kept in whole pieces: 3 adds three, -3 takes three.
void changeHeldCount(CargoHold* hold, const std::string& name, std::int32_t change)
{
    if (hold == nullptr)
        return;
    if (change > 0)
        hold->addCount(SCRIPT_AMMOS, name, change);
    else
        hold->takeCount(SCRIPT_AMMOS, name, -change);
}

float ammoCapacity(const SLUnit& unit, const std::string& name)
{
    // Ammunition the template does not name has a capacity of 0, which the callers read as a unit
    // that takes none.
    const auto found = unit.getAmmoTemplate().find(name);
    return found != unit.getAmmoTemplate().end() ? found->second : 0.0f;
}

// The gun ammunition a unit lacks for the share (negative: has too much).
bool gunAmmoChange(SLUnit& unit, float share, float& change)
{
    if (unit.getKind() == SLUnit::KIND_AIRPLANE && unit.getAmmoWeight() > SCRIPT_AMMO_EPSILON)
    {
        // With a weight of 200, a share of 0.5 and 140 in the guns the change is -40: the guns
        // drop to 100 here, and the caller books the -40 in the hold.
        change = unit.getAmmoWeight() * share - unit.getAirGunsAmmo();
        unit.setAirGunsAmmo(unit.getAirGunsAmmo() + change);
        return true;
    }
    const float capacity = ammoCapacity(unit, SCRIPT_GUN_AMMO);
    // An airplane gets this far only when its ammunition weight is practically nothing, so it is
    // left out, as is any unit without gun capacity.
    if (unit.getKind() == SLUnit::KIND_AIRPLANE || capacity <= SCRIPT_AMMO_EPSILON)
        return false;
    const CargoHold* hold = unit.getCargoHold();
    // A capacity of 500, a share of 0.5 and 100 held give 150. Nothing is changed here; the caller
    // brings the 150 aboard. A missing hold counts as empty.
    change = capacity * share - (hold != nullptr ? hold->getAmount(SCRIPT_AMMOS, SCRIPT_GUN_AMMO) : 0.0f);
    return true;
}

// What the game parameters say of one ammunition. The production flag decides whether a hold keeps
// it by count or by weight; a weight of zero or less makes setSpecialAmmoPercentImpl refuse it.
struct SpecialAmmo
{
    std::string name;
    float weight = -1.0f;
    bool production = false;
};

// The count the share asks for less what the unit has, toward zero; false
// when the unit takes none of it.
bool specialAmmoChange(SLUnit& unit, const SpecialAmmo& ammo, float share, std::int32_t& change)
{
    if (unit.getKind() == SLUnit::KIND_AIRPLANE)
    {
        SLAmmoLoadout* loadout = unit.getLoadout();
        const float most = loadout != nullptr ? loadout->getRackAmount(ammo.name) : 0.0f;
        if (most <= 0.0f)
            return false;
        // The loadout cannot be null here, since a missing one gave 0 above and returned. With
        // room for 5, a share of 0.5 and 1 loaded, 1.5 becomes 1 to load; with 5 loaded, -2.5
        // becomes -2 and two are spent.
        change = static_cast<std::int32_t>(most * share - loadout->getLoaded(ammo.name));
        if (change > 0)
            loadout->loadAmmo(ammo.name, change);
        else
            loadout->spend(ammo.name, -change);
        return true;
    }
    const std::int32_t most = static_cast<std::int32_t>(ammoCapacity(unit, ammo.name));
    if (!ammo.production || most <= 0)
        return false;
    const CargoHold* hold = unit.getCargoHold();
    const std::int32_t held = hold != nullptr ? hold->getCount(SCRIPT_AMMOS, ammo.name) : 0;
    // With room for 10 and a share of 0.25, an empty hold gives 2, and 4 held give -1.
    change = static_cast<std::int32_t>(static_cast<float>(most) * share - static_cast<float>(held));
    return true;
}

// The pairs of a list "type.variant.type.variant"; the first pair of a type counts.
std::map<std::string, std::uint8_t> readRackPairs(const std::vector<std::string>& pieces)
{
    std::map<std::string, std::uint8_t> pairs;
    // The bound drops a last type that has no variant after it: "A.1.B" yields only A with 1.
    for (std::size_t index = 0; index + 1 < pieces.size(); index += 2)
        pairs.emplace(pieces[index], static_cast<std::uint8_t>(parseFloat(pieces[index + 1])));
    return pairs;
}
}

void SLFormationScriptClass::equipSupplyUnitsImpl(LuaObject self)
{
    SLFormation& formation = getFormation(self);
    const std::int32_t tanker = getUnitsTypeNum("Tanker");
    const std::int32_t transport = getUnitsTypeNum("Transport");
    std::map<std::string, float> load;
    // Collected once before the loop, so every tanker and transport gets the same load.
    formation.collectAmmoTemplates(load, SUPPLY_LOAD_FACTOR);
    for (const SharedRef<SLUnit>& unit : collectUnits(formation))
    {
        if (unit->getUnitTypeNumber() != tanker && unit->getUnitTypeNumber() != transport)
            continue;
        // The new template has to be in place before the refill that follows it.
        unit->getSupplyTemplate() = load;
        unit->refill(true, false, false);
    }
    formation.getFuelManager().updateSupplies();
}

void SLFormationScriptClass::setMoodImpl(LuaObject self, float mood)
{
    // Keeps the mood between 0.01 and 1: 0 becomes 0.01 and 1.7 becomes 1.
    const float clamped = std::min(1.0f, std::max(0.01f, mood));
    for (const SharedRef<SLUnit>& unit : collectUnits(getFormation(self)))
        unit->getMen().setMood(clamped);
}

float SLFormationScriptClass::getMoodImpl(LuaObject self)
{
    FormationCrewSummary summary;
    getFormation(self).getCrewSummary(summary);
    return summary.mood;
}

bool SLFormationScriptClass::setRacksImpl(LuaObject self, std::string list, bool refill)
{
    SLFormation& formation = getFormation(self);
    const std::vector<std::string> pieces = splitList(list, '.');
    if (pieces.size() < 2)
        return false;
    const std::map<std::string, std::uint8_t> pairs = readRackPairs(pieces);
    for (const SharedRef<SLUnit>& unit : collectUnits(formation))
    {
        const auto found = pairs.find(unit->getModelName());
        // Airplanes whose model is not in the list keep their racks, and other units are never
        // touched.
        if (unit->getKind() != SLUnit::KIND_AIRPLANE || found == pairs.end())
            continue;
        unit->setRackVariant(found->second, false);
        if (refill)
            unit->refill(false, false, false);
    }
    // True means the list held at least one pair, even if no airplane matched it.
    return true;
}

void SLFormationScriptClass::setAmmoPercentImpl(LuaObject self, float percent)
{
    const float share = percent * 0.01f;
    for (const SharedRef<SLUnit>& unit : collectUnits(getFormation(self)))
    {
        float change = 0.0f;
        if (gunAmmoChange(*unit, share, change))
            changeHeldAmount(unit->getCargoHold(), SCRIPT_GUN_AMMO, change);
    }
}

bool SLFormationScriptClass::setSpecialAmmoPercentImpl(LuaObject self, std::string ammoName, float percent)
{
    SLFormation& formation = getFormation(self);
    // Gun ammunition has its own reckoning, so it is handed over before the game parameters are
    // searched.
    if (ammoName == SCRIPT_GUN_AMMO)
    {
        setAmmoPercentImpl(self, percent);
        return true;
    }
    const ObjectAttributeRef node =
        getChildObject(getChildObject(SLLevelHost::get()->getGameParams(), SCRIPT_AMMOS, false), ammoName, false);
    SpecialAmmo ammo{ammoName, getFloatAttribute(node, "Weight", -1.0f), getBoolAttribute(node, "Production", false)};
    // An unknown name or one without a positive weight is refused before any unit is changed.
    if (!node || ammo.weight <= 0.0f)
        return false;
    for (const SharedRef<SLUnit>& unit : collectUnits(formation))
    {
        std::int32_t change = 0;
        if (!specialAmmoChange(*unit, ammo, percent * 0.01f, change))
            continue;
        // Produced ammunition is booked in pieces, the rest by weight: a change of 3 at a weight
        // of 250 books 750.
        if (ammo.production)
            changeHeldCount(unit->getCargoHold(), ammoName, change);
        else
            changeHeldAmount(unit->getCargoHold(), ammoName, static_cast<float>(change) * ammo.weight);
    }
    return true;
}
