#pragma once

#include "ObjectAttribute.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class AINode;
class TLUnit;
class AIUnitLink;
class TLGroupManager;
struct TLUnitTemplateInfo;

// What the tactical AI, the unit groups, the unit manager and the scripts
// see of any unit without knowing its kind: kind tests, health, armour and
// fuel protection, permission to fire, group membership, visibility per
// player, target priorities and the protected unit.  Every unit is a
// TLUnit; the root's own bodies are the neutral ones the unit overrides.
// Main thread only.
class AIUnit
{
public:
    static constexpr int PRIORITY_COUNT = 8;
    // Players 0..7 and the catch-all entry 8 for any other index.
    static constexpr int VISIBILITY_ENTRIES = 9;

    AIUnit() = default;
    AIUnit(const AIUnit&) = delete;
    AIUnit& operator=(const AIUnit&) = delete;

    virtual bool isShip() const { return IsShip; }
    virtual bool isRadar() const { return false; }
    virtual bool isGround() const { return IsGround; }
    virtual bool isDead() const { return IsDead; }
    virtual void setDead(bool dead) { IsDead = dead; }
    virtual float getHealth() const { return Health; }
    virtual float getMaxHealth() const { return MaxHealth; }
    virtual void setHealth(float health) { Health = health; }
    // The maximum and the health both.
    virtual void setMaxHealth(float maxHealth);
    virtual float getArmour() const { return Armour; }
    virtual void setArmour(float armour) { Armour = armour; }
    virtual float getFuelProtect() const { return FuelProtect; }
    virtual void setFuelProtect(float fuelProtect) { FuelProtect = fuelProtect; }
    virtual float getHealthFraction() const { return 1.0f; }
    // `percent` is clamped to 0..100 of the maximum.
    virtual void setHealthPercent(float percent);
    virtual std::string getName() const { return std::string(); }
    virtual void setSpeedCoeff(double) {}
    virtual std::int32_t getPlayerId() const { return 0; }
    virtual void attackUnit(AIUnit*, bool) {}
    virtual void moveTo(double, double, double, std::int32_t, std::int32_t) {}
    virtual void fire(std::int32_t, std::int32_t) {}
    virtual void setPosition(double, double, double) {}
    // Placed by its AI node: the unit's place in the scene and the point it
    // saves both follow.
    virtual void assignPosition(double x, double y, double z) { setPosition(x, y, z); }
    // A unit this one refers to through a link leaves the battle: the
    // references are to be dropped.  Only the units whose links hold the
    // one that goes are told (tellReferrersOfRemoval).
    virtual void onUnitRemoved(AIUnit*) {}
    // Every node still holding the unit lets it go and every link still
    // holding it is cleared, so nothing keeps its address.
    virtual ~AIUnit();
    virtual void showDamageEffect() {}
    virtual void disableFire() { CanFire = false; }
    virtual void enableFire() { CanFire = true; }
    virtual bool canFire() const { return CanFire; }
    virtual bool canDropBomb() const { return false; }
    virtual bool canLaunchAmmo() const { return false; }
    virtual const std::string& getProtectedUnitName() const { return ProtectedUnit; }
    virtual void setProtectedUnitName(const std::string& name) { ProtectedUnit = name; }
    virtual bool hasProtectedUnit() const { return !ProtectedUnit.empty(); }
    // The registered unit of that name; null when none is set or registered.
    virtual AIUnit* getProtectedUnit() const;
    // Forgets a protected unit that is this one, inactive, gone from the
    // battle, dead or no longer registered.
    virtual void validateProtectedUnit();
    // The protected unit unless validateProtectedUnit would forget it; null
    // then.  Changes nothing, so that what only draws may ask.
    const TLUnit* findValidProtectedUnit() const;
    // The "AIUnit" element of the unit's save (AIUnitSave.cpp).  Binds every
    // property to its attribute under `node`, so that the values written out
    // are those the unit holds when the tree is written; false for no node.
    virtual bool save(const ObjectAttributeRef& node);
    // Reads every property (a missing one takes its type's empty value) and
    // moves the unit out of its group into the loaded one of its player's
    // groups, which is made when missing; false for no node.
    virtual bool load(const ObjectAttributeRef& node);
    virtual bool resolveUnitLinks() { return true; }

