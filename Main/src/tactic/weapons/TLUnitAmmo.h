#pragma once

#include "ObjectAttribute.h"

#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Ogre
{
class SceneNode;
}

class CargoHold;
class TLCockpitRenderPass;
class TLMissileUnit;
class TLPlaneUnitData;
class TLUnit;

// The ammunition one unit carries: pieces per ammunition type, the current
// type, the weights of one piece.  It also releases pieces into the battle
// as projectile units (bombs, shells, depth charges) with their start
// velocity, scatter, flags, controller and shooter.  Made by its unit on
// first use and deleted with it.  Main thread only.
//
// In a battle a running campaign handed over, what is released comes out of
// the cargo holds: a type kept as pieces ("Production") piece by piece, any
// other by its weight of the generic "Ammo" (TLUnitAmmoCampaign.cpp).
class TLUnitAmmo
{
public:
    // Kind codes of CurrentAmmoType; the class codes 1 to 3 are only worked
    // out for a missile on request.
    enum AmmoKind : std::int32_t
    {
        AK_MISSILE = 0,
        AK_MISSILE_IR = 1,
        AK_MISSILE_RADAR = 2,
        AK_MISSILE_PASSIVE = 3,
        AK_TORPEDO = 4,
        AK_BOMB = 5,
        AK_PILOTED = 6,
        AK_NONE = 7,
    };
    // What findAvailableBombByType searches for.
    enum SearchKind : std::int32_t
    {
        SK_TORPEDO = 0,
        SK_BOMB = 1,
        SK_DEEP_BOMB = 2,
    };

    explicit TLUnitAmmo(TLUnit* owner);
    ~TLUnitAmmo();
    TLUnitAmmo(const TLUnitAmmo&) = delete;
    TLUnitAmmo& operator=(const TLUnitAmmo&) = delete;

    // Adds the counts (new types take theirs); picks a type with pieces
    // when none is current, then recounts the full load.  Always true.
    bool addAmmos(const std::map<std::string, std::int32_t>& ammos);
    void recountTotal();
    // An empty name sums every type; an unknown one gives 0.
    std::int32_t getAmmoCount(const std::string& name) const;
    // Pieces that can really be fired.
    std::int32_t getAvailableCount(const std::string& name) const;
    // False, and nothing changes, for a type the unit does not carry.
    bool setCurrentType(const std::string& name);
    // The next type after the current one in name order, wrapping round and
    // never the current one itself; its count, or 0 when none qualifies.
    std::int32_t selectNextType(bool onlyWithRounds);
    // CurrentAmmoType; a missile's class from its name with `computeClass`.
    std::int32_t getAmmoNameClass(bool computeClass) const;
    // The first type in name order with pieces whose template is of the
    // kind; empty when none.  Throws the engine exception 9 for a kind
    // outside SearchKind.
    std::string findAvailableBombByType(std::int32_t kind) const;
    // Ammunition left, 0 to 1; 1 for a unit that never had a full load.
    float getAmmoFraction() const;
    // The type a gun or a launcher releases.
    std::string getGunAmmoName() const;
    // Makes and launches one piece of the type; null when no unit could be
    // made.  Counts are left alone.
    TLUnit* dropUnit(const std::string& name);
    // The counted release: the last projectile made, or null.
    TLUnit* dropAmmo(const std::string& name);
    // The unit's own ammunition-type entry of the game parameters ("Ammos."
    // + type): weights and the kind of projectile its template makes.
    void loadAmmoParameters(const ObjectAttributeRef& node);
    // What the load does when the owner crashes into something: each
    // stored bomb type's hit on `target` (null for a static object) times
    // its count, at the owner's velocity.  Each type is tried as a
    // temporary unit, in name order, which never stays in the battle.
    float getCarriedBombsDamage(TLUnit* target);
    // Once per upgrade pass: the owner's explosives technologies.
    void updateExplosiveFactor();
    // Into and out of the unit's own save node; false when a part fails.
    bool saveAvailableBombs(const ObjectAttributeRef& node);
    bool loadAvailableBombs(const ObjectAttributeRef& node);

