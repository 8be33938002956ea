/*
 * Gives a formation its order queue, its march along a route, its selection drawing and its saved
 * state. The front of mActions is the active order; orders in mParallelActions run beside the
 * queue and are activated as soon as they are added. move() walks mRoute, while mShownRoute is a
 * separate path built from the queued goals for display and advanced in step. Position changes
 * made by move() are followed by updateZone(), which keeps the zones' formation lists in line with
 * mZoneId.
 */
#include "MovableFormation.h"

#include "Attribute.h"
#include "Log.h"
#include "SLFormationActionFactory.h"
#include "SLFormationFish.h"
#include "SLGridMap.h"
#include "SLGridPathFinder.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLZoneBases.h"
#include "SLStrategMap.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "StringUtils.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <algorithm>

namespace
{
template <class Container>
SLFormationAction* findActionNamed(const Container& actions, const std::string& name)
{
    for (const auto& action : actions)
        if (action->getName() == name)
            return action.get();
    return nullptr;
}

// The pointers stay owned by the container and dangle once their action is removed.
template <class Container>
std::vector<SLFormationAction*> listActions(const Container& actions)
{
    std::vector<SLFormationAction*> list;
    for (const auto& action : actions)
        list.push_back(action.get());
    return list;
}

// Children are named "0", "1", "2" in queue order, which is how loadActions() finds them again. An
// empty list writes no node, and loading takes a missing node as no actions.
template <class Container>
void saveActionList(const ObjectAttributeRef& section, const char* name, const Container& actions)
{
    if (actions.empty())
        return;
    const ObjectAttributeRef list = getChildObject(section, name, true);
    std::uint32_t position = 0;
    for (const auto& action : actions)
        action->save(getChildObject(list, uintToString(position++), true));
}
}

MovableFormation::MovableFormation(const ObjectAttributeRef& typeNode) : AbstractFormation(typeNode) {}

MovableFormation::~MovableFormation()
{
    // Half destroyed, the formation must not be looked at by its marker.
    dropActions();
    // After the swap the member is already empty while the actions are destroyed at the end of
    // this scope. Icons are not refreshed here, unlike in clearParallelActions().
    std::list<std::unique_ptr<SLFormationAction>> doomed;
    doomed.swap(mParallelActions);
}

void MovableFormation::refreshOrderIcons()
{
    if (SLFormationFish* fish = getFish())
        fish->rebuildIcons();
}

bool MovableFormation::setPathProfile(std::int32_t index)
{
    if (!theSLGridPathFinder)
        return false;
    // An index without a cost model clears the profile and stores -1; findPathCells() then finds
    // no way until a valid one is set.
    mPathProfile = theSLGridPathFinder->getCostModel(index);
    mPathProfileIndex = mPathProfile ? index : -1;
    return mPathProfile != nullptr;
}

void MovableFormation::addAction(std::unique_ptr<SLFormationAction> action, bool front)
{
    if (!action)
        return;
    // Taken before the move, which leaves the unique_ptr empty.
    SLFormationAction* added = action.get();
    if (front)
    {
        mActions.push_front(std::move(action));
        // Activation may add further orders in front: activating a GoToBaseAction turns the queue
        // [GoToBase] into [GoToPoint, GoToBase]. The action must therefore already be in the queue
        // at this point.
        added->activate();
    }
    else
    {
        mActions.push_back(std::move(action));
        // Behind other orders the action stays inactive; removeAction() activates it when it
        // reaches the front.
        if (mActions.size() == 1)
            added->activate();
    }
    refreshOrderIcons();
}

void MovableFormation::addParallelAction(std::unique_ptr<SLFormationAction> action)
{
    if (!action)
        return;
    SLFormationAction* added = action.get();
    mParallelActions.push_back(std::move(action));
    added->activate();
    refreshOrderIcons();
}

void MovableFormation::dropActions()
{
    // An action's destructor may look at the queue; it must not find itself.
    std::deque<std::unique_ptr<SLFormationAction>> doomed;
    doomed.swap(mActions);
    doomed.clear();
    // Comes after the destructors, since GoToBaseAction's destructor still asks for the role to
    // sign off a transporter.
    mRole = 0;
}

void MovableFormation::clearActions()
{
    dropActions();
    refreshOrderIcons();
}

void MovableFormation::clearParallelActions()
{
    std::list<std::unique_ptr<SLFormationAction>> doomed;
    doomed.swap(mParallelActions);
    doomed.clear();
    refreshOrderIcons();
}

