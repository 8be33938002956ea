/*
 * Puts aircraft under the control of players, steps their flight, releases their weapons and hands
 * them to the computer pilot afterwards. _notifyAdd() prepares an aircraft, update() then decides
 * at each step whether the local pilot's input is read or the flight model carries it alone, and
 * _notifyRemove() undoes the preparation. Drops and reloads are not done on the spot but go out
 * through sendCommand() and come back as commands. One controller object serves all these
 * aircraft, so the current unit, the list of planes, the steered missile and the RemoveDM flag are
 * shared between them. Saving stores units by name, so they must exist in the unit manager before
 * load() runs.
 */
#include "TLPlayerPlaneController.h"

#include "AICFlyPitchTo.h"
#include "AICFlyRollTo.h"
#include "AICStallFall.h"
#include "AIOExecuteCommands.h"
#include "AIOrdersQueue.h"
#include "BoundValues.h"
#include "Log.h"
#include "OgreExt/KeyCode.h"
#include "OgreExt/Math.h"
#include "QMIndicatorManager.h"
#include "TLAirUnit.h"
#include "TLDynamicModel.h"
#include "TLCameraControllerManager.h"
#include "TLDynamicModelManager.h"
#include "TLMissileCameraController.h"
#include "TLPlaneCameraController.h"
#include "TLMissileUnit.h"
#include "TLPlaneUnitData.h"
#include "TLPlayerMissileController.h"
#include "TLUnit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitComponent.h"
#include "TLUnitControllerManager.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitPlayerSlots.h"
#include "TreeValues.h"

#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

namespace
{
// The flight model advances by this much at each update, whatever `dt` was; fifty updates make one
// second of flight.
constexpr float FIXED_STEP = 0.02f;
// A full reserve lasts 15,000 steps.
constexpr float METHANOL_PER_STEP = 0.00006666667f;
const char* const OVERLAYS_SHOWN[] = {"TL/PCC/MyInfo", "TL/Debug/General", "TL/Debug/PlaneStats", "TL/Debug/Aim",
                                      "TL/Debug/WeaponType"};
const char* const OVERLAY_HIDDEN = "TL/Debug/OnScreenInfo";

TLUnitHost* pilotHost()
{
    return TLUnitHost::get();
}

// Asks the host rather than mCurrentUnit, so it names the aircraft the battle holds for this
// player. Null without a host.
TLUnit* localPlayerUnit()
{
    return pilotHost() != nullptr ? pilotHost()->getPlayerUnit(TLPlayerPlaneController::myPlayerNum()) : nullptr;
}

void logRandomPosition(const std::string& text)
{
    if (LogSink* sink = getLogSink())
        sink->write(text + std::to_string(OgreExt::Math::GetRandomPos()), 3);
}

TLDynamicModel* findModel(const std::string& name)
{
    return theTLDynamicModelManager != nullptr ? theTLDynamicModelManager->getModel(name).get() : nullptr;
}

// Looks two levels deep and takes the first hit, testing each sub-unit before its own children. A
// gun mounted deeper is not found.
TLUnit* findGunUnit(const TLUnit& unit)
{
    for (TLUnit* sub : unit.SubUnits)
    {
        if ((sub->Flags & TLUnit::UF_PRIMARY_WEAPON) != 0)
            return sub;
        for (TLUnit* inner : sub->SubUnits)
            if ((inner->Flags & TLUnit::UF_PRIMARY_WEAPON) != 0)
                return inner;
    }
    return nullptr;
}

// A null unit is written as an empty name, which load() turns back into null.
std::string unitName(const TLUnit* unit)
{
    return unit != nullptr ? unit->getNameRef() : std::string();
}

// The collision parts of a unit.
std::vector<TLUnitComponent*> collisionParts(const TLUnit& unit)
{
    std::vector<TLUnitComponent*> parts;
    for (auto part = unit.componentsBegin(); part != unit.componentsEnd(); ++part)
        if ((*part)->mPortKind == TLUnitComponent::PORT_MESH)
            parts.push_back(*part);
    return parts;
}
}

std::uint32_t TLPlayerPlaneController::LastGatedActionTime = 0;
// 0 means that no warning has been given, 1 that the pilot has seen it. It is static, so one
// warning counts for whichever aircraft asks next.
std::int32_t TLPlayerPlaneController::TorpedoWarningState = 0;
// A negative value means "not read yet"; greetLocalPilot() then asks the host once and keeps the
// answer until forgetDifficulty().
std::int32_t TLPlayerPlaneController::Difficulty = -1;