    TLUnit* getOwner() const { return mOwner; }
    // The unit's own hold, owned from now on; the one held before is
    // deleted.  Null: no hold.
    void setCargoStore(CargoHold* hold);
    CargoHold* getCargoStore() const { return mCargoStore.get(); }
    // Campaign battles only, aircraft only: the rack variant's full load as
    // far as the unit's hold and `source` allow, `source` topping the hold up
    // (never the hold itself).  Writes the rack record the build takes.
    void rearmFromCargo(CargoHold* source);

    // Weight of one shell of a gun, kept for the gun kind.
    float AmmoWeight = 0.1f;
    float OneWeight = 0.1f;
    float WeightExplosive = 1.0f;
    // Byte-wise name order: "first" always means first in this order, on
    // every machine.
    std::map<std::string, std::int32_t> availableBombs;
    std::string CurrentAvailableBomb;
    std::int32_t MaximumAvailableBombsCount = 0;
    std::int32_t CurrentAmmoType = AK_NONE;

private:
    // The campaign forms (TLUnitAmmoCampaign.cpp).
    static bool isCampaignBattle();
    // Where the owner's releases come from: the base's dry store for a
    // ground unit, else the root unit's hold; null when there is none.
    CargoHold* stockHold() const;
    // Release step of a campaign battle: false when the stock refuses the
    // piece.  True without stock to check.
    bool takeReleaseStock(const std::string& name) const;
    std::int32_t campaignAvailableCount(const std::string& name) const;
    std::string campaignGunAmmoName() const;
    float campaignAmmoFraction() const;
    // One type of the rebuilt rack, loaded as far as the holds allow; the
    // count loaded.
    std::int32_t rearmType(const std::string& type, CargoHold* source, double& heldWeight,
                           std::map<std::string, std::int32_t>& heldPieces);
    bool saveCargoStore(const ObjectAttributeRef& node) const;
    bool loadCargoStore(const ObjectAttributeRef& node);

    // The scalar keys of the saved form, one way or the other.
    void bindAttributes(const ObjectAttributeRef& node, bool loading);
    // The start velocity along the owner's nose with the owner's scatter.
    Ogre::Vector3 launchVelocity(TLUnit& projectile) const;
    Ogre::Vector3 bomberScatter(float verticalSpeed) const;
    void setProjectileFlags(TLUnit& projectile) const;
    // "Ohka_11" and "Ohka_22" are made as aircraft of their own templates
    // "O11" and "O22", in the carrier's AI tree.
    void createPilotedBomb(const std::string& name, const std::string& unitName) const;
    void giveController(TLUnit& projectile, bool fallFirst) const;
    // Puts the projectile where the fullest emitter group of the type has
    // its first piece, whose model goes; false when the owner's racks hold
    // no piece of the type to take the place of.
    bool releaseFromRack(TLPlaneUnitData& plane, TLUnit& projectile, const std::string& name) const;
    static void leaveCockpitView(TLUnit& projectile, Ogre::SceneNode& part, TLCockpitRenderPass* pass);
    // The player's own launch goes for what his aircraft aims at.
    void launchPlayersMissile(TLMissileUnit& missile) const;
    // Puts a gun's round at the gun's muzzle, or lets any other projectile
    // sound its release.
    void leaveOwner(TLUnit& projectile) const;

    TLUnit* mOwner = nullptr;
    std::unique_ptr<CargoHold> mCargoStore;
};

// The game parameters' entry of an ammunition type ("Ammos." + type); null
// without one.
ObjectAttributeRef findAmmoTypeNode(const std::string& type);
// `amount` truncated to whole pieces, within the range of a count; 0 for no
// number.  Records and holds come from files, so any amount may arrive.
std::int32_t wholePieces(double amount);
