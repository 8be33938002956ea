/*
 * Checks what SLStrategist does as game minutes pass and how it keeps its tasks: the random bonus,
 * the plans and the task step, then stepping, stopping, saving and loading tasks. The planning
 * steps are shared by the strategists of both players, so RecordedPlanning swaps them for
 * recorders and puts the earlier ones back when it ends; tests without it run the real steps.
 * Scripted tasks write their names to a log and count their destruction, which shows the order of
 * steps and the end of tasks. The save test rebuilds players and formations before it loads the
 * section again and compares the text.
 */
#include "SLAITaskTestWorld.h"

#include "QMCC.h"
#include "SLZoneManager.h"

#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr std::uint8_t LOCAL = 0;
constexpr std::uint8_t COMPUTER = 1;

// Planning steps that note who ran which step in which minute, in place of
// the real ones while it lives.
struct RecordedPlanning
{
    // setPlanningSteps hands back the steps it replaces, and they are kept for the destructor. The
    // recorders hold `this`, so they must not outlive the object or be copied with it. The local
    // `steps` hides the member of that name here, while the recorders made by note write to the
    // member.
    RecordedPlanning()
    {
        SLStrategist::PlanningSteps steps;
        steps.randomBonus = note(1);
        steps.weaponsPlan = note(2);
        steps.capturePlan = note(3);
        steps.taskStep = note(4);
        previous = SLStrategist::setPlanningSteps(std::move(steps));
    }
    ~RecordedPlanning() { SLStrategist::setPlanningSteps(std::move(previous)); }
    RecordedPlanning(const RecordedPlanning&) = delete;
    RecordedPlanning& operator=(const RecordedPlanning&) = delete;

    std::function<void(SLStrategist&)> note(int step)
    {
        // The player comes from the strategist that is passed in, so one recorder can serve both
        // players.
        return [this, step](SLStrategist& forces) { steps[forces.getPlayer().getId()].push_back(step); };
    }
    int count(std::uint8_t player, int step)
    {
        // Indexing the map makes an empty list for a player who ran nothing, so the count is then
        // 0.
        return int(std::count(steps[player].begin(), steps[player].end(), step));
    }
    // The steps 2 to 4 each player ran.
    std::vector<int> planned(std::uint8_t player)
    {
        std::vector<int> seen;
        // Step 1 hangs on a random draw and could turn up in any minute. Leaving it out keeps the
        // result the same from run to run.
        for (int step : steps[player])
            if (step != 1)
                seen.push_back(step);
        return seen;
    }

    std::map<std::uint8_t, std::vector<int>> steps;
    SLStrategist::PlanningSteps previous;
};

// The draw the next minute of any player will take.
std::uint32_t nextBonusDraw()
{
    // Draws ahead and then sets the generator back, so that the next update takes this very draw.
    // The cast cuts off the fraction, as the draw is matched against whole minutes. The value goes
    // stale as soon as another draw is taken.
    const std::uint16_t position = OgreExt::Math::GetRandomPos();
    const auto draw = static_cast<std::uint32_t>(OgreExt::Math::RangeRandom(0.0f, 10800.0f));
    OgreExt::Math::SetRandomPos(position);
    return draw;
}

// A task the formation carries out.
struct CarriedTask : ScriptedTask
{
    CarriedTask(SLFormation& formation, std::vector<std::string>& log, int& destroyed)
        : ScriptedTask("carried", log, destroyed), formation(formation)
    {
    }
    // Naming the formation lets the strategist find this task when the formation stops.
    AbstractFormation* getFormation() const override { return &formation; }
    SLFormation& formation;
};

std::string strategistText(const ObjectAttributeRef& player)
{
    // With false the lookup does not create a missing section, so taking the text leaves the tree
    // as it is.
    return QMCC::saveTreeToText(AttributeRef(getChildObject(player, "Strategist", false)));
}
}

