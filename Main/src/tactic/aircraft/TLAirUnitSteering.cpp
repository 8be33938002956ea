// The computer pilot: take-off from the water, combat, routes and loitering,
// formation keeping, the altitude band and the point handed to the flight
// model.  Every chance is one synchronised draw at its place, so that peers
// pick the same points.

#include "TLAirUnit.h"

#include "AIOFallFuelOut.h"
#include "AIOrdersQueue.h"
#include "OgreExt/Math.h"
#include "TLAirstripUnit.h"
#include "TLDynamicModel.h"
#include "TLPlaneUnitData.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreSceneNode.h>

#include <algorithm>

namespace
{
constexpr float WATER_TAKE_OFF_SPEED = 0.9f;
// From rest, a gain of 0.002 of MaxSpeed per step needs about 450 steps to reach the 0.9 that
// lifts the aircraft off.
constexpr float WATER_TAKE_OFF_GAIN = 0.002f;
constexpr float WATER_TAKE_OFF_STEP = 0.02f;
constexpr float REACH_RADIUS = 200.0f;
constexpr float CLOSE_REACH_RADIUS = 30.0f;
constexpr float RENEW_APPROACH_CHANCE = 0.1f;
constexpr std::int32_t LOITER_PATIENCE = 300;
constexpr float NEW_LOITER_POINT_CHANCE = 0.01f;
constexpr float LOITER_MIN_OFFSET = 600.0f;
constexpr float LOITER_MAX_OFFSET = 1200.0f;
constexpr float LOITER_HEIGHT_OFFSET = 340.0f;
constexpr float STRAIGHT_LEG_CHANCE = 0.002f;
constexpr float BOMBER_STRAIGHT_LEG_CHANCE = 0.007f;
constexpr float STRAIGHT_LEG_MIN = 200.0f;
constexpr float STRAIGHT_LEG_MAX = 700.0f;
constexpr float STRAIGHT_LEG_AHEAD = 1000.0f;
constexpr std::int32_t MODE_ATTACK = 13;
constexpr std::int32_t MODE_FLY = 12;
constexpr float SLOT_BAND = 100.0f;
constexpr float SLOT_BAND_FLOOR = 50.0f;
constexpr float SLOT_CLOSE = 15.0f;
constexpr float SLOT_FAR = 100.0f;
// This is SLOT_FAR less SLOT_CLOSE, the stretch over which the speed is blended; the three must
// change together.
constexpr float SLOT_RAMP = 85.0f;
constexpr float SLOT_SNAP = 8.0f;
constexpr float RETURN_TO_BASE_CHANCE = 0.01f;
constexpr float LOW_FUEL = 0.1f;
constexpr float NO_FUEL = 0.001f;
constexpr float LOW_CLAMP_FLOOR = 20.0f;
constexpr float TARGET_CLAMP_FLOOR = 100.0f;
constexpr float TARGET_CLAMP_LIMIT = 50.0f;
constexpr float TARGET_CLAMP_CEILING = 3000.0f;
// How far before the first ring the approach begins, on the line of the rings.
constexpr float APPROACH_DISTANCE = 1600.0f;
constexpr float FAR_AWAY = 9999999.0f;
// The pilot's call when he turns for home.
constexpr std::int32_t EVENT_GOING_TO_LAND = 5;
const char* const STEERING_SCOPE = "TLAirUnit::calculateAndSetNextPosition";

// These classes take straight legs more often while loitering and turn for home once their
// ammunition is gone.
bool isStrikeClass(const std::string& name)
{
    return name == "Bomber" || name == "Pikir" || name == "TorpedoBomber";
}

TLUnit* unitNamed(const std::string& name)
{
    return theTLUnitManager != nullptr && !name.empty() ? theTLUnitManager->getUnit(name).get() : nullptr;
}
} // namespace

