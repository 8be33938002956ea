#pragma once

#include "ObjectAttribute.h"
#include "SLAITask.h"
#include "SLAITaskList.h"
#include "TrackedObject.h"

#include <OgreVector.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class AbstractFormation;
class LineBatch;
class SLBase;
class SLFormation;
class SLPlayer;
class SLZone;
class TrackingTarget;

namespace Ogre
{
class SceneNode;
}

// The armed forces of one player, owned by it: the register of the player's
// formations and of its root formations (those without a parent formation),
// from which a destroyed formation drops out by itself, and the line batch
// "FormLinks" + player id in which the map's markers draw the links between
// the player's linked formations.  Made with its player, which must already
// be known by name to SLMainAI.  Main thread only.
class SLStrategist
{
public:
    // `config` is the player's "ArmedForces" node (may be null).  The link
    // batch is made only when the strategic scene and the lines manager exist.
    SLStrategist(SLPlayer& player, const ObjectAttributeRef& config);
    ~SLStrategist();
    SLStrategist(const SLStrategist&) = delete;
    SLStrategist& operator=(const SLStrategist&) = delete;

    SLPlayer& getPlayer() const { return mPlayer; }
    const ObjectAttributeRef& getConfig() const { return mConfig; }
    TrackedObject& getFormations() { return mFormations; }
    TrackedObject& getRootFormations() { return mRootFormations; }
    const TrackedObject& getFormations() const { return mFormations; }
    const TrackedObject& getRootFormations() const { return mRootFormations; }
    // A formation that became a child of another: it leaves the root set and
    // forgets it.  False when it was not a root formation.
    bool removeRootFormation(TrackingTarget* formation);
    // Lists the formation as the player's, among the roots too with `root`;
    // listing it again changes nothing.  Null does nothing.
    void registerFormation(SLFormation* formation, bool root);
    // The formation leaves both lists (it went to another player).
    void forgetFormation(SLFormation* formation);

    // The mass-destruction weapon as "StrategLevel.Strategist." + the
    // player's name + "WMD" gives it.
    struct WeaponsPlan
    {
        std::string ammo;
        std::int32_t prodCount = 0;
        std::int32_t zonePopulation = 0;
        std::int32_t maxDistToTarget = 0;
        std::string carriers;
    };
    // False, warned of once a run, when the plan or a child it needs is
    // missing ("Carriers" only `forStrike`).
    bool readWeaponsPlan(WeaponsPlan& plan, bool forStrike) const;
    // With the weapon researched, the main base orders its stock when it has
    // none, and otherwise ships all of it to the own base nearest a drawn
    // populous foreign base within range.
    void updateWMD();
    // The nearest foreign base in a populous enemy zone in range of `base`;
    // null when none.
    SLBase* findWMDTarget(const SLBase& base) const;

    // What a root formation does in one strategic minute: its own step
    // unless another is installed (an empty one steps nothing).  Returns the
    // step it replaced.
    using FormationStep = std::function<void(SLFormation&)>;
    static FormationStep setFormationStep(FormationStep step);

    // The planning of the strategist's minute, one entry a step; an empty
    // entry lets its minutes pass without it.  The random bonus runs when
    // the minute's draw hits the minute, the weapons plan every 43000
    // minutes for a computer player, the capture plan every 1440 and the
    // task step every 30 minutes.
    struct PlanningSteps
    {
        std::function<void(SLStrategist&)> randomBonus;
        std::function<void(SLStrategist&)> weaponsPlan;
        std::function<void(SLStrategist&)> capturePlan;
        std::function<void(SLStrategist&)> taskStep;
    };
    // Returns the steps it replaced.
    static PlanningSteps setPlanningSteps(PlanningSteps steps);

    // One strategic minute (`minute` is the minute counter): one draw of
    // the synchronised stream whatever it leads to, the planning steps due,
    // then every root formation steps once, in id order; children step
    // through their roots.  Destroying formations is put off until the
    // player's step is over.  Every 50th minute the markers' panels are
    // refreshed.
    void update(std::uint32_t minute);

    // A formation of the prototype with its units, the player's, at the map
    // point: marked, shown to whoever may see it, in its zone, listed.  Null
    // (logged) when the prototype cannot be made.  A point off the map or
    // outside every zone leaves the formation unplaced (logged).
    SLFormation* createFormation(const std::string& prototype, float x, float y);
    // A formation of the prototype (a node under "Formations") without
    // country, position, units or children (filling it from its contents
    // makes those), for forming and splitting: it becomes the
    // player's, seeks its paths as a ship does and is hidden from the local
    // player unless seen.  Null (logged) when nothing could be made.
    SLFormation* addNewFormation(const std::string& prototype);

