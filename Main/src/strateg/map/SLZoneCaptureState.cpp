/*
 * Runs the map's mode for ordering a formation to capture a zone. Construction remembers the
 * selected formation, sets the cursor and highlights the free zones; destruction undoes the cursor
 * and highlights. Between them onEnter may refuse at once, and a right click is narrowed to an
 * acceptable zone, checked with the formation and turned into an order. The handlers return the
 * next state, or null to stay in this one.
 */
#include "SLZoneCaptureState.h"

#include "SLFishSelectedState.h"
#include "SLFormation.h"
#include "SLLevelHost.h"
#include "SLMapOrders.h"
#include "SLMapSelect.h"
#include "SLMapStateMachine.h"
#include "SLStrategMap.h"
#include "SLZone.h"
#include "SLZoneDrawing.h"
#include "SLZoneManager.h"

namespace
{
const std::uint8_t CAPTURE_NO_OWNER = 255;

void showCaptureCheck(const std::string& check)
{
    SLLevelHost* host = SLLevelHost::get();
    host->showMessageBox(host->getString("IDS_ZoneCaptureCheck_" + check));
}

// Shortages do not depend on the zone, so onEnter tests for them before any zone is chosen.
bool isShortage(const std::string& check)
{
    return check == "NeedMoneyJap" || check == "NeedMoneyUsa" || check == "NeedEngineers";
}

bool allowsCapture(const std::string& check)
{
    return check == "CanFoundBase" || check == "Capture" || check == "PlaneAttack";
}

void highlightFreeZones()
{
    if (theSLZoneManager == nullptr || theSLStrategMap == nullptr)
        return;
    Ogre::Vector2 position;
    // The position itself is not used; getBasePosition is called for its answer whether the zone
    // has a place for a base.
    for (const std::shared_ptr<SLZone>& zone : theSLZoneManager->getZones())
        if (zone && zone->getPlayerId() == CAPTURE_NO_OWNER && zone->getBasePosition(position))
            if (const std::shared_ptr<SLZoneDrawing> drawing = theSLStrategMap->getZoneDrawing(zone->getId()))
                drawing->select();
}

// Goes through all drawings, not just the highlighted ones, because a zone's owner may have
// changed since; unselect gives each its present owner's look.
void removeHighlights()
{
    if (theSLStrategMap == nullptr)
        return;
    for (std::int32_t zoneId = 0; zoneId < theSLStrategMap->getZoneDrawingCount(); ++zoneId)
        if (const std::shared_ptr<SLZoneDrawing> drawing = theSLStrategMap->getZoneDrawing(zoneId))
            drawing->unselect();
}
}

SLZoneCaptureState::SLZoneCaptureState()
{
    const SLFormation* formation = theSLStrategMap != nullptr ? theSLStrategMap->getSelectedFormation() : nullptr;
    // The id is kept rather than the pointer, so each handler looks the formation up again and
    // notices when it is gone.
    if (formation != nullptr)
        mFormationId = formation->getId();
    SLMapSelect::setCursor(SLMapSelect::CURSOR_ATTACK);
    highlightFreeZones();
}

SLZoneCaptureState::~SLZoneCaptureState()
{
    SLMapSelect::setCursor(SLMapSelect::CURSOR_DEFAULT);
    removeHighlights();
}

SLMapState* SLZoneCaptureState::onEnter()
{
    const SLFormation* formation = SLMapSelect::findFormation(mFormationId);
    if (formation == nullptr)
        return backToStarting();
    // Checked without a zone, as none is chosen yet. Only a shortage ends the mode here; other
    // answers wait for the click.
    const std::string check = formation->checkBaseFoundation(nullptr);
    if (!isShortage(check))
        return nullptr;
    showCaptureCheck(check);
    return backToStarting();
}

SLMapState* SLZoneCaptureState::onRightRelease(float cx, float cy)
{
    SLFormation* formation = SLMapSelect::findFormation(mFormationId);
    if (formation == nullptr)
        return backToStarting();
    const std::int32_t zoneId = acceptedZoneAt(cx, cy);
    if (zoneId == -1)
        return nullptr;
    // The zone is known to exist, since acceptedZoneAt returns -1 for a missing one.
    const std::string check = formation->checkBaseFoundation(theSLZoneManager->getZone(zoneId).get());
    if (check == "PlaneFoundation")
    {
        showCaptureCheck(check);
        return nullptr;
    }
    // An answer that does not allow the capture is passed over silently, and the player may click
    // another zone.
    return allowsCapture(check) ? capture(*formation, zoneId) : nullptr;
}

std::int32_t SLZoneCaptureState::acceptedZoneAt(float cx, float cy) const
{
    if (theSLStrategMap == nullptr || theSLZoneManager == nullptr)
        return -1;
    const std::int32_t zoneId = theSLStrategMap->getZoneIdAt(theSLStrategMap->screenToMap(cx, cy));
    if (zoneId == -1)
        return -1;
    const std::int32_t only = theSLStrategMap->getCaptureZoneId();
    // In a mission a set capture zone shuts out all others: with 5 set, a click on zone 7 is
    // ignored. A value of -1 sets no limit.
    if (SLLevelHost::get()->isMissionMode() && only != -1 && only != zoneId)
        return -1;
    const std::shared_ptr<SLZone> zone = theSLZoneManager->getZone(zoneId);
    // While attacks are disabled, only zones without an owner are accepted.
    if (!zone || (!SLLevelHost::get()->isAttackEnabled() && zone->getPlayerId() != CAPTURE_NO_OWNER))
        return -1;
    return zoneId;
}

// The formation drops what it did for the capture and is selected again.
SLMapState* SLZoneCaptureState::capture(SLFormation& formation, std::int32_t zoneId)
{
    // Stopping comes before the order, so that it ends the earlier task and not the capture.
    formation.stop();
    SLMapOrders::get()->captureZone(formation, zoneId);
    return new SLFishSelectedState(formation.getFishId(), SLFishSelectedState::PLAIN, true);
}

SLMapState* SLZoneCaptureState::onLeftPress(float cx, float cy)
{
    (void)cx;
    (void)cy;
    return backToStarting();
}
