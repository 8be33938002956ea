// The aircraft meets the water, the land and ships; it stands on the ground
// and takes off from it, takes off from the water, retreats and leaves the
// battle.

#include "TLAirUnit.h"

#include "TLAirstripUnit.h"
#include "TLMissileUnit.h"
#include "TLPlaneUnitData.h"
#include "TLStaticObjectManager.h"
#include "TLTerrainManager.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitMovableComponentManager.h"
#include "TLUnitTemplateInfo.h"

#include <OgreSceneNode.h>
#include <OgreSphere.h>

#include <cmath>
#include <strings.h>
#include <vector>

namespace
{
constexpr float PLAYER_TOUCH_HEIGHT = 5.0f;
constexpr float LAND_CONTACT_MARGIN = 3.0f;
constexpr float EXPLOSION_LIFT = 0.5f;
// Compared with the squared level part of an axis, so 0.9 allows a tilt of about 18 degrees.
constexpr float LEVEL_AXIS_MIN = 0.9f;
constexpr float WATER_LANDING_SPEED = 0.8f;
// Where the terrain has no ground it answers this height.
constexpr float NO_GROUND = -1000.0f;
constexpr float NO_GROUND_TOLERANCE = 0.01f;
constexpr float TAKE_OFF_AHEAD = 200.0f;
constexpr float TAKE_OFF_CLIMB = 200.0f;
constexpr std::int32_t TAKE_OFF_SAFE_STEPS = 150;
constexpr float RETREAT_HEIGHT = 1000.0f;
// Steps a seaplane rests on the water before its airfield lifts it in.
constexpr std::int32_t WATER_TAKE_IN_STEPS = 50;

bool sameWord(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// For a unit axis this is 1 when level and 0 when vertical. The sign of the tilt is lost, so an
// inverted aircraft also scores 1.
float levelShare(const Ogre::Vector3& axis) { return axis.x * axis.x + axis.z * axis.z; }

const TLUnitTemplateInfo& infoOf(const TLUnit& unit)
{
    // Falls back to the manager's default template, so callers can read the reference without a
    // null check.
    const TLUnitTemplateInfo* info = unit.getTemplateParams();
    return info != nullptr ? *info : TLUnitManager::getDefaultTemplateInfo();
}
} // namespace

void TLAirUnit::checkOnWaterLandAndShipIntersection()
{
    // Status 4 is resting on the water and 5 is taking off from it. Height tests would take either
    // for a new contact, so just collisions with ships are checked.
    if (LandingStatus == 4 || LandingStatus == 5)
    {
        hitsShipOnWater();
        return;
    }
    if (isDead() && (TotalAnnih || !GlobalVisible))
        return;
    const float height = getPosition().y;
    // A player's aircraft touches at a fixed height of 5, others when their wheels reach the
    // surface.
    const bool touching =
        (Flags & UF_PLAYER_FLOWN) != 0 ? height < PLAYER_TOUCH_HEIGHT : height < getWheelHeight();
    // Low flight over land is not water contact; touchesLand judges that case below.
    if (touching && !OnLand)
    {
        // A clean landing needs the right basing, attitude and speed, and a sinkRate of exactly
        // zero. Failing one of these, the contact is a crash.
        if (canLandOnWater() && !isDead() && PlaneData != nullptr && PlaneData->sinkRate == 0.0f)
            landOnWater();
        else
            crashIntoWater();
        return;
    }
    // Reached while clear of the water, so traces left from a landing are out of place.
    destroyLandingTraces();
    if (touchesLand())
        crashOnLand();
}

bool TLAirUnit::hitsShipOnWater()
{
    if (theTLUnitManager == nullptr)
        return false;
    // The search stops at the first ship hit, since the aircraft is already destroyed by it.
    for (TLUnit* unit : theTLUnitManager->getUnitsInNameOrder())
    {
        if (unit == this || !unit->isShip() || unit->isGround()
            || !theTLUnitManager->areUnitsIntersecting(this, *unit, 0.0f, Ogre::Vector3::ZERO, true))
            continue;
        breakApart(false);
        TotalAnnih = true;
        UnitIsCrashed = true;
        return true;
    }
    return false;
}

bool TLAirUnit::canLandOnWater() const
{
    if (Basing != BK_SHIP_WATER && Basing != BK_FLY_BOAT)
        return false;
    const Ogre::Quaternion& attitude = getOrientation();
    // Needed beside the two shares, which cannot tell upright from upside down.
    const bool upright = attitude.yAxis().y >= 0.0f;
    const float side = levelShare(attitude.zAxis());
    const float nose = levelShare(attitude.xAxis());
    const float speed = PlaneData != nullptr ? PlaneData->getLinSpeed() : 0.0f;
    if (upright && side >= LEVEL_AXIS_MIN && nose >= LEVEL_AXIS_MIN && speed <= WATER_LANDING_SPEED * MaxSpeed)
        return true;
    TLUnitHost* host = TLUnitHost::get();
    // The reason is shown to the local player for an aircraft flown by hand, not for others.
    if (host != nullptr && PlayerID == host->getMyPlayerNum() && (Flags & UF_PLAYER_FLOWN) != 0)
    {
        // Roll is named before pitch, and speed remains when both are in order, so one reason
        // appears even if several apply.
        const char* reason = !upright || side < LEVEL_AXIS_MIN ? "IDS_BAD_ORIENTATION_HOR"
                             : nose < LEVEL_AXIS_MIN         ? "IDS_BAD_ORIENTATION_VER"
                                                             : "IDS_BAD_SPEED_LAND";
        host->showText(reason, -1);
    }
    return false;
}

void TLAirUnit::landOnWater()
{
    Ogre::Vector3 position = getPosition();
    position.y = getWheelHeight();
    setPosition(position);
    // From here on the contact check takes the branch for aircraft on the water and does not land
    // it again.
    LandingStatus = 4;
    askToBeTakenIn();
    TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && (Flags & UF_PLAYER_FLOWN) != 0)
    {
        host->releaseLandedAircraft(*this);
        host->overlookWaterLanding(*this);
    }
    levelOnWater();
    // Traces that already exist are kept; without this test a second set would be added.
    if (!LandingTraces.empty())
        return;
    const ObjectAttributeRef components = getChildObject(TemplateNode, "Components", false);
    if (!components)
        return;
    for (const auto& [name, child] : components->children())
        if (child && child->typeCode() == ATTR_OBJECT)
            createLandingTraces(ObjectAttributeRef(child));
}