    // Leaves the current group (told when `groups` is given); always true.
    bool leaveGroup(TLGroupManager* groups);
    // Leaves the current group, joins group `id` of `groups` (made when
    // missing; not for a negative id or null groups) and keeps the id; true.
    bool setGroupID(TLGroupManager* groups, std::int32_t id);
    std::int32_t getGroupID() const { return GroupID; }
    bool isVisibleForPlayer(std::int32_t player) const;
    void setVisibleForPlayer(std::int32_t player, bool visible);
    void getPriorityTargets(std::uint8_t* priorities) const;
    void setPriorityTarget(int category, std::uint8_t priority);
    // Of the top-most parent unit: whether all eight priorities are equal.
    bool isPriorityTargetsUniform() const;

    // Set by the unit manager before the model is built; not owned.
    const TLUnitTemplateInfo* getTemplateParams() const { return mTemplateParams; }
    void setTemplateParams(const TLUnitTemplateInfo* info) { mTemplateParams = info; }

protected:
    // The unit whose priorities decide for this one (a sub-unit's top parent).
    virtual const AIUnit* getPriorityOwner() const { return this; }

private:
    void serializeProperties(const ObjectAttributeRef& node, bool load);

public:
    // The node of its player's AI tree that took the unit last of those
    // still holding it; null when none does.
    AINode* getAINode() const { return mHolders.empty() ? nullptr : mHolders.back(); }
    // Every node holding the unit, in the order they took it: a node below
    // another comes after it.  The nodes add and remove themselves.
    const std::vector<AINode*>& getAINodes() const { return mHolders; }
    void addAINode(AINode* node) { mHolders.push_back(node); }
    void removeAINode(const AINode* node);

    // The units whose links hold this one, each once, in the order in which
    // the oldest of their links still holding it took it.
    std::vector<AIUnit*> getReferrers() const;
    // Each of them hears, in that order, that this unit leaves the battle.
    // The cost follows the units that refer to this one, not the battle's
    // size: a removal frame lets hundreds of units go.
    void tellReferrersOfRemoval();

    // Next to the virtual table pointer, in its cache line for a unit (which
    // starts one): the synchronisation string reads these of every unit.
    bool IsDead = false;
    bool IsShip = false;
    bool IsGround = false;
    std::array<bool, VISIBILITY_ENTRIES> IsVisibleForPlayer{true, true, true, true, true, true, true, true, true};
    float Health = 0.0f;
    bool RemoveByReachTarget = false;
    const TLUnitTemplateInfo* mTemplateParams = nullptr;
    bool CanFire = true;
    std::int32_t GroupID = -1;
    std::int32_t ActivityType = 3;
    std::int32_t DistanceType = 2;
    float DistanceToFirstEnemy = -1.0f;
    std::array<std::uint8_t, PRIORITY_COUNT> PriorityTargets{1, 1, 1, 1, 1, 1, 1, 1};
    float BombSpeedWhenHit = -1.0f;
    // The kind sets it from its class parameters before the unit is used.
    float MaxHealth = 0.0f;
    float Armour = 0.0f;
    float FuelProtect = 0.0f;
    float EnemyVisibilityRange = 2000.0f;
    float EnemySubmarinesVisibilityRange = 0.0f;
    std::string ProtectedUnit;

private:
    friend class AIUnitLink;
    void forgetLink(const AIUnitLink* link);

    std::vector<AINode*> mHolders;
    // The links of other units (or this one) that hold this unit, in the
    // order they took it.
    std::vector<AIUnitLink*> mLinksHere;
};