TEST(SLStrategistPlanning, everyMinuteDrawsOnceForEachPlayerAndTheBonusComesWhenTheDrawHitsTheMinute)
{
    StrategistTaskWorld world;
    RecordedPlanning planning;
    const std::uint16_t start = OgreExt::Math::GetRandomPos();
    for (std::uint32_t minute = 1; minute <= 7; ++minute)
        for (std::uint8_t player : {LOCAL, COMPUTER})
            formationTestForces(*world.ai, player).update(minute);
    // Two players over seven minutes take 14 draws, bonus or not. The cast wraps the sum as the
    // 16-bit position does: from 65530 the expected value is 8.
    EXPECT_EQ(std::uint16_t(start + 14), OgreExt::Math::GetRandomPos());

    // One of the first seven minutes may have hit its draw by chance, so the notes start afresh.
    planning.steps.clear();
    // Whole multiples of 10800 added to the draw still hit, and the extra 1 makes this minute
    // miss. With a draw of 500 the minute is 32901, which leaves 501 after three times 10800. The
    // draw is looked up anew before each update, because each update uses one up.
    world.usa().update(nextBonusDraw() + 3 * 10800 + 1);
    EXPECT_EQ(0, planning.count(LOCAL, 1));
    formationTestForces(*world.ai, COMPUTER).update(nextBonusDraw() + 2 * 10800);
    // Whether the local player gets it is the bonus's own decision.
    world.usa().update(nextBonusDraw() + 10800);
    EXPECT_EQ(1, planning.count(COMPUTER, 1));
    EXPECT_EQ(1, planning.count(LOCAL, 1));
}

TEST(SLStrategistPlanning, thePlansRunOnTheirCadencesAndTheWeaponsPlanOnlyForTheComputer)
{
    struct Case
    {
        std::uint32_t minute;
        std::vector<int> computer;
        std::vector<int> local;
    };
    // The task step comes every 30 minutes, the capture plan every 1440 and the weapons plan every
    // 43000. Minute 1440 is 48 times 30, so steps 3 and 4 meet there, while 43000 and 86000 are
    // multiples of neither 30 nor 1440. 1548000 is the least common multiple of the three (36
    // times 43000, 1075 times 1440) and so shows their order within one minute.
    const Case cases[] = {
        {29, {}, {}},
        {30, {4}, {4}},
        {1440, {3, 4}, {3, 4}},
        {1450, {}, {}},
        {43000, {2}, {}},
        {86000, {2}, {}},
        {1548000, {2, 3, 4}, {3, 4}},
    };
    StrategistTaskWorld world;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.minute);
        // A new recorder for each case starts with empty lists, so the steps of an earlier minute
        // cannot count here.
        RecordedPlanning planning;
        formationTestForces(*world.ai, COMPUTER).update(c.minute);
        world.usa().update(c.minute);
        EXPECT_EQ(c.computer, planning.planned(COMPUTER));
        EXPECT_EQ(c.local, planning.planned(LOCAL));
    }
}

TEST(SLStrategistPlanning, theTaskStepIsTheStrategistsOwnUntilReplaced)
{
    StrategistTaskWorld world;
    std::vector<std::string> log;
    int destroyed = 0;
    world.usa().addTask(std::make_unique<ScriptedTask>("task", log, destroyed));
    // No recorder is set, so the strategist's real task step is at work. Minute 31 is off the
    // cadence of 30 and leaves the task alone; minute 60 steps it once.
    world.usa().update(31);
    EXPECT_TRUE(log.empty());
    world.usa().update(60);
    EXPECT_EQ(std::vector<std::string>{"task"}, log);
}

