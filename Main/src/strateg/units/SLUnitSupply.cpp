// The unit's fuel, rack and ammunition operations.
#include "SLUnit.h"

#include "CargoHold.h"
#include "SLAmmoLoadout.h"
#include "SLEconomist.h"
#include "SLHelpers.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLUnitManager.h"
#include "ValueText.h"

#include <OgreString.h>
#include <OgreStringVector.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
const char* const SUPPLY_AMMOS = "Ammos";
// Ammunition under this key is one pool measured by weight; the other template entries are counted
// in pieces.
const char* const SUPPLY_GUN_AMMO = "Ammo";
// Refuelling runs at two fuel units a strategic minute.
constexpr double REFUEL_PER_MINUTE = 2.0;
// In supply mode a hold fills in rounds of at most this much of each entry,
// so every kind gets its share before the hold is full.
constexpr std::int32_t SUPPLY_ROUND = 10;
constexpr float SUPPLY_FULL_SLACK = 0.0001f;

// speed / cruise, cubed; a type without a cruising speed spends at its
// hourly rate whatever the speed.
float fuelSpeedFactor(float speed, float cruise)
{
    // At half the cruising speed the factor is 0.125, at twice the speed it is 8.
    const float ratio = cruise > 0.0f ? speed / cruise : 1.0f;
    return ratio * ratio * ratio;
}

// A hold with a negative capacity limit never counts as full, so refill then stops only when
// nothing more can be stored.
bool isSupplyHoldFull(const CargoHold& hold)
{
    return hold.getCapacityLimit() >= 0.0f && hold.getCapacity() <= SUPPLY_FULL_SLACK;
}

float supplyGunAmmo(const CargoHold& hold)
{
    return hold.getAmount(SUPPLY_AMMOS, SUPPLY_GUN_AMMO);
}
}

// False only when the tank was already empty on entry; the call that drains it still returns true.
// The rate is hourly, hence the division by 60: at a rate of 60, ten minutes at cruising speed
// burn 10 units, and at twice that speed 80.
bool SLUnit::expendFuel(double minutes, float speed)
{
    if (mFuel <= 0.0f)
        return false;
    const float used = fuelSpeedFactor(speed, mSpeed) * mFuelConsumption * static_cast<float>(minutes) * (1.0f / 60.0f);
    mFuel = std::max(mFuel - used, 0.0f);
    mFuelUsed += used;
    return true;
}

// Travel hours times the burn at that speed, plus a tenth in reserve. For distance 100 at a speed
// and cruise of 20 with a rate of 2, that is 5 hours and 11 units. Without a usable distance or
// speed it is a tenth of a full tank.
void SLUnit::setCriticalFuel(float distance, float speed)
{
    if (distance > 0.0f && speed > 0.0f && mSpeed > 0.0f)
        mCriticalFuel = distance * fuelSpeedFactor(speed, mSpeed) * mFuelConsumption / speed * 1.1f;
    else
        mCriticalFuel = mMaxFuel * 0.1f;
}

// Writes the same field as setCriticalFuel, so the later call wins; here the speed is compared
// with the maximum speed.
void SLUnit::setFuelUse(float distance, float speed)
{
    if (distance > 0.0f && speed > 0.0f)
        mCriticalFuel = distance * fuelSpeedFactor(speed, mMaxSpeed) * mFuelConsumption / speed * 1.1f;
    else
        mCriticalFuel = mFuelConsumption * 0.1f;
}

// True means there is nothing left to do, which includes a scouting unit or no pool. The call that
// fills the tank still returns false, and the next one returns true.
bool SLUnit::refuel(double minutes, float* pool)
{
    if ((mProblems & ProblemScouting) != 0 || pool == nullptr)
        return true;
    const float need = mMaxFuel - mFuel;
    if (need <= 0.0001f)
        return true;
    // The smallest of time, pool and need decides: 5 minutes allow 10 units, but a pool of 6 gives
    // 6. The lower bound of zero keeps a negative pool from draining the tank.
    const float taken = std::max(
        0.0f, std::min({static_cast<float>(REFUEL_PER_MINUTE * minutes), *pool, need}));
    mFuel += taken;
    *pool -= taken;
    return false;
}

// Takes as much as fits, even if that empties the other unit, and returns whether this tank is now
// full to within 0.01.
bool SLUnit::takeFuelFrom(SLUnit& other)
{
    if (&other != this)
    {
        const float taken = std::max(0.0f, std::min(mMaxFuel - mFuel, other.mFuel));
        mFuel += taken;
        other.mFuel -= taken;
    }
    return std::fabs(mMaxFuel - mFuel) <= 0.01f;
}

