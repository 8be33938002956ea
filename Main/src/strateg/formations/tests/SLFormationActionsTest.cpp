/*
 * Tests how a formation works through its orders and how it answers enemies, stops and battles.
 * Scripted orders return a fixed result and count what happens to them in an ActionLog, so a test
 * can run one step and then compare queue lengths with the numbers of activations, executions and
 * deletions. For enemies, a test builds two formations, puts one into the other's finder and calls
 * reactToEnemies with a chosen minute. The functions that create the flight and attack orders are
 * shared by all formations, so the world that replaces them also puts them back.
 */
#include "SLFormation.h"

#include "AttackFormationAction.h"
#include "FleeFromEnemyAction.h"
#include "SLEnemyFinder.h"
#include "SLFormationAction.h"
#include "SLAITask.h"
#include "SLFormationPlayersTestSupport.h"
#include "ScriptContext.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The counts sit outside the order so that a test can read them after the formation has deleted
// it. Several orders may share one log, which then holds their sum.
struct ActionLog
{
    int activated = 0;
    int executed = 0;
    int deleted = 0;
};

// Answers `result` from its first execution on and counts what befalls it.
class ScriptedAction : public SLFormationAction
{
public:
    ScriptedAction(ActionLog& log, int result, std::string name = "Scripted")
        : mLog(log), mResult(result), mName(std::move(name))
    {
    }
    ~ScriptedAction() override { ++mLog.deleted; }
    void activate() override { ++mLog.activated; }
    // Ignores the minute and gives the same answer each time, so an order with KEEP_GOING never
    // ends by itself.
    int execute(unsigned int) override
    {
        ++mLog.executed;
        return mResult;
    }
    std::string getName() const override { return mName; }

private:
    ActionLog& mLog;
    int mResult;
    std::string mName;
};

std::unique_ptr<SLFormationAction> scripted(ActionLog& log, int result, const std::string& name = "Scripted")
{
    return std::make_unique<ScriptedAction>(log, result, name);
}

// The script calls a plain function without arguments, so the formation to stop is handed over
// through this pointer. While it is null the function does nothing.
SLFormation* stoppedByScript = nullptr;
void stopFormationFromScript()
{
    if (stoppedByScript != nullptr)
        stoppedByScript->stop();
}
}

TEST(SLFormationActions, aFinishedFrontHandsOverToTheNextInTheSameStep)
{
    SLFormationTestWorld world;
    SLFormation& formation = world.formation();
    ActionLog first;
    ActionLog second;
    formation.addAction(scripted(first, SLFormationAction::FINISHED), false);
    formation.addAction(scripted(second, SLFormationAction::KEEP_GOING), false);

    formation.executeActions(10);

    EXPECT_EQ(1, first.deleted);
    ASSERT_EQ(1u, formation.getActionCount());
    // The successor is activated within the step that removed its predecessor, but it is not
    // executed in that step.
    EXPECT_EQ(1, second.activated);
    EXPECT_EQ(0, second.executed);
}