    // "Strategist" under `parent`: every listed formation's record, then
    // "Formations" (their ids, ascending), "ExecutedScripts" and "Tasks".
    bool save(const ObjectAttributeRef& parent) const;
    // False without "Strategist" (nothing changes) or without
    // "ExecutedScripts" (the formations are back by then).  Formations must
    // be loaded first; an id naming none is skipped with a warning.  Root
    // formations get their markers, zones and courses back.
    bool load(const ObjectAttributeRef& parent);

    // Among the bases of the formation's owner within `range` of `from`, in
    // id order, the one nearest to `to` (the first of equals); -1 when none,
    // or when every one lies 100000 or more from `to`.
    std::int32_t findRefuelBase(const SLFormation& formation, float range, const Ogre::Vector2& from,
                                const Ogre::Vector2& to) const;

    // The player's free transporters keyed by their distance from `point`,
    // nearest first: root formations marked as transporters, with units,
    // without task, not yet carrying cargo orders and not held on a base by
    // work at its docks.
    void collectIdleTransports(const Ogre::Vector2& point, std::multimap<float, SLFormation*>& out) const;

    // Every base not of this player keyed by its squared distance from the
    // point.
    void collectForeignBases(const Ogre::Vector2& point, std::multimap<float, SLBase*>& out) const;
    // The other players' root formations that are seen, keyed by their
    // distance from the point; players in id order.
    void collectVisibleEnemyFormations(const Ogre::Vector2& point, std::multimap<float, SLFormation*>& out) const;
    // The zones of `owner` with a base, keyed by the squared distance of the
    // base from the point.
    void collectOwnZones(const Ogre::Vector2& point, std::multimap<float, std::int32_t>& out,
                         std::uint8_t owner) const;
    // A zone of this player, or failing that an ownerless zone, in which a
    // formation of another player moves unseen: the first owned one in zone
    // order; else the ownerless one nearest to this player's bases (none
    // without a base).  Null when there is no such zone.
    std::shared_ptr<SLZone> findEnemyActivityZone() const;
    // The same walk, but every ownerless zone counts as far as any other
    // from the point: the first owned zone, else the first ownerless one.
    std::shared_ptr<SLZone> findThreatenedZone(const Ogre::Vector2& point) const;
    // Every crew of the player's formations gains `percent` hundredths of
    // mood (kept within 0.01 and 1).
    void changeFormationsMood(float percent) const;

    // The strategist owns the task from now on; null does nothing.
    void addTask(std::unique_ptr<SLAITask> task);
    std::size_t getTaskCount() const { return mTasks.size(); }
    const SLAITaskList& getTasks() const { return mTasks; }
    // Every task held when the step begins steps once, in the order of
    // making; a finished one leaves and is destroyed.
    void updateTasks() { mTasks.step(); }
    // A stopped formation gives up its task: the first task it carries out
    // is deleted, its zone is no longer under capture and the formation is
    // left without task and role.  False, changing nothing, when no task
    // uses it.
    bool onFormationStopped(AbstractFormation& formation);

    // Zones a capture task of this player aims at; not saved, the loaded
    // capture tasks name them again.
    void addZoneUnderCapture(std::int32_t zoneId) { mZonesUnderCapture.insert(zoneId); }
    void removeZoneUnderCapture(std::int32_t zoneId) { mZonesUnderCapture.erase(zoneId); }
    bool isZoneUnderCapture(std::int32_t zoneId) const { return mZonesUnderCapture.count(zoneId) != 0; }
    const std::set<std::int32_t>& getZonesUnderCapture() const { return mZonesUnderCapture; }
    // Zone ids by this player's priority to take them, lowest first; zones
    // of equal priority in the zone manager's order.  Only zones with a
    // base entry holding the player's priority are listed.
    const std::multimap<std::int32_t, std::int32_t>& getCapturePriorities() const { return mCapturePriorities; }

    // The base changed hands: this player's roots at sea bound for it turn
    // away, a transporter to the main base to unload there, any other to
    // the nearest base; without a base to go to a formation keeps its
    // orders.  A root sailing to found a base in the lost base's zone
    // stops, and gives up its task.
    void onBaseLost(const SLBase& base);