void TLPlayerPlaneController::forgetDifficulty()
{
    Difficulty = -1;
}

TLPlayerPlaneController::TLPlayerPlaneController() : TLUnitController(NAME) {}

// A client that exists while the main menu is active does not count, so commands run at once there
// as in single play.
bool TLPlayerPlaneController::isNetworkBattle()
{
    return pilotHost() != nullptr && pilotHost()->hasNetClient() && !pilotHost()->isMainMenuActive();
}

int TLPlayerPlaneController::myPlayerNum()
{
    return pilotHost() != nullptr ? pilotHost()->getMyPlayerNum() : 0;
}

// Goes by the player slot of the unit and not by mCurrentUnit, so it still answers rightly while
// _notifyRemove() is changing the latter.
bool TLPlayerPlaneController::isLocalPilot(const TLUnit* unit) const
{
    return unit != nullptr && TLUnitPlayerSlots::planeSlotOf(*unit) == myPlayerNum();
}

// ---------------------------------------------------------------- the step

void TLPlayerPlaneController::update(TLUnit* unit, float dt)
{
    if (unit == nullptr)
        return;
    // Brings the derived transforms of the node and its children up to date before the step.
    // Otherwise they would wait for the next rendered frame, which comes at different times on
    // different machines.
    if (isNetworkBattle() && unit->getSceneNode() != nullptr)
        unit->getSceneNode()->_update(true, true);
    // X is the nose axis. This is an offset of 2000 units in world axes, not a position: the place
    // of the aircraft is not added.
    unit->PointAttack = unit->getOrientation() * Ogre::Vector3(2000.0f, 0.0f, 0.0f);
    if (const TLPlaneUnitData* data = unit->getPlaneData())
        unit->setSpeedCoeff(data->getScaledLinSpeed());
    // True means that the aircraft has already been moved in this step; going on would step its
    // model a second time.
    if (flyWithoutPilot(unit))
        return;
    processInput(unit, dt);
    // Input has been read by now, but an aircraft with this flag gets no model step, push-out,
    // methanol use or rearming from here.
    if ((unit->Flags & TLAirUnit::UF_AI_STEERED) != 0)
        return;
    stepFlightModel(unit);
    pushOutDroppedProjectiles(unit);
    burnMethanol(unit);
    rearmWhenAllowed(unit);
}

// Moves an aircraft that nobody on this machine is steering at the moment and returns true, or
// returns false and leaves the step to update().
bool TLPlayerPlaneController::flyWithoutPilot(TLUnit* unit)
{
    if (isNetworkBattle())
    {
        // Another machine's pilot: his commands arrive as commands, so the
        // model alone carries the aircraft between them.
        if (unit == localPlayerUnit())
            return false;
        stepFlightModel(unit);
        pushOutDroppedProjectiles(unit);
        return true;
    }
    // In single play the pilot has only the current aircraft, and not even that while he steers a
    // missile. Aircraft he switched away from with setNext() fly on by their model.
    if (!MissileControlling && unit == mCurrentUnit)
        return false;
    stepFlightModel(unit);
    return true;
}

void TLPlayerPlaneController::stepFlightModel(TLUnit* unit)
{
    if (TLDynamicModel* model = unit->getDynamicModel())
        model->updateUnit(unit, FIXED_STEP);
}

