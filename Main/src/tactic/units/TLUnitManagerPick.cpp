// Which units lie under the mouse cursor or on a line of sight, which units
// a shot meets, and whether the local player may command his selection.
// Picking reads the camera and the cursor of this machine only; it changes
// nothing that the battle's logic reads.

#include "OgreExt/CursorOverlay.h"
#include "TLUnit.h"
#include "TLUnitComponent.h"
#include "TLUnitHost.h"
#include "TLUnitInterfaceView.h"
#include "TLUnitManager.h"

#include <OgreCamera.h>
#include <OgreOverlayContainer.h>
#include <OgreSceneNode.h>
#include <OgreSphere.h>

#include <algorithm>
#include <cmath>

namespace
{
// The hit bubbles of a picked model count with a twentieth of the unit's
// size added, so that thin parts can still be clicked.
constexpr float PICK_BUBBLE_SHARE = 0.05f;
// Handed to pickUnit by getUnitUnderCursor: a unit 10 or less from the camera is not picked.
constexpr float CURSOR_MIN_DISTANCE = 10.0f;
// Marks the threshold as not worked out yet. Worked-out values are above zero, so none can be
// mistaken for it, and the exact comparison holds because this same constant is assigned.
constexpr float NO_SHOT_MISS_THRESHOLD = -1.0f;
constexpr float NETWORK_SHOT_MISS_THRESHOLD = 0.5f;

// Shared by all callers and kept between calls until forgetShotMissThreshold resets it.
float gShotMissThreshold = NO_SHOT_MISS_THRESHOLD;

bool pickRayMeetsSphere(const Ogre::Ray& ray, const Ogre::Vector3& centre, float radius)
{
    const std::pair<bool, Ogre::Real> hit = ray.intersects(Ogre::Sphere(centre, radius));
    // Ogre also reports a sphere behind the origin as hit, at a negative distance, so the sign has
    // to be tested. An origin inside the sphere gives distance 0 and counts as a hit.
    return hit.first && hit.second >= 0.0f;
}

// Where the point shows on the camera's screen: x and y from 0 to 1, y down,
// as the cursor's position is given.
Ogre::Vector2 pickScreenPosition(const Ogre::Camera& camera, const Ogre::Vector3& world)
{
    // Ogre's product of a 4x4 matrix and a vector already divides by w, so x and y come out
    // between -1 and 1 for a point on the screen.
    const Ogre::Vector3 projected = camera.getProjectionMatrix() * (camera.getViewMatrix() * world);
    // The y axis is turned over: projected (-1, 1) becomes (0, 0), the top left corner, and (0, 0)
    // becomes (0.5, 0.5).
    return Ogre::Vector2((projected.x + 1.0f) * 0.5f, (1.0f - projected.y) * 0.5f);
}
}

// Appends to query.result without clearing it, so the caller starts with a fresh query.
void TLUnitManager::getUnitsOnRay(TLRayQuery& query) const
{
    for (TLUnit* unit : mActiveUnits)
        if (rayCatches(*unit, query))
            query.result.push_back(unit);
}

// Tests the cheap bounding sphere first and the mesh components only for units that pass it.
bool TLUnitManager::rayCatches(const TLUnit& unit, const TLRayQuery& query) const
{
    // One shared bit is enough; the unit need not carry the whole mask.
    if (query.filterByMask && (unit.Flags & query.flagMask) == 0)
        return false;
    const Ogre::SceneNode* node = unit.getSceneNode();
    const Ogre::Vector3& centre = node->_getDerivedPosition();
    float radius = unit.BoundingRadius + query.extraRadius;
    // Widens the sphere with distance, so that far units stay as easy to hit as near ones. At
    // distance 200 with percent 5 it adds 10; distances below 1 count as 1.
    if (query.percent > 0.0f)
        radius += std::max(1.0f, query.ray.getOrigin().distance(centre)) * query.percent * 0.01f;
    if (!pickRayMeetsSphere(query.ray, centre, radius))
        return false;
    // With no components to refine the answer, the sphere decides.
    if (unit.Components.empty())
        return true;
    // The ray is brought into the unit's own frame once, instead of moving each component's
    // bubbles into the world.
    const Ogre::Quaternion toModel = node->_getDerivedOrientation().Inverse();
    const Ogre::Ray local(toModel * (query.ray.getOrigin() - centre), toModel * query.ray.getDirection());
    // A unit of radius 40 gets 2 added to its bubbles, plus the query's own extra.
    const float bubbleExtra = PICK_BUBBLE_SHARE * unit.BoundingRadius + query.extraRadius;
    // The first mesh component that is hit settles it. Other kinds are passed over, so a unit that
    // has components but no mesh among them is not caught.
    for (auto it = unit.componentsBegin(); it != unit.componentsEnd(); ++it)
        if ((*it)->mPortKind == TLUnitComponent::PORT_MESH
            && (*it)->intersectsRayLocal(local, bubbleExtra, query.percent, false))
            return true;
    return false;
}