TEST(SLFormationActions, theQueueAndTheParallelOrdersByTheirResults)
{
    struct Case
    {
        const char* what;
        int front;
        int firstParallel;
        int secondParallel;
        // Expected lengths after a single step, out of two queued and two parallel orders.
        std::size_t queueLeft;
        std::size_t parallelLeft;
    };
    const Case cases[] = {
        {"a failed front drops the queue, the parallel orders still run", SLFormationAction::FAILED,
         SLFormationAction::KEEP_GOING, SLFormationAction::KEEP_GOING, 0, 2},
        {"two parallel orders finishing together both leave", SLFormationAction::KEEP_GOING,
         SLFormationAction::FINISHED, SLFormationAction::FINISHED, 2, 0},
        {"one of two parallel orders finishing", SLFormationAction::KEEP_GOING, SLFormationAction::KEEP_GOING,
         SLFormationAction::FINISHED, 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        SLFormation& formation = world.formation();
        ActionLog queued;
        ActionLog parallel;
        formation.addAction(scripted(queued, c.front), false);
        formation.addAction(scripted(queued, SLFormationAction::KEEP_GOING), false);
        formation.addParallelAction(scripted(parallel, c.firstParallel));
        formation.addParallelAction(scripted(parallel, c.secondParallel));

        formation.executeActions(10);

        EXPECT_EQ(c.queueLeft, formation.getActionCount());
        EXPECT_EQ(c.parallelLeft, formation.getParallelActionCount());
        // Both parallel orders run once in each case: neither a failed front nor the removal of a
        // finished neighbour may make the step skip one.
        EXPECT_EQ(2, parallel.executed);
        // Whatever left a list must have been deleted. A failed front leaves 0 of 2 queued orders,
        // so 2 deletions are due, one of them for an order that never ran.
        EXPECT_EQ(static_cast<int>(2 - c.queueLeft), queued.deleted);
        EXPECT_EQ(static_cast<int>(2 - c.parallelLeft), parallel.deleted);
    }
}

TEST(SLFormationActions, aScriptThatStopsTheFormationLeavesNoOrderDeletedTwice)
{
    // The finishing order stands once in the queue and once among the parallel orders, as the
    // script may stop the formation while either is being handled.
    for (const bool parallelOrder : {false, true})
    {
        SCOPED_TRACE(parallelOrder);
        SLFormationTestWorld world;
        SLFormation& formation = world.formation();
        stoppedByScript = &formation;
        world.scripts.getCurrentContext()->registerFunction("stop_formation", &stopFormationFromScript);
        // Scripts are looked up by the name of the order. This one sets its global after the stop,
        // so finding the global set proves that the script ran on to its end.
        formation.getFuncOnAction()["Scripted"] = "stop_formation() finished_script = true";
        ActionLog finished;
        ActionLog waiting;
        if (parallelOrder)
            formation.addParallelAction(scripted(finished, SLFormationAction::FINISHED));
        else
            formation.addAction(scripted(finished, SLFormationAction::FINISHED), false);
        // Its different name keeps this order from having a script of its own; it is there to be
        // dropped by the stop.
        formation.addAction(scripted(waiting, SLFormationAction::KEEP_GOING, "Waiting"), false);

        formation.executeActions(10);
        // The formation belongs to this round's world, so the pointer must not be kept for the
        // next round.
        stoppedByScript = nullptr;

        EXPECT_TRUE(world.scripts.getCurrentContext()->getGlobal("finished_script").isBoolean());
        // The stop happens while the step is still busy with the finished order, so both could try
        // to delete it; the count must be exactly 1.
        EXPECT_EQ(1, finished.deleted);
        EXPECT_EQ(1, waiting.deleted);
        EXPECT_EQ(0u, formation.getActionCount());
        EXPECT_EQ(0u, formation.getParallelActionCount());
    }
}

TEST(SLFormationActions, anEmptyScriptIsSkipped)
{
    SLFormationTestWorld world;
    SLFormation& formation = world.formation();
    formation.getFuncOnAction()["Scripted"] = "";
    ActionLog log;
    formation.addAction(scripted(log, SLFormationAction::FINISHED), false);

    formation.executeActions(10);

    EXPECT_EQ(1, log.deleted);
    EXPECT_EQ(0u, formation.getActionCount());
}

TEST(SLFormationActions, childrenRunTheirOrdersEveryTenMinutes)
{
    SLFormationTestWorld world;
    SLFormation& root = world.formation();
    SLFormation& child = world.child(root, {});
    SLFormation& grandChild = world.child(child, {});
    ActionLog log;
    child.addAction(scripted(log, SLFormationAction::KEEP_GOING), false);
    grandChild.addAction(scripted(log, SLFormationAction::KEEP_GOING), false);

    // 15 is not a multiple of ten, so nothing runs. At 20 the orders of child and grandchild each
    // run once and add up to 2 in the shared log, which shows that the call on the root reaches
    // the second level.
    root.updateChildren(15);
    EXPECT_EQ(0, log.executed);
    root.updateChildren(20);
    EXPECT_EQ(2, log.executed);
}

TEST(SLFormationActions, stoppingDropsOrdersAndTask)
{
    SLFormationTestWorld world;
    SLFormation& formation = world.formation();
    ActionLog log;
    formation.addAction(scripted(log, SLFormationAction::KEEP_GOING), false);
    formation.addAction(scripted(log, SLFormationAction::KEEP_GOING), false);
    // Route, task and role are given values first, so that the checks below cannot pass merely
    // because the formation is new.
    formation.getRoute().addPoint(Ogre::Vector2(1.0f, 2.0f));
    formation.setTask(FT_MARCH);
    formation.setRole(1);

    formation.stop();

    EXPECT_EQ(2, log.deleted);
    EXPECT_EQ(0u, formation.getRoute().getPointCount());
    EXPECT_EQ(FT_NONE, formation.getTask());
    EXPECT_EQ(0, formation.getRole());
}

namespace
{
// A task of the strategist carried out by one formation; it counts its
// deletion.
class DoerTask : public SLAITask
{
public:
    DoerTask(AbstractFormation* doer, int& deleted) : mDoer(doer), mDeleted(deleted) {}
    ~DoerTask() override { ++mDeleted; }
    std::string getTypeName() const override { return "DoerTask"; }
    bool update() override { return false; }
    // This is how the strategist can tell which formation a task belongs to.
    AbstractFormation* getFormation() const override { return mDoer; }

private:
    AbstractFormation* mDoer;
    int& mDeleted;
};
}

TEST(SLFormationActions, stoppingEndsOnlyTheOwnersTaskThatTheFormationCarriesOut)
{
    SLFormationTestWorld world;
    const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
    SLFormation& stopped = world.formation();
    SLFormation& other = world.formation();
    // Both formations get the same player, task and role, so only the formation named by each task
    // can tell them apart.
    for (SLFormation* formation : {&stopped, &other})
    {
        formation->setPlayerId(1);
        formation->setTask(FT_TASK);
        formation->setRole(2);
    }
    SLStrategist& strategist = formationTestForces(*ai, 1);
    int deleted = 0;
    // The other formation's task goes in first; a stop that simply removed the first task in the
    // list would be caught.
    strategist.addTask(std::make_unique<DoerTask>(&other, deleted));
    strategist.addTask(std::make_unique<DoerTask>(&stopped, deleted));

    stopped.stop();

    EXPECT_EQ(1, deleted);
    EXPECT_EQ(1u, strategist.getTaskCount());
    EXPECT_EQ(FT_NONE, stopped.getTask());
    EXPECT_EQ(0, stopped.getRole());
    EXPECT_EQ(FT_TASK, other.getTask());
    // The task is already gone, so a second notice finds nothing to end, returns false and leaves
    // the other formation's task alone.
    EXPECT_FALSE(strategist.onFormationStopped(stopped));
    EXPECT_EQ(1u, strategist.getTaskCount());
}

namespace
{
// Cruisers hit fighters with 0.3, fighters cruisers with 0.5.
void setDamageProbabilities(SLFormationTestWorld& world)
{
    // The outer key is the type that shoots and the inner key the type that is hit, with 0 for
    // cruisers and 1 for fighters.
    const ObjectAttributeRef table = getChildObject(world.host.params, "DamageProbability", true);
    writeChildValue<FloatAttribute>(getChildObject(table, "0", true), "1", 0.3f);
    writeChildValue<FloatAttribute>(getChildObject(table, "1", true), "0", 0.5f);
}

// Builds a formation with one unit per listed model. All are put at the same point, so two of them
// are at distance 0 from each other.
SLFormation& formationOf(SLFormationTestWorld& world, std::uint8_t owner, std::initializer_list<const char*> models)
{
    SLFormation& made = world.formation("");
    made.setOwner(owner);
    for (const char* model : models)
        made.addUnit(world.unit(model), false);
    made.updateParams();
    made.setPosition(50.0f, 50.0f);
    return made;
}
}

TEST(SLFormationActions, combatAdvantageWeighsTheHitChancesOfBothSides)
{
    SLFormationTestWorld world;
    setDamageProbabilities(world);
    SLFormation& cruisers = formationOf(world, 0, {"Ships.Cruiser", "Ships.Cruiser"});
    SLFormation& fighter = formationOf(world, 1, {"Airplanes.Fighter"});

    // Against the one fighter the cruisers' weight is 0.3 × 2 / 1 over one
    // target; the fighter's against them 0.5 × 1 / 2 over two targets.
    const float expected = 0.3f * 2.0f - 0.5f * 1.0f / 2.0f / 2.0f;
    // 0.3 × 2 is 0.6 and 0.5 / 2 / 2 is 0.125, so the cruisers get 0.475 and the fighter, asked
    // about them, -0.475. A positive value favours the formation that is asked.
    EXPECT_NEAR(expected, cruisers.getCombatAdvantage(fighter), 1e-6f);
    EXPECT_NEAR(-expected, fighter.getCombatAdvantage(cruisers), 1e-6f);
}

namespace
{
// A world with two players in which flight and attack are scripted orders, so that tests see only
// the decision and not the march or the battle.
struct ReactionWorld : SLFormationTestWorld
{
    ReactionWorld()
    {
        setDamageProbabilities(*this);
        ai = makeFormationTestPlayers(*this);
        SLFormation::EnemyReactions reactions;
        reactions.flee = [this](SLFormation&) { return scripted(log, SLFormationAction::KEEP_GOING, "RunningFromEnemy"); };
        reactions.attack = [this](SLFormation&, SLFormation&) {
            return scripted(log, SLFormationAction::KEEP_GOING, "AttackFormation");
        };
        // The call returns the set it replaces. It is kept for the destructor, because the new
        // functions capture this world and must not stay in use after it.
        previous = SLFormation::setEnemyReactions(reactions);
    }
    ~ReactionWorld()
    {
        SLFormation::setEnemyReactions(previous);
        // Orders still queued are deleted here, while the log they count in is still alive; the
        // players go after the formations.
        formations.reset();
        ai.reset();
    }
    // `own` of the player meets `enemy` of the other player: the finder has
    // found it, nearby.
    void meet(SLFormation& own, SLFormation& enemy)
    {
        own.getEnemyFinder().setDistance(100.0f, 100.0f);
        // Links the enemy straight into the found list, so that no search has to run before the
        // reaction.
        own.getEnemyFinder().getFound().link(&enemy);
    }
    // Lists the names from the front on, which shows whether a reaction was put before the older
    // orders.
    std::vector<std::string> queue(const SLFormation& formation) const
    {
        std::vector<std::string> names;
        for (SLFormationAction* action : formation.getActions())
            names.push_back(action->getName());
        return names;
    }

    std::unique_ptr<SLMainAI> ai;
    ActionLog log;
    SLFormation::EnemyReactions previous;
};

constexpr std::uint8_t LOCAL = 0;
constexpr std::uint8_t COMPUTER = 1;
}

TEST(SLFormationActions, aComputerFormationFleesFromAStrongerEnemyOnce)
{
    ReactionWorld world;
    // War has to be declared first, as a computer formation at peace does not react.
    world.ai->getPlayer(COMPUTER)->beginWar();
    SLFormation& fighter = formationOf(world, COMPUTER, {"Airplanes.Fighter"});
    SLFormation& cruisers = formationOf(world, LOCAL, {"Ships.Cruiser", "Ships.Cruiser"});
    world.meet(fighter, cruisers);

    // Nothing happens at minute 14, while 15 brings the flight. Minute 30 is again a multiple of
    // 15, and there the flight already in the queue must prevent a second one.
    fighter.reactToEnemies(14);
    EXPECT_TRUE(world.queue(fighter).empty());
    fighter.reactToEnemies(15);
    EXPECT_EQ((std::vector<std::string>{"RunningFromEnemy"}), world.queue(fighter));
    // The reaction activates its order at once; executeActions is never called in this test.
    EXPECT_EQ(1, world.log.activated);
    fighter.reactToEnemies(30);
    EXPECT_EQ((std::vector<std::string>{"RunningFromEnemy"}), world.queue(fighter));
}

TEST(SLFormationActions, aWeakerEnemyIsAttackedSixHoursAfterTheLastBattle)
{
    struct Case
    {
        std::int32_t lastBattle;
        bool attacks;
    };
    // The step runs at minute 375.
    const Case cases[] = {{75, false}, {15, false}, {14, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lastBattle);
        ReactionWorld world;
        world.ai->getPlayer(COMPUTER)->beginWar();
        SLFormation& cruisers = formationOf(world, COMPUTER, {"Ships.Cruiser", "Ships.Cruiser"});
        SLFormation& fighter = formationOf(world, LOCAL, {"Airplanes.Fighter"});
        world.meet(cruisers, fighter);
        // Counted to minute 375, the cases are 300, 360 and 361 minutes old. Exactly six hours is
        // not yet enough; the attack needs more than 360.
        cruisers.setLastBattleTime(c.lastBattle);
        cruisers.addAction(scripted(world.log, SLFormationAction::KEEP_GOING, "GoToBase"), false);

        cruisers.reactToEnemies(375);

        // The attack goes in front of the order already queued, which is kept behind it.
        EXPECT_EQ(c.attacks ? (std::vector<std::string>{"AttackFormation", "GoToBase"})
                            : std::vector<std::string>{"GoToBase"},
                  world.queue(cruisers));
    }
}

TEST(SLFormationActions, whoReactsToEnemiesAtAll)
{
    struct Case
    {
        const char* what;
        std::uint8_t owner;
        bool war;
        bool patrol;
        bool onBase;
        bool flees;
    };
    // The first row is the one that reacts. The next two each change one condition and lose the
    // reaction; the last two show that a local formation needs a patrol order to flee.
    const Case cases[] = {
        {"a computer formation at war", COMPUTER, true, false, false, true},
        {"a computer formation at peace", COMPUTER, false, false, false, false},
        {"a computer formation on a base", COMPUTER, true, false, true, false},
        {"a local formation at war", LOCAL, true, false, false, false},
        {"a local formation at war on patrol", LOCAL, true, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ReactionWorld world;
        if (c.war)
            world.ai->getPlayer(c.owner)->beginWar();
        SLFormation& fighter = formationOf(world, c.owner, {"Airplanes.Fighter"});
        // The enemy belongs to the opposite player: 1 - 0 gives 1 and 1 - 1 gives 0.
        SLFormation& cruisers =
            formationOf(world, static_cast<std::uint8_t>(1 - c.owner), {"Ships.Cruiser", "Ships.Cruiser"});
        world.meet(fighter, cruisers);
        // The order is only a scripted one called Patrol, so it is the name that marks the
        // formation as patrolling.
        if (c.patrol)
            fighter.addAction(scripted(world.log, SLFormationAction::KEEP_GOING, "Patrol"), false);
        // The id alone takes the formation out of the reactions; the test creates no base for it.
        if (c.onBase)
            fighter.setBaseId(3);

        fighter.reactToEnemies(15);

        EXPECT_EQ(c.flees, fighter.findAction("RunningFromEnemy") != nullptr);
    }
}

TEST(SLFormationActions, anEnemyInABattleOrBelowARootIsNotFledFrom)
{
    for (const bool child : {false, true})
    {
        SCOPED_TRACE(child);
        ReactionWorld world;
        world.ai->getPlayer(COMPUTER)->beginWar();
        SLFormation& fighter = formationOf(world, COMPUTER, {"Airplanes.Fighter"});
        SLFormation& cruisers = formationOf(world, LOCAL, {"Ships.Cruiser", "Ships.Cruiser"});
        // Each round gives the enemy one reason to be left alone: either a parent formation or a
        // battle of its own.
        if (child)
            world.formation("").attachChild(&cruisers);
        else
            cruisers.setBattleId(4);
        world.meet(fighter, cruisers);
        fighter.setLastBattleTime(15);

        fighter.reactToEnemies(15);

        EXPECT_EQ(nullptr, fighter.findAction("RunningFromEnemy"));
        EXPECT_EQ(nullptr, fighter.findAction("AttackFormation"));
    }
}

TEST(SLFormationActions, theGameFleesAndAttacksWithItsOwnOrders)
{
    struct Case
    {
        const char* what;
        bool enemyStronger;
        std::int32_t lastBattle;
        const char* order;
    };
    // The step runs at minute 375.
    const Case cases[] = {
        {"a stronger enemy", true, 0, "RunningFromEnemy"},
        {"a weaker enemy 300 minutes after the last battle", false, 75, nullptr},
        {"a weaker enemy 361 minutes after the last battle", false, 14, "AttackFormation"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ReactionWorld world;
        // The game's own reactions instead of the world's stand-ins.
        SLFormation::setEnemyReactions(world.previous);
        world.ai->getPlayer(COMPUTER)->beginWar();
        // One fighter is weaker than two cruisers.
        SLFormation& own = c.enemyStronger ? formationOf(world, COMPUTER, {"Airplanes.Fighter"})
                                           : formationOf(world, COMPUTER, {"Ships.Cruiser", "Ships.Cruiser"});
        SLFormation& enemy = c.enemyStronger ? formationOf(world, LOCAL, {"Ships.Cruiser", "Ships.Cruiser"})
                                             : formationOf(world, LOCAL, {"Airplanes.Fighter"});
        world.meet(own, enemy);
        own.setLastBattleTime(c.lastBattle);
        own.addAction(scripted(world.log, SLFormationAction::KEEP_GOING, "GoToBase"), false);

        own.reactToEnemies(375);
        // The second step must change nothing. A flight or attack already queued is not repeated,
        // and in the middle row only 390 - 75 = 315 minutes have passed, still short of six hours.
        own.reactToEnemies(390);

        const std::vector<SLFormationAction*> queue = own.getActions();
        if (c.order == nullptr)
        {
            // Only the march to the base is left, so there is no reaction at the front to look at.
            EXPECT_EQ(1u, queue.size());
            continue;
        }
        ASSERT_EQ(2u, queue.size());
        EXPECT_EQ(c.order, queue.front()->getName());
        // A scripted order could carry the same name, so the casts check the real class, and an
        // attack must also aim at the enemy that was met.
        const auto* attack = dynamic_cast<const AttackFormationAction*>(queue.front());
        EXPECT_EQ(c.enemyStronger ? nullptr : &enemy, attack != nullptr ? attack->getTarget() : nullptr);
        EXPECT_EQ(c.enemyStronger, dynamic_cast<const FleeFromEnemyAction*>(queue.front()) != nullptr);
    }
}

TEST(SLFormationActions, aBattleTakesTheFormationInAndGivesItBack)
{
    struct Case
    {
        const char* what;
        std::uint8_t owner;
        std::int32_t baseId;
        bool shownAfter;
        std::int32_t detectionAfter;
    };
    // Back at sea the detection starts afresh, so an enemy's formation that
    // nobody sees fades.
    const Case cases[] = {
        {"at sea", LOCAL, -1, true, 0},
        {"on a base", LOCAL, 2, false, 2},
        {"the enemy's at sea", COMPUTER, -1, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
        SLFormation& formation = world.formation();
        formation.setOwner(c.owner);
        formation.setTask(FT_MARCH);
        formation.setVisibleForEnemy(2);

        // Entering a battle puts the current task aside, replaces it with FT_BATTLE and hides the
        // formation.
        formation.setBattle(7);
        EXPECT_EQ(FT_MARCH, formation.getPrevTask());
        EXPECT_EQ(FT_BATTLE, formation.getTask());
        EXPECT_EQ(7, formation.getBattleId());
        EXPECT_FALSE(formation.isVisible());

        // The base is set while the battle still lasts, because leaving it depends on where the
        // formation then is: -1 means at sea.
        formation.setBaseId(c.baseId);
        // An id of -1 ends the battle and brings back the task put aside. At sea the detection
        // falls from 2 to 0; on a base it stays 2 and the formation remains hidden.
        formation.setBattle(-1);
        EXPECT_EQ(FT_MARCH, formation.getTask());
        EXPECT_EQ(-1, formation.getBattleId());
        EXPECT_EQ(c.shownAfter, formation.isVisible());
        EXPECT_EQ(c.detectionAfter, formation.getVisibleForEnemy());
        // The players were declared after the world and would be destroyed before it, so the
        // formations are released here while the players still exist.
        world.formations.reset();
    }
}
