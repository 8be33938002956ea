/*
 * Names gunnery practice; the base class does the training.
 */
#include "ShootingTrainingAction.h"

std::string ShootingTrainingAction::getName() const
{
    return NAME;
}

const char* ShootingTrainingAction::getTraining() const
{
    return "Shooting";
}
