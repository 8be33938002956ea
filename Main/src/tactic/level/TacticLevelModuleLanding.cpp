// An aircraft that players fly comes down on an airfield or on the water:
// who flew it gives it back, and the local view turns to what follows.  The
// release is battle state and reads the plane camera's seats only (shared
// by every machine), never which camera a machine happens to show.

#include "TacticLevelModule.h"

#include "TLCameraControllerManager.h"
#include "TLGodViewCameraController.h"
#include "TLPlaneCameraController.h"
#include "TLUnit.h"

namespace
{
// How high above the landed aircraft the view stands.
constexpr float LANDING_VIEW_HEIGHT = 200.0f;
const char* const LANDING_OVERVIEW = "CCGodView";
}

void TacticLevelModule::releaseLandedAircraft(TLUnit& aircraft)
{
    TLPlaneCameraController* camera = TLPlaneCameraController::registered();
    if (camera == nullptr)
        return;
    const bool network = hasNetClient();
    for (int player = 0; player < PLAYER_SLOTS; ++player)
    {
        if ((!network && player != mMyPlayerNum) || camera->getUnitOfPlayer(player) != &aircraft)
            continue;
        // The aircraft itself is named: a click without a unit would work on
        // the player's selection and might take another unit instead.
        if (getPlayerUnit(player) == &aircraft)
            onUnitDirectControlClickFromNet(player, &aircraft);
        else
            camera->setUnit(player, nullptr);
    }
}

// A player who still steers a unit of his own keeps its view.
bool TacticLevelModule::isViewFreeAfterLanding(const TLUnit& aircraft) const
{
    return (!hasNetClient() || aircraft.getPlayerId() == mMyPlayerNum) && getPlayerUnit(mMyPlayerNum) == nullptr;
}

void TacticLevelModule::overlookLanding(TLUnit& aircraft, TLUnit* ship)
{
    if (!isViewFreeAfterLanding(aircraft) || mCCM == nullptr)
        return;
    if (ship != nullptr)
    {
        mCCM->activate(LANDING_OVERVIEW);
        if (TLGodViewCameraController* overview = getOverviewCamera())
            followWithOverview(*overview, *ship);
        return;
    }
    if (TLCameraController* active = mCCM->getActiveController())
    {
        const Ogre::Vector3 at = aircraft.getPosition();
        active->moveTo(at.x, at.y + LANDING_VIEW_HEIGHT, at.z);
    }
}

void TacticLevelModule::overlookParking(TLUnit& aircraft, TLUnit& instead)
{
    if (TLCameraControllerManager::activeControllerName() != LANDING_OVERVIEW)
        return;
    TLGodViewCameraController* overview = getOverviewCamera();
    if (overview != nullptr && overview->getFollowedUnit() == &aircraft)
        overview->setFollowedUnit(&instead);
}

void TacticLevelModule::overlookWaterLanding(TLUnit& aircraft)
{
    if (!isViewFreeAfterLanding(aircraft))
        return;
    if (TLGodViewCameraController* overview = getOverviewCamera())
    {
        const Ogre::Vector3 at = aircraft.getPosition();
        overview->moveTo(at.x, at.y, at.z);
    }
}
