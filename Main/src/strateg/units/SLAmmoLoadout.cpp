/*
 * Tracks what one airplane's rack carries and moves ammunition between a unit's hold and a store.
 * The rack table gives the full amounts and `mLoaded` the current ones. Ammunition marked
 * "Production" moves in pieces under its own name; other kinds are drawn by weight from the common
 * "Ammo" stock. Drop tanks are left out of these moves but count in rack weight and flight range.
 * A reload unloads first, which clears the reload flag, and then fills from the store.
 */
#include "SLAmmoLoadout.h"

#include "CargoHold.h"
#include "Log.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "ValueText.h"

#include <OgreString.h>
#include <OgreStringVector.h>

#include <algorithm>
#include <cmath>

namespace
{
const char* const AMMOS = "Ammos";
const char* const GUN_AMMO = "Ammo";
// What is left of a weight after a move that rounding may leave.
constexpr double LOADOUT_WEIGHT_SLACK = 1e-4;

bool isLoadoutDropTank(const ObjectAttributeRef& ammo)
{
    return getStringAttribute(ammo, "AmmoType", "") == "DropFuelTank";
}
}

// Returns null when the parameters, the "Ammos" node or the entry is missing, so callers that go
// on to use the node test it first.
ObjectAttributeRef SLAmmoLoadout::findAmmo(const std::string& name)
{
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    const ObjectAttributeRef ammos = params ? getChildObject(params, AMMOS, false) : ObjectAttributeRef();
    return ammos ? getChildObject(ammos, name, false) : ObjectAttributeRef();
}

// Only these four spellings count as true; other text, such as "yes", reads as false.
bool SLAmmoLoadout::readBool(const ObjectAttributeRef& node, const std::string& name)
{
    const std::string text = getStringAttribute(node, name, "");
    return text == "true" || text == "1" || text == "True" || text == "TRUE";
}

float getDropTankFuel(const ObjectAttributeRef& ammo)
{
    return isLoadoutDropTank(ammo) ? getFloatAttribute(ammo, "WeightExplosive", 0.0f) : 0.0f;
}

// A name not yet in the map starts at 0, so this both creates and increases an entry.
void addAmmoAmount(SLAmmoAmounts& amounts, const std::string& name, float amount)
{
    amounts[name] += amount;
}

// The table is not copied, so it must stay alive as long as this loadout refers to it. The flag is
// only ever raised here: setting the same variant again replaces the pointer but does not cancel a
// pending reload.
void SLAmmoLoadout::setRack(std::int32_t variant, const SLAmmoAmounts* rack)
{
    mRack = rack;
    if (variant != mVariant)
        mIsNeedReload = true;
    mVariant = variant;
}

float SLAmmoLoadout::getLoaded(const std::string& name) const
{
    const auto found = mLoaded.find(name);
    return found == mLoaded.end() ? 0.0f : found->second;
}

float SLAmmoLoadout::getRackAmount(const std::string& name) const
{
    if (!mRack)
        return 0.0f;
    const auto found = mRack->find(name);
    return found == mRack->end() ? 0.0f : found->second;
}

// Skips a kind whose amount is 0. With "R4M_AA" at 0 and "WGr21_AA" at 2 it returns 2 and
// "WGr21_AA", where findAirRockets() returns 0 and "R4M_AA".
float SLAmmoLoadout::getRocketAmmo(std::string& name) const
{
    for (const char* rocket : {"R4M_AA", "WGr21_AA"})
    {
        const float loaded = getLoaded(rocket);
        if (loaded > 0.0f)
        {
            name = rocket;
            return loaded;
        }
    }
    name.clear();
    return 0.0f;
}

std::int32_t SLAmmoLoadout::findAirRockets(std::string& name) const
{
    for (const char* rocket : {"R4M_AA", "WGr21_AA"})
    {
        // The presence of the entry decides, not its amount, so this depends on spend() leaving
        // used-up entries in the map.
        const auto found = mLoaded.find(rocket);
        if (found != mLoaded.end())
        {
            name = rocket;
            return static_cast<std::int32_t>(found->second);
        }
    }
    name.clear();
    return 0;
}

void SLAmmoLoadout::spend(const std::string& name, std::int32_t count)
{
    const auto found = mLoaded.find(name);
    // The count is limited to between 0 and what is aboard: spending 5 of 3 leaves 0, and a
    // negative count changes nothing. The entry stays even at 0.
    if (found != mLoaded.end())
        found->second -= std::min(static_cast<float>(std::max(count, 0)), found->second);
}

void SLAmmoLoadout::loadAmmo(const std::string& name, std::int32_t count)
{
    const std::int32_t full = static_cast<std::int32_t>(getRackAmount(name));
    if (full == 0)
        return;
    const std::int32_t loaded = static_cast<std::int32_t>(getLoaded(name));
    // The first term is the free room, and it is negative for an overfull rack. With a full amount
    // of 4, 6 loaded and a count of 0, the result is min(-2, 0) = -2, which brings the rack back
    // to 4.
    const std::int32_t added = std::min(full - loaded, std::min(full, std::max(count, 0)));
    if (added != 0)
        addAmmoAmount(mLoaded, name, static_cast<float>(added));
}