void TLAirUnit::calculateAndSetNextPosition()
{
    // While the run on the water lasts, it takes the whole step: no combat, route or fuel check
    // happens.
    if (LandingStatus == 5 && takeOffFromWater())
        return;
    runCombatStep();
    // Taken after combat but before reachTarget and loiter, so a new TargetPos chosen by those two
    // is steered to from the next step on.
    Ogre::Vector3 point = TargetPos;
    ++WaitCountNoSelectNewPoint;
    if (!WaitHereFlag)
        reachTarget();
    // Tested afresh rather than as an else, because reachTarget may just have set the flag;
    // loitering then begins in the same step.
    if (WaitHereFlag)
        loiter();
    if (MoveDirectThisTime > 0)
    {
        const Ogre::Vector3 velocity = PlaneData != nullptr ? PlaneData->rigidBody.velocity : Speed;
        // On a straight leg the aircraft heads for a point far along its present velocity.
        // TargetPos is left alone, so the old goal is taken up again afterwards.
        point = getPosition() + velocity * STRAIGHT_LEG_AHEAD;
        clampHeight(point, false);
    }
    steerTo(point);
    // The draw comes last in the condition, so it is made only when autolanding is enabled and no
    // route is left. Reordering the tests would shift the shared random sequence.
    if (IsAutolandingEnabled && ConcretePathPoints.empty()
        && OgreExt::Math::UnitRandom() < RETURN_TO_BASE_CHANCE)
        checkReturnToBase();
    checkFuelOut();
}

bool TLAirUnit::takeOffFromWater()
{
    // Without flight data the speed reads as MaxSpeed, so with a positive MaxSpeed the branch that
    // uses PlaneData is not entered.
    const float speed = PlaneData != nullptr ? PlaneData->getLinSpeed() : MaxSpeed;
    if (speed < WATER_TAKE_OFF_SPEED * MaxSpeed)
    {
        const float faster = speed + WATER_TAKE_OFF_GAIN * MaxSpeed;
        PlaneData->setLinSpeed(faster, STEERING_SCOPE);
        setPosition(getPosition() + getOrientation() * Ogre::Vector3::UNIT_X * faster * WATER_TAKE_OFF_STEP);
        return true;
    }
    // Fast enough: the status is cleared and false lets the caller go on with a normal flight step
    // at once.
    LandingStatus = 0;
    destroyLandingTraces();
    return false;
}

void TLAirUnit::runCombatStep()
{
    // An aircraft on a route does not look for a fight unless the flag allows it. If it is allowed
    // and finds a target, the rest of the route is dropped.
    if (!ConcretePathPoints.empty() && !ConcrettePathPointsSetClearWhenAttack)
        return;
    updateCombat();
    if (Target != nullptr)
        pathPointClear();
}

void TLAirUnit::reachTarget()
{
    const bool close = LandingStatus != 0 || (Flags & UF_RETREATING) != 0;
    // Landing and retreating need a tighter arrival, 30 instead of 200.
    const float radius = close ? CLOSE_REACH_RADIUS : REACH_RADIUS;
    // Status 2 enters at any distance, because there the airfield's ring test, not the distance to
    // TargetPos, decides when to move on.
    if (Position.distance(TargetPos) < radius || LandingStatus == 2)
    {
        const bool more = LandingStatus == 1 || LandingStatus == 2 ? followAirstripPath() : followRoute();
        if (more)
            return;
        // Neither path had a further point, so the aircraft loiters round the place it reached and
        // is open to computer moves again.
        WaitHereFlag = true;
        IsUserTarget = false;
        WaitHere = TargetPos;
        if (RemoveByReachTarget && mayRemoveOnArrival())
            setFlags(UF_REMOVE);
        return;
    }
    if (LandingStatus == 1 && OgreExt::Math::UnitRandom() < RENEW_APPROACH_CHANCE)
        sendToLanding(nullptr, IsUserTarget, true);
}

bool TLAirUnit::mayRemoveOnArrival() const
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr || !host->hasNetClient() || theTLUnitManager == nullptr)
        return true;
    // The owner's selection, which every machine holds alike; the local
    // player's would remove the aircraft on some machines only.
    return theTLUnitManager->getSelection(getPlayerId()).find(getNameRef()).get() != this;
}

