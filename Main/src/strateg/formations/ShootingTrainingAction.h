#pragma once

#include "TheoryTrainingAction.h"

// Gunnery practice on a base with a shooting range: acts every tenth turn.
class ShootingTrainingAction : public TheoryTrainingAction
{
public:
    static constexpr const char* NAME = "ShootingTraining";

    ShootingTrainingAction() = default;
    explicit ShootingTrainingAction(MovableFormation* actor) : TheoryTrainingAction(actor) {}

    std::string getName() const override;

protected:
    unsigned int getPeriod() const override { return 100; }
    const char* getTraining() const override;
};