TEST(SLStrategistPlanning, updateTasksStepsTheTasksHeldAtItsStartInOrderAndDestroysTheFinished)
{
    StrategistTaskWorld world;
    SLStrategist& forces = world.usa();
    SLFormation& carrier = world.force(100, 100, LOCAL, 1);
    std::vector<std::string> log;
    int destroyed = 0;
    int made = 0;
    // "maker" makes a new task at each step, "ender" stops the formation
    // of the forces task behind it, "done" finishes at its first step.
    forces.addTask(std::make_unique<ScriptedTask>("maker", log, destroyed, [&] {
        forces.addTask(std::make_unique<ScriptedTask>("new" + std::to_string(++made), log, destroyed));
        return false;
    }));
    forces.addTask(std::make_unique<ScriptedTask>("ender", log, destroyed, [&] {
        forces.onFormationStopped(carrier);
        return false;
    }));
    forces.addTask(std::make_unique<CarriedTask>(carrier, log, destroyed));
    forces.addTask(std::make_unique<ScriptedTask>("done", log, destroyed, [] { return true; }));

    forces.updateTasks();
    // "new1" is missing because it was made during the pass, and "carried" because "ender" had
    // that task destroyed before its turn came.
    EXPECT_EQ((std::vector<std::string>{"maker", "ender", "done"}), log);
    // These are the carried task, ended through its formation, and "done", which returned true.
    // Four tasks less two, plus "new1", leave three.
    EXPECT_EQ(2, destroyed);
    ASSERT_EQ(3u, forces.getTaskCount());

    log.clear();
    forces.updateTasks();
    // "new1" now has its turn, behind the older tasks. "maker" adds "new2" meanwhile, which makes
    // four, and "ender" finds no task left on the carrier to end.
    EXPECT_EQ((std::vector<std::string>{"maker", "ender", "new1"}), log);
    EXPECT_EQ(4u, forces.getTaskCount());
}

TEST(SLStrategistPlanning, aStoppedFormationEndsTheFirstTaskUsingItAndReleasesItsZone)
{
    StrategistTaskWorld world;
    SLStrategist& forces = world.usa();
    SLFormation& stopped = world.force(100, 100, LOCAL, 1);
    SLFormation& other = world.force(100, 200, LOCAL, 1);
    for (SLFormation* formation : {&stopped, &other})
    {
        // A task and a role other than the defaults, so that the reset checked below can be seen.
        formation->setTask(FT_TASK);
        formation->setRole(3);
    }
    forces.addTask(std::make_unique<SLForcesAccumulationTask>(world.player(LOCAL), &other, 1));
    // Two tasks share the formation that will stop, in zones 2 and 3, to show that just the first
    // of them ends.
    forces.addTask(std::make_unique<SLForcesAccumulationTask>(world.player(LOCAL), &stopped, 2));
    forces.addTask(std::make_unique<SLForcesAccumulationTask>(world.player(LOCAL), &stopped, 3));
    for (std::int32_t zone : {1, 2, 3})
        forces.addZoneUnderCapture(zone);

    stopped.stop();

    // The test calls only stop on the formation; the news reaches the strategist from there. Zone
    // 2 goes with the first task on the formation, while the later task keeps its place in the
    // list and its zone 3.
    EXPECT_EQ((std::set<std::int32_t>{1, 3}), forces.getZonesUnderCapture());
    std::vector<std::int32_t> zones;
    for (const SLAITask* task : forces.getTasks().getTasks())
        zones.push_back(task->getZoneId());
    EXPECT_EQ((std::vector<std::int32_t>{1, 3}), zones);
    EXPECT_EQ(FT_NONE, stopped.getTask());
    EXPECT_EQ(0, stopped.getRole());

    SLFormation& idle = world.force(100, 300, LOCAL, 1);
    idle.setTask(FT_TASK);
    // No task uses this formation, so the call returns false and must change nothing; even the
    // formation's own FT_TASK stays.
    EXPECT_FALSE(forces.onFormationStopped(idle));
    EXPECT_EQ(2u, forces.getTaskCount());
    EXPECT_EQ(FT_TASK, idle.getTask());
    EXPECT_EQ(2u, forces.getZonesUnderCapture().size());
}

