// The airfield moves the aircraft it holds: through the rings, along the
// strip to the stop point or the take-off point, and off its catapult.

#include "AIOrdersQueue.h"
#include "Log.h"
#include "OgreExt/Math.h"
#include "TLBattlePlacerView.h"
#include "TLUnitHost.h"
#include "TLAirUnit.h"
#include "TLAirstripUnit.h"
#include "TLPlaneUnitData.h"
#include "TLRadarUnit.h"
#include "TLUnitManager.h"
#include "TLUnitMovableComponentManager.h"

#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
const char* const UPDATE_PLANE = "TLAirstripUnit::updatePlane";
// PosOnStrip moves this many times the update interval in every step.
constexpr float STRIP_SPEED = 70.0f;
// A run moves 70 times the update interval, so the window of 4 units around a point is sure to
// catch it while a step stays shorter than that, which means an interval below about 0.057.
constexpr float POINT_REACHED = 2.0f;
// Steps that must have passed since the last run began: 166 at least.
constexpr std::int32_t TAKE_OFF_INTERVAL = 165;
constexpr std::int32_t MOUNT_TURN_STEPS = 50;
constexpr float RING_STEERING = 0.02f;
constexpr float GEAR_DOWN_DISTANCE_SQ = 500.0f * 500.0f;
constexpr float GEAR_DOWN = 0.99f;
// In radians against upElevation, where upright is about 1.571, so the aircraft may lean roughly
// 21 degrees from upright.
constexpr float LEVEL_ENOUGH = 1.2f;
constexpr float CLEAN_UP_CHANCE = 0.001f;
constexpr float LANDING_SEARCH_RANGE = 3000.0f;
constexpr float MIN_FOOL_KOEF = 0.01f;
constexpr float LAUNCH_CHANCE = 0.01f;
constexpr float THREAT_RANGE = 7500.0f;
constexpr float STRIP_CLEARANCE = 20.0f;
constexpr float STRIP_POINT_SPACING = 5.0f;
// The message log's line of the plane limit.
constexpr int MESSAGE_LINE = 34;
constexpr std::size_t LANDING_SEARCH_ROOM = 100;
// The search runs in one step of this many plus one.
constexpr std::uint8_t LANDING_SEARCH_PAUSE = 20;

float wheelHeightOf(const TLUnit& plane)
{
    const auto* air = dynamic_cast<const TLAirUnit*>(&plane);
    return air != nullptr ? air->getWheelHeight() : 0.0f;
}

// An aircraft without parts, or without a "wheels" set, counts as having its gear down, so the
// landing check does not turn it away.
bool isGearDown(const TLUnit& plane)
{
    const TLUnitMovableComponentManager* parts = plane.MovableComponents;
    return parts == nullptr || !parts->hasComponentSet("wheels") || parts->getCurrentState("wheels") > GEAR_DOWN;
}

// How far the aircraft's up axis stands above the horizontal plane.
float upElevation(const TLUnit& plane)
{
    // Upright gives half pi, lying on a side gives 0 and upside down gives a negative angle, so
    // one comparison covers both bank and pitch.
    const Ogre::Vector3 up = plane.getOrientation() * Ogre::Vector3::UNIT_Y;
    return std::atan2(up.y, Ogre::Vector2(up.x, up.z).length());
}
} // namespace

// Runs the mount's cycle through two flags. launchPlane sets CatapultRotate; once the mount
// reports a RotateTime of -1, or at once if the parent is no TLRadarUnit, the flag passes over to
// AirplaneStartFromCatapult. That one stays set until the aircraft's record is gone, and then the
// mount turns back.
void TLAirstripUnit::turnCatapultMount()
{
    if (AirStripType != AS_CATAPULT)
        return;
    auto* mount = dynamic_cast<TLRadarUnit*>(Parent);
    if (CatapultRotate && (mount == nullptr || mount->RotateTime == -1))
    {
        CatapultRotate = false;
        AirplaneStartFromCatapult = true;
    }
    if (AirplaneStartFromCatapult && ControlledUnits.empty())
    {
        AirplaneStartFromCatapult = false;
        if (mount != nullptr)
            mount->rotateBack(MOUNT_TURN_STEPS);
    }
}