bool MovableFormation::removeAction(const SLFormationAction* action)
{
    const auto found = std::find_if(mActions.begin(), mActions.end(),
                                    [action](const auto& queued) { return queued.get() == action; });
    if (found == mActions.end())
        return false;
    // Taken out of the queue first and destroyed second, so the destructor sees a queue without
    // its own action.
    std::unique_ptr<SLFormationAction> doomed = std::move(*found);
    mActions.erase(found);
    doomed.reset();
    // The front is activated even if the removed action stood further back, so an active order can
    // be activated again. An activate() must bear that, as GoToBaseAction does with its flag.
    if (!mActions.empty())
        mActions.front()->activate();
    refreshOrderIcons();
    return true;
}

bool MovableFormation::removeParallelAction(const SLFormationAction* action)
{
    const auto found = std::find_if(mParallelActions.begin(), mParallelActions.end(),
                                    [action](const auto& listed) { return listed.get() == action; });
    if (found == mParallelActions.end())
        return false;
    std::unique_ptr<SLFormationAction> doomed = std::move(*found);
    mParallelActions.erase(found);
    doomed.reset();
    refreshOrderIcons();
    return true;
}

SLFormationAction* MovableFormation::findAction(const std::string& name) const
{
    return findActionNamed(mActions, name);
}

SLFormationAction* MovableFormation::findParallelAction(const std::string& name) const
{
    return findActionNamed(mParallelActions, name);
}

std::vector<SLFormationAction*> MovableFormation::getActions() const
{
    return listActions(mActions);
}

std::vector<SLFormationAction*> MovableFormation::getParallelActions() const
{
    return listActions(mParallelActions);
}

bool MovableFormation::getLastGoalPosition(Ogre::Vector2& point) const
{
    // Searched from the back, so the result is where the formation will end up after its queued
    // orders; done orders and those without a goal are passed over.
    for (auto action = mActions.rbegin(); action != mActions.rend(); ++action)
        if (!(*action)->isDone() && (*action)->getGoalPosition(point))
            return true;
    return false;
}

bool MovableFormation::move()
{
    // The count is taken before the advance and decides the whole turn: two or more points are a
    // march, one is the arrival, none means standing still.
    const std::size_t count = mRoute.getPointCount();
    if (count >= 2)
    {
        const float scale = theSLStrategMap != nullptr ? theSLStrategMap->getScale() : 1.0f;
        // One strategic minute of travel: the route walks seconds.
        const bool passed = mRoute.advance(60.0f, mSpeed, scale);
        // A new course needs a leg beyond the passed point; on a route of two points there is
        // none, so the old heading stays.
        if (passed && count >= 3)
            updateCourse();
        mShownRoute.advance(60.0f, mSpeed, scale);
        const Ogre::Vector2 first = mRoute.getPoints().front();
        setPosition(first.x, first.y);
    }
    else if (count == 1)
    {
        // The arrival turn puts the formation exactly on the last point and drops the route, so
        // the next call finds no points.
        const Ogre::Vector2 last = mRoute.getPoints().front();
        setPosition(last.x, last.y);
        clearMovementRoute();
    }
    updateZone();
    // False is returned only in the arrival turn; a formation without a route gets true.
    return count != 1;
}

void MovableFormation::updateCourse()
{
    turnTo(mRoute.getCourse());
}

void MovableFormation::restoreCourse()
{
    // The saved course, even on a route: the route's first leg was measured
    // from where the formation stood when it last turned, and measured again
    // from where it stands now it would differ in the last digits, so the
    // loaded campaign would not save as it was saved.
    const float saved = mCourse;
    // turnTo() yaws the marker by the difference to mCourse, so starting from 0 applies the whole
    // saved angle to a marker that has not been turned yet.
    mCourse = 0.0f;
    turnTo(saved);
}

void MovableFormation::turnTo(float heading)
{
    // The difference is brought into one positive turn: from 6.0 to 0.5 gives -5.5, plus a full
    // circle about 0.78. A positive difference just short of a full circle counts as no turn.
    float turn = heading - mCourse;
    if (turn < 0.0f)
        turn += Ogre::Math::TWO_PI;
    else if (turn >= Ogre::Math::TWO_PI)
        turn -= Ogre::Math::TWO_PI;
    else if (turn >= Ogre::Math::TWO_PI - 0.0001f)
        turn = 0.0f;
    // Stored even without a marker. With one, mCourse has to match the marker's yaw, because the
    // rotation below is relative.
    mCourse = heading;
    SLFormationFish* fish = getFish();
    if (fish != nullptr && fish->getNode() != nullptr)
        fish->getNode()->yaw(-Ogre::Radian(turn), Ogre::Node::TS_LOCAL);
}

