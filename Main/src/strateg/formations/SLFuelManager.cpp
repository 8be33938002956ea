#include "SLFuelManager.h"

SLFuelManager::SLFuelManager(SLFormation* owner) : mFormation(owner) {}
