// Which unit each player steers himself (kind 15) and the commands of the
// aircraft players fly (kind 18).

#include "TacticLevelModule.h"

#include "TLCommandLayer.h"
#include "TLPlaneCameraController.h"
#include "TLPlayerPlaneController.h"
#include "TLShipCameraController.h"
#include "TLUnit.h"
#include "TLUnitControllerManager.h"
#include "TLUnitManager.h"

#include <OgreOverlay.h>
#include <OgreOverlayManager.h>

namespace
{
// Null when there is no controller manager, and also when the controller under that name is of
// another type, thanks to the dynamic cast.
TLPlayerPlaneController* findPlayerPlaneController()
{
    if (theTLUnitControllerManager == nullptr)
        return nullptr;
    return dynamic_cast<TLPlayerPlaneController*>(
        theTLUnitControllerManager->getController(TLPlayerPlaneController::NAME).get());
}

// An empty name stands for no unit, and a dead unit counts as none.
TLUnit* findLiveUnit(const std::string& name)
{
    if (name.empty() || theTLUnitManager == nullptr)
        return nullptr;
    TLUnit* unit = theTLUnitManager->getUnit(name).get();
    return unit != nullptr && !unit->isDead() ? unit : nullptr;
}
}

// Setting a unit changes only the slot; clearing it also takes the player's unit from the ship and
// plane cameras, so neither keeps a unit the player no longer steers.
void TacticLevelModule::setPlayerUnit(int index, TLUnit* unit)
{
    // Runs while the slot still holds the former unit, which the next line overwrites.
    updatePlayerAirstrips(false);
    mPlayerUnitArr[clampTo8(index)] = unit;
    if (unit != nullptr)
        return;
    if (TLShipCameraController* ships = TLShipCameraController::registered())
        ships->setUnitOfPlayer(index, nullptr);
    if (TLPlaneCameraController* plane = TLPlaneCameraController::registered())
        plane->setUnit(index, nullptr);
}

void TacticLevelModule::sendSetPlayerUnit(int player, TLUnit* unit)
{
    // Without a command layer the change is made at once, on this machine only.
    if (!mCommands)
    {
        setPlayerUnit(player, unit);
        return;
    }
    // Null travels as an empty name; findLiveUnit turns that back into null on the receiving side,
    // and setPlayerUnit then clears the slot.
    const std::string name = unit != nullptr ? unit->getNameRef() : std::string();
    mCommands->send(NMDT_SET_PLAYER_UNIT, static_cast<std::uint8_t>(player),
                    [&name](TLCommandWriter& out) { out.writeString(name); });
}

bool TacticLevelModule::sendPlayerPlaneCommand(const TLPlayerPlaneCommand& command)
{
    if (!mCommands)
        return false;
    mCommands->send(NMDT_PLAYER_PLANE_CONTROLLER_MSG, static_cast<std::uint8_t>(command.player),
                    [&command](TLCommandWriter& out) {
                        // Type, value, unit name and key must keep the order and types in which
                        // registerPlayerPlaneCommands reads them. The player is not part of the
                        // payload.
                        out.write(command.type).write(command.value).writeString(command.unitName).write(command.key);
                    });
    return true;
}

void TacticLevelModule::registerPlayerPlaneCommands()
{
    // The action keeps a pointer to the module, so it must not run after the module is gone.
    mCommands->registerRow(NMDT_SET_PLAYER_UNIT, TLCR_PLAIN, [this](TLCommandReader& in) {
        const std::int32_t player = in.getSignedPlayer();
        const std::string name = in.readString();
        return TLCommandAction([this, player, name] {
            // Every machine decides alike: the unit is looked up when the
            // command runs, and one gone or dead clears the slot.
            TLUnit* unit = findLiveUnit(name);
            setPlayerUnit(player, unit);
            // The name is the one asked for, so a cleared slot's log line shows which unit was
            // gone or dead.
            return (unit != nullptr ? "net: set player unit: " : "net: clear player unit: ") + name;
        });
    });
    mCommands->registerRow(NMDT_PLAYER_PLANE_CONTROLLER_MSG, TLCR_PLAIN, [](TLCommandReader& in) {
        TLPlayerPlaneCommand command;
        command.player = static_cast<std::int8_t>(in.getSignedPlayer());
        command.type = in.read<std::int32_t>();
        command.value = in.read<float>();
        command.unitName = in.readString();
        command.key = in.read<std::int32_t>();
        // An empty text means the command is acceptable; otherwise the text becomes the reason for
        // the rejection.
        if (const std::string fault = command.findFault(); !fault.empty())
            in.reject(fault);
        return TLCommandAction([command] {
            // Found anew when the action runs, as the controller may have come or gone since the
            // record was read.
            if (TLPlayerPlaneController* controller = findPlayerPlaneController())
                controller->onNetMessage(command);
            return std::string("net: nmdtPlayerPlaneControllerMsg");
        });
    });
}

// Does nothing while no player plane controller is there to hold postponed messages.
void TacticLevelModule::updatePlayerPlaneController()
{
    if (TLPlayerPlaneController* controller = findPlayerPlaneController())
        controller->executePostponedMessages();
}

bool TacticLevelModule::setOverlayVisible(const std::string& name, bool visible)
{
    // The pointer form gives null when no overlay manager exists, where the reference form would
    // need one. False therefore covers both a missing manager and an unknown overlay name.
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    Ogre::Overlay* overlay = overlays != nullptr ? overlays->getByName(name) : nullptr;
    if (overlay == nullptr)
        return false;
    if (visible)
        overlay->show();
    else
        overlay->hide();
    return true;
}
