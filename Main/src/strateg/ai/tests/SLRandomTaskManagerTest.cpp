/*
 * Checks the register of random tasks through the Lua functions that scripts use on it. TaskWorld
 * runs the script code against a live SLRandomTaskManager, and the tests compare what Lua answers
 * with what the manager holds. Covered are registration, parameters, removal, the answers for
 * names that were never registered, and calls with wrong arguments, which must fail without
 * touching the register.
 */
#include "SLAITestSupport.h"

#include "SLRandomTaskManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// A manager over the test's script context, with a Lua helper that reads the
// first result of an expression as text.
struct TaskWorld
{
    ScriptContext& context() { return world.context(); }
    void run(const std::string& code) { ASSERT_EQ(0, context().doString(code)) << code; }
    // Goes through the global `result_`, which every call overwrites. Booleans and numbers arrive
    // as text, so expectations are written as "true" or "40".
    std::string eval(const std::string& expression)
    {
        run("result_ = tostring(" + expression + ")");
        return context().getGlobal("result_").getString();
    }

    SLAITestWorld world;
    SLRandomTaskManager tasks;
};

TEST(SLRandomTaskManager, registeredTasksTakeDistinctNamesAndTheirInitFunctionIsCalledWithTheName)
{
    TaskWorld w;
    w.run("inits = {} function init_task (name) inits[#inits + 1] = name end");
    std::set<std::string> names;
    for (int i = 0; i < 40; ++i)
    {
        const std::string name = w.eval("sl_rt_registry_task ('check', 'init_task', '')");
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(0u, name.rfind("Task_un", 0)) << name;
        // Lua arrays begin at 1, hence i + 1. The entry is there at that index only if the init
        // function ran once for each task so far and received the name that the registration
        // returned.
        EXPECT_EQ(name, w.eval("inits[" + std::to_string(i + 1) + "]"));
        names.insert(name);
    }
    // A set drops duplicates, so 40 entries prove that the 40 names differ.
    EXPECT_EQ(40u, names.size());
    EXPECT_EQ("40", w.eval("sl_rt_get_task_count ()"));
    EXPECT_TRUE(w.tasks.isChanged());
}