// Returns true while there is a ring to fly to. False, with the status back at 0, means the strip
// is gone or the last ring is passed, and reachTarget then starts loitering.
bool TLAirUnit::followAirstripPath()
{
    const auto* strip = dynamic_cast<const TLAirstripUnit*>(unitNamed(AirstripName));
    if (strip == nullptr || strip->isDead())
    {
        LandingStatus = 0;
        return false;
    }
    if (LandingStatus == 1)
    {
        LandingStatus = 2;
        // With -1 the test below steps to ring 0 without asking whether a ring was passed.
        NumPointInAirstrip = -1;
    }
    // The airfield tells when a ring is passed; until then the aircraft
    // keeps heading for it.
    if (NumPointInAirstrip < 0 || strip->hasPassedRing(*this, NumPointInAirstrip))
        ++NumPointInAirstrip;
    const std::vector<TLLandingRing> path = strip->getLandingPath();
    if (NumPointInAirstrip >= static_cast<std::int32_t>(path.size()))
    {
        LandingStatus = 0;
        return false;
    }
    const Ogre::Vector3& centre = path[static_cast<std::size_t>(NumPointInAirstrip)].Centre;
    // moveTo ignores a computer move while IsUserTarget is set, so the flag is passed on as it
    // stands. The ring's height survives because clampHeight leaves points alone in status 2.
    moveTo(centre.x, centre.y, centre.z, 0, IsUserTarget ? 1 : 0);
    return true;
}

bool TLAirUnit::followRoute()
{
    if (ConcretePathPoints.empty())
        return false;
    // The index names the next point to fly to, not the current one. On a route of three points it
    // reaches 3 after the last; a cycled route then wraps to 0, and any other is cleared and
    // stopped.
    if (ConcretePathPointsCurPoint >= static_cast<std::int32_t>(ConcretePathPoints.size()))
    {
        if (!ConcretePathPointsCicled)
        {
            IsUserTarget = false;
            pathPointClear();
            stop();
            return false;
        }
        ConcretePathPointsCurPoint = 0;
    }
    const Ogre::Vector3 point = ConcretePathPoints[static_cast<std::size_t>(ConcretePathPointsCurPoint)];
    // Sent as a user move, since the previous leg left IsUserTarget set and a computer move would
    // be ignored.
    moveTo(point.x, point.y, point.z, 0, 1);
    ++ConcretePathPointsCurPoint;
    return true;
}

void TLAirUnit::pathPointAdd(const Ogre::Vector3& point, bool cycled)
{
    resetLandingState();
    ConcretePathPoints.push_back(point);
    // The latest call decides for the whole route whether it is cycled.
    ConcretePathPointsCicled = cycled;
    // Later points only join the list; followRoute gets to them in turn.
    if (ConcretePathPoints.size() != 1)
        return;
    moveTo(point.x, point.y, point.z, 0, 1);
    // Sent there already: the route goes on from the next point.
    ConcretePathPointsCurPoint = 1;
}

void TLAirUnit::pathPointClear()
{
    ConcretePathPoints.clear();
    ConcretePathPointsCurPoint = 0;
}

void TLAirUnit::loiter()
{
    // A guarded unit drags the waiting place along: WaitHere and the target point are moved to it
    // at every loiter step.
    if (hasProtectedUnit())
    {
        validateProtectedUnit();
        if (const auto* guarded = dynamic_cast<const TLUnit*>(getProtectedUnit()))
        {
            WaitHere = guarded->getPosition();
            Ogre::Vector3 point = WaitHere;
            clampHeight(point, false);
            TargetPos = point;
            MovePoint = point;
        }
    }
    // After more than 300 steps without a new point, each step has a chance of 1 in 100, so a
    // change comes about 100 steps later on average.
    if (MoveDirectThisTime == 0 && WaitCountNoSelectNewPoint > LOITER_PATIENCE
        && OgreExt::Math::UnitRandom() < NEW_LOITER_POINT_CHANCE)
        pickLoiterPoint();
}