TEST(SLStrategistPlanning, capturePrioritiesListZonesWithABasePriorityLowestFirstInZoneOrderAmongEquals)
{
    StrategistTaskWorld world;
    const ObjectAttributeRef bases = world.node("Bases");
    auto base = [&](std::int32_t zone, const std::string& name, std::vector<std::pair<const char*, int>> priorities) {
        // A zone points to its base by name, and the base's entry under Bases holds a separate
        // priority value for each player.
        writeChildValue<StringAttribute>(world.zones->getZone(zone)->getConfig(), "Base", name);
        const ObjectAttributeRef entry = getChildObject(bases, name, true);
        for (const auto& [player, priority] : priorities)
            writeChildValue<IntegerAttribute>(entry, std::string("CapturePriority_") + player, priority);
    };
    base(0, "Atoll", {{"usa", 2}, {"japan", 5}});
    base(2, "Reef", {{"usa", 1}, {"japan", 5}});
    base(3, "Cape", {{"japan", 0}});
    // Text where a number is expected must keep zone 3 out of the usa's list with a warning. It
    // must not be read as 0, which is a real priority, as japan's value for the same base shows.
    writeChildValue<StringAttribute>(getChildObject(bases, "Cape", false), "CapturePriority_usa", "high");
    using Priorities = std::vector<std::pair<std::int32_t, std::int32_t>>;
    auto priorities = [&](std::uint8_t player) {
        // A new strategist on each call makes the list follow the configuration as it stands now.
        // The pairs are copied out before the strategist ends.
        const SLStrategist forces(*world.player(player), ObjectAttributeRef());
        return Priorities(forces.getCapturePriorities().begin(), forces.getCapturePriorities().end());
    };
    auto warnings = [&] {
        const auto& lines = world.env.log.lines;
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("gets no capture priority") != std::string::npos;
        });
    };

    // Zone 1 has no base: neither listed nor warned of.
    EXPECT_EQ((Priorities{{1, 2}, {2, 0}}), priorities(LOCAL));
    EXPECT_EQ((Priorities{{0, 3}, {5, 0}, {5, 2}}), priorities(COMPUTER));
    EXPECT_EQ(1, warnings()) << "usa's priority for Cape is no number";

    writeChildValue<StringAttribute>(world.zones->getZone(1)->getConfig(), "Base", "Nowhere");
    EXPECT_EQ((Priorities{{1, 2}, {2, 0}}), priorities(LOCAL));
    // The log keeps its lines between calls: one warning from before, a second for Cape once more
    // and a third for zone 1.
    EXPECT_EQ(3, warnings());
    EXPECT_TRUE(world.env.log.contains("names the base 'Nowhere', which 'Bases' lacks"));
}

