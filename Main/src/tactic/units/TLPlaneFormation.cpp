/*
 * Builds plane formations by turning a direction into a frame of two axes and placing planes at
 * multiples of the spacing along them. Larger shapes are put together from smaller ones, and each
 * plane is finally made by makePlane, which also turns it, groups it, moves it and lists it. The
 * calls share mCurrentGroupId, where -1 means that no group is open. A shape that opens a group
 * must close it, while shapes nested inside find it open, join it and leave it open. The loading
 * bar works alike: the outermost shape restarts it before it makes any plane.
 */
#include "TLPlaneFormation.h"

#include "TLGroupManager.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreSceneNode.h>

#include <cmath>

namespace
{
// A loading bar this full belongs to a finished load; a formation made
// afterwards shows its own progress.
constexpr float FULL_LOADING_BAR = 0.9999f;
// The search for a formation's group begins at 10001, so lower ids are never handed out here.
constexpr std::int32_t FORMATION_GROUPS_AFTER = 10000;

// Sets an absolute height, where raised() adds to the present one. Shapes use it to keep their
// planes level with the anchor although a sloping direction would lift or sink them.
Ogre::Vector3 level(const Ogre::Vector3& point, float height) { return Ogre::Vector3(point.x, height, point.z); }

Ogre::Vector3 raised(Ogre::Vector3 point, float height)
{
    point.y += height;
    return point;
}
}

// Both axes have unit length, so offsets depend on the spacing and not on the length of
// `direction`. The cross product with the vertical makes `across` horizontal even when `along`
// slopes; +X as `along` gives +Z as `across`.
TLPlaneFormation::Frame TLPlaneFormation::frameOf(const Ogre::Vector3& direction)
{
    Frame frame;
    // A script's zero or broken direction flies the formation along -X.
    const bool usable = std::isfinite(direction.x) && std::isfinite(direction.y) && std::isfinite(direction.z) &&
                        direction.squaredLength() > 0.0f;
    frame.along = usable ? direction.normalisedCopy() : Ogre::Vector3::UNIT_X;
    frame.across = frame.along.crossProduct(Ogre::Vector3::UNIT_Y);
    frame.across.normalise();
    frame.orientation = frame.along == Ogre::Vector3::UNIT_X ? Ogre::Quaternion::IDENTITY
                                                             : Ogre::Vector3::UNIT_X.getRotationTo(-frame.along);
    return frame;
}

// Does nothing when no maker is set or it returns null, so `list` can end up shorter than the
// formation. The list may be null and is only appended to, which lets nested shapes fill one list
// in the order of making. Offsets of a formation add `along`, whereas a positive `move` goes
// against it.
void TLPlaneFormation::makePlane(const std::string& templateName, std::int32_t player, const Ogre::Vector3& point,
                                 const Frame& frame, float move, UnitList* list)
{
    TLUnit* plane = mMaker ? mMaker(templateName, player, point) : nullptr;
    if (plane == nullptr)
        return;
    if (Ogre::SceneNode* node = plane->getSceneNode())
        node->setOrientation(frame.orientation);
    if (mCurrentGroupId >= 0 && theTLUnitManager != nullptr)
        plane->setGroupID(theTLUnitManager->getPlayerGroupManager(player), mCurrentGroupId);
    plane->moveRelative(-frame.along * move, 1);
    if (list != nullptr)
        list->push_back(plane);
}

// Only formations of the local player get a group, and only when none is open yet. The result says
// whether this call opened it and must be handed to closeGroup; otherwise a nested triangle would
// close the group its nine is still filling.
bool TLPlaneFormation::openGroup(std::int32_t player)
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr || player != host->getMyPlayerNum() || mCurrentGroupId >= 0)
        return false;
    takeNewGroup(player);
    return true;
}

// Only looks up a number and makes no group, so asking again before a plane has joined gives the
// same id. Without a manager, or with no id free, it stays at -1 and the planes join no group.
void TLPlaneFormation::takeNewGroup(std::int32_t player)
{
    const TLGroupManager* groups = theTLUnitManager != nullptr ? theTLUnitManager->getPlayerGroupManager(player)
                                                               : nullptr;
    mCurrentGroupId = groups != nullptr ? groups->getFreeGroupId(FORMATION_GROUPS_AFTER) : -1;
}

void TLPlaneFormation::closeGroup(bool opened)
{
    if (opened)
        mCurrentGroupId = -1;
}

// Dropping the id lets openGroup succeed inside the next nested shape, which then takes and closes
// a group of its own. The outer closeGroup afterwards merely sets -1 again.
void TLPlaneFormation::leaveGroupForNext(bool ownGroups)
{
    if (ownGroups)
        mCurrentGroupId = -1;
}