void TLAirstripUnit::updatePlanes()
{
    // Queue entries are names, so those whose aircraft is gone or dead have to be dropped here
    // before the records are stepped.
    TakeOffQueue.erase(std::remove_if(TakeOffQueue.begin(), TakeOffQueue.end(),
                                      [](const std::string& name) {
                                          const TLUnit* plane = findPlane(name);
                                          return plane == nullptr || plane->isDead();
                                      }),
                       TakeOffQueue.end());
    // A step may forget the record it serves: the walk goes by names.
    std::vector<std::string> names;
    names.reserve(ControlledUnits.size());
    for (const auto& [name, record] : ControlledUnits)
        names.push_back(name);
    std::vector<TLUnit*> failed;
    for (const std::string& name : names)
    {
        const auto found = ControlledUnits.find(name);
        TLUnit* plane = findPlane(name);
        // Looked up afresh for each name, because the step of an earlier aircraft may have erased
        // this record or killed this aircraft.
        if (found == ControlledUnits.end() || plane == nullptr || plane->isDead())
            continue;
        try
        {
            updatePlane(*found->second, plane);
        }
        catch (...)
        {
            logWarning("TLAirstripUnit::updatePlanes", "catch (...)");
            // Removed after the walk rather than here, so that one aircraft's failure does not
            // stop the others from being stepped.
            failed.push_back(plane);
        }
    }
    for (TLUnit* plane : failed)
        removePlane(plane, true);
    // Records of dead aircraft may linger, since the loop above skips them; about one step in a
    // thousand sweeps them out. The draw comes after the stepping, so an early return here costs
    // no aircraft its step.
    if (OgreExt::Math::UnitRandom() > CLEAN_UP_CHANCE)
        return;
    for (const std::string& name : names)
    {
        const TLUnit* plane = findPlane(name);
        if (plane == nullptr || plane->isDead())
            removePlaneByName(name);
    }
}

// Steps one record by its state: 0 approaches, 1 passes the rings, 2 rolls out, 3 is parked, 4
// takes off. With a null plane the aircraft is found by the record's name, which is how
// launchPlane calls it. passRings and runTakeOff answer false once they have erased the record,
// and the reference must not be touched after that.
void TLAirstripUnit::updatePlane(TLAirstripPlaneRecord& record, TLUnit* plane)
{
    if (plane == nullptr)
        plane = findPlane(record.Name);
    if (plane == nullptr || plane->isDead())
        return;
    // Kept because the step may change the state: an aircraft that reaches state 3 in this very
    // step is not yet held as one that was parked before it.
    const std::int32_t stateAtStart = record.UnitState;
    switch (record.UnitState)
    {
    case 0:
        approach(record, *plane);
        break;
    case 1:
        if (!passRings(record, *plane))
            return;
        break;
    case 2:
        rollOut(record, *plane);
        break;
    case 4:
        if (!runTakeOff(record, *plane))
            return;
        break;
    default:
        break;
    }
    const bool held = record.UnitState == 3 || record.UnitState == 4;
    // A parked aircraft is pinned to its catapult in each step, and one in state 4 as long as the
    // mount is turning. Once CatapultRotate clears, state 4 is let go and its run can move it.
    if (held && ((AirStripType == AS_CATAPULT && stateAtStart == 3) || CatapultRotate))
        holdOnCatapult(*plane);
}

void TLAirstripUnit::approach(TLAirstripPlaneRecord& record, TLUnit& plane)
{
    if (isInsideRing(0, plane.getPosition()))
        setPlaneState(record, 1);
    const auto* air = dynamic_cast<const TLAirUnit*>(&plane);
    // The wheels start down within 500 units of the first ring, ahead of the gear check that a
    // player meets at the last one.
    if (air != nullptr && air->LandingStatus == 2 && plane.MovableComponents != nullptr
        && plane.getPosition().squaredDistance(getRingWorldCentre(0)) < GEAR_DOWN_DISTANCE_SQ)
        plane.MovableComponents->setTargetState("wheels", 1.0f);
}