// Casts a ray from the camera through the world point under the cursor, then chooses among the
// caught units by closeness on the screen, not by distance from the camera. Returns null when
// there is no camera, no point or no suitable unit.
TLUnit* TLUnitManager::pickUnit(std::int32_t player, const Ogre::Vector3& cursor, const TLUnit* exclude,
                                float extraRadius, float minDistance, bool iconTest, bool enemyOnly,
                                float percent) const
{
    const TLUnitHost* host = TLUnitHost::get();
    const Ogre::Camera* camera = host != nullptr ? host->getMainCamera() : nullptr;
    Ogre::Vector3 point = Ogre::Vector3::ZERO;
    // A camera implies a host, so the call behind the first test is reached only with both
    // present. A point at the world's origin is taken as no point.
    if (camera == nullptr || !host->pickWorldPointUnder(cursor, point) || point == Ogre::Vector3::ZERO)
        return nullptr;
    const Ogre::Vector3 eye = camera->getDerivedPosition();
    Ogre::Vector3 direction = point - eye;
    if (direction.length() > 0.0f)
        direction.normalise();
    TLRayQuery query;
    query.ray = Ogre::Ray(eye, direction);
    query.flagMask = PICK_FLAGS;
    query.extraRadius = extraRadius;
    query.percent = percent;
    query.iconTest = iconTest;
    query.cursor = cursor;
    getUnitsOnRay(query);
    TLUnit* best = nullptr;
    // Far above any distance between two points on the screen, which is at most about 1.41 in
    // these units.
    float bestDistance = 10000.0f;
    for (TLUnit* unit : query.result)
    {
        if (!isPickCandidate(*unit, player, exclude, minDistance, enemyOnly, eye))
            continue;
        // The size counts everything the ray caught, including units refused above. A lone
        // candidate needs no comparison.
        if (query.result.size() == 1)
            return unit;
        const Ogre::Vector2 screen = pickScreenPosition(*camera, unit->getPosition());
        const float distance = screen.distance(Ogre::Vector2(cursor.x, cursor.y));
        // On a tie the unit caught earlier stays.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = unit;
        }
    }
    return best;
}

bool TLUnitManager::isPickCandidate(const TLUnit& unit, std::int32_t player, const TLUnit* exclude,
                                    float minDistance, bool enemyOnly, const Ogre::Vector3& eye) const
{
    if (&unit == exclude || unit.isDead() || (unit.Flags & TLUnit::UF_LEFT_BATTLE) != 0)
        return false;
    // A negative player switches this filter off, and enemyOnly with it. For player 2, enemyOnly
    // false keeps only units of player 2, and true keeps only those of other players.
    if (player >= 0 && (unit.getPlayerId() == player) == enemyOnly)
        return false;
    if (unit.getPosition().distance(eye) <= minDistance)
        return false;
    const TLUnitHost* host = TLUnitHost::get();
    const std::int32_t me = host != nullptr ? host->getMyPlayerNum() : 0;
    // The local player's view decides here, whichever player the filter above was given.
    return unit.isMine() || unit.isVisibleForPlayer(me);
}

TLUnit* TLUnitManager::getUnitUnderCursor(std::int32_t player, const TLUnit* exclude, float extraRadius,
                                          bool enemyOnly) const
{
    const OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    const Ogre::OverlayContainer* element = cursor != nullptr ? cursor->getCursorGui() : nullptr;
    if (element == nullptr)
        return nullptr;
    // The element's corner is the hot spot, moved to the mouse every frame.
    const Ogre::Vector3 at(element->getLeft(), element->getTop(), 0.0f);
    return pickUnit(player, at, exclude, extraRadius, CURSOR_MIN_DISTANCE, false, enemyOnly, 0.0f);
}