// Acts only on a bar that is already full. Once a nine has set it to 1/9, the triangles inside it
// find a low value and leave it alone. `planes` is the total of the whole shape and must not be
// zero.
void TLPlaneFormation::restartLoadingBar(int planes)
{
    TLUnitHost* host = TLUnitHost::get();
    float value = 0.0f;
    if (host != nullptr && host->getLoadingProgress(value) && value > FULL_LOADING_BAR)
        host->setLoadingProgress(1.0f / static_cast<float>(planes));
}

// With spacing 100, direction +X and the anchor at the origin, the planes stand at (0, 0, 0),
// (100, 0, 100) and (100, 0, -100).
Ogre::Quaternion TLPlaneFormation::addTriangle(const std::string& templateName, std::int32_t player,
                                               const Ogre::Vector3& anchor, const Ogre::Vector3& direction,
                                               float spacing, float move, UnitList* list)
{
    const bool opened = openGroup(player);
    restartLoadingBar(3);
    const Frame f = frameOf(direction);
    const Ogre::Vector3 ahead = anchor + spacing * f.along;
    makePlane(templateName, player, anchor, f, move, list);
    makePlane(templateName, player, level(ahead + spacing * f.across, anchor.y), f, move, list);
    makePlane(templateName, player, level(ahead - spacing * f.across, anchor.y), f, move, list);
    closeGroup(opened);
    return f.orientation;
}

// A triangle closed by a fourth plane two spacings along from the anchor, so the shape is two
// spacings deep and two wide.
Ogre::Quaternion TLPlaneFormation::addRomb(const std::string& templateName, std::int32_t player,
                                           const Ogre::Vector3& anchor, const Ogre::Vector3& direction, float spacing,
                                           float move, UnitList* list)
{
    const bool opened = openGroup(player);
    const Frame f = frameOf(direction);
    const Ogre::Vector3 ahead = anchor + spacing * f.along;
    makePlane(templateName, player, anchor, f, move, list);
    makePlane(templateName, player, level(ahead + spacing * f.across, anchor.y), f, move, list);
    makePlane(templateName, player, level(ahead - spacing * f.across, anchor.y), f, move, list);
    makePlane(templateName, player, level(anchor + 2.0f * spacing * f.along, anchor.y), f, move, list);
    closeGroup(opened);
    return f.orientation;
}

// Three triangles arranged as a larger triangle at twice the spacing. It is 3 spacings deep and
// reaches 3 to either side of the anchor. All nine planes share one group, since the triangles
// find it open. Each triangle is level in itself, but a sloping direction sets the outer two at
// another height.
void TLPlaneFormation::addNine(const std::string& templateName, std::int32_t player, const Ogre::Vector3& anchor,
                               const Ogre::Vector3& direction, float spacing, float move, UnitList* list)
{
    const bool opened = openGroup(player);
    restartLoadingBar(9);
    const Frame f = frameOf(direction);
    const Ogre::Vector3 ahead = anchor + 2.0f * spacing * f.along;
    addTriangle(templateName, player, anchor, direction, spacing, move, list);
    addTriangle(templateName, player, ahead + 2.0f * spacing * f.across, direction, spacing, move, list);
    addTriangle(templateName, player, ahead - 2.0f * spacing * f.across, direction, spacing, move, list);
    closeGroup(opened);
}

void TLPlaneFormation::addThreeNines(const std::string& templateName, std::int32_t player,
                                     const Ogre::Vector3& anchor, const Ogre::Vector3& direction, float spacing,
                                     float move, bool ownGroups, UnitList* list)
{
    const bool opened = openGroup(player);
    restartLoadingBar(27);
    const Frame f = frameOf(direction);
    // A nine is 3 spacings deep, so starting the outer two at 5 leaves a gap of 2. Sideways they
    // cover 2 to 8 spacings from the middle.
    const Ogre::Vector3 ahead = anchor + 5.0f * spacing * f.along;
    for (const Ogre::Vector3& nine :
         {anchor, ahead + 5.0f * spacing * f.across, ahead - 5.0f * spacing * f.across})
    {
        leaveGroupForNext(ownGroups);
        addNine(templateName, player, nine, direction, spacing, move, list);
    }
    closeGroup(opened);
}

void TLPlaneFormation::addThreeRombsAndTwo(const std::string& templateName, std::int32_t player,
                                           const Ogre::Vector3& anchor, const Ogre::Vector3& direction,
                                           float spacing, float move, bool ownGroups, UnitList* list)
{
    const bool opened = openGroup(player);
    // Three rhombuses of 4 planes and two single ones make 14.
    restartLoadingBar(14);
    const Frame f = frameOf(direction);
    const Ogre::Vector3 ahead = anchor + 3.0f * spacing * f.along;
    leaveGroupForNext(ownGroups);
    addRomb(templateName, player, anchor, direction, spacing, move, list);
    // The other rhombuses make groups of their own, and the two single
    // planes join none, when every sub-formation is to have its own.
    leaveGroupForNext(ownGroups);
    addRomb(templateName, player, ahead + 2.0f * spacing * f.across, direction, spacing, move, list);
    Frame last = f;
    last.orientation = addRomb(templateName, player, ahead - 2.0f * spacing * f.across, direction, spacing, move,
                               list);
    // By now each rhombus that opened its own group has closed it, so the id is -1 for these two.
    // Without `ownGroups` the shared group is still open and they join it.
    makePlane(templateName, player, anchor - 3.0f * spacing * f.across, last, move, list);
    makePlane(templateName, player, anchor + spacing * f.along - 4.0f * spacing * f.across, last, move, list);
    closeGroup(opened);
}

