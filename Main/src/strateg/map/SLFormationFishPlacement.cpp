// Where a formation marker stands, its link to the true position, its discs
// and its popup.

#include "SLBaseManager.h"
#include "SLFormationFish.h"

#include "AbstractFormation.h"
#include "BatchLine.h"
#include "LinesManager.h"
#include "MovableFormation.h"
#include "Log.h"
#include "SLFishManager.h"
#include "SLLevelHost.h"
#include "SLStrategMap.h"

#include <OgreEntity.h>
#include <OgreQuaternion.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
const float RING_FIRST_RADIUS = 100.0f;
const float RING_WIDENING = 50.0f;
const int RING_CANDIDATES = 24;
// Angles of the engine's angle-axis rotation, in radians: the ring's
// candidates do not lie evenly around it.
const float RING_FIRST_TURN = 15.0f;
// Taken modulo a full circle, 15 radians is a step of about 139 degrees and 10 radians one of
// about 213.
const float RING_LATER_TURN = 10.0f;
const int FORMATION_LINK_LAYER = 1;
const float FORMATION_LINK_PATTERN = 10.0f;

Ogre::Quaternion turnAboutVertical(float radians)
{
    return Ogre::Quaternion(Ogre::Radian(radians), Ogre::Vector3::UNIT_Y);
}
}

void SLFormationFish::setRealPosition(const Ogre::Vector2& point)
{
    if (mLookMode == FL_FADE)
        return;
    mPointNode->setPosition(SLStrategMap::mapPointToVector3(point));
    mPlaced = false;
}

void SLFormationFish::placeMarker()
{
    if (mLookMode == FL_FADE || mPlaced)
        return;
    const Ogre::Vector3 truePosition = mPointNode->getPosition();
    const Ogre::Vector2 point = SLStrategMap::vector3ToMapPoint(truePosition);
    // Set before the outcome is known: a marker that finds no better place is not tried again
    // until setRealPosition reports the next move.
    mPlaced = true;
    if (!isOverlapping(point))
    {
        removeLink();
        placeWithPanels(point);
        return;
    }
    Ogre::Vector2 spot;
    // The marker moves from where it stands now toward the true position; the link is set
    // afterwards because it must end at the updated mWorldPosition.
    if (findSpotOnSegment(spot, truePosition, mWorldPosition))
        placeWithPanels(spot);
    // Even a marker that could not come closer shows where it belongs.
    if (mVisible)
        setLink(truePosition, mWorldPosition);
}

// The ring starts ahead of the formation; a formation that cannot move has
// no heading of its own.
float SLFormationFish::formationCourse() const
{
    const auto* formation = dynamic_cast<const MovableFormation*>(findFormation());
    return formation != nullptr ? formation->getCourse() : 0.0f;
}

// Tries 24 candidates on each ring and widens it until the radius passes the map's diagonal: 3000
// by 4000 gives 5000, so 99 rings at most. `spot` is overwritten by every candidate and holds a
// usable place only when the result is true.
bool SLFormationFish::findFreeSpot(const Ogre::Vector2& point, Ogre::Vector2& spot) const
{
    if (theSLStrategMap == nullptr)
        return false;
    // Course 0 points to negative Z and a quarter turn, pi/2, to positive X; world Z is the map's
    // y.
    const Ogre::Vector3 first = turnAboutVertical(-formationCourse()) * Ogre::Vector3::NEGATIVE_UNIT_Z;
    const float diagonal = std::hypot(float(theSLStrategMap->getWidth()), float(theSLStrategMap->getHeight()));
    Ogre::Vector3 direction = first;
    Ogre::Quaternion turn = turnAboutVertical(RING_FIRST_TURN);
    float radius = RING_FIRST_RADIUS;
    for (int candidate = 1; radius <= diagonal; ++candidate)
    {
        spot = Ogre::Vector2(point.x + direction.x * radius, point.y + direction.z * radius);
        if (theSLStrategMap->isValidPosition(spot) && !isOverlapping(spot))
            return true;
        if (candidate % RING_CANDIDATES == 0)
        {
            // After candidate 24 the next ring starts from the heading again, with the other turn.
            radius += RING_WIDENING;
            direction = first;
            turn = turnAboutVertical(RING_LATER_TURN);
        }
        else
            direction = turn * direction;
    }
    return false;
}