TEST(SLStrategistPlanning, aStrategistWithTasksSavesLoadsAndSavesTheSame)
{
    StrategistTaskWorld world;
    world.force(TASK_ZONE_X, 100, COMPUTER, 0, 20);
    SLFormation& doer = world.force(TASK_ZONE_X, 200, LOCAL, 1);
    doer.setTask(FT_TASK);
    world.force(100, 100, LOCAL, 1);
    world.force(100, 200, LOCAL, 1);
    SLStrategist& forces = world.usa();
    auto gathering = std::make_unique<SLForcesAccumulationTask>(world.player(LOCAL), &doer, TASK_ZONE);
    // The task is stepped before the save so that it has reinforcements to write; the reload below
    // expects two. It must not finish, as a running task is to be saved.
    ASSERT_FALSE(gathering->update());
    ASSERT_FALSE(gathering->update());
    gathering->addSubtask(std::make_unique<SLForcesAccumulationTask>(world.player(LOCAL), &doer, 3));
    // A task without a formation has to survive the save as well. Being first in the list it
    // becomes record "0", whose zone 2 is checked below.
    forces.addTask(std::make_unique<SLForcesAccumulationTask>(world.player(LOCAL), nullptr, 2));
    forces.addTask(std::move(gathering));
    const std::size_t listed = forces.getFormations().size();

    const ObjectAttributeRef campaign = makeObjectAttribute("Campaign");
    const ObjectAttributeRef player = makeObjectAttribute("0");
    world.formations->save(campaign);
    ASSERT_TRUE(forces.save(player));
    const ObjectAttributeRef tasks = getChildObject(getChildObject(player, "Strategist", false), "Tasks", false);
    ASSERT_TRUE(tasks);
    EXPECT_EQ(2, readChildValue<IntegerAttribute>(getChildObject(tasks, "0", false), "ZoneID", 0, false, "test"));

    // Players and formations are both thrown away and made again, so nothing of the old state can
    // help the load. The formations are loaded before the strategist, whose section refers to them
    // by id.
    world.ai.reset();
    world.formations.reset();
    world.formations = std::make_unique<SLFormationManager>();
    world.ai = makeFormationTestPlayers(world);
    ASSERT_TRUE(world.formations->load(campaign));
    ASSERT_TRUE(world.formations->loadFormations(campaign));
    SLStrategist& loaded = world.usa();
    ASSERT_TRUE(loaded.load(player));
    EXPECT_EQ(listed, loaded.getFormations().size());
    ASSERT_EQ(2u, loaded.getTaskCount());
    // Index 1 is the gathering task, which was added second. The cast to a reference throws if the
    // record came back as another class, and that fails the test.
    const auto& reloaded = dynamic_cast<const SLForcesAccumulationTask&>(*loaded.getTasks().getTasks()[1]);
    EXPECT_EQ(2u, reloaded.getReinforcements().size());
    EXPECT_EQ(1u, reloaded.getSubtasks().size());
    EXPECT_TRUE(loaded.getZonesUnderCapture().empty());

    const ObjectAttributeRef again = makeObjectAttribute("0");
    ASSERT_TRUE(loaded.save(again));
    // Comparing the section as text also catches values that the checks above do not look at.
    EXPECT_EQ(strategistText(player), strategistText(again));
}

TEST(SLStrategistPlanning, aLoadedStrategistHoldsItsTasksInTheOrderTheyWereMade)
{
    StrategistTaskWorld world;
    const ObjectAttributeRef player = makeObjectAttribute("0");
    // A strategist without tasks still saves an empty Tasks object, which the test then fills by
    // hand.
    ASSERT_TRUE(world.usa().save(player));
    const ObjectAttributeRef tasks = getChildObject(getChildObject(player, "Strategist", false), "Tasks", false);
    ASSERT_TRUE(tasks);
    // Twelve tasks as a save writes them, each telling its place by its
    // type count; the tree holds "10" and "11" before "2".
    for (int i = 0; i < 12; ++i)
    {
        const ObjectAttributeRef record = getChildObject(tasks, std::to_string(i), true);
        writeChildValue<StringAttribute>(record, "Type", SLForcesAccumulationTask::TYPE_NAME);
        writeChildValue<IntegerAttribute>(record, "PlayerID", LOCAL);
        writeChildValue<IntegerAttribute>(record, "TypeCount", i);
    }
    SLStrategist loaded(*world.player(LOCAL), ObjectAttributeRef());
    ASSERT_TRUE(loaded.load(player));
    // The list's order is the order the tasks step in.
    std::vector<std::int32_t> order;
    for (const SLAITask* task : loaded.getTasks().getTasks())
        order.push_back(dynamic_cast<const SLForcesAccumulationTask&>(*task).getTypeCount());
    // Taking the records in tree order would give 0, 1, 10, 11, 2 and so on. With ten tasks or
    // fewer the two orders would be the same and the test would show nothing.
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), order);

    const ObjectAttributeRef again = makeObjectAttribute("0");
    ASSERT_TRUE(loaded.save(again));
    const ObjectAttributeRef savedTasks = getChildObject(getChildObject(again, "Strategist", false), "Tasks", false);
    ASSERT_TRUE(savedTasks);
    // The default of -1 matches no index, so a missing record fails too.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(i, readChildValue<IntegerAttribute>(getChildObject(savedTasks, std::to_string(i), false),
                                                      "TypeCount", -1, false, "test"));
}

