/*
 * Supplies the two names that tell hard training from its base class.
 */
#include "HardTrainingAction.h"

std::string HardTrainingAction::getName() const
{
    return NAME;
}

const char* HardTrainingAction::getTraining() const
{
    return "Hard";
}
