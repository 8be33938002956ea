#pragma once

#include "AbstractFormation.h"
#include "SLFormationAction.h"
#include "SLPathCostModel.h"
#include "SLRoute.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

class SLPathCostModel;

// The middle layer of every formation: what makes it move on the map.  Here
// the route rules it is given, its heading, the zone it is in, the base it
// stands on and the one it belongs to, how many enemy finders see it, and
// the orders it carries: a queue run front first and a list of orders that
// run beside it.  The formation owns its orders.  The full formation builds
// on it; only the formation manager creates formations.  Main thread only.
class MovableFormation : public AbstractFormation
{
public:
    static constexpr std::int32_t AIR_PATH_PROFILE = 0;
    static constexpr std::int32_t SEA_PATH_PROFILE = 1;

    explicit MovableFormation(const ObjectAttributeRef& typeNode = ObjectAttributeRef());
    ~MovableFormation() override;

    static constexpr const char* SECTION = "MovableFormation";
    // How a lost enemy's marker stays at its last known place.
    static constexpr float LOST_ENEMY_OPACITY = 0.5f;

    // Null does nothing.  At the front the action is activated at once and
    // the one it pushed back is activated again when it is current once
    // more; at the back only an action that is now alone is activated.
    void addAction(std::unique_ptr<SLFormationAction> action, bool front);
    // The routes disappear with the marker.
    void hide() override;
    // Every order and the route are dropped; the formation has no task.
    void stop();
    // Activated at once; null does nothing.
    void addParallelAction(std::unique_ptr<SLFormationAction> action);
    // Deletes every queued action; the formation has no role any more.
    void clearActions();
    void clearParallelActions();
    // Deletes a finished action, wherever it now stands in the queue (it may
    // have put others in front of itself); then the front is activated, also
    // when it had been activated as it was put there.  False when the queue
    // does not hold it.
    bool removeAction(const SLFormationAction* action);
    bool removeParallelAction(const SLFormationAction* action);
    // The first action from the front whose name is exactly `name`.
    SLFormationAction* findAction(const std::string& name) const;
    SLFormationAction* findParallelAction(const std::string& name) const;
    // The goal of the last action that is not done and has one.
    bool getLastGoalPosition(Ogre::Vector2& point) const;
    // Null for an empty queue.
    SLFormationAction* getCurrentAction() const { return mActions.empty() ? nullptr : mActions.front().get(); }
    std::size_t getActionCount() const { return mActions.size(); }
    std::size_t getParallelActionCount() const { return mParallelActions.size(); }
    // From the front.
    std::vector<SLFormationAction*> getActions() const;
    std::vector<SLFormationAction*> getParallelActions() const;

    // One minute of marching along the movement route; false in the minute
    // after the end was reached (the formation has arrived).
    bool move();
    // The course of the route's first leg; the marker turns with it.
    void updateCourse();
    // A loaded formation's new marker stands unturned: turns it to the
    // course the formation was saved with.
    void restoreCourse();
    // Moves the formation between the zones' sets as its position demands.
    void updateZone();
    void clearMovementRoute();
    SLRoute& getRoute() { return mRoute; }
    // The route drawn while the formation is selected: from its position
    // through the goals of its queue, or its movement route when the queue
    // leads nowhere.  Red where the owner has no base near its end.
    void showRoute();
    void hideRoutes();
    // A visible formation not yet selected takes the selection look and
    // shows its route.
    void select();
    // The selection look and both routes go.
    void deselect();
    // Map units the formation can still go; the lower layers carry no fuel.
    virtual float getFuelRange() const { return 0.0f; }
    // A search that fails stops the building where it got to.
    void buildRoute(SLRoute& route);
    // The route's cells under the chosen profile, goal first; a transporter
    // steers clear of its owner's dangers in that one search.  False without
    // a map, a profile or a route.
    bool findPathCells(const Ogre::Vector2& from, const Ogre::Vector2& to, std::vector<SLGridCell>& cells) const;
    SLRoute& getShownRoute() { return mShownRoute; }
    // How far along the route one of the owner's bases can still be reached
    // with `range`; no limit for a route of fewer than two points, none at
    // all for an owner without bases.
    float getSafeRouteLength(const SLRoute& route, float range) const;

