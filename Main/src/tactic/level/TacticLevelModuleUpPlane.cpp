// A mission script sends up a plane that stands waiting on the ground.
#include "OgreExt/Math.h"
#include "StringUtils.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TacticLevelModule.h"

#include <algorithm>
#include <cstddef>

namespace
{
bool standsWaiting(const TLUnit& plane)
{
    return compareNoCase(plane.UntiStatusString, "JustStay");
}
}

bool TacticLevelModule::upPlane(int player, const std::string& name)
{
    TLUnitManager* units = theTLUnitManager;
    if (units == nullptr)
        return false;
    TLUnit* plane = nullptr;
    if (name.empty())
    {
        // The player's own aircraft on every machine: a list seen from the
        // local player (his enemies' for another player) differs between
        // the machines, which would send up different aircraft.
        TLUnitManager::UnitVector waiting;
        if (player >= 0)
            units->getPlanesByType(&waiting, std::string(), false, player);
        waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                     [](const TLUnit* unit) { return !standsWaiting(*unit); }),
                      waiting.end());
        // One draw whatever was found: the lists are the local machine's
        // view, and the table must stay in step with the other machines.
        const float draw = OgreExt::Math::UnitRandom();
        if (!waiting.empty())
            plane = waiting[std::min(waiting.size() - 1, static_cast<std::size_t>(draw * float(waiting.size())))];
    }
    else
    {
        TLUnit* named = units->getUnit(name).get();
        if (named != nullptr && standsWaiting(*named))
            plane = named;
    }
    if (plane == nullptr || plane->getPlayerId() != player || (plane->Flags & TLUnit::UF_IS_PLANE) == 0)
        return false;
    plane->setStatusString("default");
    return true;
}
