// How loud the battle sounds from where the local player sits.  Read anew
// at every call: the factors are tuned in the configuration while a battle
// runs, and a sound is started rarely enough for the lookup not to matter.
// Sound only; nothing here reaches the battle's logic.

#include "TacticLevelModule.h"

#include "ConfigValues.h"
#include "TLUnit.h"

#include <array>
#include <string>

namespace
{
const char* const ATTENUATIONS = "Loader.Media.TacticLevelAttenuations.Common";

struct ViewFactor
{
    const char* key;
    double fallback;
};
// By cockpit kind: a cockpit, a turret, a bomb bay.
const std::array<ViewFactor, 3> INSIDE_FACTORS{{{"InCockpit", 0.5}, {"InTurret", 0.6}, {"InBombBay", 0.8}}};
const ViewFactor OUTSIDE_FACTOR{"Outside", 1.0};
}

float TacticLevelModule::getSoundAttenuation() const
{
    const TLUnit* unit = getPlayerUnit(getMyPlayerNum());
    if (unit == nullptr || unit->isDead() || !getConfigValue(ATTENUATIONS))
        return 1.0f;
    const int kind = activeCockpitKind(*unit);
    const ViewFactor& factor = kind >= 0 && kind < static_cast<int>(INSIDE_FACTORS.size())
                                   ? INSIDE_FACTORS[static_cast<std::size_t>(kind)]
                                   : OUTSIDE_FACTOR;
    return static_cast<float>(getFloatValue(getConfigValue(std::string(ATTENUATIONS) + "." + factor.key),
                                            factor.fallback));
}