// Shifts projectiles that this aircraft dropped and that still overlap it out through its
// underside, so that they do not stay stuck in its collision parts.
void TLPlayerPlaneController::pushOutDroppedProjectiles(TLUnit* unit) const
{
    const TLPlaneUnitData* data = unit->getPlaneData();
    if (theTLUnitManager == nullptr || data == nullptr)
        return;
    const bool moving = data->rigidBody.velocity.length() >= 0.2f;
    const std::vector<TLUnitComponent*> own = collisionParts(*unit);
    // Down as the aircraft sees it: in inverted flight this points to the sky, still away from the
    // belly.
    const Ogre::Vector3 down = -(unit->getOrientation() * Ogre::Vector3::UNIT_Y);
    // Name order does not depend on when units were created, so each machine goes through the
    // projectiles in the same sequence.
    const std::vector<TLUnit*>& units = theTLUnitManager->getUnitsInNameOrder();
    for (std::size_t i = 0; i < units.size(); ++i)
    {
        TLUnit* projectile = units[i];
        // While the aircraft stands nearly still, below a speed of 0.2, a projectile is left alone
        // for its first 20 frames. A moving aircraft pushes from the first one.
        if (projectile == unit || projectile->UnitWhoThrowBombUnit != unit ||
            (!moving && projectile->LifetimeFramesCount < 20) || projectile->getSceneNode() == nullptr)
            continue;
        const std::vector<TLUnitComponent*> theirs = collisionParts(*projectile);
        bool pushed = false;
        for (TLUnitComponent* mine : own)
        {
            for (TLUnitComponent* other : theirs)
            {
                if (!mine->intersectsComponent(*other, 0.0f, true))
                    continue;
                // Moves by the size of the gap plus a margin of 0.1: a gap of -0.3 gives a shift
                // of 0.4. The margin keeps the parts from just touching again.
                projectile->getSceneNode()->translate(down * (std::fabs(other->mLastGap) + 0.1f));
                pushed = true;
                break;
            }
            // One push per projectile and step. The shift has moved all its parts, so a remaining
            // overlap is tested afresh in the next step.
            if (pushed)
                break;
        }
    }
}

// Takes a fixed share per step while the boost is on. With a reserve of 1 and 0.02 seconds a step,
// 15,000 steps give 300 seconds of boost.
void TLPlayerPlaneController::burnMethanol(TLUnit* unit)
{
    TLPlaneUnitData* data = unit->getPlaneData();
    if (data == nullptr || !data->methanolBoost)
        return;
    data->methanolReserve -= METHANOL_PER_STEP;
    // An empty fuel tank ends the boost as well, and what is left of the reserve is kept.
    if (data->methanolReserve <= 0.0f || unit->FuelPercent <= 0.0f)
    {
        data->methanolBoost = false;
        return;
    }
    if (pilotHost() != nullptr)
        pilotHost()->addMessage(pilotHost()->getTacticalText("IDS_METHANOL") + utf8ToUtf16(": ") +
                               utf8ToUtf16(std::to_string(static_cast<int>(data->methanolReserve * 100.0f)) + "%"),
                           TLPlayerPlaneController::LINE_METHANOL, Ogre::ColourValue::Red);
}

// Sends a command instead of building the rack here, so that every machine rearms the aircraft. It
// asks only when the ammunition is used up, reloads remain and the unit has bomb types to load.
void TLPlayerPlaneController::rearmWhenAllowed(TLUnit* unit)
{
    if (!unit->AutoReloadGuns || unit->ReloadCounter <= 0)
        return;
    const TLUnitAmmo* ammo = unit->getAmmo();
    if (ammo->getAmmoCount(std::string()) <= 0 && !ammo->availableBombs.empty())
        sendCommand(TLPlayerPlaneCommand::RELOAD_RACK, 0.0f, unit);
}

// ---------------------------------------------------------------- releases

void TLPlayerPlaneController::tryDropBomb(TLUnit* unit)
{
    // Only decides whether to ask for a release; the drop itself happens in implDropBomb() when
    // the command runs. All messages here are for the local pilot, so nothing in this method may
    // change the aircraft.
    const auto* plane = dynamic_cast<const TLAirUnit*>(unit);
    if (plane == nullptr || pilotHost() == nullptr)
        return;
    const std::int32_t code = plane->getDropReadiness();
    bool send = false;
    switch (code)
    {
    case TLAirUnit::DR_READY:
        send = true;
        break;
    case TLAirUnit::DR_BAYS_CLOSED:
        pilotHost()->showText("IDS_BAYS_CLOSED", -1);
        break;
    case TLAirUnit::DR_BAD_ATTITUDE:
        pilotHost()->showText("IDS_BAD_ORIENTATION", -1);
        break;
    case TLAirUnit::DR_TURNING:
        pilotHost()->showText("IDS_BAD_ANGULAR", -1);
        break;
    case TLAirUnit::DR_TOO_HIGH_FOR_TORPEDO:
        // The pilot is warned once; asking again means he wants it anyway.
        if (TorpedoWarningState == 0)
        {
            pilotHost()->showText("IDS_TORPEDO_WARNING", -1);
            TorpedoWarningState = 1;
        }
        else
        {
            // A first try shows the warning and sets the state to 1, a second one comes here and
            // sends. The reset before sendCommand() then makes a third try start with the warning
            // again.
            pilotHost()->showText("IDS_TORPEDO_POFIG", -1);
            TorpedoWarningState = 2;
            send = true;
        }
        break;
    case TLAirUnit::DR_NO_AIMED_UNIT:
        // A missile the pilot will steer himself needs no aimed unit, so this option lets it go
        // without one.
        if (ControlFiredMissiles)
            send = true;
        else
            pilotHost()->showText("IDS_NO_MISSILE_TARGET", -1);
        break;
    default:
        break;
    }
    // With debug control on, holding the left Alt key overrides a refusal. The message for the
    // refusal has been shown by then.
    if (!send && code != TLAirUnit::DR_READY && pilotHost()->getDebugControlUnits() &&
        pilotHost()->isKeyDown(OgreExt::KC_LMENU))
        send = true;
    if (!send)
        return;
    // Any release clears the torpedo warning, not only that of a torpedo.
    TorpedoWarningState = 0;
    sendCommand(TLPlayerPlaneCommand::DROP_BOMB, 0.0f, unit);
}

