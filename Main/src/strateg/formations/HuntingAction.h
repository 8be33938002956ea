#pragma once

#include "SLFormationAction.h"

#include <vector>

class SLFormation;

// A computer formation's hunt: now and then, at war, it picks the nearest
// enemy formation nearby that it can beat and can reach without losing its
// way home, and puts an attack on it in front.  Every turn ends the order.
class HuntingAction : public SLFormationAction
{
public:
    static constexpr const char* NAME = "Hunting";
    // When the configuration does not say.
    static constexpr float DEFAULT_ATTACK_PROBABILITY = 0.4f;

    // The factory's defaults: no actor, a chance of 0.5 (not saved).
    HuntingAction();
    // The chance of "StrategLevel.Strategist.HunterAttackProb".
    explicit HuntingAction(MovableFormation* actor);

    int execute(unsigned int counter) override;
    std::string getName() const override { return NAME; }

    float getAttackProbability() const { return mAttackProbability; }

private:
    // The formations of other players in the hunter's zone and its
    // neighbours that fight on the surface and are in no battle.
    static std::vector<SLFormation*> findCandidates(const SLFormation& hunter);
    // Null when none qualifies.
    static SLFormation* choosePrey(SLFormation& hunter);

    float mAttackProbability;
};
