#pragma once

#include "TheoryTrainingAction.h"

// Hard training on a base with an upgraded shooting range: acts every
// twentieth turn.
class HardTrainingAction : public TheoryTrainingAction
{
public:
    static constexpr const char* NAME = "HardTraining";

    HardTrainingAction() = default;
    explicit HardTrainingAction(MovableFormation* actor) : TheoryTrainingAction(actor) {}

    std::string getName() const override;

protected:
    unsigned int getPeriod() const override { return 200; }
    const char* getTraining() const override;
};