void TLAirUnit::askToBeTakenIn()
{
    if (theTLUnitManager == nullptr || (Basing != BK_SHIP_WATER && Basing != BK_FLY_BOAT))
        return;
    std::vector<TLAirstripUnit*> ready;
    theTLUnitManager->getReadyAirfields(PlayerID, ready, Basing == BK_FLY_BOAT);
    // The first ready airfield whose water area holds the aircraft takes it, and the search ends
    // so that no second one schedules it. If none fits, it stays on the water.
    for (TLAirstripUnit* airfield : ready)
        if (airfield->isInWaterLandingArea(getPosition()))
        {
            airfield->scheduleWaterLandedPlane(WATER_TAKE_IN_STEPS, Name);
            return;
        }
}

// Keeps the heading and removes pitch and roll. The nose must not be vertical, or no level heading
// is left; canLandOnWater has ruled that out before landOnWater calls this.
void TLAirUnit::levelOnWater()
{
    Ogre::Vector3 heading = getOrientation() * Ogre::Vector3::UNIT_X;
    heading.y = 0.0f;
    heading.normalise();
    // The shortest turn from x to its opposite may roll the aircraft over;
    // it turns about the vertical instead.
    const Ogre::Quaternion level = heading == Ogre::Vector3::NEGATIVE_UNIT_X
                                       ? Ogre::Quaternion(Ogre::Degree(180.0f), Ogre::Vector3::UNIT_Y)
                                       : Ogre::Vector3::UNIT_X.getRotationTo(heading);
    mRootUnitNode->setOrientation(level);
}

