// The airfield's strip and landing rings in its own coordinates and in the
// world, its basing type and the aircraft it takes in.  Everything here is
// logic that every machine works out alike, except the markers, which only
// the owner's side draws.

#include "TLAirstripUnit.h"

#include "TLAirUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <OgreBillboardSet.h>
#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <cmath>

namespace
{
// Markers per unit of ring radius: a ring of radius 50 gets 64.
constexpr float MARKERS_PER_RADIUS = 1.2820513f;
// The standard rings: offset along X from the landing point, height, radius.
struct StandardRing
{
    float along;
    float height;
    float radius;
};
// Outermost first, since aircraft pass them in this order, flying towards positive X while the
// rings come down from 50 to 10. With the landing point at x -200 they stand at -600, -450 and
// -300.
constexpr StandardRing STANDARD_RINGS[] = {{-400.0f, 50.0f, 50.0f}, {-250.0f, 30.0f, 40.0f}, {-100.0f, 10.0f, 30.0f}};
constexpr float LAST_RING_RADIUS = 20.0f;
constexpr float HALF_TURN_TOLERANCE = 0.00001f;
}

// Works the type out once and keeps it. An airfield with a parent counts as land even at sea, so a
// deck becomes AS_LAND; a catapult must have been given its type beforehand, as it is not
// recognised here.
std::int32_t TLAirstripUnit::getBasingType()
{
    if (AirStripType != AS_UNKNOWN)
        return AirStripType;
    updateHeightOverLand();
    AirStripType = Parent != nullptr || OnLand ? AS_LAND : AS_WATER;
    return AirStripType;
}

bool TLAirstripUnit::canBasePlane(const TLAirUnit& plane) const
{
    const std::int32_t basing = plane.Basing;
    // On a parent, that parent must be a ship. A catapult then takes ship-based water aircraft,
    // and any other strip takes carrier aircraft, provided the ship's template has the icon
    // compared below.
    if (const TLUnit* top = getTopParent())
    {
        if (!top->isShip())
            return false;
        if (AirStripType == AS_CATAPULT)
            return basing == TLAirUnit::BK_SHIP_WATER;
        const TLUnitTemplateInfo* info = top->getTemplateInfo();
        return info != nullptr && info->Icon == "Avianosec" && basing == TLAirUnit::BK_CARRIER;
    }
    if (AirStripType == AS_WATER)
        return basing == TLAirUnit::BK_FLY_BOAT || basing == TLAirUnit::BK_SHIP_WATER;
    // Carrier aircraft may use a strip ashore as well, but land aircraft find no place on a deck.
    return basing == TLAirUnit::BK_LAND || basing == TLAirUnit::BK_CARRIER;
}

// Sets the strip's three points and, unless told to keep it, the airfield's heading. The rings
// belong to the old points and are dropped, so they have to be added again afterwards.
void TLAirstripUnit::setStripPoints(const Ogre::Vector3& first, const Ogre::Vector3& second,
                                    const Ogre::Vector3& stop, bool relative, bool keepOrientation)
{
    clearRings();
    Ogre::Vector3 along = first - second;
    along.y = 0.0f;
    Ogre::SceneNode* node = getSceneNode();
    if (!keepOrientation && node != nullptr)
    {
        // For exactly opposite directions the shortest rotation has no unique axis, and the one
        // getRotationTo picks could turn the airfield upside down. A half turn about Y keeps it
        // upright.
        if (std::fabs(along.normalisedCopy().x + 1.0f) < HALF_TURN_TOLERANCE)
            node->setOrientation(Ogre::Quaternion(Ogre::Radian(Ogre::Math::PI), Ogre::Vector3::UNIT_Y));
        else
            node->setOrientation(Ogre::Vector3::UNIT_X.getRotationTo(along));
    }
    StopPoint = stop;
    if (relative)
    {
        // The points become local and lie along X, which the runs rely on when they advance x
        // alone. With stop at (100, 0, 0) and the ends 300 apart, landing is at (-200, 0, 0).
        TakeoffPoint = stop;
        LandingPoint = stop - Ogre::Vector3(along.length(), 0.0f, 0.0f);
        setPosition(first);
        return;
    }
    TakeoffPoint = second;
    LandingPoint = first;
}

Ogre::SceneNode* TLAirstripUnit::currentNode() const
{
    // A deck's node caches where its ship stood when the scene was last
    // brought up to date, which depends on drawing; the logic reads where
    // the ship stands now.
    Ogre::SceneNode* node = getSceneNode();
    // Reads the parent's present place again but leaves the node's own children alone.
    if (node != nullptr && node->getParent() != nullptr)
        node->_update(false, true);
    return node;
}