// Runs for a DROP_BOMB command on each machine, so it draws from the random stream whether or not
// a projectile comes out.
void TLPlayerPlaneController::implDropBomb(TLUnit* unit)
{
    if (pilotHost() != nullptr)
        pilotHost()->logUnitNetInfo(unit, "TLPlayerPlaneController::implDropBomb ()");
    OgreExt::Math::UnitRandom();
    TLPlaneUnitData* data = unit->getPlaneData();
    TLUnitCockpitManager* cockpits = unit->getCockpitManager(true);
    // Stored before the active cockpit may be given up just below, so that the seat the pilot had
    // is not lost.
    if (data != nullptr)
        data->rememberedCockpit = cockpits->getCurrentIndex();
    if (ControlFiredMissiles)
        cockpits->setActiveCockpit(-1);
    TLUnitAmmo* ammo = unit->getAmmo();
    TLUnit* projectile = ammo->dropAmmo(ammo->CurrentAvailableBomb);
    if (ControlFiredMissiles && projectile != nullptr)
        takeOverProjectile(unit, projectile);
    // Comes after the release, because the aircraft no longer carries the dropped load and its
    // mass has to be worked out anew.
    if (data != nullptr)
        data->updateMassProperties(true);
}

// Turns the projectile to the aircraft's heading and, if it is a missile the player may steer,
// gives it to the missile pilot and the missile camera.
void TLPlayerPlaneController::takeOverProjectile(TLUnit* unit, TLUnit* projectile)
{
    // Level with the aircraft's heading, so that the pilot starts steering
    // from where he looked.
    const Ogre::Vector3 forward = unit->getOrientation() * Ogre::Vector3::UNIT_X;
    // The axes are rebuilt from the nose direction alone, which keeps the pitch and drops the
    // bank. For a nose along X, right becomes Z and up becomes Y, so the orientation is the
    // identity.
    const Ogre::Vector3 right = forward.crossProduct(Ogre::Vector3::UNIT_Y).normalisedCopy();
    const Ogre::Vector3 up = right.crossProduct(forward).normalisedCopy();
    if (projectile->getSceneNode() != nullptr)
        projectile->getSceneNode()->setOrientation(Ogre::Quaternion(forward, up, right));

    auto* missile = dynamic_cast<TLMissileUnit*>(projectile);
    // Steering needs a flagged TLMissileUnit in single play. A missile that needs its launcher is
    // always steered; any other only if the right Ctrl key is held at the drop.
    const bool steered = (projectile->Flags & TLUnit::UF_MISSILE) != 0 && missile != nullptr && !isNetworkBattle() &&
                         (missile->needsLauncher() || pilotHost()->isKeyDown(OgreExt::KC_RCONTROL));
    // The missile's own pilot steers it; until the battle has one the
    // missile keeps the controller its release gave it.
    const SharedRef<TLUnitController> pilot = theTLUnitControllerManager != nullptr
                                                  ? theTLUnitControllerManager->getController("PlayerMissile")
                                                  : SharedRef<TLUnitController>();
    if (steered && pilot)
    {
        // From here on flyWithoutPilot() carries the aircraft by its model, since the pilot's
        // hands are on the missile.
        MissileControlling = true;
        CurrentMissile = missile;
        missile->setController(pilot.get());
        if (auto* steering = dynamic_cast<TLPlayerMissileController*>(pilot.get()))
            steering->IsFromPlane = true;
        // The missile sets out with the speed of the aircraft instead of starting from rest.
        if (const TLPlaneUnitData* data = unit->getPlaneData())
            missile->LinearSpeed = data->getScaledLinSpeed();
        if (TLPlaneCameraController* planeCamera = TLPlaneCameraController::registered())
        {
            if (unit->getActiveCockpit() != nullptr)
                planeCamera->setCameraType(TLPlaneCameraController::TYPE_CHASE,
                                           TLPlaneCameraController::NEXT_COCKPIT, true);
            planeCamera->PreviousUnit = unit;
        }
        if (TLMissileCameraController* camera = TLMissileCameraController::registered())
        {
            // The camera gets its missile before it is made active, so it has something to follow
            // from its first frame.
            camera->setMissile(missile);
            theTLCameraControllerManager->activate(TLMissileCameraController::NAME);
        }
    }
    // Projectiles of these two templates are flown by this controller itself, which replaces
    // whichever one was set above, and the plane camera goes along.
    if (projectile->TemplateName == "O11" || projectile->TemplateName == "O22")
    {
        projectile->setController(this);
        followWithPlaneCamera(projectile);
    }
}

