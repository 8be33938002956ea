/*
 * Replaces a unit's answers about weapons, ammunition, reach and speed with public fields that a
 * test fills in, and turns the orders it receives into public records. Answers and orders are not
 * linked: a recorded move leaves `moveOrder` as it was, so the test changes the state itself
 * between steps. Attacking is the one order that still runs the base unit's code.
 */
#pragma once

#include "TLUnit.h"

#include <set>
#include <string>
#include <vector>

// A unit whose weapons, reach and orders the test decides, recording every
// order the computer players' control gives it.
class ScriptedUnit : public TLUnit
{
public:
    using TLUnit::TLUnit;

    struct Move
    {
        float x, y, z;
    };

    bool hasStrikeWeapon() const override { return armed; }
    bool hasAnyAmmo() const override { return hasAmmo; }
    float getAmmoFraction() const override { return ammoFraction; }
    bool hasMoveOrder() const override { return moveOrder; }
    bool canAttackSubmarines() const override { return depthCharges; }
    float getMaxSpeed() const override { return maxSpeed; }
    void setSpeed(float speed) override { speeds.push_back(speed); }
    void retreat() override { ++retreats; }
    void setKamikaze(bool on) override { kamikaze = on; }
    void moveRelative(const Ogre::Vector3& offset, std::int32_t option) override
    {
        (void)option;
        relativeMoves.push_back(offset);
    }
    bool canAttackUnit(TLUnit* target, float& value, bool withDistance) override
    {
        value = 1.0f;
        // The two sets are independent: a target placed in `attackable` alone is refused as soon
        // as distance counts, so a test fills both for a target that is near enough.
        return withDistance ? inReach.count(target) != 0 : attackable.count(target) != 0;
    }
    void attackUnit(AIUnit* target, bool giveToSubUnits) override
    {
        TLUnit::attackUnit(target, giveToSubUnits);
        // Stores the unit's target as it stands after the base call, not the argument, so the list
        // shows what the real code settled on.
        attacks.push_back(Target);
    }
    void moveTo(double x, double y, double z, std::int32_t keepTarget, std::int32_t byUser) override
    {
        (void)keepTarget;
        (void)byUser;
        moves.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    }

    bool armed = false;
    bool hasAmmo = false;
    float ammoFraction = 0.0f;
    bool moveOrder = false;
    bool depthCharges = false;
    float maxSpeed = 7.0f;
    std::set<const TLUnit*> attackable;
    std::set<const TLUnit*> inReach;
    std::vector<TLUnit*> attacks;
    std::vector<Move> moves;
    std::vector<float> speeds;
    int retreats = 0;
    bool kamikaze = false;
    std::vector<Ogre::Vector3> relativeMoves;
};
