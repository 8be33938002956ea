#include "SLFormation.h"

#include "CargoHold.h"
#include "Log.h"
#include "SLAmmoLoadout.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLUnit.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <OgreString.h>
#include <OgreStringVector.h>

#include <cstddef>

namespace
{
// Racks that leave an airplane less range than this are not worth flying.
constexpr float SHORTEST_RACK_RANGE = 200.0f;
// A rack filled this far is armed well enough to stop looking further.
constexpr float ARMED_RACK_FRACTION = 0.4f;

SLBase* findSupplyBase(std::int32_t baseId)
{
    return baseId != -1 && theSLBaseManager != nullptr ? theSLBaseManager->getBase(baseId) : nullptr;
}

// Where the next airplane's search over the carriers starts: one position
// for emptying the racks, one shared by refilling them and refuelling.
struct CarrierRounds
{
    std::size_t unloading = 0;
    std::size_t loading = 0;
};

// Tries the carriers once each from `next` on until `attempt` succeeds;
// the next search starts after the carrier that answered.
template <typename Attempt>
void searchCarriers(const std::vector<SharedRef<SLUnit>>& carriers, std::size_t& next, Attempt attempt)
{
    for (std::size_t tried = 0; tried < carriers.size(); ++tried)
    {
        const std::size_t at = (next + tried) % carriers.size();
        if (attempt(*carriers[at]))
        {
            next = (at + 1) % carriers.size();
            return;
        }
    }
}

void supplyFromCarriers(SLUnit& airplane, const std::vector<SharedRef<SLUnit>>& carriers, CarrierRounds& rounds)
{
    SLAmmoLoadout* rack = airplane.getLoadout();
    CargoHold* hold = airplane.getCargoHold();
    if (rack != nullptr && hold != nullptr)
    {
        searchCarriers(carriers, rounds.unloading, [&](SLUnit& carrier) {
            return carrier.getCargoHold() != nullptr && rack->unloadToStore(*hold, *carrier.getCargoHold());
        });
        searchCarriers(carriers, rounds.loading, [&](SLUnit& carrier) {
            return carrier.getCargoHold() != nullptr && rack->loadFromStore(*carrier.getCargoHold(), *hold);
        });
    }
    searchCarriers(carriers, rounds.loading, [&](SLUnit& carrier) { return airplane.takeFuelFrom(carrier); });
}

// The variants listed under the key: the modification's own list, else the
// model's.  Entries that are no variant number are logged and left out.
std::vector<std::uint8_t> listRackVariants(const SLUnit& unit, const std::string& rackKey, bool& listed)
{
    std::string text = getStringAttribute(unit.getModification(), rackKey, "");
    if (text.empty())
    {
        const ObjectAttributeRef params = SLLevelHost::get() != nullptr ? SLLevelHost::get()->getGameParams()
                                                                        : ObjectAttributeRef();
        const ObjectAttributeRef group = params ? getChildObject(params, unit.getTypeGroupName(), false)
                                                : ObjectAttributeRef();
        const ObjectAttributeRef model = group ? getChildObject(group, unit.getModelName(), false)
                                               : ObjectAttributeRef();
        text = getStringAttribute(model, rackKey, "");
    }
    std::vector<std::uint8_t> variants;
    listed = !text.empty();
    for (std::string entry : Ogre::StringUtil::split(text, ";"))
    {
        Ogre::StringUtil::trim(entry);
        int number = 0;
        if (parseIntExact(entry, number) && number >= 0 && number <= 255)
            variants.push_back(static_cast<std::uint8_t>(number));
        else
            logWarning("SLFormation::chooseRackVariants",
                       "'" + entry + "' in " + rackKey + " of " + unit.getModelName() + " is no rack variant");
    }
    return variants;
}

// Takes the variant unless it leaves the airplane too short a range; a
// refused variant leaves rack and fuel as they were.
bool tryRackVariant(SLUnit& unit, std::uint8_t variant)
{
    const std::int32_t oldVariant = unit.getRackVariant();
    const float oldFuel = unit.getFuel();
    if (!unit.setRackVariant(variant, false))
        return false;
    float fuel = 0.0f;
    if (unit.getLoadout()->getFlightRange(unit.getModelName(), unit.getModification(), fuel) >= SHORTEST_RACK_RANGE)
        return true;
    unit.setRackVariant(static_cast<std::uint8_t>(oldVariant), true);
    unit.setFuel(oldFuel);
    return false;
}

void chooseUnitRack(SLUnit& unit, const std::string& rackKey, SLBase* base)
{
    bool listed = false;
    const std::vector<std::uint8_t> variants = listRackVariants(unit, rackKey, listed);
    if (!listed || unit.getLoadout() == nullptr)
    {
        if (base != nullptr)
            base->supplyUnit(unit);
        return;
    }
    for (std::uint8_t variant : variants)
    {
        if (!tryRackVariant(unit, variant))
            continue;
        if (base != nullptr)
            base->supplyUnit(unit);
        if (unit.getAmmoFraction() >= ARMED_RACK_FRACTION)
            return;
    }
}
}

void SLFormation::changeAirplaneAmmo(std::int32_t minutes)
{
    for (const SharedRef<SLUnit>& unit : lookUpAllUnits())
        if (unit->isAirplane())
            unit->setAmmoChangeTime(minutes);
    updateProblems(0);
    supplyFromBase();
}

void SLFormation::supplyFromBase()
{
    if (mKind != FK_AIR)
        return;
    const SLFormation* root = getRootFormation();
    SLBase* base = root != nullptr ? findSupplyBase(root->getBaseId()) : nullptr;
    if (base != nullptr && base->getCargoStore(CargoHold::DRY) == nullptr)
        return;
    std::vector<SharedRef<SLUnit>> carriers;
    if (root != nullptr && root->getKind() != FK_AIR)
        getCarrierUnits(carriers);
    CarrierRounds rounds;
    for (const SharedRef<SLUnit>& unit : lookUpAllUnits())
    {
        if (base != nullptr)
            base->supplyUnit(*unit);
        if (!carriers.empty())
            supplyFromCarriers(*unit, carriers, rounds);
    }
    if (base != nullptr)
        base->fitReservationsToStores();
}

void SLFormation::chooseRackVariants(const std::string& rackKey)
{
    SLBase* base = findSupplyBase(mBaseId);
    for (const SharedRef<SLUnit>& unit : lookUpAllUnits())
        chooseUnitRack(*unit, rackKey, base);
    if (base != nullptr)
        base->fitReservationsToStores();
}