// Solves for each visible marker where the way enters and leaves the circle of both radii, as
// fractions of the way. From (0,0) toward (100,0), a marker at (60,0) with reach 20 gives along
// 6000, q 4000000 and the span 0.4 to 0.8, so the spot is (40,0). theSLFishManager must exist;
// placeMarker gets here only after isOverlapping has found an overlap, which needs the manager
// too.
bool SLFormationFish::findSpotOnSegment(Ogre::Vector2& spot, const Ogre::Vector3& truePosition,
                                        const Ogre::Vector3& marker) const
{
    const Ogre::Vector3 way = truePosition - marker;
    const float length = way.x * way.x + way.z * way.z;
    if (length <= 0.0f)
        return false;
    struct Span
    {
        float from;
        float to;
    };
    std::vector<Span> spans;
    for (const auto& [id, other] : theSLFishManager->getFishes())
    {
        if (other.get() == this || !other->isVisible())
            continue;
        const Ogre::Vector2& centre = other->getMapPosition();
        const float reach = other->getRadius() + mRadius;
        const float dx = centre.x - marker.x;
        const float dz = centre.y - marker.z;
        const float along = dz * way.z + dx * way.x;
        const float q = along * along - (dz * dz + dx * dx - reach * reach) * length;
        if (q <= 0.0f)
            continue;
        const Span span{(along - std::sqrt(q)) / length, (along + std::sqrt(q)) / length};
        if (span.from < 1.0f && span.to > 0.0f)
            spans.push_back(span);
    }
    if (spans.empty())
    {
        spot = SLStrategMap::vector3ToMapPoint(truePosition);
        return true;
    }
    float best = 0.0f;
    for (const Span& span : spans)
    {
        // A span's start inside another span is no free place. Among the rest the furthest wins,
        // even beyond a nearer marker: 0.2 to 0.4 and 0.6 to 0.8 give 0.6.
        const bool covered = std::any_of(spans.begin(), spans.end(), [&span](const Span& other) {
            return other.from < span.from && span.from < other.to;
        });
        if (!covered)
            best = std::max(best, span.from);
    }
    spot = Ogre::Vector2(marker.x + best * way.x, marker.z + best * way.z);
    return best > 0.0f;
}

void SLFormationFish::setLink(const Ogre::Vector3& from, const Ogre::Vector3& to)
{
    // An existing line only gets new ends and stays in the batch chosen when it was made.
    if (mLink)
    {
        mLink->setEndPoints(from, to);
        return;
    }
    mLink = std::make_unique<BatchLine>(from, to, FORMATION_LINK_PATTERN, Ogre::ColourValue(1, 1, 1, 1));
    mLink->rebuild();
    const AbstractFormation* formation = findFormation();
    const int owner = formation != nullptr ? int(formation->getPlayerId()) : -1;
    LineBatch* batch = theLinesManager != nullptr
                           ? theLinesManager->getBatch("FormLinks" + std::to_string(owner), FORMATION_LINK_LAYER)
                           : nullptr;
    if (batch != nullptr)
        batch->addLine(mLink.get(), true);
}

void SLFormationFish::removeLink()
{
    if (!mLink)
        return;
    // The batch was given the raw pointer in addLine, so the line must leave it before reset
    // destroys it.
    if (LineBatch* batch = mLink->getOwner())
        batch->removeLine(mLink.get());
    mLink.reset();
}

void SLFormationFish::select()
{
    // Entity names must be unique in an Ogre scene, and the mSelected test keeps the disc from
    // being created twice.
    if (!mVisible || mSelected)
        return;
    Ogre::Entity* disc = mScene->createEntity("SL/Selection_" + mName, SELECTION_MESH);
    disc->setMaterialName("SL/UnitSelection");
    mNode->attachObject(disc);
    mSelected = true;
}

void SLFormationFish::deselect()
{
    if (!mSelected)
        return;
    mSelected = false;
    const std::string name = "SL/Selection_" + mName;
    // The disc is found by name, and Ogre throws when the node does not hold it; the entity is
    // still destroyed below.
    try
    {
        mNode->detachObject(name);
    }
    catch (const Ogre::Exception& error)
    {
        logWarning("SLFormationFish::deselect", "!!!ERROR SLFormationFish::deselect " + error.getDescription());
    }
    if (mScene->hasEntity(name))
        mScene->destroyEntity(name);
}

void SLFormationFish::showVisibleRange()
{
    if (mRangeShown || !mVisible)
        return;
    mRangeShown = true;
    // Under the cone's node the disc follows the true position, not the marker that stands aside.
    mPointNode->addChild(mRangeNode);
}

void SLFormationFish::hideVisibleRange()
{
    if (!mRangeShown)
        return;
    mRangeShown = false;
    mPointNode->removeChild(mRangeNode->getName());
}

void SLFormationFish::setVisibleRange(float range)
{
    // A range of 310 gives scale 10, which makes the 64-wide mesh reach 320 from its centre.
    mRangeNode->setScale(range / RANGE_DIVISOR, 1.0f, range / RANGE_DIVISOR);
}

void SLFormationFish::resetHeading()
{
    mNode->setOrientation(Ogre::Quaternion::IDENTITY);
    mNode->yaw(Ogre::Degree(90.0f), Ogre::Node::TS_LOCAL);
}

std::string SLFormationFish::makePopupMask(bool baseFounding)
{
    std::string mask = "111111111";
    // Without founding the mask is "111101111".
    if (!baseFounding)
        mask[4] = '0';
    return mask;
}

// A board shown without a campaign's bases allows founding, as a new
// campaign does.
bool SLFormationFish::showPopup()
{
    const bool founding = theSLBaseManager == nullptr || theSLBaseManager->isFoundationEnabled();
    return SLLevelHost::get()->openPopupMenu("make_formation_popup", makePopupMask(founding));
}