    // The position of a base near the point; false when there is none.
    using NearestBase = std::function<bool(const Ogre::Vector2& point, Ogre::Vector2& base)>;
    static constexpr float UNLIMITED_ROUTE = 1000000.0f;
    static constexpr float SAFE_ROUTE = 10000000.0f;
    // The walk behind getSafeRouteLength, in steps of 10 map units.
    static float safeRouteLength(const std::vector<Ogre::Vector2>& points, float range, const NearestBase& nearestBase);

    // True on the circle's edge too.
    bool isWithin(const Ogre::Vector2& point, float radius) const;

    // One enemy finder more (`up`) or fewer sees the formation; `reset`
    // forgets them all.  An enemy's marker shows from the first finder on
    // and stays half seen at the last known place once none is left.  In a
    // mission or in debug mode nothing is ever lowered.
    void changeDetection(bool up, bool reset);

    // The section "MovableFormation" with the lower layer, the route and the
    // orders.  False when the route could not be saved.
    bool save(const ObjectAttributeRef& parent) const override;
    // False without "PFStrategy" or a readable route.  Orders of a type no
    // longer known are dropped; the rest belong to this formation whatever
    // actor they were saved with, and are not activated again.
    bool load(const ObjectAttributeRef& parent) override;

    // The path finder's model of that index (0 air, 1 sea) and true; another
    // index leaves no model and gives false.  Without a path finder nothing
    // changes and the answer is false.
    bool setPathProfile(std::int32_t index);
    // Null until a profile is chosen.
    SLPathCostModel* getPathProfile() const { return mPathProfile; }
    // The index of the chosen model; -1 without one.
    std::int32_t getPathProfileIndex() const { return mPathProfileIndex; }

    // Radians in [0, 2π).
    float getCourse() const { return mCourse; }
    void setCourse(float course) { mCourse = course; }
    std::int32_t getZoneId() const { return mZoneId; }
    void setZoneId(std::int32_t zoneId) { mZoneId = zoneId; }
    // -1 at sea or in the air.
    std::int32_t getBaseId() const { return mBaseId; }
    void setBaseId(std::int32_t baseId) { mBaseId = baseId; }
    // The home base; -1 for none.
    std::int32_t getRegBaseId() const { return mRegBaseId; }
    void setRegBaseId(std::int32_t baseId) { mRegBaseId = baseId; }
    // The number of enemy finders that see the formation; never below 0.
    std::int32_t getVisibleForEnemy() const { return mIsVisibleForEnemy; }
    void setVisibleForEnemy(std::int32_t count) { mIsVisibleForEnemy = count < 0 ? 0 : count; }

protected:
    SLPathCostModel* mPathProfile = nullptr;
    std::int32_t mPathProfileIndex = -1;
    float mCourse = 0.0f;
    std::int32_t mZoneId = -1;
    std::int32_t mBaseId = -1;
    std::int32_t mRegBaseId = -1;
    std::int32_t mIsVisibleForEnemy = 0;
    SLRoute mRoute;
    SLRoute mShownRoute;
    std::deque<std::unique_ptr<SLFormationAction>> mActions;
    std::list<std::unique_ptr<SLFormationAction>> mParallelActions;

    // The position of the owner's base nearest to the point; false when the
    // owner has none.
    virtual bool findOwnBaseNear(const Ogre::Vector2& point, Ogre::Vector2& base) const;

private:
    // The marker's order icons follow every change of the orders at once,
    // not only at the next refresh of all panels.
    void refreshOrderIcons();
    void dropActions();
    // Sets `Course` and turns the marker by the change.
    void turnTo(float heading);
    void loadActions(const ObjectAttributeRef& section, const char* name, bool parallel);
};