// The triangles stand 100 higher than the pair, 2 spacings against `along` and 2 to either side.
// The pair gets a fresh id even without `ownGroups`, in which case both triangles share the first
// one. When this call opened no group, the pair takes no new id.
void TLPlaneFormation::addTwoTrianglesAndPair(const std::string& pairTemplate, const std::string& triangleTemplate,
                                              std::int32_t player, const Ogre::Vector3& anchor,
                                              const Ogre::Vector3& direction, float spacing, float move,
                                              bool ownGroups, UnitList* list)
{
    const bool opened = openGroup(player);
    restartLoadingBar(8);
    const Frame f = frameOf(direction);
    const Ogre::Vector3 behind = raised(anchor - 2.0f * spacing * f.along, 100.0f);
    for (const Ogre::Vector3& triangle : {behind - 2.0f * spacing * f.across, behind + 2.0f * spacing * f.across})
    {
        leaveGroupForNext(ownGroups);
        addTriangle(triangleTemplate, player, triangle, direction, spacing, move, list);
    }
    // The pair leads a group of its own.
    if (opened)
        takeNewGroup(player);
    makePlane(pairTemplate, player, anchor, f, move, list);
    makePlane(pairTemplate, player, anchor + spacing * f.along, f, move, list);
    closeGroup(opened);
}

void TLPlaneFormation::addSixNines(const std::string& first, const std::string& second, const std::string& third,
                                   std::int32_t player, const Ogre::Vector3& anchor, const Ogre::Vector3& direction,
                                   float spacing, float move, bool ownGroups, UnitList* list)
{
    const bool opened = openGroup(player);
    // Three triangles, two nines and three nines make 9 + 18 + 27 = 54.
    restartLoadingBar(54);
    const Frame f = frameOf(direction);
    Ogre::Vector3 g = raised(anchor, 225.0f);
    const Ogre::Vector3 ahead = g + 7.0f * spacing * f.along;
    for (const Ogre::Vector3& triangle : {g, ahead + 12.0f * spacing * f.across, ahead - 12.0f * spacing * f.across})
    {
        leaveGroupForNext(ownGroups);
        addTriangle(first, player, triangle, direction, spacing, move, list);
    }
    // Takes back the 225 added above, so these two nines fly at the anchor's height when the
    // direction is level. They cover 3 to 9 spacings to either side.
    g = raised(g + 3.0f * spacing * f.along, -225.0f);
    for (const Ogre::Vector3& nine : {g + 6.0f * spacing * f.across, g - 6.0f * spacing * f.across})
    {
        leaveGroupForNext(ownGroups);
        addNine(third, player, nine, direction, spacing, move, list);
    }
    // Now 3 + 8 = 11 spacings along and 150 above the anchor. Passing `ownGroups` on gives each of
    // the last three nines its own group as well.
    g = raised(g + 8.0f * spacing * f.along, 150.0f);
    leaveGroupForNext(ownGroups);
    addThreeNines(second, player, g, direction, spacing, move, ownGroups, list);
    closeGroup(opened);
}

void TLPlaneFormation::addEightNines(const std::string& first, const std::string& second, const std::string& third,
                                     std::int32_t player, const Ogre::Vector3& anchor,
                                     const Ogre::Vector3& direction, float spacing, float move, bool ownGroups,
                                     UnitList* list)
{
    const bool opened = openGroup(player);
    restartLoadingBar(72);
    const Frame f = frameOf(direction);
    Ogre::Vector3 h = anchor;
    leaveGroupForNext(ownGroups);
    addThreeNines(third, player, h, direction, spacing, move, ownGroups, list);
    // Three nines are 5 + 3 = 8 spacings deep, so the second block at 12 starts 4 behind the end
    // of the first.
    h = raised(h + 12.0f * spacing * f.along, 150.0f);
    leaveGroupForNext(ownGroups);
    addThreeNines(second, player, h, direction, spacing, move, ownGroups, list);
    // The last two nines stand level with the second block's start but at 150 + 75 = 225. At 12
    // spacings sideways they cover 9 to 15, outside the 8 that block reaches.
    h = raised(h, 75.0f);
    for (const Ogre::Vector3& nine : {h + 12.0f * spacing * f.across, h - 12.0f * spacing * f.across})
    {
        leaveGroupForNext(ownGroups);
        addNine(first, player, nine, direction, spacing, move, list);
    }
    closeGroup(opened);
}
