// The aircraft's logic step: timers, fire on board, contacts, the move by
// its controller or its computer pilot, fuel, the separation from friends,
// retreat and leaving the battle.  The order of the steps and of every
// synchronised draw is lock-step state: peers must run them alike.

#include "TLAirUnit.h"

#include "AICMoveTo.h"
#include "AICommand.h"
#include "AICommandsQueue.h"
#include "AIOrder.h"
#include "AIOrdersQueue.h"
#include "OgreExt/Math.h"
#include "TLPlaneUnitData.h"
#include "TLUnitController.h"
#include "TLUnitHost.h"
#include "TLMemoryHints.h"
#include "TLUnitManager.h"
#include "TLUnitMovableComponentManager.h"

#include <OgreSceneNode.h>

#include <cmath>
#include <string>

namespace
{
constexpr float RETREAT_LEAVE_DISTANCE_SQ = 100.0f * 100.0f;
constexpr float RETREAT_BORDER_DISTANCE = 200.0f;
constexpr float BAY_PARTS_CHANCE = 0.1f;
constexpr float WHEELS_UP_CHANCE = 0.005f;
constexpr float ROLL_OUT_STEP = 0.02f;
constexpr float ROLL_OUT_KEEP = 0.995f;
constexpr float ROLL_OUT_STOP = 0.05f;
constexpr float GROUND_EXPLOSION_LIFT = 0.5f;
constexpr float SEPARATION_MARGIN = 15.0f;
// Neighbours are searched this far beyond the aircraft's own reach, which
// covers the largest aircraft and a step's flight since the grid was filed.
constexpr float SEPARATION_SEARCH_SLACK = 200.0f;
constexpr std::int32_t SEPARATION_PAUSE = 5;
constexpr float SEPARATION_LEVEL = 0.1f;
constexpr float SEPARATION_NUDGE = 0.1f;
constexpr float FUEL_SCALE = 3.6f * 8.417508e-6f;
constexpr float MIN_CRUISE_SPEED = 0.0001f;
const char* const MOVE_COMMAND = "AICMoveTo";
const char* const COMMANDS_ORDER = "AIOExecuteCommands";
const char* const DIVE_ORDER = "AIODiveBombing";
const char* const MOVING_DIVE_ORDER = "AIODiveBombingMoving";
// The rocket and guided-missile runs fly their own dives, as the bombing
// dives do; the torpedo run steers the aircraft itself.
const char* const ROCKET_RUN_ORDER = "AIOMissileAttack";
const char* const GUIDED_RUN_ORDER = "AIOGuidedMissileAttack";
const char* const TORPEDO_RUN_ORDER = "AIOTorpedoing";
// The landings fly the approach to a deck or down onto the water by their
// commands; the pilot's own steering would turn the aircraft away.
const char* const CARRIER_LANDING_ORDER = "AIOLandCarrier";
const char* const WATER_LANDING_ORDER = "AIWaterLanding";
// The straight leg of an aircraft that the player has just left: the
// pilot's steering would turn it away at the first step.
const char* const STRAIGHT_LEG_COMMAND = "AICJustFlyDistance";

float groundUnder(const Ogre::Vector3& point)
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getTerrainHeight(point.x, point.z) : -1000.0f;
}

void explodeAt(const std::string& effect, const Ogre::Vector3& where, float scale, const std::string& unitName,
               std::int32_t player)
{
    if (TLUnitHost* host = TLUnitHost::get())
        host->createExplosion(effect, where, scale, unitName, player, 0.0f);
}

Ogre::Vector3 forwardOf(const TLUnit& unit) { return unit.getOrientation() * Ogre::Vector3::UNIT_X; }

// What the computer pilot reads later in the step, each behind a pointer:
// asked for first, it comes from memory while the timers and the contacts
// run.  Only a hint; nothing is read.
void prefetchPilotData(const TLUnit& unit)
{
    if (const TLPlaneUnitData* data = unit.PlaneData)
    {
        prefetchWhole(data->staticValues);
        prefetchWhole(data->steeringPoint);
        prefetchWhole(data->currentSpeed);
    }
    __builtin_prefetch(unit.MovableComponents);
    __builtin_prefetch(unit.getOrdersQueue());
}
} // namespace

