#include "TLMissileUnit.h"

namespace
{
constexpr float ARMOUR_PIERCING_UNSET = -1.0f;

float& armourPiercingMultiplier()
{
    static float multiplier = ARMOUR_PIERCING_UNSET;
    return multiplier;
}
}

void TLMissileUnit::setArmourPiercingMultiplier(float multiplier) { armourPiercingMultiplier() = multiplier; }

float TLMissileUnit::getArmourPiercingMultiplier() { return armourPiercingMultiplier(); }

void TLMissileUnit::resetArmourPiercingMultiplier() { armourPiercingMultiplier() = ARMOUR_PIERCING_UNSET; }