// CurrentLandingRing is the index of the ring to be reached next. A player flies the path himself
// and is merely checked against it, while other aircraft are moved by flyTowardsRing. False means
// the record has been erased.
bool TLAirstripUnit::passRings(TLAirstripPlaneRecord& record, TLUnit& plane)
{
    const std::int32_t rings = static_cast<std::int32_t>(LandingRings.size());
    const std::int32_t next = record.CurrentLandingRing;
    const Ogre::Vector3 at = plane.getPosition();
    if (isPlayerFlown(plane))
    {
        // Straying from the stretch between the last ring and the next sends the aircraft back to
        // state 0. For ring 0 there is no previous ring, and isInRingCorridor then accepts any
        // position.
        if (!isInRingCorridor(next - 1, next, at))
            setPlaneState(record, 0);
        else if (isInsideRing(next, at) && ++record.CurrentLandingRing == rings)
        {
            // With the wheels still up at the last ring the landing is broken off, and the
            // aircraft has to start again from the first ring.
            if (!isGearDown(plane))
                setPlaneState(record, 0);
            else if (upElevation(plane) > LEVEL_ENOUGH)
                setPlaneState(record, 2);
        }
        return true;
    }
    if (at.y < 0.0f)
    {
        logWarning(UPDATE_PLANE, "unit_tmp->getPosition ().y < 0");
        // The record is freed here, so what follows uses the aircraft alone, and false tells
        // updatePlane to leave the record be.
        removePlaneByName(record.Name);
        plane.makeMeDead(false, UPDATE_PLANE, plane.getPlayerId(), 0);
        return false;
    }
    if (isInsideRing(next, at))
    {
        // Aircraft not flown by a player go straight to the roll-out after the last ring, with no
        // test of gear or attitude.
        if (++record.CurrentLandingRing == rings)
            setPlaneState(record, 2);
        return true;
    }
    flyTowardsRing(plane, next);
    return true;
}

// Moves the aircraft one step along the line from the previous ring to this one, bending towards
// that line. For a unit direction the double cross product is the sideways offset reversed, so 10
// units off the line add 0.2 sideways to 1 forward, a turn of about 11 degrees, and 50 units give
// 45 degrees.
void TLAirstripUnit::flyTowardsRing(TLUnit& plane, std::int32_t ring)
{
    const Ogre::Vector3 centre = getRingWorldCentre(ring);
    Ogre::Vector3 direction = (centre - getRingWorldCentre(ring - 1)).normalisedCopy();
    const Ogre::Vector3 off = plane.getPosition() - centre;
    // Pulls the aircraft towards the line through the ring.
    direction = (direction + direction.crossProduct(direction.crossProduct(off)) * RING_STEERING).normalisedCopy();
    const TLPlaneUnitData* data = plane.getPlaneData();
    const float speed = data != nullptr ? data->getScaledLinSpeed() : 0.0f;
    Ogre::SceneNode* node = plane.getSceneNode();
    node->setOrientation(worldOrientation());
    // The same 0.02 also turns speed into distance per step: a speed of 100 moves 2 units. Without
    // plane data the speed is 0 and the aircraft stays where it is.
    node->setPosition(plane.getPosition() + direction * speed * RING_STEERING);
}

// Takes a point in the airfield's coordinates and sets the aircraft there on its wheels, facing as
// the airfield does. With onAirfieldHeight the point's own height is dropped: an airfield at 12
// and a wheel height of 1.5 put the aircraft at 13.5.
void TLAirstripUnit::placeOnStripAt(TLUnit& plane, const Ogre::Vector3& local, bool onAirfieldHeight) const
{
    Ogre::Vector3 at = toWorld(local);
    at.y = (onAirfieldHeight ? getWorldPosition().y : at.y) + wheelHeightOf(plane);
    plane.getSceneNode()->setPosition(at);
    plane.getSceneNode()->setOrientation(worldOrientation());
}

