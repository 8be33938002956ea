// The plane camera's share of the level: its aimed-unit command (kind 25),
// the seat table it answers for the units and the synchronisation string,
// and whether the local player sits in his aircraft's pilot place.

#include "TacticLevelModule.h"

#include "TLCommandLayer.h"
#include "TLPlaneCameraController.h"
#include "TLPlaneUnitData.h"
#include "TLShipCameraController.h"
#include "TLSynchroString.h"
#include "TLUnit.h"
#include "TLUnitCockpit.h"

namespace
{
// The synchronisation string counts the plane and the ship camera's seats.
class PlaneCameraUnitView : public TLCameraUnitView
{
public:
    // The camera is looked up on every call, so the view holds no pointer that could go stale, and
    // a camera that is not registered counts as 0 units.
    int countPlaneCameraUnits() const override
    {
        const TLPlaneCameraController* camera = TLPlaneCameraController::registered();
        return camera != nullptr ? camera->countUnits() : 0;
    }
    int countShipCameraUnits() const override
    {
        const TLShipCameraController* camera = TLShipCameraController::registered();
        return camera != nullptr ? camera->countUnits() : 0;
    }
};

// Lives as long as the program, since registerPlaneCamera hands out its address.
const PlaneCameraUnitView gPlaneCameraUnitView;
}

// Only the player slots get the camera passed in; the view finds the plane and ship cameras by
// itself through their registrations.
void TacticLevelModule::registerPlaneCamera(TLPlaneCameraController* camera)
{
    TLUnitPlayerSlots::install(camera);
    setCameraUnitView(&gPlaneCameraUnitView);
}

void TacticLevelModule::registerAimedUnitCommand()
{
    mCommands->registerRow(NMDT_SET_AIMED_UNIT, TLCR_PLAIN, [](TLCommandReader& in) {
        // Player and name are read now and captured by value, because the action runs after the
        // reader's work is done.
        const std::int32_t player = in.getSignedPlayer();
        const std::string name = in.readString();
        return TLCommandAction([player, name] {
            // Looked up when the command runs; without a plane camera the command changes nothing
            // but still returns its log text.
            if (TLPlaneCameraController* camera = TLPlaneCameraController::registered())
                camera->setAimedUnitFromNet(player, name);
            return std::string("net: nmdtSetAimedUnit");
        });
    });
}

bool TacticLevelModule::sendAimedUnitCommand(int player, const std::string& name)
{
    if (!mCommands)
        return false;
    // The payload is the name alone; the player goes beside it as a byte, which the decoder reads
    // back signed.
    mCommands->send(NMDT_SET_AIMED_UNIT, static_cast<std::uint8_t>(player),
                    [&name](TLCommandWriter& out) { out.writeString(name); });
    return true;
}

bool TacticLevelModule::isPlayerInPlaneCockpit() const
{
    // Being registered is not enough: the plane camera can hold the cockpit type while another
    // controller is the active one.
    if (getActiveCameraControllerName() != TLPlaneCameraController::NAME)
        return false;
    const TLPlaneCameraController* camera = TLPlaneCameraController::registered();
    return camera != nullptr && camera->CurrentCamType == TLPlaneCameraController::TYPE_COCKPIT;
}

TLUnit* TacticLevelModule::getAimedUnit() const
{
    // Follows the camera to the local aircraft, its plane data and its target. Null comes back at
    // the first missing link, so it does not tell a missing aircraft from a missing target.
    const TLPlaneCameraController* camera = TLPlaneCameraController::registered();
    const TLUnit* aircraft = camera != nullptr ? camera->getLocalUnit() : nullptr;
    const TLPlaneUnitData* data = aircraft != nullptr ? aircraft->getPlaneData() : nullptr;
    return data != nullptr ? data->target.get() : nullptr;
}