void TLAirUnit::pickLoiterPoint()
{
    using OgreExt::Math;
    // The order of draws is part of the result: size and sign for x, the same for z, then height,
    // then the straight leg. Each level offset is 600 to 1200 in size, so the new point lies
    // between about 849 and 1697 from WaitHere before its height is clamped.
    float dx = Math::RangeRandom(LOITER_MIN_OFFSET, LOITER_MAX_OFFSET);
    if (Math::UnitRandom() < 0.5f)
        dx = -dx;
    float dz = Math::RangeRandom(LOITER_MIN_OFFSET, LOITER_MAX_OFFSET);
    if (Math::UnitRandom() < 0.5f)
        dz = -dz;
    const float dy = Math::RangeRandom(-LOITER_HEIGHT_OFFSET, LOITER_HEIGHT_OFFSET);
    Ogre::Vector3 point = WaitHere + Ogre::Vector3(dx, dy, dz);
    clampHeight(point, false);
    TargetPos = point;
    MovePoint = point;
    WaitCountNoSelectNewPoint = 0;
    const float chance = isStrikeClass(getClassName()) ? BOMBER_STRAIGHT_LEG_CHANCE : STRAIGHT_LEG_CHANCE;
    if (Math::UnitRandom() < chance)
        MoveDirectThisTime = static_cast<std::int32_t>(Math::RangeRandom(STRAIGHT_LEG_MIN, STRAIGHT_LEG_MAX));
}

void TLAirUnit::steerTo(const Ogre::Vector3& point)
{
    if (DynamicModel == nullptr)
        return;
    // A target outranks the formation: a group member with one fights by itself and returns to its
    // slot when the target is gone.
    if (Target != nullptr)
    {
        // A dive chosen in this very step starts at once instead of giving
        // way to a plain move towards the target.
        if (isExternalMoveOrder() || isFlownByOwnOrder())
            OrdersQueue->update();
        else
            flyToPoint(point, MODE_ATTACK);
        return;
    }
    if (GroupLeaderName.empty())
        flyToPoint(point, MODE_FLY);
    else
        keepFormation(point);
}

bool TLAirUnit::flyToPoint(const Ogre::Vector3& point, std::int32_t mode)
{
    // Remembered before the flight model runs, so it holds the point handed over even if flyTo
    // changes the aircraft's own goals.
    LastSteeringPoint = point;
    return DynamicModel->flyTo(this, point, mode);
}

void TLAirUnit::keepFormation(const Ogre::Vector3& point)
{
    IsUserTarget = false;
    auto* leader = dynamic_cast<TLAirUnit*>(unitNamed(GroupLeaderName));
    if (leader == nullptr || leader->isDead())
    {
        // Read before the flight model runs and asked for again after it, so the aircraft keeps
        // its speed on losing the leader. Clearing the name makes later steps fly without
        // formation.
        const float speed = PlaneData != nullptr ? PlaneData->getLinSpeed() : 0.0f;
        GroupLeaderName.clear();
        flyToPoint(point, MODE_FLY);
        tryToSetThisSpeedByInterface(speed);
        return;
    }
    flyInSlot(*leader);
}

void TLAirUnit::flyInSlot(TLAirUnit& leader)
{
    const float leaderHeight = leader.getPosition().y;
    // The band follows the leader at every step: a leader at 120 gives 50 to 220. It replaces
    // whatever setFlyingHeight had put there.
    FlyingHeightMin = std::max(leaderHeight - SLOT_BAND, SLOT_BAND_FLOOR);
    FlyingHeightMax = leaderHeight + SLOT_BAND;
    // GroupLeaderPos is an offset in the leader's own axes, so the slot swings round as the leader
    // turns.
    const Ogre::Vector3 offset = leader.getOrientation() * GroupLeaderPos;
    const Ogre::Vector3 slot = leader.getPosition() + offset;
    const float distance = getPosition().distance(slot);
    const float startSpeed = PlaneData != nullptr ? PlaneData->getLinSpeed() : 0.0f;
    // The speed set here serves the flyToPoint call below; afterwards startSpeed is asked for
    // again, so the catch-up speed does not build up from step to step.
    keepSlotSpeed(leader, distance, startSpeed);
    Ogre::Vector3 clamped = slot;
    clampHeight(clamped, false);
    TargetPos = clamped;
    const bool close = distance <= SLOT_CLOSE;
    // Once in the slot, the aircraft aims at the leader's own goal plus the offset and flies
    // parallel to it. Aiming at the slot itself would mean steering for a point right beside it.
    flyToPoint(close ? leader.getMovePosition() + offset : clamped, MODE_FLY);
    tryToSetThisSpeedByInterface(startSpeed);
    // The closeness was measured before the move. An aircraft that was in its slot and has drifted
    // 8 or more during this step is put back.
    if (close && getPosition().distance(slot) >= SLOT_SNAP)
        snapToPoint(slot);
}