bool TLAirUnit::update()
{
    prefetchPilotData(*this);
    CrashedOnLandNow = false;
    if (!UnitAlreadyShowGroundExplo && Position.y > 0.0f)
    {
        if (isDead())
            updateDownfallSound();
    }
    else
        stopUnitSound();
    countDownTimers();
    if ((Flags & UF_REMOVE) != 0)
        return false;
    // An aircraft out of the battle is hidden: its moving parts rest.
    if ((Flags & UF_INACTIVE) != 0)
    {
        NumPointInAirstrip = 0;
        return true;
    }
    if (MovableComponents != nullptr)
        MovableComponents->update();
    if (!isDead() && (Flags & UF_RETREATING) != 0 && retreatEnds())
    {
        leaveTheBattle(true);
        return true;
    }
    if (!isDead())
        FirstEntry = false;
    if (!isDead() && OgreExt::Math::UnitRandom() < BAY_PARTS_CHANCE)
        updateBayParts();
    if (IsFireOnBoard)
        makeMeDead(false, "TLAirUnit::update", LastPlayerWhoMakeDamage, 0);
    if (LandingStatus == 0)
        IsCheckingHeight = true;
    bool answer = true;
    if ((AirMode == 0 || isDead()) && flightStep(answer))
        return answer;
    if (CreateRack > 0 && !isDead() && PlaneData != nullptr)
    {
        PlaneData->createWeaponRack(CreateRack, ObjectAttributeRef());
        CreateRack = -1;
    }
    if (isDead())
        crushWhatItFallsInto();
    if (TimeToReloadBomb > 0)
        --TimeToReloadBomb;
    if (TimeToReloadTorpedo > 0)
        --TimeToReloadTorpedo;
    const bool shown = graphUpdate();
    if (shown)
    {
        Position = getPosition();
        if (TargetPos == Ogre::Vector3::ZERO)
            TargetPos = Position;
        if (WaitHere == Ogre::Vector3::ZERO)
            WaitHere = Position;
    }
    if (AirMode == 1 && !isDead())
        return shown;
    if (!isDead())
        separationPass();
    stepEngineSound();
    return shown;
}

void TLAirUnit::countDownTimers()
{
    UnitIsCrashed = false;
    if (TimeToReloadAARocket >= 0)
        --TimeToReloadAARocket;
    if (FireToMeModeLastCount != 0)
        --FireToMeModeLastCount;
    ++TimeFromLastVerticalManeur;
}

bool TLAirUnit::retreatEnds() const
{
    Ogre::Vector3 way = TargetPos - getPosition();
    way.y = 0.0f;
    const float distanceSq = way.squaredLength();
    if (distanceSq < RETREAT_LEAVE_DISTANCE_SQ)
        return true;
    const TLUnitHost* host = TLUnitHost::get();
    return distanceSq < RETREAT_BORDER_DISTANCE * RETREAT_BORDER_DISTANCE && host != nullptr
           && host->isOutsideBattleArea(getPosition());
}

bool TLAirUnit::flightStep(bool& answer)
{
    if (isDead() && !TotalAnnih)
        checkOnWaterLandAndShipIntersection();
    advanceIntersectionCountdown();
    if (MoveDirectThisTime > 0)
        --MoveDirectThisTime;
    if (!GunSubUnitsCollected)
        collectGunSubUnits();
    if (!isDead() && (LandingStatus == 4 || LandingStatus == 5))
    {
        if (runAground())
        {
            answer = false;
            return true;
        }
        checkOnWaterLandAndShipIntersection();
    }
    if (LandingStatus != 4 || isDead())
    {
        moveByController();
        if (!isDead())
            consumeFuel();
        if (LandingStatus == 5)
            return true;
        if (IsIntersectionUnit)
            checkOnWaterLandAndShipIntersection();
    }
    else
        rollOut();
    answer = false;
    return CrashedOnLandNow;
}

void TLAirUnit::advanceIntersectionCountdown()
{
    if (TimeToSetIntersectionUnit <= 0)
        return;
    if (--TimeToSetIntersectionUnit != 0)
        return;
    if (theTLUnitManager != nullptr)
        theTLUnitManager->addActiveUnit(this);
    IsIntersectionUnit = true;
}

