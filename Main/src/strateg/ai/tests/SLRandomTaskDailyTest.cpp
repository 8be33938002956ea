/*
 * Checks the daily walk over the registered random tasks, which takes a day off a task and calls
 * its Lua function. The tests register tasks through the sl_rt_ script functions, run dailyUpdate
 * once or more, and read the outcome from Lua globals, the log and the manager. Much of it
 * concerns functions that change the register while it is being walked, since such a change makes
 * the walk start over.
 */
#include "SLAITestSupport.h"

#include "SLRandomTaskManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The world comes before the manager, so the script context exists when the manager is built and
// outlives it.
struct DailyWorld
{
    ScriptContext& context() { return world.context(); }
    void run(const std::string& code) { ASSERT_EQ(0, context().doString(code)) << code; }
    std::string global(const std::string& name) { return context().getGlobal(name).getString(); }
    // The calls the tasks' functions logged, as "name:days" joined by blanks.
    std::string calls() { return global("calls"); }

    SLAITestWorld world;
    SLRandomTaskManager tasks;
};

// Tasks "a" and "b" log their calls; "b" on its last day removes itself and
// registers "c", which logs too.  Registration order makes their names sort
// as a < b, and c after both.
TEST(SLRandomTaskDaily, aTaskReplacingItselfStartsTheWalkOverAndCountsEarlierTasksTwice)
{
    DailyWorld w;
    // `names` maps the generated task names to the letters the log prints. Task b must enter c
    // there before c is first called, since note joins names[t] to a string and a nil would raise
    // an error.
    w.run("calls = '' "
          "function note (t) calls = calls .. ' ' .. names[t] .. ':' .. sl_rt_get_task_last_time (t) end "
          "function task_a (t) note (t) end "
          "function task_b (t) note (t) if sl_rt_get_task_last_time (t) <= 0 then "
          "  sl_rt_remove_task (t) local c = sl_rt_registry_task ('task_c', '', '') names[c] = 'c' "
          "  sl_rt_add_task_param_int (c, 'x', 1) end end "
          "function task_c (t) note (t) end "
          "names = {} a = sl_rt_registry_task ('task_a', '', '') names[a] = 'a' "
          "b = sl_rt_registry_task ('task_b', '', '') names[b] = 'b' "
          "sl_rt_add_task_param_int (a, 'x', 0) "
          "sl_rt_add_task_desc (a, 5, 'IDS_A') sl_rt_add_task_desc (b, 1, 'IDS_B')");
    w.tasks.dailyUpdate();
    // The first walk takes a from 5 to 4 and b from 1 to 0, where b replaces itself. The walk
    // starts over, so a loses a second day and reads 3, and c, registered with no days, goes to
    // -1.
    EXPECT_EQ(" a:4 b:0 a:3 c:-1", w.calls());
    // The flag is down again after the update, although b changed the register during it.
    EXPECT_FALSE(w.tasks.isChanged());
    w.run("calls = ''");
    // With nothing changing the register, a second day walks once: a drops from 3 to 2 and c from
    // -1 to -2.
    w.tasks.dailyUpdate();
    EXPECT_EQ(" a:2 c:-2", w.calls());
}

TEST(SLRandomTaskDaily, aTaskWithoutAFunctionIsLoggedAndGoes)
{
    struct Case
    {
        const char* setup;
        const char* line;
    };
    // An unset global and a global of another type give different messages. The string row matters
    // because a text value is not taken as the name of a function to call.
    const std::vector<Case> cases = {
        {"", "task_fn is not registered in LUA"},
        {"task_fn = 7", "task_fn is not function in LUA"},
        {"task_fn = 'text'", "task_fn is not function in LUA"},
    };
    for (const Case& c : cases)
    {
        DailyWorld w;
        w.run(std::string(c.setup) + " function keep (t) kept = (kept or 0) + 1 end "
                                     "sl_rt_registry_task ('task_fn', '', '') sl_rt_registry_task ('keep', '', '')");
        w.tasks.dailyUpdate();
        EXPECT_TRUE(w.world.env.log.has(c.line)) << c.setup;
        ASSERT_EQ(1u, w.tasks.getTaskCount()) << c.setup;
        // The second task must survive and have been called exactly once, so dropping its
        // neighbour neither cut the walk short nor repeated the call.
        EXPECT_EQ("keep", w.tasks.findTask(w.tasks.getTaskNames().front())->TaskFunc) << c.setup;
        EXPECT_EQ("1", w.global("kept")) << c.setup;
    }
}

TEST(SLRandomTaskDaily, theRegisterNeverEndsATaskWhoseDaysAreUsedUp)
{
    DailyWorld w;
    w.run("function idle (t) end t = sl_rt_registry_task ('idle', '', '') sl_rt_add_task_desc (t, 1, 'IDS_A')");
    // One day minus three updates gives -2. Ending a task is left to its own function, and `idle`
    // does nothing.
    for (int day = 0; day < 3; ++day)
        w.tasks.dailyUpdate();
    w.run("left = sl_rt_get_task_last_time (t)");
    EXPECT_EQ("-2", w.global("left"));
    EXPECT_EQ(1u, w.tasks.getTaskCount());
}

TEST(SLRandomTaskDaily, aFunctionChangingTheRegisterAtEveryCallStillEndsTheDay)
{
    DailyWorld w;
    // A call removes the task and registers a successor, so the register holds one task after
    // every call, yet it has changed each time. Without a limit on restarts the walk would never
    // finish.
    w.run("n = 0 function churn (t) n = n + 1 sl_rt_remove_task (t) sl_rt_registry_task ('churn', '', '') end "
          "sl_rt_registry_task ('churn', '', '')");
    w.tasks.dailyUpdate();
    // Each restart calls the one task once; the last walk may still meet
    // the task registered behind it.
    const double calls = w.context().getGlobal("n").getNumber();
    // The first walk plus the permitted restarts give the lower bound, with one call each.
    EXPECT_GE(calls, SLRandomTaskManager::MAX_DAILY_RESTARTS + 1);
    EXPECT_LE(calls, SLRandomTaskManager::MAX_DAILY_RESTARTS + 2);
    // The warning must appear once for the day, not once per restart.
    EXPECT_EQ(1, w.world.env.log.count("WARNING: In function SLRandomTaskManager::dailyUpdate: 'churn' changes the "
                                       "tasks at every call: the day's walk no longer starts over"));
    EXPECT_EQ(1u, w.tasks.getTaskCount());
}

TEST(SLRandomTaskDaily, aFailingTaskFunctionKeepsItsTask)
{
    DailyWorld w;
    w.run("function broken (t) error ('bad state') end sl_rt_registry_task ('broken', '', '')");
    w.tasks.dailyUpdate();
    // An error raised inside the function differs from a missing function: the task stays
    // registered and can be called again on a later day.
    EXPECT_EQ(1u, w.tasks.getTaskCount());
}
}
