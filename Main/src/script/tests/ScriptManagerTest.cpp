/*
 * Checks the manager's singleton pointer, its default context and its queue of timeouts. Scripts
 * hand source text and a delay to set_timeout; updateTimeouts advances the clock by the frame time
 * and runs the texts whose due time has passed. The queued texts append to the Lua global order,
 * so its final value shows which ran and in what sequence. The fixture holds its own context
 * reference, so tests can look into the Lua state after the manager has gone.
 */
#include "ScriptManager.h"

#include "ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <stdexcept>

namespace
{
class ScriptManagerTest : public testing::Test
{
protected:
    ScriptManagerTest() : manager(std::make_unique<ScriptManager>()), context(manager->getCurrentContext())
    {
        captureAlerts(*context);
        // Must be a string before any timeout runs, since the queued texts concatenate to it and
        // nil would raise an error.
        context->doString("order = ''");
    }
    std::string order() { return globalText(*context, "order"); }

    ScriptTestEnvironment env;
    std::unique_ptr<ScriptManager> manager;
    ScriptContextRef context;
};

// Raises a C++ exception from inside a bound function, as opposed to a Lua error.
void throwEngineError()
{
    throw std::runtime_error("module missing");
}
}

TEST_F(ScriptManagerTest, globalPointerLivesWithTheManager)
{
    EXPECT_EQ(manager.get(), ScriptManager::getSingletonPtr());
    context.setNull();
    manager.reset();
    EXPECT_EQ(nullptr, ScriptManager::getSingletonPtr());
}

TEST_F(ScriptManagerTest, currentContextIsDefault)
{
    EXPECT_EQ("Default", context->getName());
    EXPECT_EQ(context, manager->getCurrentContext());
    EXPECT_TRUE(manager->getGlobal("set_timeout").isFunction());
}

TEST_F(ScriptManagerTest, timeoutRunsOnlyOnceTheClockHasPassedItsDueTime)
{
    ASSERT_EQ(0, context->doString("set_timeout(\"order = order .. 'a'\", 0)"));
    manager->updateTimeouts(0.0f);
    EXPECT_EQ("", order());   // due equals the clock: not yet
    manager->updateTimeouts(0.01f);
    EXPECT_EQ("a", order());
    manager->updateTimeouts(1.0f);
    EXPECT_EQ("a", order());   // runs once
}

TEST_F(ScriptManagerTest, dueTimeteoutsRunEarliestFirst)
{
    // Queued in the opposite order to their due times, so running in queue order would give the
    // wrong text.
    context->doString("set_timeout(\"order = order .. 'late'\", 1.0) set_timeout(\"order = order .. 'early,'\", 0.5)");
    manager->updateTimeouts(0.4f);
    EXPECT_EQ("", order());
    manager->updateTimeouts(0.7f);
    EXPECT_EQ("early,late", order());
    EXPECT_FLOAT_EQ(1.1f, manager->getClock());
}

TEST_F(ScriptManagerTest, timeoutCanQueueItselfAgain)
{
    context->doString("tick = \"order = order .. 'x' set_timeout(tick, 1)\" set_timeout(tick, 1)");
    // A due time equal to the clock waits one more frame: with 0.5 s frames the
    // code runs at 1.5 s, 3.0 s and 4.5 s.
    for (int frame = 0; frame < 10; ++frame)
        manager->updateTimeouts(0.5f);
    // Ten frames end at 5.0 s, before the fourth run, which is due at 5.5 s.
    EXPECT_EQ("xxx", order());
}

TEST_F(ScriptManagerTest, negativeDelayQueuedByATimeoutRunsInTheSameUpdate)
{
    context->doString("set_timeout(\"order = order .. 'a' set_timeout(\\\"order = order .. 'b'\\\", -1)\", 0)");
    // The clock is at 0.1 when the first text runs, so the delay of -1 gives a due time of -0.9,
    // already passed. The update has to look at the queue again after each text to find it.
    manager->updateTimeouts(0.1f);
    EXPECT_EQ("ab", order());
}

TEST_F(ScriptManagerTest, failingTimeoutDoesNotStopTheOthers)
{
    context->doString("set_timeout('error(\"first\")', 0.1) set_timeout(\"order = order .. 'second'\", 0.2)");
    manager->updateTimeouts(1.0f);
    EXPECT_EQ("second", order());
    EXPECT_NE(std::string::npos, globalText(*context, "alerts").find("first"));
}

TEST_F(ScriptManagerTest, setTimeoutWithoutTextIsALuaErrorAndQueuesNothing)
{
    // The last call has valid text but a NaN delay, which compares false with every number and so
    // cannot be ordered among due times.
    const char* calls[] = {"set_timeout(nil, 1)", "set_timeout({}, 1)", "set_timeout('x = 1', 0/0)"};
    for (const char* call : calls)
    {
        SCOPED_TRACE(call);
        EXPECT_EQ(LUA_ERRRUN, context->doString(call));
    }
    manager->updateTimeouts(10.0f);
    EXPECT_TRUE(context->getGlobal("x").isNil());
}

TEST_F(ScriptManagerTest, exceptionOfATimeoutReachesTheCallerAndLeavesTheRestQueued)
{
    context->registerFunction("fail", &throwEngineError);
    context->doString("set_timeout('fail()', 0.1) set_timeout(\"order = order .. 'b'\", 0.2)");
    EXPECT_THROW(manager->updateTimeouts(1.0f), std::runtime_error);
    EXPECT_EQ("", order());
    // No time is added, so the clock had already moved before the throw. The failed text has left
    // the queue, or it would throw again here.
    manager->updateTimeouts(0.0f);
    EXPECT_EQ("b", order());
}

TEST_F(ScriptManagerTest, queuedTimeoutsAreDroppedWithTheManager)
{
    context->doString("set_timeout('dropped = true', 0)");
    // The text was due at the next update; ending the manager discards it without running it.
    manager.reset();
    EXPECT_TRUE(context->getGlobal("dropped").isNil());
}

TEST_F(ScriptManagerTest, contextOutlivesTheManagerWhileHeld)
{
    manager.reset();
    EXPECT_EQ(0, context->doString("still = 1"));
    EXPECT_EQ(1, context->getGlobal("still").getNumber());
    // set_timeout was bound to the manager: a call now is a script error, not a crash.
    EXPECT_EQ(LUA_ERRRUN, context->doString("set_timeout('x = 1', 1)"));
}
