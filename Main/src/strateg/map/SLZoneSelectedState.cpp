/*
 * Keeps one zone selected for as long as the state object lives: construction records the zone's
 * id with the map, entering highlights it, and destruction undoes both. A null drawing selects
 * nothing and leads straight to the starting state.
 */
#include "SLZoneSelectedState.h"

#include "SLStartingState.h"
#include "SLStrategMap.h"
#include "SLZone.h"
#include "SLZoneDrawing.h"
#include "SLZoneManager.h"

SLZoneSelectedState::SLZoneSelectedState(const std::shared_ptr<SLZoneDrawing>& drawing, std::int32_t mode)
    : mMode(mode), mDrawing(drawing)
{
    if (theSLStrategMap != nullptr && mDrawing)
        theSLStrategMap->setSelectedZoneId(mDrawing->getZoneId());
}

SLZoneSelectedState::~SLZoneSelectedState()
{
    if (mDrawing)
        mDrawing->unselect();
    if (theSLStrategMap != nullptr)
        theSLStrategMap->setSelectedZoneId(-1);
}

SLMapState* SLZoneSelectedState::onEnter()
{
    if (!mDrawing)
        return new SLStartingState();
    mDrawing->select();
    if (mMode != OPEN_BASE_POPUP)
        return nullptr;
    const std::shared_ptr<SLZone> zone =
        theSLZoneManager != nullptr ? theSLZoneManager->getZone(mDrawing->getZoneId()) : std::shared_ptr<SLZone>();
    // Returning nullptr keeps this state; without a manager, a zone or an opened popup the
    // starting state follows.
    if (zone && zone->showBasePopup())
        return nullptr;
    return new SLStartingState();
}

SLMapState* SLZoneSelectedState::onLeftRelease(float cx, float cy)
{
    (void)cx;
    (void)cy;
    return new SLStartingState();
}