void TLAirUnit::crashIntoWater()
{
    destroyLandingTraces();
    Ogre::Vector3 position = getPosition();
    // An aircraft above the surface is brought down to it; one already below keeps its depth.
    if (position.y > 0.0f)
    {
        position.y = 0.0f;
        setPosition(position);
    }
    const std::int32_t own = PlayerID;
    // The flag keeps the splash from being shown again if the check runs on the dead aircraft.
    if (!UnitAlreadyShowGroundExplo)
    {
        std::string effect;
        float scale = 1.0f;
        chooseExplosionSound("water", effect, scale);
        if (TLUnitHost* host = TLUnitHost::get())
            host->createExplosion(effect, Ogre::Vector3(position.x, 0.0f, position.z), scale, Name, own, 0.0f);
        UnitAlreadyShowGroundExplo = true;
    }
    makeMeDead(false, "TLAirUnit::checkOnWaterLandAndShipIntersection", own, 0);
    UnitIsCrashed = true;
    hideWreck();
}

bool TLAirUnit::touchesLand() const
{
    // The cheap height test goes first and spares most aircraft the terrain test. In its negated
    // form an invalid HeightOverLand also means no contact.
    if (!(HeightOverLand < BoundingRadius + LAND_CONTACT_MARGIN) || !OnLand || theTLTerrainManager == nullptr)
        return false;
    // The bounding sphere gives a rough answer, and isTouchingLand is asked only when the sphere
    // meets the terrain.
    return theTLTerrainManager->intersects(Ogre::Sphere(getPosition(), BoundingRadius)) && isTouchingLand();
}

void TLAirUnit::crashOnLand()
{
    // Owner and position are copied before makeMeDead, so the explosions after it do not depend on
    // what dying does to the unit.
    const std::int32_t own = PlayerID;
    const Ogre::Vector3 position = getPosition();
    const TLUnitTemplateInfo& info = infoOf(*this);
    // The buildings around take what the aircraft would do falling on them
    // as a bomb, weighed while it still carries its fuel and load.
    if (theTLStaticObjectManager != nullptr && info.DamageRadius > 0.0f)
        theTLStaticObjectManager->explodeInSphere(Ogre::Sphere(position, info.DamageRadius),
                                                  TLMissileUnit::getAircraftCrashDamage(nullptr, this));
    makeMeDead(false, "TLAirUnit::checkOnWaterLandAndShipIntersection - 2", own, 0);
    UnitIsCrashed = true;
    CrashedOnLandNow = true;
    const TLUnitHost* host = TLUnitHost::get();
    const float ground = host != nullptr ? host->getTerrainHeight(position.x, position.z) : 0.0f;
    if (TLUnitHost* explosions = TLUnitHost::get())
        explosions->createExplosion("Ground", Ogre::Vector3(position.x, ground + EXPLOSION_LIFT, position.z), 1.0f,
                                    Name, own, 0.0f);
    // This blast is for the units nearby; the buildings took theirs above.
    if (theTLUnitManager != nullptr)
        theTLUnitManager->makeGlobalBombExplosion(position, info.DamageRadius, info.ExploPower, 0.0f, false, this,
                                                  own);
    UnitAlreadyShowGroundExplo = true;
    hideWreck();
}

float TLAirUnit::getWheelHeight() const
{
    const TLUnitTemplateInfo& info = infoOf(*this);
    const Ogre::Vector3& front = info.FrontWheelOffset;
    // Walks from the front wheel along the wheel line to about below the centre. With front (4,
    // -2, 0) and rear (-6, -2, 0) the step is (4, 0, 0), the point (0, -2, 0) and the height 2. A
    // front wheel at x of 0 is used as it stands.
    const Ogre::Vector3 line = (front - info.RearWheelOffset).normalisedCopy() * front.x;
    const Ogre::Vector3 wheel = front.x > 0.0f ? front - line : front.x < 0.0f ? front + line : front;
    return std::fabs(wheel.y);
}

void TLAirUnit::setStatusString(const std::string& status)
{
    TLUnit::setStatusString(status);
    if (sameWord(status, "Default"))
        takeOffFromGround();
    else if (sameWord(status, "JustStay") && AirMode != 1)
        standOnGround();
}