void TLPlayerPlaneController::followWithPlaneCamera(TLUnit* unit) const
{
    if (TLPlaneCameraController* camera = TLPlaneCameraController::registered())
        camera->setUnit(myPlayerNum(), unit);
}

// Passes the pilot to the next aircraft in the list and wraps round: with three planes and the
// last one current, (2 + 1) % 3 gives index 0. A current unit missing from the list is logged and
// the first plane is taken.
void TLPlayerPlaneController::setNext()
{
    if (isNetworkBattle() || mPlanesVector.size() < 2)
        return;
    const TLUnit* mine = localPlayerUnit();
    const auto found = std::find(mPlanesVector.begin(), mPlanesVector.end(), mine);
    std::size_t next = 0;
    if (found == mPlanesVector.end())
        logError("TLPlayerPlaneController::setNext", "Current unit is not in mPlanesVector.");
    else
        next = (static_cast<std::size_t>(found - mPlanesVector.begin()) + 1) % mPlanesVector.size();
    mCurrentUnit = mPlanesVector[next];
    followWithPlaneCamera(mCurrentUnit);
    if (pilotHost() != nullptr)
        pilotHost()->sendSetPlayerUnit(myPlayerNum(), mCurrentUnit);
}

// ---------------------------------------------------------------- attach and detach

void TLPlayerPlaneController::showOwnerLabel(TLUnit* unit) const
{
    // The label is for other players' aircraft; the local pilot needs none on his own.
    const std::int32_t slot = TLUnitPlayerSlots::planeSlotOf(*unit);
    if (slot == myPlayerNum() || theQMIndicatorManager == nullptr || pilotHost() == nullptr)
        return;
    // The indicator is created once and its name kept in the unit. _notifyRemove() clears the name
    // along with the indicator, so a later player gets a new one.
    if (unit->IndicatorName.empty())
        unit->IndicatorName = theQMIndicatorManager->createUnitIndicator(unit->getNameRef(), "No", 0.0f, 0.12f, 4.0f);
    theQMIndicatorManager->setText(unit->IndicatorName, pilotHost()->getPlayerName(slot, false));
}

// Targets and fire left over from the former controller end here, so the new pilot does not take
// over guns that are shooting. Only direct sub-units are looked at.
void TLPlayerPlaneController::stopGuns(TLUnit* unit) const
{
    for (TLUnit* sub : unit->SubUnits)
    {
        if ((sub->Flags & TLUnit::UF_PRIMARY_WEAPON) == 0)
            continue;
        sub->Target = nullptr;
        sub->fire(0, 0);
    }
}

