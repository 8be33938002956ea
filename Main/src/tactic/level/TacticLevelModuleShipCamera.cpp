// The ship camera's share of the level: the commands that seat a player in
// a ship's gun cockpits or clear his seat (kind 26) and reload his gun (kind
// 27), and the cockpits' work in each logic step.

#include "TacticLevelModule.h"

#include "TLCommandLayer.h"
#include "TLShipCameraController.h"

// Carries two ship camera actions over the command layer and passes the level's step and the end
// of a load on to the camera controller. A send method writes the command, and its row reads the
// same fields back and returns an action that calls the controller. No pointer to the controller
// is kept: each use asks for the registered one and does nothing when there is none. The rows need
// the command layer to exist, while the send methods return false without it.
void TacticLevelModule::registerShipCameraCommands()
{
    mCommands->registerRow(NMDT_SHIP_CAMERA_CONTROLLER_SET_UNIT, TLCR_PLAIN, [](TLCommandReader& in) {
        const std::int32_t player = in.getSignedPlayer();
        const std::string name = in.readString();
        return TLCommandAction([player, name] {
            if (TLShipCameraController* camera = TLShipCameraController::registered())
                camera->setUnitFromNet(player, name);
            return std::string("net: nmdtShipCameraControllerSetUnit");
        });
    });
    mCommands->registerRow(NMDT_SHIP_CAMERA_CONTROLLER_RELOAD, TLCR_PLAIN, [](TLCommandReader& in) {
        const std::int32_t player = in.getSignedPlayer();
        return TLCommandAction([player] {
            if (TLShipCameraController* camera = TLShipCameraController::registered())
                camera->handleReloadingFromNet(player);
            return std::string("net: nmdtShipCameraControllerReload");
        });
    });
}

bool TacticLevelModule::sendShipCameraSetUnit(int player, const std::string& name)
{
    if (!mCommands)
        return false;
    mCommands->send(NMDT_SHIP_CAMERA_CONTROLLER_SET_UNIT, static_cast<std::uint8_t>(player),
                    [&name](TLCommandWriter& out) { out.writeString(name); });
    return true;
}

bool TacticLevelModule::sendShipCameraReload(int player)
{
    if (!mCommands)
        return false;
    // The player byte is all a reload needs, so the writer adds nothing and the row reads nothing
    // further.
    mCommands->send(NMDT_SHIP_CAMERA_CONTROLLER_RELOAD, static_cast<std::uint8_t>(player),
                    [](TLCommandWriter&) {});
    return true;
}

void TacticLevelModule::updateShipCockpits()
{
    if (TLShipCameraController* camera = TLShipCameraController::registered())
        camera->processFrameEventEveryFrame();
}

void TacticLevelModule::restoreShipCameraAfterLoad()
{
    TLShipCameraController* camera = TLShipCameraController::registered();
    // Another camera may have been active in the loaded level; the ship camera is then left as it
    // is.
    if (camera != nullptr && getActiveCameraControllerName() == TLShipCameraController::NAME)
        camera->restoreAfterLoad();
}