bool TLUnitManager::shotHits(TLUnit& unit, const TLShotQuery& query) const
{
    if (query.filterByMask && (unit.Flags & query.flagMask) == 0)
        return false;
    // A copy, because the turn below differs for each unit and must start from the shot's original
    // direction.
    Ogre::Ray ray = query.ray;
    if (TLUnit* shooter = query.shooter)
    {
        // The shot leaves along the shooter's aim, which leads the target;
        // against this unit it is turned by the angle between where the
        // weapon aims and where the unit is.
        const Ogre::Vector3 aim = shooter->getRootUnit(false)->getShootPoint(unit);
        const Ogre::Vector3 towardsAim = shooter->getPosition() - aim;
        const Ogre::Vector3 towardsUnit = shooter->getPosition() - unit.getPosition();
        // If the aim leads the unit by 10 degrees, the ray is turned back by 10. An aim point at
        // the origin, or a zero offset that has no direction, leaves the ray as it was.
        if (aim != Ogre::Vector3::ZERO && !towardsAim.isZeroLength() && !towardsUnit.isZeroLength())
            ray.setDirection(towardsAim.getRotationTo(towardsUnit) * ray.getDirection());
    }
    return pickRayMeetsSphere(ray, unit.getSceneNode()->_getDerivedPosition(),
                              unit.BoundingRadius + query.extraRadius);
}

void TLUnitManager::getUnitsOnShot(TLShotQuery& query) const
{
    for (TLUnit* unit : mActiveUnits)
        if (shotHits(*unit, query))
            query.result.push_back(unit);
}

void TLUnitManager::getAircraftOnBurst(const TLUnit& shooter, const Ogre::Ray& ray, float range,
                                      std::vector<TLUnit*>& out) const
{
    // The grid search around the shooter limits the candidates to the range; the test keeps
    // aircraft other than the shooter whose bounding sphere the ray meets.
    mUnitGrid.findNear(shooter.getPosition(), range, out, [&](const TLUnit& unit) {
        if ((unit.Flags & TLUnit::UF_IS_PLANE) == 0 || &unit == &shooter)
            return false;
        const std::pair<bool, Ogre::Real> met = ray.intersects(Ogre::Sphere(unit.getPosition(), unit.BoundingRadius));
        return met.first && met.second >= 0.0f;
    });
}

float TLUnitManager::getShotMissThreshold()
{
    const TLUnitHost* host = TLUnitHost::get();
    // Every peer must draw against the same threshold, whatever profile
    // each player has chosen.
    if (host != nullptr && host->hasNetClient())
        return NETWORK_SHOT_MISS_THRESHOLD;
    if (gShotMissThreshold == NO_SHOT_MISS_THRESHOLD)
    {
        std::int32_t difficulty = 0;
        if (host == nullptr || !host->getDifficulty(difficulty) || difficulty < 0)
            difficulty = 0;
        // Difficulty 0 gives 0.5, 1 gives 0.25 and 2 about 0.17. An unknown or negative difficulty
        // counts as 0, which also keeps the divisor at 1 or more.
        gShotMissThreshold = 0.5f / static_cast<float>(difficulty + 1);
    }
    return gShotMissThreshold;
}

// Needed after a change of difficulty, since the stored value would otherwise go on being
// returned.
void TLUnitManager::forgetShotMissThreshold() { gShotMissThreshold = NO_SHOT_MISS_THRESHOLD; }

bool TLUnitManager::canCommandSelection()
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->getDebugControlUnits())
        return true;
    const std::int32_t me = host != nullptr ? host->getMyPlayerNum() : 0;
    const TLUnitSelection& selection = getSelection(me);
    if (selection.empty())
        return false;
    const TLUnitInterfaceView* view = TLUnitInterfaceView::get();
    // Only the plain panel ties commands to the player's side. With another panel, or no view, any
    // selection that is not empty will do.
    if (view == nullptr || view->getActionPanel() != TLUnitInterfaceView::ActionPanel::PLAIN)
        return true;
    const std::int32_t side = host != nullptr ? host->getMySidePlayerNum() : 0;
    for (const auto& entry : selection.getMembers())
        if (entry.second->getPlayerId() == side)
            return true;
    // Nothing selected is on the player's side; the unit shown in the unit bar can still allow the
    // command.
    const TLUnit* barUnit = view->getUnitBarUnit(me);
    return barUnit != nullptr && barUnit->getPlayerId() == side;
}