// Adding and removing must compute the same key and amount, or a rack change would leave a
// remainder in the template. Ammunition without "Production" goes into the shared pool by weight:
// 200 pieces of weight 0.5 add 100.
void SLUnit::applyRackToTemplate(const SLAmmoAmounts& rack, bool adding)
{
    for (const auto& [name, count] : rack)
    {
        const ObjectAttributeRef ammo = SLAmmoLoadout::findAmmo(name);
        // Drop tanks carry fuel, so they are kept out of the ammunition template.
        if (!ammo || getDropTankFuel(ammo) > 0.0001f)
            continue;
        const bool byCount = SLAmmoLoadout::readBool(ammo, "Production");
        const std::string key = byCount ? name : SUPPLY_GUN_AMMO;
        const float amount = byCount ? count : count * getFloatAttribute(ammo, "Weight", 0.0f);
        if (adding)
            addAmmoAmount(mAmmoTemplate, key, amount);
        else if (const auto found = mAmmoTemplate.find(key); found != mAmmoTemplate.end())
            found->second -= amount;
    }
}

// Swaps the old rack's share of the template for the new one's. When forced with an unknown
// variant, the old share is still removed, but nothing is added and the fuel limit stays.
bool SLUnit::setRackVariant(std::uint8_t variant, bool forced)
{
    if (!isAirplane() || !mLoadout)
        return false;
    const SLAmmoAmounts* rack =
        theSLUnitManager ? theSLUnitManager->findRack(getModelName(), variant) : nullptr;
    if (!rack && !forced)
        return false;
    // Fetched before setRack replaces it, since this is the share to subtract.
    const SLAmmoAmounts* old = mLoadout->getRack();
    mLoadout->setRack(variant, rack);
    mRackVariant = variant;
    if (old)
        applyRackToTemplate(*old, false);
    if (rack)
    {
        applyRackToTemplate(*rack, true);
        float fuel = mMaxFuel;
        mLoadout->getFlightRange(getModelName(), mModification, fuel);
        mMaxFuel = fuel;
        // The new rack may lower the fuel limit, and the tank must not hold more than that.
        mFuel = std::min(mFuel, mMaxFuel);
    }
    return true;
}

// The amount is a target level, not an increment. The result says whether anything was stored,
// which is what keeps the loop in refill going. The caller must have checked that there is a hold.
bool SLUnit::refillEntry(const std::string& name, float amount, bool supplyMode)
{
    CargoHold& hold = *mCargo;
    if (name == SUPPLY_GUN_AMMO)
    {
        float need = amount - supplyGunAmmo(hold);
        if (need <= 0.0f)
            return false;
        if (supplyMode)
            need = std::min(need, static_cast<float>(SUPPLY_ROUND));
        return hold.add(SUPPLY_AMMOS, name, need) > 0.0;
    }
    const float need = amount - static_cast<float>(hold.getCount(SUPPLY_AMMOS, name));
    if (need <= 0.0f)
        return false;
    // Fractions are dropped: a need of 2.7 asks for 2 pieces.
    std::int32_t pieces = static_cast<std::int32_t>(need);
    if (supplyMode)
        pieces = std::min(pieces, SUPPLY_ROUND);
    const std::int32_t stored = hold.addCount(SUPPLY_AMMOS, name, pieces);
    // The rack takes what reached the hold, never more.
    if (mLoadout && stored > 0)
        mLoadout->loadAmmo(name, stored);
    return stored > 0;
}

const SLEconomist* SLUnit::findOwnerEconomist() const
{
    const SLPlayer* owner = theSLMainAI ? theSLMainAI->getPlayer(mPlayerId) : nullptr;
    return owner ? &owner->getEconomist() : nullptr;
}

