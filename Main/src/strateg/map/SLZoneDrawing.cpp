/*
 * Holds one zone's shape and look on the map: its outline for hit tests, its label and its part of
 * the shared zone mesh. Construction opens the base's grid cell and makes the label, so the map
 * and the managers should be in place by then. The outline and the sub-entity index are set
 * afterwards, and colouring works only once the index fits the mesh.
 */
#include "SLZoneDrawing.h"

#include "ConfigValues.h"
#include "SLLevelHost.h"
#include "SLStrategMap.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "Text3DManager.h"

#include <OgreEntity.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>
#include <OgreSceneManager.h>
#include <OgreStringConverter.h>
#include <OgreSubEntity.h>

void SLZoneDrawing::setOutline(const std::vector<Ogre::Vector3>& points)
{
    mOutline = points;
    mMinCorner = mMaxCorner = mCentre = Ogre::Vector3::ZERO;
    // Besides leaving everything at zero for an outline without an edge, this keeps the count
    // below from wrapping round or dividing by zero.
    if (points.size() < 2)
        return;
    // The outline is closed, its last point repeating the first, so the last is left out of the
    // mean. A square from 0 to 10 comes as five points; four of them give the centre (5, 5), while
    // all five would pull it to (4, 4).
    const std::size_t count = points.size() - 1;
    mMinCorner = mMaxCorner = points.front();
    Ogre::Vector3 sum = Ogre::Vector3::ZERO;
    for (std::size_t k = 0; k < count; ++k)
    {
        mMinCorner.makeFloor(points[k]);
        mMaxCorner.makeCeil(points[k]);
        sum += points[k];
    }
    mCentre = sum / float(count);
}

// Counts the edges crossed by a ray from the point towards larger x; an odd number means inside.
// Height plays no part.
bool SLZoneDrawing::contains(const Ogre::Vector3& point) const
{
    bool inside = false;
    for (std::size_t k = 1; k < mOutline.size(); ++k)
    {
        const Ogre::Vector3& a = mOutline[k - 1];
        const Ogre::Vector3& b = mOutline[k];
        // Skips edges that do not cross the point's z. Edges of constant z drop out here too, so
        // the division below never meets a zero, and a corner shared by two edges is not counted
        // twice.
        if ((a.z > point.z) == (b.z > point.z))
            continue;
        // For the point (5, 5) in a square from 0 to 10, the edge at x = 10 gives 0 > -5 and
        // counts, while the edge at x = 0 gives 0 > 5 and does not.
        if ((point.z - a.z) * (b.x - a.x) / (b.z - a.z) > point.x - a.x)
            inside = !inside;
    }
    return inside;
}

// A cheap test with the edges included. It can accept points outside the outline, which contains
// would refuse.
bool SLZoneDrawing::isInBounds(const Ogre::Vector3& point) const
{
    return mMinCorner.x <= point.x && point.x <= mMaxCorner.x && mMinCorner.z <= point.z && point.z <= mMaxCorner.z;
}

namespace
{
const char* const OWNER_MATERIALS[] = {"SL/USAZone", "SL/JapanZone"};

// Read once per run of the program, as the map's other label settings.
const Text3DParams& zoneLabelParams()
{
    static const Text3DParams params = [] {
        Text3DParams made;
        const SLLevelHost* host = SLLevelHost::get();
        made.charHeight = static_cast<float>(
            getIntValue(host->getConfigValue("StrategLevel.SLMapZoneTextSize"), 5));
        made.colour = Ogre::StringConverter::parseColourValue(
            getStringValue(host->getConfigValue("StrategLevel.SLMapZoneTextColor"), "0 0 0"));
        return made;
    }();
    return params;
}
}

SLZoneDrawing::SLZoneDrawing(std::int32_t zoneId) : mZoneId(zoneId)
{
    openBaseCell();
    makeLabel();
}

// Ships may enter a base's harbour cell even where the coast closes the grid.
void SLZoneDrawing::openBaseCell() const
{
    if (theSLStrategMap == nullptr || theSLZoneManager == nullptr)
        return;
    const std::shared_ptr<SLZone> zone = theSLZoneManager->getZone(mZoneId);
    Ogre::Vector2 point;
    if (!zone || !zone->getBasePosition(point))
        return;
    const SLGridCell cell = theSLStrategMap->mapToGridCell(point);
    // The cell is found from the zone's base position; 0 marks it as open.
    theSLStrategMap->getPassGrid().setCell(cell.x, cell.y, 0);
}

void SLZoneDrawing::makeLabel()
{
    if (theText3DManager == nullptr || theSLStrategMap == nullptr)
        return;
    // The font is looked up anew: the engine that held the remembered one may be gone.
    Text3DParams params = zoneLabelParams();
    params.font = Text3DParams().font;
    mLabel = theText3DManager->addText(SLLevelHost::get()->getString(getConfigName()), params,
                                       theSLStrategMap->getMapRootNode());
}

// Looked up on each call and not kept, because the zone mesh entity is destroyed and made again
// with the map. Null means there is nothing to colour, and callers must allow for it.
Ogre::SubEntity* SLZoneDrawing::findSubEntity() const
{
    Ogre::SceneManager* scene = SLLevelHost::get()->getSceneManager();
    if (scene == nullptr || !scene->hasEntity(ZONES_ENTITY))
        return nullptr;
    Ogre::Entity* entity = scene->getEntity(ZONES_ENTITY);
    if (mSubEntityIndex < 0 || std::size_t(mSubEntityIndex) >= entity->getNumSubEntities())
        return nullptr;
    return entity->getSubEntity(static_cast<std::size_t>(mSubEntityIndex));
}

void SLZoneDrawing::select()
{
    if (Ogre::SubEntity* part = findSubEntity())
    {
        part->setMaterialName(SELECTED_MATERIAL);
        part->setVisible(true);
    }
    // The mark is set even when the mesh part is missing.
    mSelected = true;
}

void SLZoneDrawing::showOwner(std::int32_t playerId)
{
    Ogre::SubEntity* part = findSubEntity();
    if (part == nullptr)
        return;
    // Players 0 and 1 index the material table directly; for any other value the part is hidden.
    if (playerId == 0 || playerId == 1)
    {
        part->setMaterialName(OWNER_MATERIALS[playerId]);
        part->setVisible(true);
    }
    else
        part->setVisible(false);
}

void SLZoneDrawing::unselect()
{
    // The highlight replaced the owner's material, so the look is worked out anew from the zone's
    // present owner.
    mSelected = false;
    const std::shared_ptr<SLZone> zone =
        theSLZoneManager != nullptr ? theSLZoneManager->getZone(mZoneId) : std::shared_ptr<SLZone>();
    showOwner(zone ? zone->getPlayerId() : SLZone::NO_PLAYER);
    // The pointer is tested first because getSingleton must not be called without an overlay
    // manager.
    if (Ogre::OverlayManager::getSingletonPtr() != nullptr)
        if (Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().getByName("SL/DebugInfo"))
            overlay->hide();
}
