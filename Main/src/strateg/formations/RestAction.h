#pragma once

#include "TheoryTrainingAction.h"

// The crews of the units set to rest recover their mood while the formation
// lies on a base.  Every fifth turn they rest for the hours since the last
// one; the rest ends off a base or once none of them needed it any more.
class RestAction : public TheoryTrainingAction
{
public:
    static constexpr const char* NAME = "Rest";
    // The status that puts a unit's men to rest.
    static constexpr const char* REST_STATUS = "Rest";

    RestAction() = default;
    explicit RestAction(MovableFormation* actor) : TheoryTrainingAction(actor) {}

    int execute(unsigned int counter) override;
    std::string getName() const override { return NAME; }

private:
    // Whether the men of any resting unit of the formation itself rested.
    bool restUnits(const SLFormation& formation, float hours) const;
};