float SLAmmoLoadout::loadByWeight(float budget)
{
    if (!mRack)
        return 0.0f;
    const float start = budget;
    for (const auto& [name, amount] : *mRack)
    {
        const ObjectAttributeRef ammo = findAmmo(name);
        // Pieces marked "Production" are not paid for by weight, so the budget does not cover
        // them.
        if (!ammo || isLoadoutDropTank(ammo) || readBool(ammo, "Production"))
            continue;
        const std::int32_t full = static_cast<std::int32_t>(amount);
        const std::int32_t loaded = static_cast<std::int32_t>(getLoaded(name));
        const float weight = getFloatAttribute(ammo, "Weight", 0.0f);
        // A weightless piece would divide by zero; it costs nothing to carry
        // but gives nothing to load by weight either.
        if (full == loaded || !(weight > 0.0f))
            continue;
        const float need = static_cast<float>(full - loaded) * weight;
        // Rounds to the nearest piece. With pieces of 250, 4 missing and a budget of 900,
        // min(1000, 900) / 250 = 3.6 rounds to 4, so 1000 is used.
        const std::int32_t pieces = static_cast<std::int32_t>(std::floor(std::min(need, budget) / weight + 0.5f));
        budget -= weight * static_cast<float>(pieces);
        loadAmmo(name, pieces);
    }
    return start - budget;
}

bool SLAmmoLoadout::unloadEntry(const std::string& name, float amount, CargoHold& hold, CargoHold& store) const
{
    const ObjectAttributeRef ammo = findAmmo(name);
    // Unknown ammunition and drop tanks have nothing to move and count as done, so they don't
    // block the unloading of the rest.
    if (!ammo || isLoadoutDropTank(ammo))
        return true;
    const std::int32_t pieces = static_cast<std::int32_t>(amount);
    if (readBool(ammo, "Production"))
        return hold.transferCount(store, AMMOS, name, pieces) >= pieces;
    // Gun ammunition has no stock of its own: 4 pieces of 250 go back as 1000 of "Ammo". The
    // comparison allows a tiny shortfall, since the sum is floating point.
    const double weight = static_cast<double>(pieces) * getFloatAttribute(ammo, "Weight", 0.0f);
    return hold.transfer(store, AMMOS, GUN_AMMO, weight) >= weight - LOADOUT_WEIGHT_SLACK;
}

bool SLAmmoLoadout::unloadToStore(CargoHold& hold, CargoHold& store)
{
    // Each entry moves through `transfer`, so what the store refuses stays in
    // the hold instead of vanishing between the two.
    for (const auto& [name, amount] : mLoaded)
        if (!unloadEntry(name, amount, hold, store))
            return false;
    // Reached only when every entry has gone; after a refusal the entries and the reload flag stay
    // as they were.
    mLoaded.clear();
    mIsNeedReload = false;
    return true;
}

// Returns the pieces that actually arrived in the hold. The node is not tested here, because
// loadFromStore() has already skipped names without one.
std::int32_t SLAmmoLoadout::loadEntry(const std::string& name, std::int32_t need, CargoHold& store,
                                      CargoHold& hold) const
{
    const ObjectAttributeRef ammo = findAmmo(name);
    if (readBool(ammo, "Production"))
        return store.transferCount(hold, AMMOS, name, need);
    const float weight = getFloatAttribute(ammo, "Weight", 0.0f);
    // Guards the two divisions by weight below.
    if (!(weight > 0.0f))
        return 0;
    // Only whole pieces are taken: with 700 in the store and a weight of 250, 2 pieces are
    // available, so a need of 4 moves 500.
    const std::int32_t available = static_cast<std::int32_t>(std::floor(store.getAmount(AMMOS, GUN_AMMO) / weight));
    const std::int32_t pieces = std::min(need, available);
    if (pieces <= 0)
        return 0;
    const double arrived = store.transfer(hold, AMMOS, GUN_AMMO, static_cast<double>(pieces) * weight);
    // Converting to an integer truncates, so without the slack 2.99995 pieces would count as 2
    // instead of 3.
    return static_cast<std::int32_t>(arrived / weight + LOADOUT_WEIGHT_SLACK);
}

