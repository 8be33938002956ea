// The battle digest: what two machines of one battle must agree on, written
// so that the first line where two digests part names the unit that split.

#include "BattlePlacer.h"
#include "QMCC.h"
#include "TLPlaneUnitData.h"
#include "TLStaticObjectManager.h"
#include "TLUnit.h"
#include "TLUnitDigest.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"
#include "TacticLevelModule.h"

#include "OgreExt/Math.h"

#include <cstdint>
#include <sstream>

namespace
{
// Every player's selection, one line each: the orders of the interface go
// to whatever is selected, so a selection that differs splits the next order.
void digestSelections(std::ostringstream& out, TLUnitManager& units)
{
    for (std::int32_t player = 0; player < TLUnitManager::PLAYER_SLOTS; ++player)
    {
        out << "selection " << player;
        for (const auto& [name, unit] : units.getSelection(player).getMembers())
            out << ' ' << name;
        out << '\n';
    }
}
}

std::string TacticLevelModule::battleDigest() const
{
    std::ostringstream out;
    if (mUnitManager != nullptr)
    {
        for (const auto& [name, unit] : mUnitManager->getUnits())
            writeUnitDigest(out, name, *unit);
        digestSelections(out, *mUnitManager);
    }
    if (theTLStaticObjectManager != nullptr)
        theTLStaticObjectManager->writeDigest(out);
    if (mBattlePlacer)
        mBattlePlacer->writeDigest(out);
    int uniqueNames = 0;
    QMCC::makeUniqueName(QMCC::NEXT_NAME, true, &uniqueNames);
    // The counters on one last line: a caller can cut the units' lines off
    // at the last line break.
    out << getGameFramesCount() << ' ' << getOnFrameStartedCount() << ' ' << OgreExt::Math::GetRandomPos() << ' '
        << uniqueNames << ' ' << TLPlaneUnitData::getRackRotation();
    return out.str();
}