void MovableFormation::updateZone()
{
    const std::int32_t zone =
        theSLStrategMap != nullptr ? theSLStrategMap->getZoneIdAt(Ogre::Vector3(mPosX, 0.0f, mPosY)) : -1;
    // Prevents linking the formation twice into the list of the zone it is already in.
    if (zone == mZoneId)
        return;
    if (mZoneId != -1 && theSLZoneManager != nullptr)
        if (const std::shared_ptr<SLZone> old = theSLZoneManager->getZone(mZoneId))
            old->getFormations().unlink(this);
    if (zone != -1 && theSLZoneManager != nullptr)
        if (const std::shared_ptr<SLZone> next = theSLZoneManager->getZone(zone))
            next->getFormations().link(this);
    // Changed last, because the old id is needed above to unlink from the zone being left.
    mZoneId = zone;
}

void MovableFormation::clearMovementRoute()
{
    mRoute.clear();
    mRoute.clearLines();
    // Without a marker there is nothing on the map to draw for.
    if (mFishId != -1)
        mRoute.draw();
}

bool MovableFormation::findOwnBaseNear(const Ogre::Vector2& point, Ogre::Vector2& base) const
{
    const SLPlayer* player = theSLMainAI != nullptr ? theSLMainAI->getPlayer(getPlayerId()) : nullptr;
    const std::int32_t baseId = player != nullptr ? player->getNearestBase(point.x, point.y) : -1;
    return baseId != -1 && SLZoneBases::get() != nullptr && SLZoneBases::get()->getPosition(baseId, base);
}

// Measures how far along the points a formation can go and still get back to a base. The route is
// walked in steps of 10: the base distance is taken at the step's end, the fuel left at its start.
// On a straight route of 100 away from a base at its start, with range 100, step 4 compares 50
// with 60 and goes on; step 5 compares 60 with 50, and the result is 50.
float MovableFormation::safeRouteLength(const std::vector<Ogre::Vector2>& points, float range,
                                        const NearestBase& nearestBase)
{
    if (points.size() < 2)
        return UNLIMITED_ROUTE;
    float walked = 0.0f;
    for (std::size_t index = 1; index < points.size(); ++index)
    {
        const Ogre::Vector2 leg = points[index] - points[index - 1];
        const float length = leg.length();
        // Two equal points would otherwise divide by zero below.
        if (length == 0.0f)
            continue;
        const Ogre::Vector2 direction = leg / length;
        for (int step = 0; 10.0f * float(step) < length; ++step)
        {
            const float along = 10.0f * float(step);
            const Ogre::Vector2 probe = points[index - 1] + direction * (along + 10.0f);
            Ogre::Vector2 base;
            // With no base to return to, no part of the route counts as safe.
            if (!nearestBase(probe, base))
                return 0.0f;
            if (probe.distance(base) >= range - (walked + along))
                return walked + along;
        }
        walked += length;
    }
    return SAFE_ROUTE;
}

float MovableFormation::getSafeRouteLength(const SLRoute& route, float range) const
{
    return safeRouteLength(route.getPoints(), range, [this](const Ogre::Vector2& point, Ogre::Vector2& base) {
        return findOwnBaseNear(point, base);
    });
}

void MovableFormation::buildRoute(SLRoute& route)
{
    // The route is emptied before anything is read, so it must not be mRoute itself, whose points
    // the fallback at the end copies.
    route.clear();
    route.clearLines();
    route.removeDrawing();
    Ogre::Vector2 from(mPosX, mPosY);
    route.addPoint(from);
    for (const auto& action : mActions)
    {
        Ogre::Vector2 goal;
        // Orders without a goal add no leg; the next one with a goal continues from the last goal
        // reached.
        if (!action->getGoalPosition(goal))
            continue;
        // The first and last cells are left out in favour of the exact positions: of five cells
        // the loop adds 3, 2 and 1. With one or two cells it starts at 0 and adds none, so the
        // unsigned index never wraps.
        std::vector<SLGridCell> cells;
        // A leg without a path ends the building; the legs before it stay in the route.
        if (!findPathCells(from, goal, cells) || cells.empty())
            return;
        // The search gives its cells goal first.
        for (std::size_t index = cells.size() > 1 ? cells.size() - 2 : 0; index >= 1; --index)
            route.addPoint(theSLStrategMap->gridCellToMap(cells[index]));
        route.addPoint(goal);
        from = goal;
    }
    if (route.getPointCount() >= 2)
        return;
    // No order gave a leg, so the route being marched is shown instead.
    route.clear();
    for (const Ogre::Vector2& point : mRoute.getPoints())
        route.addPoint(point);
}