void TLAirstripUnit::rollOut(TLAirstripPlaneRecord& record, TLUnit& plane)
{
    // Advancing x alone is enough because the strip lies along the airfield's own X axis;
    // placeOnStripAt turns that into world coordinates. An interval of 0.04 gives 2.8 units a
    // step.
    record.PosOnStrip.x += UpdateInterval * STRIP_SPEED;
    placeOnStripAt(plane, record.PosOnStrip, false);
    if (record.PosOnStrip.distance(StopPoint) < POINT_REACHED)
        setPlaneState(record, 3);
}

// Being in TakeOffQueue means the run has not begun. The first part waits for its turn and then
// takes the name out, so its preparations happen once; later steps just move the aircraft to the
// take-off point. False means the record has been erased.
bool TLAirstripUnit::runTakeOff(TLAirstripPlaneRecord& record, TLUnit& plane)
{
    if (CatapultRotate)
        return true;
    const auto queued = std::find(TakeOffQueue.begin(), TakeOffQueue.end(), plane.Name);
    if (queued != TakeOffQueue.end())
    {
        // The timer is shared by the whole airfield, so two queued aircraft cannot start within
        // the same interval. Whichever is stepped first once it has run out gets the turn,
        // whatever its place in the queue.
        if (TimeFromLastTakeOff <= TAKE_OFF_INTERVAL)
            return true;
        TakeOffQueue.erase(queued);
        TimeFromLastTakeOff = 0;
        record.PosOnStrip = LandingPoint;
        plane.updateVisibility();
        plane.setVisible(true);
        plane.IsUserTarget = false;
        if (AIOrdersQueue* orders = plane.getOrdersQueue())
            orders->clear(false);
    }
    // Placed before moving on, so the first step of the run shows the aircraft at the landing
    // point itself.
    placeOnStripAt(plane, record.PosOnStrip, true);
    if (record.PosOnStrip.distance(TakeoffPoint) < POINT_REACHED)
    {
        plane.resetFlags(UF_INACTIVE);
        // On a land strip the record stays and goes back to the approach state, so the same
        // aircraft can come in again.
        setPlaneState(record, 0);
        if (AirStripType == AS_CATAPULT || AirStripType == AS_WATER)
        {
            // This ends the record's life. On a catapult it also empties ControlledUnits, which is
            // what turnCatapultMount waits for before it turns the mount back.
            removePlane(&plane, true);
            logWarning(UPDATE_PLANE, "isCatapult () || isWaterAirStrip ()");
            if (TLUnitHost* host = TLUnitHost::get())
                host->showWaterLandingAreas();
            return false;
        }
        return true;
    }
    record.PosOnStrip.x += UpdateInterval * STRIP_SPEED;
    return true;
}

// Repeated in each held step because the ship moves and the mount turns beneath the aircraft. It
// also keeps the aircraft on the side of the topmost parent, or of the airfield if it has none.
void TLAirstripUnit::holdOnCatapult(TLUnit& plane)
{
    placeOnStripAt(plane, LandingPoint, true);
    const TLUnit* top = getTopParent();
    plane.setPlayerId(top != nullptr ? top->getPlayerId() : getPlayerId(), true);
}

bool TLAirstripUnit::isPlaneLimitReached()
{
    const TLUnitHost* host = TLUnitHost::get();
    const TLBattlePlacerView* placer = theTLUnitManager != nullptr ? theTLUnitManager->getBattlePlacer() : nullptr;
    // Without a placer or a host, or in battle mode 0, there is no limit.
    if (placer == nullptr || host == nullptr || host->getBattleMode() == 0)
        return false;
    const TLUnit* top = getTopParent();
    const std::int32_t side = top != nullptr ? top->getPlayerId() : getPlayerId();
    // With a maximum of 10, a count of 10 already refuses the next launch.
    return theTLUnitManager->countPlayerPlanes(side) >= placer->getMaxPlanesInPlacer();
}

