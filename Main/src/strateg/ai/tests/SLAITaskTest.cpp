/*
 * Checks how strategist tasks are made from saved records and written back to them. Most tests
 * build an attribute tree by hand, spoil or extend one part of it, pass it to the factory and
 * compare the resulting task with what the case expects. The forces task serves as the sample,
 * because its record holds a player, a zone, a formation and a list of recruits. Bad references
 * are expected to load as nothing rather than to make the whole load fail.
 */
#include "SLAITaskTestWorld.h"

#include "QMCC.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const char* const FORCES = SLForcesAccumulationTask::TYPE_NAME;

// Turns the whole tree into text, so that one comparison covers its values and its nesting.
std::string taskText(const ObjectAttributeRef& record)
{
    return QMCC::saveTreeToText(AttributeRef(record));
}

// A forces task's record of the player's formation aiming at the zone.
void writeForces(const ObjectAttributeRef& record, std::int32_t player, std::int32_t zone, std::int32_t doer,
                 std::int32_t types, const std::vector<std::int32_t>& recruits)
{
    // The keys below are the ones the loader looks for. The cases further down drop or overwrite
    // them by the same names.
    writeChildValue<StringAttribute>(record, "Type", FORCES);
    writeChildValue<IntegerAttribute>(record, "PlayerID", player);
    writeChildValue<BooleanAttribute>(record, "Done", true);
    writeChildValue<IntegerAttribute>(record, "ZoneID", zone);
    writeChildValue<IntegerAttribute>(record, "FormationId", doer);
    writeChildValue<IntegerAttribute>(record, "TypeCount", types);
    // Created even when there are no recruits, so a record without the list has to be made by
    // removing it.
    const ObjectAttributeRef list = getChildObject(record, "Reinforcement", true);
    for (std::size_t i = 0; i < recruits.size(); ++i)
        writeChildValue<IntegerAttribute>(list, std::to_string(i), recruits[i]);
}

ObjectAttributeRef forcesRecord(std::int32_t player, std::int32_t zone, std::int32_t doer, std::int32_t types,
                                const std::vector<std::int32_t>& recruits)
{
    const ObjectAttributeRef record = makeObjectAttribute("0");
    writeForces(record, player, zone, doer, types, recruits);
    return record;
}
}

TEST(SLAITask, theFactoryMakesOnlyTheTypesItHolds)
{
    StrategistTaskWorld world;
    struct Case
    {
        const char* what;
        std::function<void(const ObjectAttributeRef&)> write;
        // The type name expected of the new task, or null when the factory must refuse the record.
        const char* made;
    };
    const Case cases[] = {
        {"no Type", [](const ObjectAttributeRef&) {}, nullptr},
        {"a type no class has", [](const ObjectAttributeRef& r) { writeChildValue<StringAttribute>(r, "Type", "SLNoTask"); },
         nullptr},
        {"the plain capture task",
         [](const ObjectAttributeRef& r) { writeChildValue<StringAttribute>(r, "Type", "SLZoneCaptureTask"); },
         "SLZoneCaptureTask"},
        {"the random-zone capture task",
         [](const ObjectAttributeRef& r) {
             writeChildValue<StringAttribute>(r, "Type", "SLZoneCaptureTask_ForRandomZone");
         },
         "SLZoneCaptureTask_ForRandomZone"},
        {"the weak-zone capture task",
         [](const ObjectAttributeRef& r) { writeChildValue<StringAttribute>(r, "Type", "SLZoneCaptureTask_ForWeakZone"); },
         "SLZoneCaptureTask_ForWeakZone"},
        {"a Type that is no text", [](const ObjectAttributeRef& r) { writeChildValue<IntegerAttribute>(r, "Type", 3); },
         nullptr},
        {"the forces task", [](const ObjectAttributeRef& r) { writeChildValue<StringAttribute>(r, "Type", FORCES); },
         FORCES},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ObjectAttributeRef record = makeObjectAttribute("0");
        c.write(record);
        const std::unique_ptr<SLAITask> task = SLAITask::createTask(record);
        // Compares only whether a task was expected with whether one came. It must be fatal, so
        // that a wrong null is reported here.
        ASSERT_EQ(c.made != nullptr, task != nullptr);
        if (task)
        {
            // getTypeName returns a std::string, so this compares the text and not the pointers.
            EXPECT_EQ(c.made, task->getTypeName());
        }
    }
    // An empty reference is a valid argument too and yields no task.
    EXPECT_EQ(nullptr, SLAITask::createTask(ObjectAttributeRef()));
}