void SLUnit::refill(bool supplyMode, bool clearFirst, bool free)
{
    if (!mCargo)
        return;
    if (clearFirst)
    {
        mCargo->clear();
        if (mLoadout)
            mLoadout->clear();
    }
    // A tanker on supply duty fills its remaining room with oil and ignores the templates.
    if (supplyMode && mTypeNumber == getUnitsTypeNum("Tanker"))
    {
        mCargo->add("Resources", "Oil", mCargo->getCapacity());
        return;
    }
    // A null economist, from a free refill or a missing owner, turns off the availability test
    // below.
    const SLEconomist* economist = free ? nullptr : findOwnerEconomist();
    const SLAmmoAmounts& wanted = supplyMode ? mSupplyTemplate : mAmmoTemplate;
    bool stored = true;
    // Repeats until a pass stores nothing or the hold is full. In supply mode, with room to spare,
    // targets of 25 and 15 fill as 10 and 10, then 10 and 5, then 5.
    while (stored && !isSupplyHoldFull(*mCargo))
    {
        stored = false;
        for (const auto& [name, amount] : wanted)
        {
            if (economist && !economist->isModificationAvailable("Ammos." + name + "." + name))
                continue;
            if (refillEntry(name, amount, supplyMode))
                stored = true;
        }
    }
    if (!isAirplane())
        return;
    const float gunAmmo = supplyGunAmmo(*mCargo);
    // The guns are served first and the rack gets the rest: with a gun limit of 50 and 80 in the
    // hold, 30 goes to the rack.
    mAirGunsAmmo = std::min(mAmmoWeight, gunAmmo);
    if (mLoadout && gunAmmo - mAirGunsAmmo > 0.0f)
        mLoadout->loadByWeight(gunAmmo - mAirGunsAmmo);
}

// Does one step per call: gun ammunition up to the budget, and a single piece of each other kind
// that is short. Repeated calls are needed to fill the hold.
void SLUnit::replenishFrom(CargoHold& source, float budget, bool ownTemplate)
{
    if (!mCargo)
        return;
    CargoHold& hold = *mCargo;
    // The own template is used on request or when there is no supply template.
    const SLAmmoAmounts& wanted = ownTemplate || mSupplyTemplate.empty() ? mAmmoTemplate : mSupplyTemplate;
    for (const auto& [name, amount] : wanted)
    {
        if (name == SUPPLY_GUN_AMMO)
        {
            const float have = supplyGunAmmo(hold);
            if (have >= amount)
                continue;
            source.transfer(hold, SUPPLY_AMMOS, name, std::min(budget, amount - have));
        }
        else if (static_cast<float>(hold.getCount(SUPPLY_AMMOS, name)) < amount)
            source.transferCount(hold, SUPPLY_AMMOS, name, 1);
        if (isSupplyHoldFull(hold))
            break;
    }
    if (isAirplane())
        mAirGunsAmmo = std::min(mAmmoWeight, supplyGunAmmo(hold));
}

// Weighs what is aboard against the template, from 0 to 1. Each entry is capped at its target, so
// a surplus of one kind cannot hide a shortage of another.
float SLUnit::getAmmoFraction() const
{
    if (!mCargo)
        return 0.0f;
    float have = 0.0f;
    float full = 0.0f;
    for (const auto& [name, amount] : mAmmoTemplate)
    {
        if (std::fabs(amount) <= FLT_EPSILON)
            continue;
        if (name == SUPPLY_GUN_AMMO)
        {
            have += std::min(supplyGunAmmo(*mCargo), amount);
            full += amount;
            continue;
        }
        const ObjectAttributeRef ammo = SLAmmoLoadout::findAmmo(name);
        if (!ammo)
            continue;
        const float weight = getFloatAttribute(ammo, "Weight", 0.0f);
        std::int32_t pieces = mCargo->getCount(SUPPLY_AMMOS, name);
        // Pieces of the listed analogs count as the wanted ammunition, at its weight.
        for (const std::string& analog : Ogre::StringUtil::split(getStringAttribute(ammo, "Analog", ""), ";"))
            pieces += mCargo->getCount(SUPPLY_AMMOS, analog);
        full += weight * amount;
        have += std::min(weight * static_cast<float>(pieces), weight * amount);
    }
    return full != 0.0f ? have / full : 0.0f;
}

bool SLUnit::isRackSuitedFor(std::int32_t targetClass) const
{
    static const char* const RACK_KEYS[] = {"RacksVsShip", "RacksVsAirplane", "RacksVsSubmarine", "RacksVsBuilding"};
    if (targetClass < 1 || targetClass > 4)
        return false;
    const std::string text = getStringAttribute(mTypeNode, RACK_KEYS[targetClass - 1], "");
    for (const std::string& variant : Ogre::StringUtil::split(text, ";"))
    {
        std::string trimmed = variant;
        Ogre::StringUtil::trim(trimmed);
        std::int32_t number = 0;
        // Entries that are not whole numbers are passed over.
        if (parseIntExact(trimmed, number) && number == mRackVariant)
            return true;
    }
    return false;
}

void SLUnit::setAmmoChangeTime(std::int32_t minutes)
{
    setProblem(ProblemAmmoChange, minutes > 0);
    // Set directly, so an ammunition change replaces any cargo status without the merging in
    // setStatus.
    mStatus = minutes > 0 ? "IDS_ChangeAmmoStatus" : "IDS_FT_None";
    mPreparationTime = minutes;
}