void TLAirUnit::keepSlotSpeed(const TLAirUnit& leader, float distance, float startSpeed)
{
    if (distance <= SLOT_CLOSE)
    {
        tryToSetThisSpeedByInterface(leader.PlaneData != nullptr ? leader.PlaneData->getLinSpeed() : 0.0f);
        return;
    }
    const float top = getMaxSpeed();
    if (distance > SLOT_FAR)
    {
        tryToSetThisSpeedByInterface(top);
        return;
    }
    if (PlaneData == nullptr)
        return;
    // Between 15 and 100 the speed is blended from the present one up to the top. At distance 57.5
    // the factor is 1 - 42.5 / 85 = 0.5, so 100 with a top of 140 becomes 120.
    if (top - startSpeed >= 0.1f * startSpeed)
        PlaneData->setLinSpeed(startSpeed + (top - startSpeed) * (1.0f - (SLOT_FAR - distance) / SLOT_RAMP),
                               STEERING_SCOPE);
    else
        // Near its top speed already: a burst, never beyond the top.
        PlaneData->setLinSpeed(std::min(PlaneData->getLinSpeed() + 1.1f * startSpeed, top), STEERING_SCOPE);
}

void TLAirUnit::snapToPoint(const Ogre::Vector3& point) { setPosition(point); }

void TLAirUnit::checkFuelOut()
{
    // Runs at every step that ends with the tank empty, so the order is set again each time.
    if (FuelPercent <= NO_FUEL && OrdersQueue != nullptr)
        OrdersQueue->setOrder(new AIOFallFuelOut(), true);
}

void TLAirUnit::checkReturnToBase()
{
    // A strike aircraft without ammunition goes home whatever its fuel; the others wait until fuel
    // is low. Neither call is forced, so a user's order still stands.
    if (isStrikeClass(getClassName()) && !hasAnyAmmo())
    {
        sendToLanding(nullptr, false, false);
        return;
    }
    if (FuelPercent < LOW_FUEL)
        sendToLanding(nullptr, false, false);
}

void TLAirUnit::sendToLanding(TLUnit* airfield, bool force, bool keep)
{
    // The airfield is chosen in turn: the one already headed for if keep is set, then the one
    // passed in, then the nearest.
    TLUnit* chosen = keep ? unitNamed(AirstripName) : nullptr;
    if (chosen == nullptr)
        chosen = airfield;
    if (chosen == nullptr)
        chosen = findNearestAirstrip();
    auto* strip = dynamic_cast<TLAirstripUnit*>(chosen);
    if (strip == nullptr || (strip->Flags & UF_AIRSTRIP) == 0 || (IsUserTarget && !force))
        return;
    // A battle that starts paused has stepped no airfield yet.
    strip->layStandardRings();
    const std::vector<TLLandingRing> path = strip->getLandingPath();
    if (LandingStatus != 0 && !keep && strip->getNameRef() == AirstripName)
    {
        // Asked again on the way: go on from the last ring already passed.
        for (auto index = static_cast<std::int32_t>(path.size()) - 1; index >= 0; --index)
            if (strip->hasPassedRing(*this, index))
            {
                NumPointInAirstrip = index;
                break;
            }
        return;
    }
    // The approach line runs through the first and last rings, so a single ring gives no
    // direction.
    if (path.size() < 2)
        return;
    IsUserTarget = true;
    attackUnit(nullptr, false);
    // Must be set before the moveTo below: in status 1 clampHeight leaves the approach point at
    // its height on the line.
    LandingStatus = 1;
    setProtectedUnitName(std::string());
    NumPointInAirstrip = -1;
    AirstripName = strip->getNameRef();
    const Ogre::Vector3 first = path.front().Centre;
    // Extends the line of the rings backwards, height included. With the first ring at x 0 and the
    // last at x 500 on a level line, the approach starts at x -1600.
    const Ogre::Vector3 approach = first + (first - path.back().Centre).normalisedCopy() * APPROACH_DISTANCE;
    IsCheckingHeight = false;
    moveTo(approach.x, approach.y, approach.z, 0, 1);
    if (!keep)
        playSoundOnEvent(EVENT_GOING_TO_LAND);
}

