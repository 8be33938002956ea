#pragma once

#include "ObjectAttribute.h"

#include <cstdint>
#include <map>
#include <string>

class CargoHold;

// Ammunition name -> amount: a rack variant's full load (pieces), a unit's
// templates and what a rack carries now.  "Ammo" is gun ammunition by weight.
using SLAmmoAmounts = std::map<std::string, float>;

// The rack of one airplane: which variant it carries and what is on it now.
// Owned by its unit (the tactical battle result builds loadouts of its own);
// the variant's full table belongs to the unit manager.  Changed only in the
// strategic minute step and by the battle result, main thread.
class SLAmmoLoadout
{
public:
    SLAmmoLoadout() = default;

    // `rack` (not owned, may be null) is the variant's full load; a changed
    // variant must be reloaded before it flies.
    void setRack(std::int32_t variant, const SLAmmoAmounts* rack);
    const SLAmmoAmounts* getRack() const { return mRack; }
    const SLAmmoAmounts& getLoadedAmounts() const { return mLoaded; }
    bool isNeedReload() const { return mIsNeedReload; }
    std::int32_t getVariant() const { return mVariant; }

    float getLoaded(const std::string& name) const;
    float getRackAmount(const std::string& name) const;
    // The air-to-air rockets aboard, the heavier kind first; 0 and an empty
    // name without any.
    float getRocketAmmo(std::string& name) const;
    // The rockets an air battle fires: "R4M_AA" whenever the rack lists
    // them, even spent, else "WGr21_AA"; their whole pieces aboard.  0 and an
    // empty name when neither is listed.
    std::int32_t findAirRockets(std::string& name) const;
    void spend(const std::string& name, std::int32_t count);
    void clear() { mLoaded.clear(); }

    // Adds up to `count` pieces, never beyond the rack's full amount; a rack
    // holding more than that is brought back to it.
    void loadAmmo(const std::string& name, std::int32_t count);
    // Loads the gun-weight ammunition of the rack from a weight budget; the
    // weight used, which rounding may take a little past the budget.
    float loadByWeight(float budget);
    // Returns the loaded ammunition from the unit's hold to a store.  False
    // when the store refused some; what it refused stays in the hold and the
    // rack keeps its entries.
    bool unloadToStore(CargoHold& hold, CargoHold& store);
    // Fills the rack from a store into the unit's hold; true only when every
    // entry got its full amount in this call.
    bool loadFromStore(CargoHold& store, CargoHold& hold);

    // The full rack's weight; `dropTankFuel` becomes the fuel its drop tanks
    // hold.  Without a rack 0, and `dropTankFuel` is left alone.
    float getRackWeight(float& dropTankFuel) const;
    // How far the airplane model flies with this rack (fuel / consumption ×
    // speed); `fuel` becomes the fuel it can take.  0 when the rack leaves
    // no payload, and then `fuel` is left alone.
    float getFlightRange(const std::string& model, const ObjectAttributeRef& modification, float& fuel) const;

    // "IsNeedReload", "Variant" and "Ammo" ("Bomb.4.Torpedo.1.") of `node`.
    void bindAttributes(const ObjectAttributeRef& node, bool loading);
    // False (logged) when `node` is null or has no "Ammo".
    bool load(const ObjectAttributeRef& node);
    bool save(const ObjectAttributeRef& node) const;

    // The node "Ammos.<name>" of the game parameters; null when missing.
    static ObjectAttributeRef findAmmo(const std::string& name);
    // A boolean of a game-parameter node, whether stored as a boolean or as
    // text; false when the node or the child is missing.
    static bool readBool(const ObjectAttributeRef& node, const std::string& name);

private:
    std::string formatAmmo() const;
    void parseAmmo(const std::string& text);
    bool unloadEntry(const std::string& name, float amount, CargoHold& hold, CargoHold& store) const;
    std::int32_t loadEntry(const std::string& name, std::int32_t need, CargoHold& store, CargoHold& hold) const;

    const SLAmmoAmounts* mRack = nullptr;
    SLAmmoAmounts mLoaded;
    bool mIsNeedReload = false;
    std::int32_t mVariant = 0;
};

// The fuel a drop tank holds ("WeightExplosive"); 0 for other ammunition.
float getDropTankFuel(const ObjectAttributeRef& ammo);
void addAmmoAmount(SLAmmoAmounts& amounts, const std::string& name, float amount);