// Tells the host who flies the unit. mCurrentUnit is set only for an aircraft of this machine's
// player, since it marks the one he steers.
void TLPlayerPlaneController::announcePilot(TLUnit* unit)
{
    if (pilotHost() == nullptr)
    {
        mCurrentUnit = unit;
        return;
    }
    if (!isNetworkBattle())
    {
        mCurrentUnit = unit;
        pilotHost()->sendSetPlayerUnit(myPlayerNum(), unit);
        return;
    }
    // An aircraft of another player is reported under his number, and mCurrentUnit stays as it
    // was.
    if (unit->getPlayerId() != pilotHost()->getMySidePlayerNum())
    {
        pilotHost()->sendSetPlayerUnit(unit->getPlayerId(), unit);
        return;
    }
    mCurrentUnit = unit;
    const std::int32_t slot = TLUnitPlayerSlots::planeSlotOf(*unit);
    pilotHost()->sendSetPlayerUnit(slot, unit);
    logWarning("TLPlayerPlaneController::_notifyAdd", "PlayerToAdd: " + std::to_string(slot));
}

// Makes sure that the unit has a flight model and then changes to the arcade one if it exists.
// Without any model to give, the unit stays as it is.
void TLPlayerPlaneController::takeFlightModel(TLUnit* unit)
{
    if (unit->getDynamicModel() == nullptr)
    {
        TLDynamicModel* first = findModel("DMPlaneFirst");
        if (first == nullptr)
            return;
        unit->DynamicModel = first;
        first->attachUnit(unit);
        // Remembers that the unit came without a model, so that _notifyRemove() takes the given
        // one away again.
        RemoveDM = true;
    }
    // Prepared before the flight data is asked for, as that data may first appear with the model.
    // The mass is then worked out before the arcade model takes over.
    unit->getDynamicModel()->prepareUnit(unit);
    if (TLPlaneUnitData* data = unit->getPlaneData())
        data->updateMassProperties(true);
    if (TLDynamicModel* arcade = findModel("DMPlaneArcade"))
    {
        unit->DynamicModel = arcade;
        arcade->prepareUnit(unit);
    }
}

// Stops at the first overlay that is missing, so the ones after it in the list keep their state.
// OVERLAY_HIDDEN is switched off in both directions.
void TLPlayerPlaneController::switchOverlays(bool show, const char* function) const
{
    if (pilotHost() == nullptr)
        return;
    for (const char* name : OVERLAYS_SHOWN)
    {
        if (!pilotHost()->setOverlayVisible(name, show))
        {
            logError(function, std::string(name) + " :This GUI element missing");
            return;
        }
    }
    if (!pilotHost()->setOverlayVisible(OVERLAY_HIDDEN, false))
        logError(function, std::string(OVERLAY_HIDDEN) + " :This GUI element missing");
}

void TLPlayerPlaneController::greetLocalPilot(TLUnit* unit)
{
    if (pilotHost() == nullptr)
        return;
    // The joystick is taken up again if it was the chosen device, because _notifyRemove() drops
    // the callback but leaves ModeControl alone.
    if (ModeControl == 1 && pilotHost()->isJoystickPresent())
        pilotHost()->setJoystickCallback(&TLPlayerPlaneController::onJoystickEvent, this);
    if (Difficulty < 0)
    {
        std::int32_t value = 0;
        Difficulty = pilotHost()->getDifficulty(value) ? value : 0;
    }
    if (isNetworkBattle())
    {
        // Network battles use difficulty 0 whatever the host answered. The value is static and
        // stays 0 until forgetDifficulty() is called.
        Difficulty = 0;
        pilotHost()->setTargetingHints(true);
    }
    else if (Difficulty < 2)
        pilotHost()->setTargetingHints(true);
    if (const TLPlaneUnitData* data = unit->getPlaneData())
        showThrust(unit, *data, true);
    switchOverlays(true, "TLPlayerPlaneController::_notifyAdd");
}

