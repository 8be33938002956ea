#pragma once

#include "ObjectAttribute.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

class TLBattlePlacerView;
class TLUnit;
class TLUnitHost;
class TLUnitManager;

// One player's ships, ground units and aircraft, in the order they joined
// (not owned).  The unit manager keeps one per player index 0..8; the battle
// placer counts a side's forces through it.  For a side no human commands
// it is also the computer's hand: every two seconds of battle time it sends
// the units against the enemy most of them can attack, calls for
// reinforcements and sends idle aircraft home.  Every machine of a network
// game runs it in the same steps, drawing only synchronised numbers.  Main
// thread only.
class TLPlayerUnits
{
public:
    static constexpr float TICK_INTERVAL = 2.0f;
    static constexpr float ATTACK_INTERVAL = 2.0f;

    TLPlayerUnits(std::int32_t player, TLUnitManager* manager) : mPlayer(player), mManager(manager) {}
    virtual ~TLPlayerUnits() = default;
    TLPlayerUnits(const TLPlayerUnits&) = delete;
    TLPlayerUnits& operator=(const TLPlayerUnits&) = delete;

    // Gives the unit this player first when it belongs to another.  False
    // when it is already listed or is neither a ship nor an aircraft.
    bool addUnit(TLUnit* unit);
    // False when the unit is not listed; the others keep their order.
    // Adds the unit as a list of its own number would: the unit keeps its
    // owner and its target (a wreck of no player in the last list).
    void addWithoutHandOver(TLUnit* unit);
    bool removeUnit(TLUnit* unit);
    // The listed units still fighting (neither dead, gone from the battle nor
    // inactive) of the asked kinds: aircraft, ships on the water and ground
    // units.  With `withPlacer` the aircraft and ships the battle placer
    // still holds for the player count too.  With `submarines` only the
    // submarines are counted.
    std::int32_t countUnits(bool aircraft, bool ships, bool ground, bool withPlacer, bool submarines) const;
    const std::vector<TLUnit*>& getUnits() const { return mUnits; }
    std::int32_t getPlayer() const { return mPlayer; }
    TLUnitManager* getManager() const { return mManager; }

    // The list's order (it picks the first of equal targets) and the
    // control's timers, so that a loaded battle's next turn comes in the
    // same step (TLPlayerUnitsSave.cpp).  On load, listed units the load
    // made go first in the saved order, the rest behind them as they joined.
    void save(const ObjectAttributeRef& node) const;
    void load(const ObjectAttributeRef& node);

    // One logic step of `dt` seconds: the local player's reinforcement
    // notice, and for a computer side its control every two seconds.
    void tick(float dt);
    // The computer side's control, given the time since the last one.
    // Players above 7 have none.
    virtual void update(float elapsed);
    void updateAttack(float elapsed);
    void updateReinforcements(float elapsed);
    void updateAircraftWithdrawal();

private:
    // Over the enemy's list: the ship or aircraft the most of this side's
    // units can attack (the first of equals; null when nobody can), with
    // those units, and the centre of the enemy at height 0.
    TLUnit* findTarget(std::vector<TLUnit*>& attackers, Ogre::Vector3& centre) const;
    // This side's units without a target that can attack `target`.
    void collectAttackers(TLUnit* target, std::vector<TLUnit*>& out) const;
    void attackTarget(TLUnit* target, const std::vector<TLUnit*>& attackers) const;
    void advanceOnCentre(const Ogre::Vector3& centre) const;
    bool isComputerSide(const TLUnitHost& host) const;
    void showReinforcementNotice(TLUnitHost& host) const;
    // Ships count four, aircraft one.
    std::int32_t countStrength() const;
    const TLPlayerUnits* enemyList() const;
    TLBattlePlacerView* placer() const;
    std::int32_t waitingUnits(std::int32_t player, bool aircraft, bool ships) const;
    bool shouldWithdraw(const TLUnit& plane, bool enemyAircraft, bool enemyShips) const;

    // The list's saved wrecks of no player, which a load made for no one.
    void enlistSavedWrecks(const std::vector<std::string>& names);

    std::int32_t mPlayer;
    TLUnitManager* mManager;
    std::vector<TLUnit*> mUnits;
    float mTickTime = 0.0f;
    // The first attack check acts at once.
    float mAttackTime = 15.0f;
    float mReinforcementTime = 0.0f;
    std::int32_t mWithdrawalCount = 0;
};