bool TLAirUnit::runAground()
{
    const Ogre::Vector3 position = getPosition();
    const float ground = groundUnder(position);
    if (ground < 0.0f || BoundingRadius < HeightOverLand)
        return false;
    const std::int32_t own = PlayerID;
    makeMeDead(true, "TLAirUnit::update - 2", own, 0);
    UnitIsCrashed = true;
    explodeAt("Ground", Ogre::Vector3(position.x, ground + GROUND_EXPLOSION_LIFT, position.z), 1.0f, Name, own);
    UnitAlreadyShowGroundExplo = true;
    hideWreck();
    return true;
}

bool TLAirUnit::isExternalMoveOrder() const
{
    const AIOrder* front = OrdersQueue != nullptr ? OrdersQueue->getFront() : nullptr;
    const AICommand* command = front != nullptr ? front->getCommands().getFront() : nullptr;
    if (command == nullptr || front->getName() != COMMANDS_ORDER || command->getName() != MOVE_COMMAND)
        return false;
    // The pilot's own move order keeps the pilot steering; only a move that
    // a command gave takes over.  Its point may only have been lifted.
    const auto* move = dynamic_cast<const AICMoveTo*>(command);
    if (move == nullptr)
        return true;
    const Ogre::Vector3& point = move->getTargetPos();
    return point.x != LastSteeringPoint.x || point.z != LastSteeringPoint.z;
}

bool TLAirUnit::isFlownByOwnOrder() const
{
    const AIOrder* front = OrdersQueue != nullptr ? OrdersQueue->getFront() : nullptr;
    if (front == nullptr)
        return false;
    const std::string& name = front->getName();
    if (name == COMMANDS_ORDER)
    {
        const AICommand* command = front->getCommands().getFront();
        return command != nullptr && command->getName() == STRAIGHT_LEG_COMMAND;
    }
    return name == DIVE_ORDER || name == MOVING_DIVE_ORDER || name == ROCKET_RUN_ORDER || name == GUIDED_RUN_ORDER
           || name == TORPEDO_RUN_ORDER || name == CARRIER_LANDING_ORDER || name == WATER_LANDING_ORDER;
}

void TLAirUnit::moveByController()
{
    if (Controller != nullptr)
        Controller->update(this, UpdateInterval);
    if ((Controller == nullptr || (Flags & UF_AI_STEERED) != 0) && !isDead())
    {
        // A dive, a missile or a torpedo run flies by its own commands until
        // it ends: the pilot's steering would put its plain move in the run's
        // place at once, and the run's end would take the target with it.
        if (isExternalMoveOrder() || isFlownByOwnOrder())
            OrdersQueue->update();
        else
            calculateAndSetNextPosition();
    }
    if ((Flags & UF_AI_STEERED) != 0 && MovableComponents != nullptr && PlaneData != nullptr)
        MovableComponents->setTargetState(TLUnitMovableComponentManager::FlightSet::BAYS, PlaneData->bays);
    // The draw comes for every aircraft alike, so that the table moves as on
    // every machine; only a computer pilot raises its gear on it, as the
    // player lowers and raises his own.
    const bool wheelsUpDrawn = LandingStatus == 0 && OgreExt::Math::UnitRandom() < WHEELS_UP_CHANCE;
    if (wheelsUpDrawn && (Flags & UF_PLAYER_FLOWN) == 0)
    {
        if (MovableComponents != nullptr)
            MovableComponents->setTargetState(TLUnitMovableComponentManager::FlightSet::WHEELS, 0.0f);
        if (PlaneData != nullptr)
            PlaneData->wheels = 0.0f;
    }
}

void TLAirUnit::rollOut()
{
    if (isDead() || PlaneData == nullptr)
        return;
    float speed = PlaneData->getLinSpeed();
    if (speed <= 0.0f)
        return;
    setPosition(getPosition() + forwardOf(*this) * speed * ROLL_OUT_STEP);
    speed *= ROLL_OUT_KEEP;
    PlaneData->setLinSpeed(speed < ROLL_OUT_STOP ? 0.0f : speed, "TLAirUnit::update");
}

void TLAirUnit::crushWhatItFallsInto()
{
    if (theTLUnitManager == nullptr)
        return;
    // Gathered first: every death takes a unit out of the active list.  A
    // falling wreck checks every step, so only the aircraft among the
    // active units are walked and nothing is copied but the few within
    // reach; a death can only take one of them out, and that is asked
    // again below.
    std::vector<TLUnit*> touching;
    for (TLUnit* other : theTLUnitManager->getActiveAircraft())
        if (canCrush(*other))
            touching.push_back(other);
    for (TLUnit* other : touching)
    {
        if (!canCrush(*other) || !theTLUnitManager->areUnitsIntersecting(this, *other, 0.0f, Ogre::Vector3::ZERO, true))
            continue;
        explodeAt("ComponentsDead", other->getPosition(), 1.0f, other->Name, PlayerID);
        other->makeMeDead(true, "TLAirUnit::update", PlayerID, 0);
    }
}