// Also called by _notifyRemove() to pass the pilot on to an aircraft that is already in the list,
// so each step has to bear being repeated on the same unit.
void TLPlayerPlaneController::_notifyAdd(TLUnit* unit)
{
    if (unit == nullptr)
        return;
    showOwnerLabel(unit);
    stopGuns(unit);
    if (AIOrdersQueue* orders = unit->getOrdersQueue())
        orders->notifyPlayerControl();
    if (theTLUnitManager != nullptr)
        theTLUnitManager->addActiveUnit(unit);
    FirstEntrance = true;
    MissileControlling = false;
    // Keeps each aircraft in the list once; a double entry would make setNext() stop at it twice.
    if (std::find(mPlanesVector.begin(), mPlanesVector.end(), unit) == mPlanesVector.end())
        mPlanesVector.push_back(unit);
    announcePilot(unit);
    // While a player flies it, the unit cannot be selected. _notifyRemove() reverses both flags.
    unit->resetFlags(TLUnit::UF_SELECTABLE);
    unit->setFlags(TLUnit::UF_PLAYER_FLOWN);
    if (TLPlaneUnitData* data = unit->getPlaneData(); data != nullptr && (unit->Flags & TLUnit::UF_FULL_DETAIL) == 0)
        data->setEffectsEnabled(false);
    TLUnitCockpitManager* cockpits = unit->getCockpitManager(true);
    // Cockpits are made only if there are none, so an aircraft that comes back to a player keeps
    // those it has.
    if (cockpits->getCockpitCount() == 0 && unit->TemplateNode)
        cockpits->createCockpits(getChildObject(unit->TemplateNode, "Cockpits", false));
    takeFlightModel(unit);
    // The flight data may have come with the model just given.
    if (TLPlaneUnitData* data = unit->getPlaneData(); data != nullptr && data->gunUnit == nullptr)
        data->gunUnit = findGunUnit(*unit);
    // Has to follow takeFlightModel(), because the greeting shows the thrust and finds it in the
    // flight data.
    if (isLocalPilot(unit))
        greetLocalPilot(unit);
    if (TLPlaneUnitData* data = unit->getPlaneData())
        data->isFired = false;
    if (isNetworkBattle())
        logRandomPosition("TLPlayerPlaneController::_notifyAdd");
}

// Gives the unit back to its order queue. One that is fast enough, or has no flight data to tell
// by, simply goes on with its orders; a unit without a queue is left alone.
void TLPlayerPlaneController::handToComputerPilot(TLUnit* unit) const
{
    AIOrdersQueue* orders = unit->getOrdersQueue();
    const TLPlaneUnitData* data = unit->getPlaneData();
    if (orders == nullptr)
        return;
    if (data == nullptr || data->getScaledLinSpeed() >= data->staticValues.minSpeed)
    {
        orders->checkOrders();
        return;
    }
    // Too slow to fly: the computer pilot first lets it fall to speed, then
    // levels the wings and the nose.
    orders->clear(false);
    auto* recovery = new AIOExecuteCommands();
    // The commands are added in the order they are to be flown: gaining speed comes first, since a
    // stalled aircraft would not answer to the roll and pitch that follow.
    recovery->addCommand(new AICStallFall());
    recovery->addCommand(new AICFlyRollTo(0.0f, 0));
    recovery->addCommand(new AICFlyPitchTo(0.0f, 1));
    orders->addOrder(recovery, true);
}

// The cease-fire goes to the aircraft the host holds for the local player, which need not be
// `unit`. That part and the release of the missile are done even when `unit` is null.
void TLPlayerPlaneController::_notifyRemove(TLUnit* unit)
{
    if (unit != nullptr && theQMIndicatorManager != nullptr && !unit->IndicatorName.empty())
    {
        theQMIndicatorManager->removeIndicator(unit->IndicatorName);
        unit->IndicatorName.clear();
    }
    // The guns of the local player's aircraft stop; a wreck's have stopped
    // with its death, and every machine would refuse a command for it.
    if (const TLUnit* flown = localPlayerUnit(); flown != nullptr && !flown->isDead())
        sendCommand(TLPlayerPlaneCommand::FIRE, -100.0f, nullptr);
    FirstEntrance = true;
    if (CurrentMissile != nullptr)
    {
        // The missile's own pilot lets it go when it joins; until then the
        // aircraft only stops waiting for it.
        MissileControlling = false;
        CurrentMissile = nullptr;
    }
    if (unit == nullptr)
        return;
    // Taken out before the front of the list is used below, or the leaving aircraft could be
    // chosen as its own successor.
    mPlanesVector.erase(std::remove(mPlanesVector.begin(), mPlanesVector.end(), unit), mPlanesVector.end());
    unit->setFlags(TLUnit::UF_SELECTABLE);
    unit->resetFlags(TLUnit::UF_PLAYER_FLOWN);
    if (TLUnitCockpitManager* cockpits = unit->getCockpitManager(false))
        cockpits->setCurrentCockpit(-1);
    // Settled for this unit before the _notifyAdd() below, which may raise the flag again for the
    // next aircraft.
    if (RemoveDM)
        unit->DynamicModel = nullptr;
    RemoveDM = false;
    if (isLocalPilot(unit) && pilotHost() != nullptr)
    {
        // Callback, hints and overlays go off before a successor is greeted; the other way round
        // they would be switched off for the new aircraft.
        pilotHost()->setJoystickCallback(nullptr, nullptr);
        pilotHost()->setTargetingHints(false);
        switchOverlays(false, "TLPlayerPlaneController::_notifyRemove");
    }
    if (!isNetworkBattle() && unit == mCurrentUnit && !mPlanesVector.empty())
    {
        // In single play the pilot moves straight on to the first remaining aircraft. In a network
        // battle, or with none left, there is no current unit.
        _notifyAdd(mPlanesVector.front());
        followWithPlaneCamera(mPlanesVector.front());
    }
    else
        mCurrentUnit = nullptr;
    handToComputerPilot(unit);
    if (isNetworkBattle())
        logRandomPosition("TLPlayerPlaneController::_notifyRemove");
}