Ogre::Quaternion TLAirstripUnit::worldOrientation() const
{
    const Ogre::SceneNode* node = currentNode();
    return node != nullptr ? node->_getDerivedOrientation() : Ogre::Quaternion::IDENTITY;
}

// Turns first, then moves: with a half turn and the airfield at x 1000, local x -200 becomes 1200.
// Scale is left out, so ring radii hold in the world unchanged.
Ogre::Vector3 TLAirstripUnit::toWorld(const Ogre::Vector3& local) const
{
    const Ogre::SceneNode* node = currentNode();
    if (node == nullptr)
        return local;
    return node->_getDerivedOrientation() * local + node->_getDerivedPosition();
}

std::vector<TLLandingRing> TLAirstripUnit::getLandingPath() const
{
    std::vector<TLLandingRing> path = LandingRings;
    for (TLLandingRing& ring : path)
        ring.Centre = toWorld(ring.Centre);
    return path;
}

// An index out of range gives the world origin, which looks like any other point, so callers must
// check the index where it matters.
Ogre::Vector3 TLAirstripUnit::getRingWorldCentre(std::int32_t index) const
{
    if (index < 0 || index >= static_cast<std::int32_t>(LandingRings.size()))
        return Ogre::Vector3::ZERO;
    return toWorld(LandingRings[static_cast<std::size_t>(index)].Centre);
}

bool TLAirstripUnit::isInsideRing(std::int32_t index, const Ogre::Vector3& point) const
{
    if (index < 0 || index >= static_cast<std::int32_t>(LandingRings.size()))
        return false;
    return point.distance(getRingWorldCentre(index)) < LandingRings[static_cast<std::size_t>(index)].Radius;
}

// The corridor is a sphere about the midpoint of the two rings. For the first two standard rings
// it reaches 151.3 + 50 + 40, about 241 units. If just one index is valid there is no stretch to
// measure and any point passes; if neither is, none does.
bool TLAirstripUnit::isInRingCorridor(std::int32_t a, std::int32_t b, const Ogre::Vector3& point) const
{
    const auto count = static_cast<std::int32_t>(LandingRings.size());
    const bool aIn = a >= 0 && a < count;
    const bool bIn = b >= 0 && b < count;
    if (!aIn && !bIn)
        return false;
    if (!aIn || !bIn || a == b)
        return true;
    const Ogre::Vector3 first = getRingWorldCentre(a);
    const Ogre::Vector3 second = getRingWorldCentre(b);
    const float reach = first.distance(second) + LandingRings[static_cast<std::size_t>(a)].Radius
                        + LandingRings[static_cast<std::size_t>(b)].Radius;
    return point.distance((first + second) * 0.5f) < reach;
}

bool TLAirstripUnit::showsMarkers() const
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && (host->isEditorMode() || getPlayerId() == host->getMySidePlayerNum());
}

// The markers are decoration for the side that sees them, but the ring itself is stored on every
// machine, since the landing logic runs on it.
void TLAirstripUnit::addLandingRing(const Ogre::Vector3& centre, float radius)
{
    if (showsMarkers() && RingBillboards != nullptr)
    {
        const auto count = static_cast<std::int32_t>(radius * MARKERS_PER_RADIUS);
        for (std::int32_t i = 0; i < count; ++i)
        {
            // Dividing by the count keeps the last marker short of a full turn, so it does not
            // fall on the first. Turning about X stands the ring across the strip.
            const Ogre::Radian angle(Ogre::Math::TWO_PI * static_cast<float>(i) / static_cast<float>(count));
            const Ogre::Quaternion turn(angle, Ogre::Vector3::UNIT_X);
            RingBillboards->createBillboard(centre + turn * Ogre::Vector3(0.0f, radius, 0.0f),
                                            Ogre::ColourValue::White);
        }
    }
    LandingRings.push_back({centre, radius});
}

void TLAirstripUnit::createStandardRings()
{
    createRingNode();
    addStandardRings();
}

// Appends to the rings already there, so a second call without clearing would lengthen the path.
// The last and smallest ring sits on the landing point.
void TLAirstripUnit::addStandardRings()
{
    const float x = LandingPoint.x;
    for (const StandardRing& ring : STANDARD_RINGS)
        addLandingRing(Ogre::Vector3(x + ring.along, ring.height, 0.0f), ring.radius);
    addLandingRing(LandingPoint, LAST_RING_RADIUS);
}

bool TLAirstripUnit::hasPassedRing(const TLUnit& plane, std::int32_t index) const
{
    const auto found = ControlledUnits.find(plane.getNameRef());
    // CurrentLandingRing is the next ring, so a value of 2 means that rings 0 and 1 are behind.
    // Outside state 1 the answer is false, even for an aircraft already rolling out.
    return found != ControlledUnits.end() && found->second->UnitState == 1
           && found->second->CurrentLandingRing > index;
}