TEST(SLAITask, aForcesTaskLoadsWhatItsRecordNamesAndNothingThatIsGone)
{
    StrategistTaskWorld world;
    const std::int32_t doer = world.at(TASK_ZONE_X, 100, 0).getId();
    const std::int32_t first = world.at(100, 100, 0).getId();
    // Made between the two recruits and destroyed below, so its id was once real but no longer
    // names a formation.
    const std::int32_t gone = world.at(100, 200, 0).getId();
    const std::int32_t second = world.at(100, 300, 0).getId();
    world.formations->destroyFormation(gone, false);
    struct Case
    {
        const char* what;
        std::function<void(const ObjectAttributeRef&)> edit;
        // -1 stands for a task without a player.
        int player;
        bool done;
        std::int32_t zone;
        std::int32_t doer;
        std::int32_t types;
        std::vector<std::int32_t> recruits;
    };
    // The record lists second before first, yet first is expected in front, so the loaded order
    // does not follow the order of the list.
    const std::vector<std::int32_t> both = {first, second};
    // Both helpers return an edit that runs later on the record. The key is captured as a bare
    // pointer, which holds because string literals are passed.
    auto set = [](const char* key, std::int32_t value) {
        return [key, value](const ObjectAttributeRef& r) { writeChildValue<IntegerAttribute>(r, key, value); };
    };
    auto drop = [](const char* key) { return [key](const ObjectAttributeRef& r) { r->removeChild(key); }; };
    // Each case changes one thing in a good record and states the full result, so a fault that
    // spreads to another field shows as well. TypeCount is held to 0 through 255: 2000000000 loads
    // as 255 and -4 as 0.
    const Case cases[] = {
        {"the whole record", [](const ObjectAttributeRef&) {}, 1, true, 2, doer, 5, both},
        {"a player nobody is", set("PlayerID", 7), -1, true, 2, doer, 5, both},
        {"no player", drop("PlayerID"), -1, true, 2, doer, 5, both},
        {"no Done", drop("Done"), 1, false, 2, doer, 5, both},
        {"zone -1", set("ZoneID", -1), 1, true, -1, doer, 5, both},
        {"a zone id no zone has", set("ZoneID", 40), 1, true, -1, doer, 5, both},
        {"no zone", drop("ZoneID"), 1, true, -1, doer, 5, both},
        {"no doer", drop("FormationId"), 1, true, 2, -1, 5, both},
        {"a destroyed doer", set("FormationId", gone), 1, true, 2, -1, 5, both},
        {"a doer id no formation has", set("FormationId", 900), 1, true, 2, -1, 5, both},
        {"no TypeCount", drop("TypeCount"), 1, true, 2, doer, 0, both},
        {"a TypeCount beyond a byte", set("TypeCount", 2000000000), 1, true, 2, doer, 255, both},
        {"a negative TypeCount", set("TypeCount", -4), 1, true, 2, doer, 0, both},
        {"no recruits", drop("Reinforcement"), 1, true, 2, doer, 5, {}},
        {"recruits that are gone or never were",
         [&](const ObjectAttributeRef& r) {
             // Adds three bad entries after the two good ones: a destroyed formation, an id never
             // given out, and a text. They must be passed over without losing the good ones.
             const ObjectAttributeRef list = getChildObject(r, "Reinforcement", true);
             writeChildValue<IntegerAttribute>(list, "5", gone);
             writeChildValue<IntegerAttribute>(list, "6", 777);
             writeChildValue<StringAttribute>(list, "7", "many");
         },
         1, true, 2, doer, 5, both},
        {"recruits that are no list", [](const ObjectAttributeRef& r) {
             // The list has to go first, so that the name can be used again for a plain number.
             r->removeChild("Reinforcement");
             writeChildValue<IntegerAttribute>(r, "Reinforcement", 3);
         },
         1, true, 2, doer, 5, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ObjectAttributeRef record = forcesRecord(1, 2, doer, 5, {second, first});
        c.edit(record);
        const std::unique_ptr<SLAITask> made = SLAITask::createTask(record);
        ASSERT_NE(nullptr, made);
        // A cast to a reference throws on the wrong class, so a task of another type cannot slip
        // through.
        const auto& task = dynamic_cast<const SLForcesAccumulationTask&>(*made);
        EXPECT_EQ(c.player == -1 ? nullptr : world.player(std::uint8_t(c.player)), task.getPlayer());
        EXPECT_EQ(c.done, task.isDone());
        EXPECT_EQ(c.zone, task.getZoneId());
        EXPECT_EQ(c.doer, task.getDoer() != nullptr ? task.getDoer()->getId() : -1);
        EXPECT_EQ(c.types, task.getTypeCount());
        EXPECT_EQ(c.recruits, recruitIds(task));
        // The task made straight from a record is the root and has no parent.
        EXPECT_EQ(nullptr, task.getParent());
    }
}

TEST(SLAITask, subtasksComeBackInTheOrderTheyWereMadeWithTheTaskAsParent)
{
    StrategistTaskWorld world;
    const ObjectAttributeRef record = forcesRecord(0, 1, -1, 5, {});
    const ObjectAttributeRef subtasks = getChildObject(record, "Subtasks", true);
    // Each subtask tells its place by its type count; the tree holds "10"
    // before "2".
    for (int i = 0; i <= 11; ++i)
        writeForces(getChildObject(subtasks, std::to_string(i), true), 0, 1, -1, i, {});
    // Two entries that must be skipped: one numbered but of an unknown type, one of a good type
    // but without a number. Its type count of 99 would show up in the order if it were loaded.
    writeChildValue<StringAttribute>(getChildObject(subtasks, "12", true), "Type", "SLNoTask");
    writeForces(getChildObject(subtasks, "first", true), 0, 1, -1, 99, {});

    const std::unique_ptr<SLAITask> loaded = SLAITask::createTask(record);
    ASSERT_NE(nullptr, loaded);
    std::vector<std::int32_t> order;
    for (SLAITask* subtask : loaded->getSubtasks().getTasks())
    {
        order.push_back(dynamic_cast<SLForcesAccumulationTask&>(*subtask).getTypeCount());
        EXPECT_EQ(loaded.get(), subtask->getParent());
    }
    // Fourteen entries went in and twelve come out, in numeric order and not in the order of their
    // names as text.
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), order);
    EXPECT_TRUE(world.env.log.contains("'12' of type 'SLNoTask'"));
    EXPECT_TRUE(world.env.log.contains("entry 'first' of 'Subtasks' is not numbered"));

    // Saved again, each keeps its place.
    const ObjectAttributeRef again = makeObjectAttribute("0");
    loaded->save(again);
    const ObjectAttributeRef savedSubtasks = getChildObject(again, "Subtasks", false);
    ASSERT_TRUE(savedSubtasks);
    // The default of -1 makes a missing entry fail, since it equals none of the expected counts.
    for (int i = 0; i <= 11; ++i)
        EXPECT_EQ(i, readChildValue<IntegerAttribute>(getChildObject(savedSubtasks, std::to_string(i), false),
                                                      "TypeCount", -1, false, "test"));
}

