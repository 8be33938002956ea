/*
 * Turns the turret of a gunner's cockpit and carries its aim and trigger to the units as commands.
 * A turn goes through updateCockpitOrientation, which finds the new angles, clamps them, turns the
 * model's nodes and, when a unit is substituted, sends the result. On the receiving side
 * fireFromNet and applyOrientationFromNet look the unit up by name and drive it. The movable sets
 * hold the shared state: limits and axes must be filled in by the model before anything can turn.
 * Clamping, drawing and sending each treat rotateZ in their own way, so a change to one concerns
 * the others.
 */
#include "Log.h"
#include "TLCannonUnit.h"
#include "TLCockpitCommand.h"
#include "TLUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitGunFlash.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreSceneNode.h>

namespace
{
constexpr float TURRET_HALF_TURN = 3.1415927f;
constexpr float TURRET_FULL_TURN = 6.2831855f;
// A reload value in this range lets the gun fire now.
constexpr std::int32_t TURRET_READY_RELOAD_LOW = -100;

float turretGameSpeed()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getGameSpeed() : 1.0f;
}

TLUnit* cockpitCommandUnit(const std::string& name)
{
    if (name.empty() || theTLUnitManager == nullptr)
        return nullptr;
    return theTLUnitManager->getUnit(name, false).get();
}
}

// The range runs from -min to max, and a limit of 0 leaves that side open. With max 90 and min 15
// degrees, a yaw of 100 becomes 90 and one of -20 becomes -15. The target is pulled back too, so
// that it does not stay beyond the stop. With rotateZ -1 the yaw range is shifted by π.
void TLUnitCockpit::clampTurret(float& yaw, float& pitch)
{
    // A gun whose model is turned half round keeps its limits half round.
    const float offset = rotateZ == -1 ? TURRET_HALF_TURN : 0.0f;
    if (yawSet.max != 0.0f && yaw - offset > yawSet.max)
        yawSet.target = yaw = offset + yawSet.max;
    else if (yawSet.min != 0.0f && yaw - offset < -yawSet.min)
        yawSet.target = yaw = offset - yawSet.min;
    if (pitchSet.max != 0.0f && pitch > pitchSet.max)
        pitchSet.target = pitch = pitchSet.max;
    else if (pitchSet.min != 0.0f && pitch < -pitchSet.min)
        pitchSet.target = pitch = -pitchSet.min;
}

void TLUnitCockpit::orientTurretNodes(float yaw, float pitch)
{
    if (additionSet.node != nullptr)
        additionSet.node->setOrientation(Ogre::Quaternion::IDENTITY);
    // With rotateZ 1 the half turn is part of the shared turn and reaches the addition set too;
    // with -1 only the yaw node gets it, below.
    const Ogre::Quaternion turn(Ogre::Radian(rotateZ == 1 ? yaw + TURRET_HALF_TURN : yaw), yawSet.axis);
    if (yawSet.node != nullptr)
    {
        Ogre::Quaternion shown = yawSet.baseOrientation * turn;
        if (rotateZ == -1)
            shown = shown * Ogre::Quaternion(Ogre::Radian(TURRET_HALF_TURN), yawSet.axis);
        yawSet.node->setOrientation(shown);
    }
    if (additionSet.node != nullptr)
        additionSet.node->setOrientation(additionSet.baseOrientation * turn);
    // The pitch node inherits the yaw when it hangs on the yaw joint, so it needs its own angle
    // alone. The addition set is not hung there and has to combine both turns.
    const Ogre::Quaternion raise(Ogre::Radian(pitch), pitchSet.axis);
    if (pitchSet.node != nullptr)
        pitchSet.node->setOrientation(raise);
    if (additionSet.node != nullptr)
        additionSet.node->setOrientation(additionSet.node->getOrientation() * raise);
}

// With SET the steps are added to the current angles at once; otherwise each set works out its own
// step from the game speed. SHAKE turns the nodes but leaves the current angles unchanged and
// sends nothing.
void TLUnitCockpit::updateCockpitOrientation(float yawStep, float pitchStep, unsigned flags)
{
    if (!hasTurret)
        return;
    float yaw = 0.0f;
    float pitch = 0.0f;
    if ((flags & SET) != 0)
    {
        yawSet.target = yaw = yawSet.current + yawStep;
        pitchSet.target = pitch = pitchSet.current + pitchStep;
    }
    else
    {
        const float speed = turretGameSpeed();
        yaw = yawSet.step(yawStep, speed);
        pitch = pitchSet.step(pitchStep, speed);
    }
    if ((flags & NO_LIMITS) == 0)
        clampTurret(yaw, pitch);
    orientTurretNodes(yaw, pitch);
    // A shake only moves this machine's picture.
    if ((flags & SHAKE) != 0)
    {
        yawSet.shakeValue = yaw;
        pitchSet.shakeValue = pitch;
        return;
    }
    yawSet.current = yaw;
    pitchSet.current = pitch;
    if (substitutedUnit != nullptr)
        sendOrientation();
}