TEST(SLRandomTaskManager, scriptFunctionsAnswerForKnownAndUnknownTasks)
{
    TaskWorld w;
    w.run("t = sl_rt_registry_task ('check', '', '') u = sl_rt_registry_task ('check', '', '') "
          "v = sl_rt_registry_task ('other', '', '')");
    // PlusMoney is written twice for t, and the later 1200 must replace the 1000. Nothing is
    // written for u, which has the same function but must not see t's values.
    w.run("sl_rt_add_task_param_int (t, 'PlusMoney', 1000) sl_rt_add_task_param_float (t, 'Share', 0.25) "
          "sl_rt_add_task_param_string (t, 'Base', 'Midway') sl_rt_add_task_param_int (t, 'PlusMoney', 1200)");
    struct Case
    {
        const char* expression;
        const char* expected;
    };
    // A known task without a description has 0 days left, while an unknown one answers -1, so a
    // script can tell them apart. Parameter reads cannot: an absent parameter and an unknown task
    // both give 0 or an empty text.
    const std::vector<Case> cases = {
        {"sl_rt_have_tasks_with_this_function ('check')", "true"},
        {"sl_rt_have_tasks_with_this_function ('missing')", "false"},
        {"sl_rt_count_tasks_with_this_function ('check')", "2"},
        {"sl_rt_count_tasks_with_this_function ('other')", "1"},
        {"sl_rt_count_tasks_with_this_function ('missing')", "0"},
        {"sl_rt_get_task_param_int (t, 'PlusMoney')", "1200"},
        {"sl_rt_get_task_param_float (t, 'Share')", "0.25"},
        {"sl_rt_get_task_param_string (t, 'Base')", "Midway"},
        {"sl_rt_get_task_param_int (u, 'PlusMoney')", "0"},
        {"sl_rt_get_task_param_float (u, 'Share')", "0"},
        {"sl_rt_get_task_param_string (u, 'Base')", ""},
        {"sl_rt_get_task_last_time (t)", "0"},
        {"sl_rt_get_task_last_time ('Task_stranger')", "-1"},
        {"sl_rt_get_task_param_int ('Task_stranger', 'PlusMoney')", "0"},
        {"sl_rt_get_task_param_float ('Task_stranger', 'Share')", "0"},
        {"sl_rt_get_task_param_string ('Task_stranger', 'Base')", ""},
        {"sl_rt_add_task_desc ('Task_stranger', 5, 'IDS_X')", "false"},
        {"sl_rt_remove_task ('Task_stranger')", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, w.eval(c.expression)) << c.expression;
    // Asking about the unknown name must not have registered it, so the three tasks from the setup
    // remain.
    EXPECT_EQ(3u, w.tasks.getTaskCount());
}

TEST(SLRandomTaskManager, settersOnAnUnknownTaskChangeNothing)
{
    TaskWorld w;
    w.run("t = sl_rt_registry_task ('check', '', '')");
    w.tasks.dailyUpdate();   // clears the changed flag; the missing function drops t
    w.run("t = sl_rt_registry_task ('check', '', '')");
    // A copy, not a pointer: a pointer to the stored task would show later changes too, and the
    // comparison below would compare the task with itself.
    const SLRandomTask before = *w.tasks.findTask(w.eval("t"));
    // These calls use valid argument types, so they run without a script error; `run` would report
    // one.
    w.run("sl_rt_add_task_param_int ('Task_stranger', 'A', 1) sl_rt_add_task_param_float ('Task_stranger', 'B', 2) "
          "sl_rt_add_task_param_string ('Task_stranger', 'C', 'x')");
    const SLRandomTask* after = w.tasks.findTask(w.eval("t"));
    EXPECT_EQ(before.TaskParamsInt, after->TaskParamsInt);
    EXPECT_EQ(before.TaskParamsFloat, after->TaskParamsFloat);
    EXPECT_EQ(before.TaskParamsString, after->TaskParamsString);
    // A setter that created its missing task would leave two here.
    EXPECT_EQ(1u, w.tasks.getTaskCount());
}

TEST(SLRandomTaskManager, readingAnAbsentParameterAddsItWithTheNeutralValue)
{
    TaskWorld w;
    // The three reads discard their results; what counts is the entry each leaves in the map of
    // its type.
    w.run("t = sl_rt_registry_task ('check', '', '') sl_rt_get_task_param_int (t, 'Seen') "
          "sl_rt_get_task_param_float (t, 'Share') sl_rt_get_task_param_string (t, 'Base')");
    const SLRandomTask* task = w.tasks.findTask(w.eval("t"));
    ASSERT_NE(nullptr, task);
    // Reading is therefore not free of effects: the key exists afterwards with 0, and likewise
    // with 0.0 and an empty text in the other two maps. Code that lists the parameters will meet
    // keys that were merely asked for.
    EXPECT_EQ((std::map<std::string, std::int32_t>{{"Seen", 0}}), task->TaskParamsInt);
    EXPECT_EQ((std::map<std::string, float>{{"Share", 0.0f}}), task->TaskParamsFloat);
    EXPECT_EQ((std::map<std::string, std::string>{{"Base", ""}}), task->TaskParamsString);
}

TEST(SLRandomTaskManager, removeTaskAnswersWhetherTheTaskWasThere)
{
    TaskWorld w;
    w.run("t = sl_rt_registry_task ('check', '', '')");
    EXPECT_EQ("true", w.eval("sl_rt_remove_task (t)"));
    // The second removal finds nothing and says so with false, without a script error.
    EXPECT_EQ("false", w.eval("sl_rt_remove_task (t)"));
    EXPECT_EQ("0", w.eval("sl_rt_get_task_count ()"));
    EXPECT_EQ("-1", w.eval("sl_rt_get_task_last_time (t)"));
}

TEST(SLRandomTaskManager, wronglyShapedCallsAreScriptErrorsThatChangeNothing)
{
    TaskWorld w;
    // The shapes include missing arguments, a table where a name or number belongs, a text that is
    // no number, and surplus arguments to functions that take none. Task_un0 is not registered
    // here, but that is not why the calls fail: an unknown name with proper arguments is answered
    // quietly, so the error comes from the arguments.
    const std::vector<std::string> calls = {
        "sl_rt_registry_task ()",
        "sl_rt_registry_task ({}, 'init')",
        "sl_rt_add_task_param_int ('Task_un0', 'A', 'many')",
        "sl_rt_add_task_desc ('Task_un0', {}, 'IDS_X')",
        "sl_rt_get_task_count (1)",
        "sl_rt_remove_task ()",
        "sl_rt_on_task_complete ()",
        "sl_rt_on_task_failed ({})",
        "sl_rt_get_params_for_make_upgrade ('now')",
        "sl_rt_get_params_for_destroy_building (1, 2)",
    };
    for (const std::string& call : calls)
        EXPECT_NE(0, w.context().doString(call)) << call;
    // Two of the calls are registrations, and neither may leave a half-made task behind after its
    // error.
    EXPECT_EQ(0u, w.tasks.getTaskCount());
}
}