TEST(SLAITask, aTaskWithSubtasksAndRecruitsSavesLoadsAndSavesTheSame)
{
    StrategistTaskWorld world;
    // The other player's twenty fighters stand in the target zone, while the task's own formation
    // has a single cruiser there.
    world.force(TASK_ZONE_X, 100, 1, 0, 20);
    SLFormation& doer = world.force(TASK_ZONE_X, 200, 0, 1);
    doer.setTask(FT_TASK);
    for (float y : {100.0f, 200.0f, 300.0f})
        world.force(100, y, 0, 1);
    SLForcesAccumulationTask task(world.player(0), &doer, TASK_ZONE);
    // The recruits are gathered by running the task, not written by hand. The check after the loop
    // makes sure there is a list to save.
    for (int step = 0; step < 3; ++step)
        ASSERT_FALSE(task.update());
    ASSERT_EQ(3u, task.getReinforcements().size());
    task.setDone(true);
    // The two subtasks differ on purpose: one has a formation and a zone, the other has neither.
    task.addSubtask(std::make_unique<SLForcesAccumulationTask>(world.player(0), &doer, 2));
    task.addSubtask(std::make_unique<SLForcesAccumulationTask>(world.player(1), nullptr, -1));

    const ObjectAttributeRef saved = makeObjectAttribute("0");
    task.save(saved);
    const std::unique_ptr<SLAITask> loaded = SLAITask::createTask(saved);
    ASSERT_NE(nullptr, loaded);
    const ObjectAttributeRef again = makeObjectAttribute("0");
    loaded->save(again);
    // Equal texts alone would also come from two records that both lost something, so the counts
    // below check the first record itself.
    EXPECT_EQ(taskText(saved), taskText(again));
    EXPECT_EQ(2u, getChildObject(saved, "Subtasks", false)->childCount());
    EXPECT_EQ(3u, getChildObject(saved, "Reinforcement", false)->childCount());
    // A missing formation is saved by leaving the key out, not by writing an id such as -1.
    EXPECT_FALSE(getChildObject(getChildObject(saved, "Subtasks", false), "1", false)->getChild("FormationId"));
}

// A save whose subtasks nest without end must neither exhaust the stack nor
// be read whole.
TEST(SLAITask, subtasksNestedBeyondAnySaveAreDroppedWithAWarning)
{
    StrategistTaskWorld world;
    const ObjectAttributeRef record = forcesRecord(0, 1, -1, 5, {});
    ObjectAttributeRef inner = record;
    // With the root this makes 101 levels, well past what the loader is expected to follow.
    for (int level = 0; level < 100; ++level)
    {
        inner = getChildObject(getChildObject(inner, "Subtasks", true), "0", true);
        writeChildValue<StringAttribute>(inner, "Type", FORCES);
    }
    const std::unique_ptr<SLAITask> loaded = SLAITask::createTask(record);
    ASSERT_NE(nullptr, loaded);
    // Counts the root as the first level, so MAX_NESTING includes it. The loop follows the first
    // subtask down until a task has none.
    int depth = 1;
    for (const SLAITask* task = loaded.get(); !task->getSubtasks().empty(); ++depth)
        task = task->getSubtasks().getTasks().front();
    EXPECT_EQ(SLAITask::MAX_NESTING, depth);
    EXPECT_TRUE(world.env.log.contains("levels of subtasks"));
}