bool SLAmmoLoadout::loadFromStore(CargoHold& store, CargoHold& hold)
{
    if (!mRack)
        return true;
    bool complete = true;
    for (const auto& [name, amount] : *mRack)
    {
        const ObjectAttributeRef ammo = findAmmo(name);
        if (!ammo || isLoadoutDropTank(ammo))
            continue;
        const std::int32_t full = static_cast<std::int32_t>(amount);
        const auto loaded = mLoaded.find(name);
        // An entry that is partly filled needs only the difference.
        const std::int32_t need = loaded == mLoaded.end() ? full : static_cast<std::int32_t>(amount - loaded->second);
        const std::int32_t moved = need > 0 ? loadEntry(name, need, store, hold) : 0;
        if (moved != 0)
            addAmmoAmount(mLoaded, name, static_cast<float>(moved));
        // Compares with the full amount, not with the need. An entry with 1 of 4 aboard that
        // receives the missing 3 still makes the result false; only a rack filled from empty
        // reports true.
        if (moved < full)
            complete = false;
    }
    return complete;
}

// Weighs the variant's full table, not what is loaded now, so the result doesn't change as
// ammunition is spent.
float SLAmmoLoadout::getRackWeight(float& dropTankFuel) const
{
    if (!mRack)
        return 0.0f;
    float weight = 0.0f;
    float fuel = 0.0f;
    for (const auto& [name, amount] : *mRack)
    {
        const ObjectAttributeRef ammo = findAmmo(name);
        weight += amount * getFloatAttribute(ammo, "Weight", 0.0f);
        fuel += amount * getDropTankFuel(ammo);
    }
    dropTankFuel = fuel;
    return weight;
}

// Fuel is limited by the tanks and by the weight left over. With 2000 free, a rack of 500 and an
// ammunition weight of 100, the payload is 1400; tanks of 1000 plus 600 in drop tanks are then cut
// to 1400. At a consumption of 350 and a speed of 300 the range is 1400 / 350 * 300 = 1200.
float SLAmmoLoadout::getFlightRange(const std::string& model, const ObjectAttributeRef& modification,
                                    float& fuel) const
{
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    const ObjectAttributeRef planes = params ? getChildObject(params, "Airplanes", false) : ObjectAttributeRef();
    const ObjectAttributeRef type = planes ? getChildObject(planes, model, false) : ObjectAttributeRef();
    const float free = getFloatAttribute(type, "MaxWeight", 0.0f) - getFloatAttribute(modification, "Weight", 0.0f);
    if (free < 0.001f)
        return 0.0f;
    // Must start at 0, because getRackWeight() leaves it alone when there is no rack.
    float dropTankFuel = 0.0f;
    const float payload = free - getRackWeight(dropTankFuel) - getFloatAttribute(modification, "AmmoWeight", 0.0f);
    if (payload < 0.01f)
        return 0.0f;
    const float capacity = std::min(getFloatAttribute(type, "Fuel", 0.0f) + dropTankFuel, payload);
    float consumption = getFloatAttribute(modification, "FuelConsumption", 0.2f);
    // No consumption at all would be an endless range: count it as the default.
    if (!(consumption > 0.0f))
        consumption = 0.2f;
    const float range = capacity / consumption * getFloatAttribute(modification, "Speed", 0.0f);
    // A range of 0, for example from a missing speed, leaves the caller's `fuel` as it was.
    if (range != 0.0f)
        fuel = capacity;
    return range;
}

// Entries at 0 are written too, so a spent rocket kind is still listed after loading. Fractions
// are cut off, and a name must not contain a dot, since that is the separator.
std::string SLAmmoLoadout::formatAmmo() const
{
    std::string text;
    for (const auto& [name, amount] : mLoaded)
        text += name + "." + formatInt(static_cast<std::int32_t>(amount)) + ".";
    return text;
}

void SLAmmoLoadout::parseAmmo(const std::string& text)
{
    mLoaded.clear();
    const Ogre::StringVector parts = Ogre::StringUtil::split(text, ".");
    // A last name without its count is dropped; a repeated name keeps the
    // first count, as the rack window wrote it.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        mLoaded.emplace(parts[i], static_cast<float>(parseInt(parts[i + 1])));
}

void SLAmmoLoadout::bindAttributes(const ObjectAttributeRef& node, bool loading)
{
    exchangeChildValue<BooleanAttribute>(node, "IsNeedReload", mIsNeedReload, loading);
    exchangeChildValue<IntegerAttribute>(node, "Variant", mVariant, loading);
    // Filled in both directions, but parsed back only when loading. Parsing after a save would cut
    // fractions from the amounts in memory, turning 2.5 into 2.
    std::string text = formatAmmo();
    exchangeChildValue<StringAttribute>(node, "Ammo", text, loading);
    if (loading)
        parseAmmo(text);
}

bool SLAmmoLoadout::load(const ObjectAttributeRef& node)
{
    // Tested before anything is bound, so a node without "Ammo" leaves all members unchanged.
    if (!node || !node->getChild(GUN_AMMO))
    {
        logWarning("SLAmmoLoadout::load", "the rack has no 'Ammo'");
        return false;
    }
    bindAttributes(node, true);
    return true;
}

bool SLAmmoLoadout::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    // Saving only reads the members; the copy keeps bindAttributes one routine
    // for both directions.
    SLAmmoLoadout copy(*this);
    copy.bindAttributes(node, false);
    return true;
}