// Starts a parked aircraft, or the first parked one in the records' order when plane is null.
// Nothing happens if the limit is reached, the mount is still turning or no record fits.
void TLAirstripUnit::launchPlane(TLUnit* plane)
{
    if (isPlaneLimitReached())
    {
        if (isMine())
            if (TLUnitHost* host = TLUnitHost::get())
                host->showText("IDS_MAX_PLANES_COUNT_REACHED", MESSAGE_LINE);
        return;
    }
    if (CatapultRotate)
        return;
    // A record whose aircraft has gone launches nothing.
    const auto found = std::find_if(ControlledUnits.begin(), ControlledUnits.end(), [plane](const auto& entry) {
        const TLUnit* held = findPlane(entry.first);
        return entry.second->UnitState == 3 && held != nullptr && (plane == nullptr || held == plane);
    });
    if (found == ControlledUnits.end())
        return;
    TLAirstripPlaneRecord& record = *found->second;
    if (AirStripType == AS_CATAPULT)
    {
        // Set before the first step below, so that runTakeOff waits and the aircraft is held until
        // the mount has turned.
        CatapultRotate = true;
        if (auto* mount = dynamic_cast<TLRadarUnit*>(Parent))
            mount->rotateToMax(MOUNT_TURN_STEPS);
    }
    setPlaneState(record, 4);
    // The argument may have been null, so the aircraft is looked up by the record's name.
    updatePlane(record, nullptr);
}

void TLAirstripUnit::searchForLandingPlanes()
{
    if (FramesToCheck > 0)
    {
        --FramesToCheck;
        return;
    }
    FramesToCheck = LANDING_SEARCH_PAUSE;
    if (AirStripType != AS_CATAPULT)
        scanForLandingPlanes();
}

void TLAirstripUnit::scanForLandingPlanes()
{
    if (theTLUnitManager == nullptr)
        return;
    std::vector<TLUnit*> aircraft;
    theTLUnitManager->collectUnitsWhere([](const TLUnit& unit) { return (unit.Flags & UF_IS_PLANE) != 0; },
                                        aircraft, LANDING_SEARCH_ROOM);
    const Ogre::Vector3 landing = toWorld(LandingPoint);
    // Aircraft already in PlaneUnits are left out, because addRecord would replace their record
    // and lose their progress through the rings.
    for (TLUnit* plane : aircraft)
        if (!plane->isDead() && plane->getPlayerId() == getPlayerId()
            && plane->getPosition().squaredDistance(landing) < LANDING_SEARCH_RANGE * LANDING_SEARCH_RANGE
            && PlaneUnits.count(plane->Name) == 0)
            addLandingPlane(plane);
}

// Takes an aircraft on approach into the records. This is for land strips and refuses both water
// basings; on a ship's deck the aircraft must be carrier-based as well.
void TLAirstripUnit::addLandingPlane(TLUnit* plane)
{
    const auto* air = dynamic_cast<const TLAirUnit*>(plane);
    if (air == nullptr || (plane->Flags & UF_IS_PLANE) == 0 || AirStripType != AS_LAND
        || air->Basing == TLAirUnit::BK_SHIP_WATER || air->Basing == TLAirUnit::BK_FLY_BOAT)
        return;
    const TLUnit* root = getRootUnit(false);
    if (root != nullptr && (root->Flags & UF_SHIP) != 0 && air->Basing != TLAirUnit::BK_CARRIER)
        return;
    setPlaneState(addRecord(*plane), 0);
}

void TLAirstripUnit::launchFirstParked(const std::function<bool(const TLUnit&)>& test)
{
    for (const auto& [name, record] : ControlledUnits)
    {
        TLUnit* plane = findPlane(name);
        if (record->UnitState == 3 && plane != nullptr && test(*plane))
        {
            launchPlane(plane);
            // The walk has to end here, because launchPlane steps the record and that step may
            // erase it from the map being walked.
            return;
        }
    }
}

