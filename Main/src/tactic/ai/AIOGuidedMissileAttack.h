#pragma once

#include "AIOMissileAttack.h"

// The rocket run with guided missiles: the dive starts further out, one
// missile goes at a time, and only once a ray along the nose meets the
// target.
class AIOGuidedMissileAttack : public AIOMissileAttack
{
public:
    AIOGuidedMissileAttack() = default;
    AIOGuidedMissileAttack(const TLUnit* target, std::int32_t framesDelay) : AIOMissileAttack(target, framesDelay) {}

    // The rocket kind registers the order functions both kinds use.
    bool registerStates() override { return true; }
    const std::string& getName() const override;
    // The rocket run's plan, firing one missile at a time.
    void buildPlan() override;
    bool checkDirection() override;

protected:
    float baseDiveDistance() const override;
};