// ---------------------------------------------------------------- save

bool TLPlayerPlaneController::save(const ObjectAttributeRef& node) const
{
    // Written as values: the section outlives nothing of the controller.
    writeChildValue<BooleanAttribute>(node, "RemoveDM", RemoveDM);
    writeChildValue<IntegerAttribute>(node, "ModeControl", ModeControl);
    writeChildValue<BooleanAttribute>(node, "ControlFiredMissiles", ControlFiredMissiles);
    writeChildValue<BooleanAttribute>(node, "FirstEntrance", FirstEntrance);
    writeChildValue<BooleanAttribute>(node, "MissileControlling", MissileControlling);
    writeChildValue<StringAttribute>(node, "CurrentUnit", unitName(mCurrentUnit));
    // Written afresh: a node saved into before may hold more aircraft.
    node->removeChild("PlanesVector");
    // The aircraft are stored under their index, "0", "1" and so on, which keeps the order
    // setNext() goes through.
    const ObjectAttributeRef planes = getChildObject(node, "PlanesVector", true);
    for (std::size_t i = 0; i < mPlanesVector.size(); ++i)
        writeChildValue<StringAttribute>(planes, std::to_string(i), unitName(mPlanesVector[i]));
    writeChildValue<StringAttribute>(node, "CurrentMissile", unitName(CurrentMissile));
    return true;
}

// Reads the flags back and looks each unit up by the name that save() wrote, so pointers are found
// anew for the loaded battle.
bool TLPlayerPlaneController::load(const ObjectAttributeRef& node)
{
    const char* function = "TLPlayerPlaneController::load";
    bindChildValue<BooleanAttribute>(node, "RemoveDM", RemoveDM, true, function);
    bindChildValue<IntegerAttribute>(node, "ModeControl", ModeControl, true, function);
    bindChildValue<BooleanAttribute>(node, "ControlFiredMissiles", ControlFiredMissiles, true, function);
    bindChildValue<BooleanAttribute>(node, "FirstEntrance", FirstEntrance, true, function);
    bindChildValue<BooleanAttribute>(node, "MissileControlling", MissileControlling, true, function);
    const auto find = [function](const ObjectAttributeRef& parent, const std::string& key) -> TLUnit* {
        const std::string name = readChildValue<StringAttribute>(parent, key, std::string(), false, function);
        // An empty name stands for "no unit" and is not looked up.
        if (name.empty() || theTLUnitManager == nullptr)
            return nullptr;
        return theTLUnitManager->getUnit(name, false).get();
    };
    mCurrentUnit = find(node, "CurrentUnit");
    const ObjectAttributeRef planes = objectChild(node, "PlanesVector", false, function);
    // Sized by the number of stored children, so the keys "0" to count - 1 match what save()
    // wrote. A missing section gives an empty list.
    mPlanesVector.assign(planes ? planes->childCount() : 0, nullptr);
    for (std::size_t i = 0; i < mPlanesVector.size(); ++i)
        mPlanesVector[i] = find(planes, std::to_string(i));
    CurrentMissile = find(node, "CurrentMissile");
    // Waiting commands point to units from before the load, so they are dropped, and the key
    // counter starts again with the empty queue.
    mPostponed.clear();
    mCommandCounter = 0;
    return true;
}