void TLAirstripUnit::launchFighter()
{
    launchFirstParked([](const TLUnit& plane) {
        const auto* air = dynamic_cast<const TLAirUnit*>(&plane);
        return air != nullptr && air->getClassName() == "Fighter";
    });
}

void TLAirstripUnit::launchStrikePlane()
{
    // Either ability is enough, so a fighter that has one can be chosen too if it comes first in
    // the records.
    launchFirstParked([](const TLUnit& plane) { return plane.canDropBomb() || plane.canLaunchAmmo(); });
}

bool TLAirstripUnit::launchesByItself() const
{
    if (AutotakeoffEnabled)
        return true;
    const TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr)
        return true;
    // In a net game the sides no human plays launch by themselves, otherwise each side but the
    // local player's.
    return host->hasNetClient() ? !host->isHumanPlayer(getPlayerId()) : getPlayerId() != host->getMySidePlayerNum();
}

bool TLAirstripUnit::isStripBlocked(const TLUnit& plane) const
{
    // The strip's points lie along it from the landing point, moved by the
    // airfield's place but not turned with it.
    const Ogre::Vector3 along = TakeoffPoint - LandingPoint;
    const float length = along.length();
    const Ogre::Vector3 step = along.normalisedCopy() * STRIP_POINT_SPACING;
    const Ogre::Vector3 origin = LandingPoint + getWorldPosition();
    // A strip of 100 units is tested at 20 points, from 0 to 95, and 20 units of clearance around
    // each cover the gaps. A strip of no length has no points and blocks nothing.
    for (std::int32_t k = 0; static_cast<float>(k) * STRIP_POINT_SPACING < length; ++k)
        if (plane.getPosition().distance(origin + step * static_cast<float>(k)) < STRIP_CLEARANCE)
            return true;
    return false;
}

// Launches on the airfield's own account in about one call in a hundred. One walk over the units
// notes whether ships or aircraft threaten, and the answer decides which kind is launched first.
void TLAirstripUnit::autoLaunch()
{
    if (FoolKoef < MIN_FOOL_KOEF || OgreExt::Math::UnitRandom() > LAUNCH_CHANCE || theTLUnitManager == nullptr
        || isPlaneLimitReached())
        return;
    const TLUnitHost* host = TLUnitHost::get();
    const bool baseBattle =
        (AirStripType == AS_LAND || AirStripType == AS_WATER) && host != nullptr && host->getBaseOwner() >= 0;
    bool shipThreat = false;
    bool airThreat = false;
    for (TLUnit* unit : theTLUnitManager->getUnitsInNameOrder())
    {
        if (unit->getPlayerId() == getPlayerId())
            continue;
        const bool aircraft = (unit->Flags & UF_IS_PLANE) != 0;
        // Tested before the dead and the unowned are skipped, so any aircraft of another player
        // number close to the strip calls off the launch, whatever threats were found before it.
        if (aircraft && isStripBlocked(*unit))
            return;
        if (unit->isDead() || unit->getPlayerId() == -1)
            continue;
        // In a battle over a base, being visible is enough at any distance; elsewhere a unit must
        // be within 7500 units.
        if ((baseBattle && unit->isVisibleForPlayer(getPlayerId()))
            || unit->getPosition().distance(getWorldPosition()) < THREAT_RANGE)
        {
            shipThreat = shipThreat || unit->isShip();
            airThreat = airThreat || aircraft;
        }
    }
    if (shipThreat)
    {
        launchStrikePlane();
        // Ships call for strike aircraft, and a fighter goes along if aircraft threaten too, or
        // otherwise by a further chance of one in a hundred.
        if (airThreat || OgreExt::Math::UnitRandom() <= LAUNCH_CHANCE)
            launchFighter();
    }
    else if (airThreat)
    {
        launchFighter();
        if (OgreExt::Math::UnitRandom() <= LAUNCH_CHANCE)
            launchStrikePlane();
    }
}