void TLAirUnit::takeOffFromGround()
{
    // Only an aircraft standing on its wheels takes off; one in the air
    // keeps its course.
    if (AirMode != 1)
        return;
    if (MovableComponents != nullptr)
        MovableComponents->setTargetState("wheels", 0.0f);
    AirMode = 0;
    const TLUnitHost* host = TLUnitHost::get();
    // In the editor the aircraft leaves its standing state but is given no course.
    if (host != nullptr && host->isEditorMode())
        return;
    // standOnGround cleared IsIntersectionUnit; a count is started here instead of setting the
    // flag straight away.
    TimeToSetIntersectionUnit = TAKE_OFF_SAFE_STEPS;
    Ogre::Vector3 heading = getOrientation() * Ogre::Vector3::UNIT_X;
    heading.y = 0.0f;
    heading.normalise();
    // As far up as ahead, so the climb is aimed at 45 degrees.
    const Ogre::Vector3 point = getPosition() + heading * TAKE_OFF_AHEAD + Ogre::Vector3(0.0f, TAKE_OFF_CLIMB, 0.0f);
    moveTo(point.x, point.y, point.z, 0, 1);
}

void TLAirUnit::standOnGround()
{
    Ogre::Vector3 position = getPosition();
    const TLUnitHost* host = TLUnitHost::get();
    float ground = host != nullptr ? host->getTerrainHeight(position.x, position.z) : NO_GROUND;
    // Without ground, or without a host, the aircraft stands at height 0 instead of 1000 below it.
    if (std::fabs(ground - NO_GROUND) < NO_GROUND_TOLERANCE)
        ground = 0.0f;
    position.y = getWheelHeight() + ground;
    setPosition(position);
    const TLUnitTemplateInfo& info = infoOf(*this);
    const Ogre::Vector3 wheelLine = (info.FrontWheelOffset - info.RearWheelOffset).normalisedCopy();
    // Turns the line through both wheels level along x, so an aircraft with a low tail wheel sits
    // tilted. The former heading is lost.
    mRootUnitNode->setOrientation(wheelLine.getRotationTo(Ogre::Vector3::UNIT_X));
    if (MovableComponents != nullptr)
        MovableComponents->setTargetState("wheels", 1.0f);
    attackUnit(nullptr, false);
    AirMode = 1;
    // Other aircraft now treat this one as a lost target.
    IsIntersectionUnit = false;
}

void TLAirUnit::takeOff()
{
    // Valid from rest on the water alone; in other states the call does nothing, so it can be
    // repeated.
    if (LandingStatus == 4)
        LandingStatus = 5;
}

void TLAirUnit::retreat()
{
    TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr || host->isRetreatingDisabled())
        return;
    // The owner of the base must defend it and cannot retreat; the local player is told why.
    if (host->getBaseOwner() == getPlayerId())
    {
        if (getPlayerId() == host->getMyPlayerNum())
            host->showText("IDS_CANNOT_RETREAT_WHEN_BASE_DEFEND", 33);
        return;
    }
    Ogre::Vector3 border;
    // Without a border point the aircraft keeps its orders, since nothing has been changed yet.
    if (!host->getBattleAreaBorderPoint(getPosition(), border))
        return;
    stop();
    moveTo(border.x, RETREAT_HEIGHT, border.z, 0, 1);
    // Set after the move is given. From now on updateCombat returns at once and new targets are
    // refused, so the course to the border is not disturbed.
    setFlags(UF_RETREATING);
}

void TLAirUnit::leaveTheBattle(bool notify)
{
    const TLUnitHost* host = TLUnitHost::get();
    leaveBattle(notify && host != nullptr && getPlayerId() == host->getMyPlayerNum());
    if (theTLUnitManager == nullptr)
        return;
    // Selections of players -1 to 7 are cleared before the unit leaves the active list, so none
    // keeps pointing at it.
    for (std::int32_t player = -1; player <= 7; ++player)
        theTLUnitManager->unselectUnit(player, getNameRef());
    theTLUnitManager->removeActiveUnit(this);
}

void TLAirUnit::hideWreck()
{
    // Hides and silences the aircraft without deleting it.
    setVisible(false);
    detachAllComponentEffects();
    stopUnitSound();
}