void MovableFormation::showRoute()
{
    buildRoute(mShownRoute);
    Ogre::Vector2 last(NO_POSITION, NO_POSITION);
    mShownRoute.getLastPoint(last);
    Ogre::Vector2 base;
    // Without a base of its own to fall back on, the first piece is drawn red and gets no limit.
    if (!findOwnBaseNear(last, base))
        mShownRoute.setColour(0, Ogre::ColourValue(1.0f, 0.0f, 0.0f, 1.0f));
    else
    {
        // The first piece is as far as the fuel still brings the formation
        // back to one of its bases; the rest is drawn in the warning colour.
        mShownRoute.setColour(0, Ogre::ColourValue(1.0f, 1.0f, 0.5f, 1.0f));
        mShownRoute.setPieceLimit(0, getSafeRouteLength(mShownRoute, getFuelRange()));
    }
    mShownRoute.draw();
    if (findAction("Patrol") != nullptr)
        mShownRoute.createPatrolSign(mId);
}

void MovableFormation::select()
{
    // A formation that is hidden cannot be selected; a second selection would build and draw the
    // route again.
    if (!mIsVisible || mSelected)
        return;
    if (SLFormationFish* fish = getFish())
        fish->select();
    mSelected = true;
    showRoute();
}

void MovableFormation::deselect()
{
    if (!mSelected)
        return;
    // A formation whose marker is gone must still let go of its selection,
    // or every later order would draw its route again.
    if (SLFormationFish* fish = getFish())
    {
        fish->deselect();
        fish->updateLook();
    }
    mSelected = false;
    hideRoutes();
}

void MovableFormation::hideRoutes()
{
    // Only the drawing goes. The points of mRoute remain, so a deselected formation marches on.
    mRoute.clearLines();
    mShownRoute.clearLines();
    mShownRoute.removeDrawing();
}

bool MovableFormation::isWithin(const Ogre::Vector2& point, float radius) const
{
    const float dx = point.x - mPosX;
    const float dy = point.y - mPosY;
    // Squares are compared to save the root, and the border belongs to the circle: radius 3 and a
    // distance of 3 give 9 >= 9.
    return radius * radius >= dx * dx + dy * dy;
}

// Counts how many times the formation is currently detected and shows or hides its marker when
// that count leaves or reaches zero. Each call with up has to be matched by one without it, or by
// a reset.
void MovableFormation::changeDetection(bool up, bool reset)
{
    const SLLevelHost* host = SLLevelHost::get();
    // In mission and debug mode detections are never taken back, so what was seen once stays seen;
    // this also stops a reset that comes without up.
    if (!up && (host->isMissionMode() || host->isDebugMode()))
        return;
    if (reset)
        mIsVisibleForEnemy = 0;
    else if (up)
        ++mIsVisibleForEnemy;
    else if (--mIsVisibleForEnemy < 0)
    {
        // A loss without a detection before it is undone, and nothing fades.
        mIsVisibleForEnemy = 0;
        return;
    }
    // The local player's own formations keep the count but are not shown or hidden by it.
    if (theSLMainAI != nullptr && getPlayerId() == theSLMainAI->getMyPlayerId())
        return;
    // Only the step from 0 to 1 shows the marker; further detections just raise the count.
    if (up && mIsVisibleForEnemy == 1)
    {
        show();
        if (SLFormationFish* fish = getFish())
        {
            fish->restoreLook();
            fish->resetHeading();
        }
        // The marker's heading was just reset, so the course starts from 0 as well; otherwise
        // turnTo() would yaw by the wrong difference.
        mCourse = 0.0f;
        updateCourse();
    }
    if (mIsVisibleForEnemy == 0 && mIsVisible)
    {
        // Cleared before the fade starts, so select() refuses the formation while its marker is
        // still fading.
        mIsVisible = false;
        if (SLFormationFish* fish = getFish())
            fish->startFade(LOST_ENEMY_OPACITY);
    }
}