    // Starts taking the zone with a task of the kind ("capture" or
    // "attack"), by the formation when one is given.  Taking another
    // player's zone means war at once.  False, making nothing, for no zone,
    // a base the player cannot pay for, or a task that finds no target; the
    // target may be another zone than the one asked for.  A computer
    // player's first capture of a zone runs the base's script for it in a
    // real game.
    bool captureZone(std::int32_t zoneId, const std::string& kind, SLFormation* formation);
    // The zone to take next by the capture priorities, lowest first, each
    // passed over by chance; in peace only ownerless zones.  -1 for none.
    std::int32_t chooseZoneToCapture();
    // The computer player's daily plan: captures up to the number its
    // difficulty keeps going, then by chance destroyer divisions for
    // ownerless zones in peace or a fleet in war.
    void planCaptures();
    // A new destroyer division on a random own base sets out to capture,
    // while an ownerless zone is left among the priorities.
    void launchDestroyerCapture();
    // A random fleet of the player's country does the same while another
    // player's zone is among them.
    void launchFleetCapture();

    // The computer player's random help: money and iron, then by chance at
    // each of its bases a reinforcement and formations topped up to their
    // templates.  More when the profile asks for a harder game and when the
    // player holds few zones; nothing for the local player or at the
    // easiest difficulty.
    void grantRandomBonus();
    // Engineers, oil, merged formations and new aircraft and ship
    // formations from the country's fixed lists; a base in a battle gets
    // nothing.  `level` 0 to 2 is how generous the bonus is.
    void reinforceBase(SLBase& base, std::int32_t level, std::int32_t difficulty);
    // The profile's difficulty; a game without a profile counts as 1.
    static std::int32_t getProfileDifficulty();

    // Names of the zones' capture scripts already run for this player.
    const std::set<std::string>& getExecutedScripts() const { return mExecutedScripts; }
    void addExecutedScript(const std::string& name) { mExecutedScripts.insert(name); }

    // How much stronger than a base's defenders a landing force must be; 1
    // when the configuration has no value for the player.
    float getLandingSuperiority() const { return mLandingSuperiority; }

    // Null without a strategic scene.
    LineBatch* getLinkBatch() const { return mLinks; }
    std::string getLinkName() const;

    static constexpr int LINK_LAYER = 1;

private:
    void stepPlanning(std::uint32_t minute);
    void addOilToStore(SLBase& base);
    std::unique_ptr<SLAITask> makeCaptureTask(const SLZone& zone, const std::string& kind, SLFormation* formation);
    bool canPayForBase(const SLZone& zone) const;
    void runZoneScript(const SLZone& zone);
    bool hasPriorityZone(bool ownerless) const;
    // The prototype is named once the base is drawn.
    void launchCapture(const std::function<std::string()>& prototype);
    void readCapturePriorities();
    bool readCapturePriority(const SLZone& zone, const ObjectAttributeRef& bases, std::int32_t& priority) const;
    void saveTasks(const ObjectAttributeRef& section) const;
    void loadTasks(const ObjectAttributeRef& section);
    void stepRootFormations();
    void createLinkBatch();
    void destroyLinkBatch();
    void restoreFormation(SLFormation& formation, const ObjectAttributeRef& section);
    void showOrHide(SLFormation& formation) const;
    bool isLocal() const;
    bool turnAwayFrom(SLFormation& formation, const SLBase& base);
    using ZoneKey = std::function<bool(const SLZone& zone, float& key)>;
    std::shared_ptr<SLZone> findHiddenEnemyZone(const ZoneKey& ownerlessKey) const;
    bool hasHiddenEnemy(const SLZone& zone) const;
    bool nearestOwnBase(const Ogre::Vector2& point, float& squaredDistance) const;

    SLPlayer& mPlayer;
    ObjectAttributeRef mConfig;
    TrackedObject mFormations;
    TrackedObject mRootFormations;
    Ogre::SceneNode* mLinksNode = nullptr;
    LineBatch* mLinks = nullptr;
    float mLandingSuperiority = 1.0f;
    std::set<std::string> mExecutedScripts;
    std::set<std::int32_t> mZonesUnderCapture;
    std::multimap<std::int32_t, std::int32_t> mCapturePriorities;
    SLAITaskList mTasks;
    mutable bool mWeaponsPlanWarned = false;
};
