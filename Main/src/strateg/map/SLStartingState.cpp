/*
 * Turns clicks on the map into the next input state while nothing is being ordered. A press on
 * empty map starts a group selection (left) or looks for a zone (right), while a press on a marker
 * or base answers a fresh starting state, and the release then does the picking. Markers are
 * looked at before bases and zones.
 */
#include "SLStartingState.h"

#include "SLFish.h"
#include "SLFishSelectedState.h"
#include "SLFormationFish.h"
#include "SLGroupSelectState.h"
#include "SLMapSelect.h"
#include "SLMapStateMachine.h"
#include "SLStrategMap.h"
#include "SLZoneSelectedState.h"

namespace
{
// Without a map everything counts as empty, so callers need no check of their own.
bool isEmptyMapAt(float cx, float cy)
{
    return theSLStrategMap == nullptr
           || (theSLStrategMap->getFishIdAt(cx, cy) == -1 && theSLStrategMap->getBaseIdAt(cx, cy) == -1);
}
}

SLMapState* SLStartingState::onLeftPress(float cx, float cy)
{
    SLMapSelect::setCursor(SLMapSelect::CURSOR_DEFAULT);
    if (isEmptyMapAt(cx, cy))
        return new SLGroupSelectState(cx, cy);
    return backToStarting();
}

SLMapState* SLStartingState::onLeftRelease(float cx, float cy)
{
    const std::int32_t fishId = theSLStrategMap != nullptr ? theSLStrategMap->getFishIdAt(cx, cy) : -1;
    const SLFish* fish = SLMapSelect::findFish(fishId);
    if (fish == nullptr)
        return SLMapSelect::selectBaseAtCursor(cx, cy, SLFishSelectedState::FRAME);
    // With Control held a formation marker is not selected, and the click goes on to the base
    // under it.
    if (!SLMapSelect::isControlDown() && fish->getKind() == SLFormationFish::KIND)
        return new SLFishSelectedState(fishId, SLFishSelectedState::PLAIN, true);
    // The battle's dialog joins with the battles; until then its marker
    // only ends whatever was going on.
    if (fish->getKind() == "battle")
        return backToStarting();
    return SLMapSelect::selectBaseAtCursor(cx, cy, SLFishSelectedState::FRAME);
}

SLMapState* SLStartingState::onRightPress(float cx, float cy)
{
    SLMapSelect::setCursor(SLMapSelect::CURSOR_DEFAULT);
    if (isEmptyMapAt(cx, cy))
        return SLMapSelect::selectZoneAtCursor(cx, cy, SLZoneSelectedState::OPEN_INFO);
    return backToStarting();
}

SLMapState* SLStartingState::onRightRelease(float cx, float cy)
{
    // The zone is tried just when no marker answered with a state.
    if (SLMapState* state = SLMapSelect::selectFishAtCursor(cx, cy, SLFishSelectedState::POPUP))
        return state;
    return SLMapSelect::selectZoneAtCursor(cx, cy, SLZoneSelectedState::OPEN_BASE_POPUP);
}