bool MovableFormation::save(const ObjectAttributeRef& parent) const
{
    if (!parent)
    {
        logError("MovableFormation::save", "no parent node for formation " + intToString(mId));
        return false;
    }
    // The old section goes as a whole: empty action lists write no node, so a list from an earlier
    // save would otherwise survive and be loaded again.
    parent->removeChild(SECTION);
    const ObjectAttributeRef section = getChildObject(parent, SECTION, true);
    // Copies for the exchange helper, which takes writable references in both directions.
    std::int32_t zoneId = mZoneId, baseId = mBaseId, regBaseId = mRegBaseId, seen = mIsVisibleForEnemy;
    float course = mCourse;
    exchangeChildValue<IntegerAttribute>(section, "ZoneId", zoneId, false);
    exchangeChildValue<FloatAttribute>(section, "Course", course, false);
    exchangeChildValue<IntegerAttribute>(section, "BaseId", baseId, false);
    exchangeChildValue<IntegerAttribute>(section, "RegBaseId", regBaseId, false);
    exchangeChildValue<IntegerAttribute>(section, "IsVisibleForEnemy", seen, false);
    AbstractFormation::save(section);
    std::int32_t profile = mPathProfileIndex;
    exchangeChildValue<IntegerAttribute>(section, "PFStrategy", profile, false);
    if (!mRoute.save(section))
        return false;
    saveActionList(section, "Actions", mActions);
    saveActionList(section, "ParallelActions", mParallelActions);
    if (mFishId != -1)
    {
        SLFormationFish* fish = const_cast<MovableFormation*>(this)->getFish();
        float opacity = fish != nullptr ? fish->getOpacity() : 0.0f;
        exchangeChildValue<FloatAttribute>(section, "FishOpacity", opacity, false);
    }
    return true;
}

bool MovableFormation::load(const ObjectAttributeRef& parent)
{
    const ObjectAttributeRef section = getChildObject(parent, SECTION, false);
    if (!section)
    {
        logError("MovableFormation::load", "formation " + intToString(mId) + " has no '" + SECTION + "' section");
        return false;
    }
    exchangeChildValue<IntegerAttribute>(section, "ZoneId", mZoneId, true);
    exchangeChildValue<FloatAttribute>(section, "Course", mCourse, true);
    exchangeChildValue<IntegerAttribute>(section, "BaseId", mBaseId, true);
    exchangeChildValue<IntegerAttribute>(section, "RegBaseId", mRegBaseId, true);
    exchangeChildValue<IntegerAttribute>(section, "IsVisibleForEnemy", mIsVisibleForEnemy, true);
    AbstractFormation::load(section);
    // The path profile is required: unlike the values above, its absence makes the load fail.
    const SharedRef<IntegerAttribute> profile = getChildAttribute<IntegerAttribute>(section, "PFStrategy", false);
    if (!profile)
    {
        logError("MovableFormation::load", "formation " + intToString(mId) + " has no 'PFStrategy'");
        return false;
    }
    // The index is kept even when no path finder exists yet; with one, setPathProfile() resolves
    // it and may replace it by -1.
    mPathProfileIndex = profile->readValue();
    if (theSLGridPathFinder)
        setPathProfile(mPathProfileIndex);
    if (!mRoute.load(section))
        return false;
    loadActions(section, "Actions", false);
    loadActions(section, "ParallelActions", true);
    return true;
}

void MovableFormation::loadActions(const ObjectAttributeRef& section, const char* name, bool parallel)
{
    const ObjectAttributeRef list = getChildObject(section, name, false);
    if (!list)
        return;
    const std::size_t count = list->childCount();
    for (std::size_t position = 0; position < count; ++position)
    {
        const ObjectAttributeRef entry = getChildObject(list, uintToString(std::uint32_t(position)), false);
        const SharedRef<StringAttribute> typeName =
            entry ? getChildAttribute<StringAttribute>(entry, "Name", false) : SharedRef<StringAttribute>();
        std::unique_ptr<SLFormationAction> action =
            typeName ? theSLFormationActionFactory().create(typeName->readValue()) : nullptr;
        // An entry without a name or of a type the factory does not make is skipped; the others
        // keep their order.
        if (!action)
            continue;
        // The actor is set before load(), so the action can already use its formation while it
        // reads.
        action->setActor(this);
        action->load(entry);
        // Pushed directly instead of through addAction(), which would activate the orders during
        // loading and could put new marches in front of them.
        if (parallel)
            mParallelActions.push_back(std::move(action));
        else
            mActions.push_back(std::move(action));
    }
}

bool MovableFormation::findPathCells(const Ogre::Vector2& from, const Ogre::Vector2& to,
                                     std::vector<SLGridCell>& cells) const
{
    // Checked before the overlay is set, because only a search that really runs takes it away
    // again.
    if (theSLStrategMap == nullptr || mPathProfile == nullptr)
        return false;
    // The search takes the overlay away again on every way out.
    const SLPlayer* owner =
        isTransporter() && theSLMainAI != nullptr ? theSLMainAI->getPlayer(getPlayerId()) : nullptr;
    // Only transporters plan with the owner's danger map; other formations search on the plain
    // cost model.
    if (owner != nullptr)
        mPathProfile->setOverlay(&owner->getDangerMap());
    return theSLStrategMap->findPath(from, to, cells, *mPathProfile);
}