TEST(SLStrategistPlanning, theTasksEndWithTheStrategist)
{
    StrategistTaskWorld world;
    std::vector<std::string> log;
    int destroyed = 0;
    SLFormation& doer = world.force(100, 100, LOCAL, 1);
    const std::size_t listeners = doer.listenerCount();
    {
        // A strategist in an inner scope, so that its end can be watched while the formation lives
        // on.
        SLStrategist forces(*world.player(LOCAL), ObjectAttributeRef());
        forces.addTask(std::make_unique<ScriptedTask>("one", log, destroyed));
        forces.addTask(std::make_unique<ScriptedTask>("two", log, destroyed));
        forces.addTask(std::make_unique<SLForcesAccumulationTask>(world.player(LOCAL), &doer, 1));
        EXPECT_EQ(listeners + 1, doer.listenerCount());
    }
    // Only the two scripted tasks count their destruction. That the third one went too shows in
    // the listener it took off the formation.
    EXPECT_EQ(2, destroyed);
    EXPECT_EQ(listeners, doer.listenerCount());
}

TEST(SLStrategistPlanning, loadKeepsTheTasksItCanMakeAndNamesTheTypesItSkips)
{
    struct Case
    {
        const char* what;
        std::function<void(const ObjectAttributeRef& tasks)> write;
        std::size_t loaded;
        const char* warning;
    };
    auto forces = [](const ObjectAttributeRef& record) {
        writeChildValue<StringAttribute>(record, "Type", SLForcesAccumulationTask::TYPE_NAME);
        writeChildValue<IntegerAttribute>(record, "PlayerID", 0);
    };
    const Case cases[] = {
        {"a task class the game does not know",
         [&](const ObjectAttributeRef& tasks) {
             writeChildValue<StringAttribute>(getChildObject(tasks, "0", true), "Type", "SLConvoyTask");
             forces(getChildObject(tasks, "1", true));
         },
         1, "'0' of type 'SLConvoyTask' cannot be made"},
        {"an entry that is no record",
         [&](const ObjectAttributeRef& tasks) {
             // An integer in place of an object has no Type to read, so the warning names an empty
             // type.
             writeChildValue<IntegerAttribute>(tasks, "0", 4);
             forces(getChildObject(tasks, "1", true));
         },
         1, "'0' of type '' cannot be made"},
        {"a record without type",
         [&](const ObjectAttributeRef& tasks) {
             forces(getChildObject(tasks, "0", true));
             writeChildValue<IntegerAttribute>(getChildObject(tasks, "1", true), "PlayerID", 1);
         },
         1, "'1' of type '' cannot be made"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case has its own world and log, so the warning must come from its own load.
        StrategistTaskWorld world;
        const ObjectAttributeRef player = makeObjectAttribute("0");
        ASSERT_TRUE(world.usa().save(player));
        const ObjectAttributeRef section = getChildObject(player, "Strategist", false);
        c.write(getChildObject(section, "Tasks", false));
        SLStrategist loaded(*world.player(LOCAL), ObjectAttributeRef());
        // A skipped record is no failure: load still returns true and keeps the other task.
        EXPECT_TRUE(loaded.load(player));
        EXPECT_EQ(c.loaded, loaded.getTaskCount());
        EXPECT_TRUE(world.env.log.contains(c.warning));
    }
    StrategistTaskWorld world;
    const ObjectAttributeRef player = makeObjectAttribute("0");
    ASSERT_TRUE(world.usa().save(player));
    const ObjectAttributeRef section = getChildObject(player, "Strategist", false);
    // The object goes before the text takes over its name. Tasks that are no object count as an
    // empty list and do not fail the load.
    section->removeChild("Tasks");
    writeChildValue<StringAttribute>(section, "Tasks", "none");
    SLStrategist loaded(*world.player(LOCAL), ObjectAttributeRef());
    EXPECT_TRUE(loaded.load(player));
    EXPECT_EQ(0u, loaded.getTaskCount());
}
