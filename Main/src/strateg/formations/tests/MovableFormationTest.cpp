/*
 * Tests what a formation does without a map: its path profile, action queue, parallel actions,
 * detection count, saving and route safety. Actions are handed over as owning pointers, the front
 * of the queue is the current one, and becoming current is what activates an action. Recording
 * actions report activation, execution and deletion to counters outside themselves. The save tests
 * write a formation into an attribute tree, sometimes edit that tree, and load it into a second
 * formation for comparison.
 */
#include "MovableFormation.h"

#include "AttributePath.h"
#include "SLLevelHost.h"
#include "GoToPointAction.h"
#include "QMCC.h"
#include "SLFormationAction.h"
#include "SLFormationActionFactory.h"
#include "TreeValues.h"
#include "SLGridPathFinder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace
{
// Adds just an answer to canPerform(), so the tests see the behaviour of the base class itself.
class PlainMovableFormation : public MovableFormation
{
public:
    bool canPerform(std::uint32_t) const override { return false; }
};
}

TEST(MovableFormation, aPathProfileComesFromThePathFinder)
{
    PlainMovableFormation formation;
    // With no path finder constructed yet, even index 0 is refused and the profile stays null.
    EXPECT_FALSE(formation.setPathProfile(0));
    EXPECT_EQ(nullptr, formation.getPathProfile());

    // The finder is not handed to the formation; constructing it is enough to make indices 0 and 1
    // valid. The formation then returns the finder's own cost model pointer, not a copy.
    SLGridPathFinder finder(nullptr);
    struct Case { std::int32_t index; bool chosen; };
    const Case cases[] = {{0, true}, {1, true}, {2, false}, {-1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        // Starts each case from a valid choice, so that a refused index such as 2 is seen to clear
        // the profile to null and the index to -1 instead of keeping the old one.
        formation.setPathProfile(1);
        EXPECT_EQ(c.chosen, formation.setPathProfile(c.index));
        EXPECT_EQ(c.chosen ? finder.getCostModel(c.index) : nullptr, formation.getPathProfile());
        EXPECT_EQ(c.chosen ? c.index : -1, formation.getPathProfileIndex());
    }
}

TEST(MovableFormation, theDetectionCountNeverGoesBelowZero)
{
    PlainMovableFormation formation;
    // A negative count is clamped to 0 when it is set. The ids differ: -1 is their value for no
    // base or zone.
    formation.setVisibleForEnemy(-3);
    EXPECT_EQ(0, formation.getVisibleForEnemy());
    EXPECT_EQ(-1, formation.getBaseId());
    EXPECT_EQ(-1, formation.getRegBaseId());
    EXPECT_EQ(-1, formation.getZoneId());
}

namespace
{
// Counts what the queue does to it.
struct ActionCounts
{
    int activated = 0;
    int executed = 0;
    int deleted = 0;
};

// Keeps its counts in a struct owned by the test, because the number of deletions has to be read
// after the action itself is gone. It keeps going on execute(), so it does not finish by itself.
class RecordingAction : public SLFormationAction
{
public:
    RecordingAction(ActionCounts& counts, std::string name = "Recording") : mCounts(counts), mName(std::move(name)) {}
    ~RecordingAction() override { ++mCounts.deleted; }
    void activate() override { ++mCounts.activated; }
    int execute(unsigned int) override
    {
        ++mCounts.executed;
        return KEEP_GOING;
    }
    std::string getName() const override { return mName; }
    // Without a goal the caller's point is left untouched and false is returned.
    bool getGoalPosition(Ogre::Vector2& point) const override
    {
        if (!goal)
            return false;
        point = *goal;
        return true;
    }

    std::optional<Ogre::Vector2> goal;

private:
    ActionCounts& mCounts;
    std::string mName;
};

std::unique_ptr<RecordingAction> recording(ActionCounts& counts, const std::string& name = "Recording")
{
    return std::make_unique<RecordingAction>(counts, name);
}
}

TEST(MovableFormation, theQueueActivatesWhatBecomesCurrent)
{
    struct Case
    {
        const char* what;
        bool secondAtFront;
        int firstActivations;
        int secondActivations;
        int firstActivationsAfterFrontLeaves;
    };
    // With the second action behind, removing the first activates the second for the first time.
    // With the second in front, the first has already been activated once on being added, and
    // becomes current again when the front leaves, which makes two.
    const Case cases[] = {
        {"behind another, only once it is the front", false, 1, 0, 1},
        {"at the front at once; the old front again when current", true, 1, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlainMovableFormation formation;
        ActionCounts first, second;
        formation.addAction(recording(first), false);
        formation.addAction(recording(second), c.secondAtFront);
        EXPECT_EQ(c.firstActivations, first.activated);
        EXPECT_EQ(c.secondActivations, second.activated);

        ASSERT_TRUE(formation.removeAction(formation.getCurrentAction()));
        // The action that stays in the queue; the other was current, and removeAction() has
        // deleted it.
        const ActionCounts& left = c.secondAtFront ? first : second;
        const int leftActivations = c.secondAtFront ? c.firstActivationsAfterFrontLeaves : 1;
        EXPECT_EQ(leftActivations, left.activated);
        EXPECT_EQ(1, (c.secondAtFront ? second : first).deleted);
        EXPECT_EQ(1u, formation.getActionCount());
        // Queue changes activate actions but do not execute them.
        EXPECT_EQ(0, first.executed + second.executed);
    }
}

TEST(MovableFormation, aFinishedActionBehindNewFrontsLeavesAndTheFrontIsActivatedAgain)
{
    PlainMovableFormation formation;
    ActionCounts finishing, pushed;
    formation.addAction(recording(finishing), false);
    // The pointer is taken before the push, since afterwards getCurrentAction() returns the new
    // front.
    SLFormationAction* done = formation.getCurrentAction();
    formation.addAction(recording(pushed), true);
    EXPECT_EQ(1, pushed.activated);
    ASSERT_TRUE(formation.removeAction(done));
    EXPECT_EQ(1, finishing.deleted);
    // Removing an action from behind the front still activates the front again, from 1 to 2. An
    // action's activate() must therefore cope with being called more than once.
    EXPECT_EQ(2, pushed.activated);
    EXPECT_EQ(1u, formation.getActionCount());
    EXPECT_FALSE(formation.removeAction(done));
}

TEST(MovableFormation, nullActionsChangeNothingAndParallelOnesStartAtOnce)
{
    PlainMovableFormation formation;
    // Null is ignored by both queue ends and by the parallel list, so callers may pass on an
    // action that could not be made.
    formation.addAction(nullptr, false);
    formation.addAction(nullptr, true);
    formation.addParallelAction(nullptr);
    EXPECT_EQ(0u, formation.getActionCount());
    EXPECT_EQ(0u, formation.getParallelActionCount());

    ActionCounts parallel;
    formation.addParallelAction(recording(parallel, "Rest"));
    // A parallel action does not wait for a turn: it is activated on being added. It is found only
    // by the parallel lookup, as findAction() searches the queue alone.
    EXPECT_EQ(1, parallel.activated);
    EXPECT_EQ(formation.getParallelActions().front(), formation.findParallelAction("Rest"));
    EXPECT_EQ(nullptr, formation.findAction("Rest"));
    formation.clearParallelActions();
    EXPECT_EQ(1, parallel.deleted);
}

TEST(MovableFormation, clearActionsDeletesEveryActionAndDropsTheRole)
{
    PlainMovableFormation formation;
    ActionCounts counts;
    // The middle one goes to the front, so the three deletions cover actions added at both ends.
    for (int k = 0; k < 3; ++k)
        formation.addAction(recording(counts), k == 1);
    formation.setRole(1);
    formation.clearActions();
    EXPECT_EQ(3, counts.deleted);
    EXPECT_EQ(0u, formation.getActionCount());
    EXPECT_EQ(0, formation.getRole());
}

TEST(MovableFormation, findActionMatchesWholeNamesFromTheFront)
{
    PlainMovableFormation formation;
    ActionCounts counts;
    // The longer name stands first, so a prefix comparison would wrongly return index 0. Of the
    // two exact matches the one nearer the front, index 1, is expected; a shorter name or another
    // letter case finds nothing.
    formation.addAction(recording(counts, "GoToPointX"), false);
    formation.addAction(recording(counts, "GoToPoint"), false);
    formation.addAction(recording(counts, "GoToPoint"), false);
    EXPECT_EQ(formation.getActions()[1], formation.findAction("GoToPoint"));
    EXPECT_EQ(nullptr, formation.findAction("GoTo"));
    EXPECT_EQ(nullptr, formation.findAction("gotopoint"));
}

TEST(MovableFormation, theLastGoalSkipsDoneActionsAndThoseWithoutAGoal)
{
    struct Case
    {
        const char* what;
        bool lastDone;
        bool lastHasGoal;
        bool found;
        float x;
    };
    // The search runs from the back. The last action's goal has x 30; if that action is done or
    // has no goal, the first one's 10 is returned instead.
    const Case cases[] = {
        {"the last one's goal", false, true, true, 30.0f},
        {"past a done one", true, true, true, 10.0f},
        {"past one without a goal", false, false, true, 10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlainMovableFormation formation;
        ActionCounts counts;
        auto first = recording(counts);
        first->goal = Ogre::Vector2(10.0f, 11.0f);
        auto last = recording(counts);
        if (c.lastHasGoal)
            last->goal = Ogre::Vector2(30.0f, 31.0f);
        last->setDone(c.lastDone);
        formation.addAction(std::move(first), false);
        formation.addAction(std::move(last), false);
        Ogre::Vector2 goal(-1.0f, -1.0f);
        EXPECT_EQ(c.found, formation.getLastGoalPosition(goal));
        EXPECT_FLOAT_EQ(c.x, goal.x);
    }
    // An empty queue has no goal to give, so the call returns false.
    PlainMovableFormation empty;
    Ogre::Vector2 goal;
    EXPECT_FALSE(empty.getLastGoalPosition(goal));
}

TEST(MovableFormation, isWithinCountsTheCirclesEdge)
{
    PlainMovableFormation formation;
    struct Case { float x; float y; float radius; bool within; };
    // The formation stands at (-1000, -1000) until it is placed.
    const Case cases[] = {{-997.0f, -996.0f, 5.0f, true}, {-997.0f, -996.0f, 4.99f, false}, {-1000.0f, -1000.0f, 0.0f, true}};
    for (const Case& c : cases)
        EXPECT_EQ(c.within, formation.isWithin(Ogre::Vector2(c.x, c.y), c.radius)) << c.x << "," << c.y << " r " << c.radius;
}

namespace
{
std::string savedTree(const MovableFormation& formation)
{
    // A fresh parent with a fixed name is used for each call, so that two texts differ only where
    // the formations do.
    const ObjectAttributeRef parent = makeObjectAttribute("Formation");
    EXPECT_TRUE(formation.save(parent));
    return QMCC::saveTreeToText(AttributeRef(parent));
}

// A formation whose every saved member differs from its default.
void fillForSaving(PlainMovableFormation& formation)
{
    formation.setId(5);
    formation.setZoneId(3);
    formation.setCourse(1.25f);
    formation.setBaseId(8);
    formation.setRegBaseId(9);
    formation.setVisibleForEnemy(2);
    formation.setTask(FT_MARCH);
    formation.getRoute().addPoint(Ogre::Vector2(1.0f, 2.0f));
    formation.getRoute().addPoint(Ogre::Vector2(30.0f, 40.0f));
    // The goal's x equals the action's index, so a misplaced action can be recognised. Three
    // hundred actions also give names of one to three digits, where sorting as text would put 10
    // before 2.
    for (int k = 0; k < 300; ++k)
        formation.addAction(std::make_unique<GoToPointAction>(&formation, Ogre::Vector2(float(k), 1.0f), k % 7), false);
    // Marked by hand so that the load can be checked for keeping the flag on the first action and
    // not spreading it to the second.
    formation.getCurrentAction()->setActivated(true);
    formation.addParallelAction(std::make_unique<GoToPointAction>(&formation, Ogre::Vector2(5.0f, 6.0f), 2));
    formation.addParallelAction(std::make_unique<GoToPointAction>(&formation, Ogre::Vector2(7.0f, 8.0f), 3));
}
}

TEST(MovableFormation, saveLoadSaveGivesTheSameTreeWithEveryActionInOrder)
{
    PlainMovableFormation saved;
    fillForSaving(saved);
    const ObjectAttributeRef parent = makeObjectAttribute("Formation");
    ASSERT_TRUE(saved.save(parent));

    PlainMovableFormation loaded;
    // Given the same id as the saved formation, so that both trees describe a formation with id 5.
    loaded.setId(5);
    ASSERT_TRUE(loaded.load(parent));
    // Comparing the whole text catches differences that the single checks below do not look at.
    EXPECT_EQ(savedTree(saved), savedTree(loaded));
    ASSERT_EQ(300u, loaded.getActionCount());
    EXPECT_EQ(2u, loaded.getParallelActionCount());
    Ogre::Vector2 goal;
    ASSERT_TRUE(loaded.getActions()[299]->getGoalPosition(goal));
    EXPECT_FLOAT_EQ(299.0f, goal.x);
    EXPECT_TRUE(loaded.getCurrentAction()->isActivated());
    EXPECT_FALSE(loaded.getActions()[1]->isActivated());
    EXPECT_EQ(3, loaded.getZoneId());
    EXPECT_FLOAT_EQ(1.25f, loaded.getCourse());
    EXPECT_EQ(2, loaded.getVisibleForEnemy());
    EXPECT_EQ(FT_MARCH, loaded.getTask());
    EXPECT_EQ(2u, loaded.getRoute().getPointCount());
}

TEST(MovableFormation, loadingDropsUnknownActionsAndGivesEveryActionToItsFormation)
{
    PlainMovableFormation saved;
    fillForSaving(saved);
    const ObjectAttributeRef parent = makeObjectAttribute("Formation");
    ASSERT_TRUE(saved.save(parent));
    const ObjectAttributeRef actions(
        getAttributeByPath<ObjectAttribute>(parent, AttributePath("MovableFormation.Actions"), false));
    ASSERT_TRUE(actions);
    // Three edits to the saved actions: one gets a name that is dropped on loading, one names
    // another actor, and one names none. The last two are still loaded.
    writeChildValue<StringAttribute>(getChildObject(actions, "1", false), "Name", std::string("RunningFromEnemy"));
    writeChildValue<StringAttribute>(getChildObject(actions, "2", false), "Actor", std::string("77"));
    getChildObject(actions, "3", false)->removeChild("Actor");

    PlainMovableFormation loaded;
    // Differs from the saved id 5, so the actors written in the tree do not match this formation
    // either.
    loaded.setId(6);
    ASSERT_TRUE(loaded.load(parent));
    // One of 300 is dropped and the rest close up, so index 1 now holds the action whose goal has
    // x 2.
    ASSERT_EQ(299u, loaded.getActionCount());
    Ogre::Vector2 goal;
    ASSERT_TRUE(loaded.getActions()[1]->getGoalPosition(goal));
    EXPECT_FLOAT_EQ(2.0f, goal.x);
    for (SLFormationAction* action : loaded.getActions())
        ASSERT_EQ(&loaded, action->getActor());
    for (SLFormationAction* action : loaded.getParallelActions())
        ASSERT_EQ(&loaded, action->getActor());
}

TEST(MovableFormation, loadingWithoutAPathProfileFails)
{
    PlainMovableFormation saved;
    fillForSaving(saved);
    const ObjectAttributeRef parent = makeObjectAttribute("Formation");
    ASSERT_TRUE(saved.save(parent));
    // Removes this one entry and leaves the rest of the tree intact, so the failure can come from
    // nothing else. The 300 saved actions are not taken over.
    getChildObject(parent, MovableFormation::SECTION, false)->removeChild("PFStrategy");
    PlainMovableFormation loaded;
    EXPECT_FALSE(loaded.load(parent));
    EXPECT_EQ(0u, loaded.getActionCount());
}

TEST(MovableFormation, theSafeRouteLengthEndsWhereNoBaseIsInReach)
{
    // Bases: at the origin, or none at all.
    const MovableFormation::NearestBase originBase = [](const Ogre::Vector2&, Ogre::Vector2& base) {
        base = Ogre::Vector2::ZERO;
        return true;
    };
    const MovableFormation::NearestBase noBase = [](const Ogre::Vector2&, Ogre::Vector2&) { return false; };
    // Returns the queried point itself as the base, so the distance is 0 at each step and the
    // reach never runs out.
    const MovableFormation::NearestBase baseOnTheWay = [](const Ogre::Vector2& point, Ogre::Vector2& base) {
        base = point;
        return true;
    };
    struct Case
    {
        const char* what;
        std::vector<Ogre::Vector2> route;
        float range;
        const MovableFormation::NearestBase* bases;
        float length;
    };
    // Three results are special: a single point has no leg to judge and counts as unlimited, a
    // route in reach to its end gives SAFE_ROUTE, and no base gives 0. Otherwise the result is the
    // distance covered so far. At (50, 40) the base is 64.0 away with 70 left, so that step still
    // counts: 50 + 40 = 90.
    const Case cases[] = {
        {"one point", {{5, 5}}, 150.0f, &originBase, MovableFormation::UNLIMITED_ROUTE},
        {"a base beside every step", {{0, 0}, {50, 0}, {50, 100}}, 150.0f, &baseOnTheWay, MovableFormation::SAFE_ROUTE},
        {"no bases at all", {{0, 0}, {50, 0}}, 150.0f, &noBase, 0.0f},
        // The second leg's fifth step stands 70.7 from the base with 60 left.
        {"the reach ends 40 into the second leg", {{0, 0}, {50, 0}, {50, 100}}, 150.0f, &originBase, 90.0f},
        {"a leg of no length is skipped", {{0, 0}, {0, 0}, {50, 0}, {50, 100}}, 150.0f, &originBase, 90.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(c.length, MovableFormation::safeRouteLength(c.route, c.range, *c.bases));
    }
}

namespace
{
// Global because load() creates the actions through the factory, which has no way to pass them a
// test's own counter.
int loadedActivations = 0;

class ActivationCountingAction : public SLFormationAction
{
public:
    // Used both as the factory key and as the saved name; the two must agree for load() to find
    // the type again.
    static constexpr const char* NAME = "ActivationCounting";
    void activate() override { ++loadedActivations; }
    int execute(unsigned int) override { return KEEP_GOING; }
    std::string getName() const override { return NAME; }
};
}

TEST(MovableFormation, loadedActionsKeepTheirActivationAndAreNotActivatedAgain)
{
    // Registered before load(), which can only build types that the factory knows by name.
    theSLFormationActionFactory().registerType(ActivationCountingAction::NAME,
                                               [] { return std::make_unique<ActivationCountingAction>(); });
    PlainMovableFormation saved;
    for (bool activated : {true, false})
    {
        // The queue gets one action flagged as activated and one not, in that order, so both
        // values are checked.
        auto action = std::make_unique<ActivationCountingAction>();
        action->setActivated(activated);
        saved.addAction(std::move(action), false);
    }
    saved.addParallelAction(std::make_unique<ActivationCountingAction>());
    const ObjectAttributeRef parent = makeObjectAttribute("Formation");
    ASSERT_TRUE(saved.save(parent));

    // Reset only now, because building the saved formation has already called activate() for the
    // front action and for the parallel one.
    loadedActivations = 0;
    PlainMovableFormation loaded;
    ASSERT_TRUE(loaded.load(parent));
    // Loading restores the flag without calling activate(), so an action already under way does
    // not begin anew.
    EXPECT_EQ(0, loadedActivations);
    ASSERT_EQ(2u, loaded.getActionCount());
    EXPECT_TRUE(loaded.getActions()[0]->isActivated());
    EXPECT_FALSE(loaded.getActions()[1]->isActivated());
    EXPECT_EQ(1u, loaded.getParallelActionCount());
}

namespace
{
// A level host in a mission, in debug mode, or in neither.
class DetectionModeHost : public SLLevelHost
{
public:
    // Installs itself as the level host, and the destructor takes it out again, so one instance
    // may exist at a time. Copying is disabled because a copy's destructor would remove the host
    // while the original is still in use.
    DetectionModeHost(bool mission, bool debug) : mMission(mission), mDebug(debug) { install(this); }
    ~DetectionModeHost() override { install(nullptr); }
    DetectionModeHost(const DetectionModeHost&) = delete;
    DetectionModeHost& operator=(const DetectionModeHost&) = delete;
    bool isMissionMode() const override { return mMission; }
    bool isDebugMode() const override { return mDebug; }

private:
    bool mMission;
    bool mDebug;
};
}

TEST(MovableFormation, inAMissionOrInDebugModeTheDetectionCountOnlyRises)
{
    struct Case
    {
        const char* what;
        bool mission;
        bool debug;
        std::int32_t afterLowering;
        std::int32_t afterReset;
    };
    // All start from 3. In the campaign the count goes to 2, to 0 on reset and then to 1; in a
    // mission or in debug mode it stays at 3 twice and then rises to 4.
    const Case cases[] = {
        {"campaign", false, false, 2, 0},
        {"mission", true, false, 3, 3},
        {"debug mode", false, true, 3, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Installed before the formation is used, since changeDetection() depends on the mode; it
        // is replaced for each case.
        DetectionModeHost host(c.mission, c.debug);
        PlainMovableFormation formation;
        formation.setVisibleForEnemy(3);
        formation.changeDetection(false, false);
        EXPECT_EQ(c.afterLowering, formation.getVisibleForEnemy());
        formation.changeDetection(false, true);
        EXPECT_EQ(c.afterReset, formation.getVisibleForEnemy());
        formation.changeDetection(true, false);
        EXPECT_EQ(c.afterReset + 1, formation.getVisibleForEnemy());
    }
}