bool TLAirUnit::canCrush(const TLUnit& other) const
{
    // A wreck is not destroyed again, nor does it explode once more.
    if (&other == this || other.isDead() || (other.Flags & (UF_IS_PLANE | UF_PLAYER_FLOWN)) == 0)
        return false;
    return !(getPosition().distance(other.getPosition()) >= BoundingRadius + other.BoundingRadius);
}

void TLAirUnit::stopUnitSound()
{
    if (MoveSound == -1)
        return;
    if (TLUnitHost* host = TLUnitHost::get())
        host->stopSound(MoveSound);
    MoveSound = -1;
}

void TLAirUnit::consumeFuel()
{
    if (FuelPercent <= 0.0f)
    {
        FuelPercent = 0.0f;
        return;
    }
    // Tanks of no size have nothing to burn.
    if (MaxFuel <= 0.0f)
        return;
    const float ratio = CrSpeed < MIN_CRUISE_SPEED ? 1.0f : getSpeed() / CrSpeed;
    const float consumption = DFuel * ratio * ratio * ratio;
    FuelPercent = std::max(0.0f, FuelPercent - consumption * FUEL_SCALE / MaxFuel);
}

void TLAirUnit::tryToSetThisSpeedByInterface(float speed)
{
    if (LandingStatus < 0 || LandingStatus > 2 || PlaneData == nullptr)
        return;
    const float low = PlaneData->staticValues.minSpeed;
    const float high = PlaneData->staticValues.maxSpeed;
    speed = std::min(std::max(speed, low), high);
    PlaneData->setLinSpeed(speed, "TLAirUnit::tryToSetThisSpeedByInterface");
    const float throttle = high > low ? (speed - low) / (high - low) : 0.0f;
    if (throttle == PlaneData->rigidBody.throttle)
        return;
    PlaneData->rigidBody.throttle = throttle;
    updateEngineSound();
}

void TLAirUnit::separationPass()
{
    const AIOrder* front = OrdersQueue != nullptr ? OrdersQueue->getFront() : nullptr;
    if (front != nullptr && front->getName() == COMMANDS_ORDER)
        return;
    if (NonIntersectionTime > 0)
    {
        --NonIntersectionTime;
        return;
    }
    NonIntersectionTime = SEPARATION_PAUSE;
    if (theTLUnitManager == nullptr)
        return;
    std::vector<TLUnit*> near;
    const std::int32_t player = PlayerID;
    theTLUnitManager->getUnitGrid().findNear(
        getPosition(), BoundingRadius + SEPARATION_MARGIN + SEPARATION_SEARCH_SLACK, near,
        [this, player](const TLUnit& unit) {
            return &unit != this && unit.getPlayerId() == player && (unit.Flags & UF_IS_PLANE) != 0
                   && (unit.Flags & UF_INACTIVE) == 0 && !unit.isDead();
        },
        TLUnitGrid::playerBit(player) != 0 ? TLUnitGrid::playerBit(player) : TLUnitGrid::ALL_PLAYERS);
    for (TLUnit* unit : near)
        if (const auto* other = dynamic_cast<const TLAirUnit*>(unit))
            if (theTLUnitManager->areUnitsIntersecting(this, *other, SEPARATION_MARGIN, Ogre::Vector3::ZERO, false))
                separateFrom(*other);
}

void TLAirUnit::separateFrom(const TLAirUnit& other)
{
    NonIntersectionTime = 0;
    const float difference = getPosition().y - other.getPosition().y;
    // Level aircraft part by name, which every peer sorts alike.
    const bool down = std::fabs(difference) < SEPARATION_LEVEL ? getNameRef() < other.getNameRef() : difference < 0.0f;
    Ogre::Vector3 offset(0.0f, down ? -0.2f : 0.2f, 0.0f);
    offset.normalise();
    setPosition(getPosition() + offset * SEPARATION_NUDGE);
}
