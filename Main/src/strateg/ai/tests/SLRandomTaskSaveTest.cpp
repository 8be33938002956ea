/*
 * Saves a random task manager to an attribute tree and loads the tree into a second one in a world
 * of its own. Some tests remove or add children in between, to see what the loader replaces, skips
 * or refuses. Tasks are picked by their place in getTaskNames(), which the tests expect to follow
 * the order of registration.
 */
#include "SLAITestSupport.h"

#include "QMCC.h"
#include "SLRandomTaskManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct SaveWorld
{
    ScriptContext& context() { return world.context(); }
    void run(const std::string& code) { ASSERT_EQ(0, context().doString(code)) << code; }
    ObjectAttributeRef save() const
    {
        const ObjectAttributeRef section = makeObjectAttribute("RandomTaskManager");
        tasks.save(section);
        return section;
    }

    SLAITestWorld world;
    SLRandomTaskManager tasks;
};

std::string text(const ObjectAttributeRef& section)
{
    // Turning the trees into text lets one comparison cover every value and its place.
    return QMCC::saveTreeToText(AttributeRef(section));
}

TEST(SLRandomTaskSave, twelveTasksComeBackUnderTheirNamesAndSaveAlike)
{
    SaveWorld first;
    // More than ten tasks, so that numbered children such as Task10 and Task2 would change places
    // if they were sorted as text.
    first.run("for i = 1, 12 do local t = sl_rt_registry_task ('f' .. i, '', '') "
              "sl_rt_add_task_param_int (t, 'PlusMoney', i * 100) sl_rt_add_task_param_float (t, 'Share', i / 4) "
              "sl_rt_add_task_param_string (t, 'PlusUnits', 'Ships.S' .. i .. '.Prototype|' .. i) end");
    // Letters outside ASCII show whether wide strings survive the save.
    first.tasks.findTask(first.tasks.getTaskNames()[3])->TaskParamsWString["Note"] = u"\u00e9t\u00e9";
    const ObjectAttributeRef saved = first.save();
    const std::vector<std::string> names = first.tasks.getTaskNames();

    SaveWorld second;
    second.tasks.load(saved);
    EXPECT_EQ(names, second.tasks.getTaskNames());
    EXPECT_EQ(text(saved), text(second.save()));
    EXPECT_EQ(u"\u00e9t\u00e9", second.tasks.findTask(names[3])->TaskParamsWString["Note"]);
    // The third task was registered with i = 3, and 3 / 4 is 0.75.
    EXPECT_EQ(0.75f, second.tasks.findTask(names[2])->TaskParamsFloat["Share"]);
}

TEST(SLRandomTaskSave, aTaskRegisteredAfterALoadTakesANewName)
{
    struct Case
    {
        const char* name;
        bool dropNextNumber;
    };
    for (const Case c : {Case{"with the running number", false}, Case{"without it", true}})
    {
        SaveWorld first;
        first.run("for i = 1, 40 do sl_rt_registry_task ('f', '', '') end");
        const ObjectAttributeRef saved = first.save();
        // Without the stored number the loader has to find a free one from the tasks it has
        // loaded.
        if (c.dropNextNumber)
            saved->removeChild("NextNumber");
        const std::vector<std::string> loadedNames = first.tasks.getTaskNames();

        SaveWorld second;
        second.tasks.load(saved);
        second.run("late = sl_rt_registry_task ('g', '', '')");
        const std::string late = second.context().getGlobal("late").getString();
        // A name used twice would replace a loaded task and leave 40.
        EXPECT_EQ(41u, second.tasks.getTaskCount()) << c.name;
        // The first manager, which was never reloaded, goes on to its 41st name, and the second
        // must give the same.
        EXPECT_EQ(first.tasks.registryTask("g", "", ""), late) << c.name;
    }
}

TEST(SLRandomTaskSave, damagedSectionsLoadWhatIsWhole)
{
    SaveWorld w;
    w.run("a = sl_rt_registry_task ('f', '', '') b = sl_rt_registry_task ('f', '', '')");
    const ObjectAttributeRef saved = w.save();
    const ObjectAttributeRef tasks = getChildObject(saved, "Tasks", false);
    // Two kinds of damage: Task0 lacks a field and is skipped with a warning, and Task7 is no
    // object. Only the second registered task is whole.
    getChildObject(tasks, "Task0", false)->removeChild("TaskLen");
    tasks->addChild(AttributeRef(new StringAttribute("Task7", "no object")));

    SaveWorld loaded;
    loaded.tasks.load(saved);
    EXPECT_EQ(std::vector<std::string>{w.tasks.getTaskNames()[1]}, loaded.tasks.getTaskNames());
    EXPECT_TRUE(loaded.world.env.log.contains("has no 'TaskLen': skipped"));

    // Without this child nothing is loaded, and the task from the load before is gone too: a load
    // replaces and does not add.
    saved->removeChild("rem");
    loaded.tasks.load(saved);
    EXPECT_EQ(0u, loaded.tasks.getTaskCount());
}

TEST(SLRandomTaskSave, aMissingMiniDescriptionIsTheFullOne)
{
    SaveWorld w;
    w.run("a = sl_rt_registry_task ('f', '', '')");
    w.tasks.findTask(w.tasks.getTaskNames()[0])->TaskDesc = u"Build a radar";
    const ObjectAttributeRef saved = w.save();
    // The short text is taken from TaskDesc when its own entry is missing.
    getChildObject(getChildObject(saved, "Tasks", false), "Task0", false)->removeChild("TaskDescMini");
    SaveWorld loaded;
    loaded.tasks.load(saved);
    EXPECT_EQ(u"Build a radar", loaded.tasks.findTask(w.tasks.getTaskNames()[0])->TaskDescMini);
}
}