void TLUnitCockpit::sendOrientation() const
{
    if (!substitutedUnit->isCannon())
        logError("TLUnitCockpit::updateCockpitOrientation", "!mSubstitutedUnit->isCannonUnit ()");
    TLCockpitCommand command;
    command.kind = TLCockpitCommand::FORCED_SET_ORIENTATION;
    command.unitName = substitutedUnit->getName();
    // The receiver applies both angles as they come, so the pitch's sign must be settled here.
    command.yaw = yawSet.current;
    // A gun turned half round in its cockpit raises the other way.
    command.pitch = rotateZ == 1 || rotateZ == -1 ? -pitchSet.current : pitchSet.current;
    command.send();
}

void TLUnitCockpit::shakeTurret(float yawStep, float pitchStep) { updateCockpitOrientation(yawStep, pitchStep, SHAKE); }

// Takes absolute angles: with current at zero, the SET step gives exactly the angle asked for. For
// rotateZ -2 a yaw of -0.5 starts from 2π and becomes about 5.783.
void TLUnitCockpit::setCockpitOrientation(float yaw, float pitch, unsigned flags)
{
    yawSet.current = yawSet.target = 0.0f;
    pitchSet.current = pitchSet.target = 0.0f;
    // A gun whose yaw runs from 0 to 2π starts a negative yaw a turn on.
    if (rotateZ == -2 && yaw < 0.0f)
        yawSet.current = yawSet.target = TURRET_FULL_TURN;
    updateCockpitOrientation(yaw, pitch, flags | SET);
}

// The command is sent whether or not the gun is ready; the reload value decides only the flash. At
// -100 to 0 a pressed trigger flashes, at 5 it does not. ownerFlag 1 tells the receiver that the
// name is the cockpit owner's, not a substituted gun's.
bool TLUnitCockpit::setFire(bool fire)
{
    TLUnit* owner = getOwner();
    TLUnit* firing = substitutedUnit != nullptr ? substitutedUnit : owner;
    TLCockpitCommand command;
    command.kind = TLCockpitCommand::FIRE_FROM_COCKPIT;
    command.unitName = firing != nullptr ? firing->getName() : std::string();
    command.ownerFlag = substitutedUnit != nullptr ? 0 : 1;
    command.fire = fire ? 1 : 0;
    command.send();
    const bool flash = fire && firing != nullptr && firing->ReloadCounter >= TURRET_READY_RELOAD_LOW &&
                       firing->ReloadCounter <= 0;
    for (const auto& gunFlash : gunFlashes)
        gunFlash->flash(flash);
    return fire;
}

// False means only that the unit was not found. A command that ends in a logged error still
// returns true.
bool TLUnitCockpit::fireFromNet(const TLCockpitCommand& command)
{
    const char* function = "TLUnitCockpit::fireFromNet";
    TLUnit* unit = cockpitCommandUnit(command.unitName);
    if (unit == nullptr)
        return false;
    if (command.ownerFlag != 0)
    {
        const TLUnitCockpit* cockpit = unit->getCockpitManager(true)->getCurrentCockpit();
        if (cockpit == nullptr)
        {
            logError(function, "No current cockpit");
            return true;
        }
        // Only the pilot fires the unit's own forward weapons.
        if (cockpit->kind == PILOT && unit->hasFlagsInTree(TLUnit::UF_PRIMARY_WEAPON))
            unit->fire(0, command.fire);
        return true;
    }
    auto* gun = dynamic_cast<TLCannonUnit*>(unit);
    if (command.fire != 0)
    {
        if (gun != nullptr)
            gun->fireBarrels(false, true);
        else
            logError(function, "isCannonUnit ()");
        return true;
    }
    if (gun != nullptr)
        for (TLCannonUnit* barrel : gun->getGunBarrels())
            barrel->fire(0, 0);
    unit->fire(0, 0);
    return true;
}

bool TLUnitCockpit::applyOrientationFromNet(const TLCockpitCommand& command)
{
    TLUnit* unit = cockpitCommandUnit(command.unitName);
    if (unit == nullptr)
        return false;
    if (auto* gun = dynamic_cast<TLCannonUnit*>(unit))
        gun->setTurretAngles(command.yaw, command.pitch);
    else
        logError("TLUnitCockpit::applyOrientationFromNet", "!isCannonUnit");
    return false;
}