TLUnit* TLAirUnit::findNearestAirstrip()
{
    // The aircraft's own airfield wins whatever its distance. A name that no longer finds a unit
    // is forgotten and the search takes over.
    if (TLUnit* own = unitNamed(MyAirstripUnitName))
        return own;
    MyAirstripUnitName.clear();
    if (theTLUnitManager == nullptr)
        return nullptr;
    TLUnit* nearest = nullptr;
    float best = FAR_AWAY;
    // Name order, the first of equal distances kept: every machine picks the
    // same airfield.
    for (TLUnit* unit : theTLUnitManager->getUnitsInNameOrder())
    {
        if (unit == nullptr || unit->getPlayerId() != getPlayerId() || (unit->Flags & UF_AIRSTRIP) == 0
            || unit->isDead())
            continue;
        auto* strip = dynamic_cast<TLAirstripUnit*>(unit);
        if (strip == nullptr || !strip->canBasePlane(*this))
            continue;
        const float distance = strip->getWorldPosition().distance(getPosition());
        if (distance < best)
        {
            best = distance;
            nearest = strip;
        }
    }
    return nearest;
}

void TLAirUnit::moveTo(double x, double y, double z, std::int32_t ignored, std::int32_t byUser)
{
    // A move by the computer never replaces one ordered by the user; the flag has to be cleared
    // first, as reachTarget does on arrival.
    if (IsUserTarget && byUser == 0)
        return;
    if (byUser != 0)
        setStatusString("Default");
    if (FoolCannotMove && byUser == 0)
        return;
    TLUnit::moveTo(x, y, z, ignored, byUser);
    WaitHereFlag = false;
    IsUserTarget = byUser != 0;
    if (byUser != 0)
    {
        // A user's move ends both the attack and the retreat. It comes before the clamp below
        // because clampHeight chooses its band by Target.
        attackUnit(nullptr, false);
        resetFlags(UF_RETREATING);
    }
    TargetPos = Ogre::Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    clampHeight(TargetPos, false);
    MovePoint = TargetPos;
    WaitCountNoSelectNewPoint = 0;
}

void TLAirUnit::clampHeight(Ogre::Vector3& point, bool low) const
{
    // In the other states, the landing ones 1 and 2 included, points keep the height they were
    // given.
    if (LandingStatus != 0 && LandingStatus != 4 && LandingStatus != 5)
        return;
    float lower = low ? LOW_CLAMP_FLOOR : FlyingHeightMin;
    float upper = FlyingHeightMax;
    // Without a target, y is taken as height above ground; with one, it is an absolute height.
    const bool absolute = Target != nullptr;
    if (absolute)
    {
        if (!low)
            lower = FlyingHeightMin < TARGET_CLAMP_LIMIT ? TARGET_CLAMP_FLOOR : FlyingHeightMin;
        upper = TARGET_CLAMP_CEILING;
    }
    const TLUnitHost* host = TLUnitHost::get();
    // Sea bed below zero counts as sea level, so heights over water start from 0.
    const float ground = std::max(0.0f, host != nullptr ? host->getTerrainHeight(point.x, point.z) : 0.0f);
    point.y = std::min(std::max(point.y, lower), upper);
    // With a band of 100 to 300 and ground at 50, y 500 becomes 300 + 50 = 350. With a target, a
    // floor of 100 and the same ground, y 120 is too low and is raised to 150.
    if (!absolute)
        point.y += ground;
    else if (point.y - ground < lower)
        point.y = ground + lower;
}

void TLAirUnit::setFlyingHeight(float minHeight, float maxHeight)
{
    // The limits go in first because clampHeight reads them to fit the present goal into the new
    // band.
    FlyingHeightMin = minHeight;
    FlyingHeightMax = maxHeight;
    clampHeight(TargetPos, false);
}
