/*
 * Runs small Thread subclasses through start, stop and exit codes. Promises tell the test when a
 * worker has reached the state in question, so no test relies on a timed delay. Exit codes follow
 * one rule throughout: the code given to terminate counts if the thread was still running,
 * otherwise the result of run stays. Each subclass calls terminate in its own destructor, because
 * run uses members that are gone by the time the base destructor starts.
 */
#include "Thread.h"

#include "Log.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <vector>

namespace
{
// Returns a fixed code at once.
class QuickThread : public Thread
{
public:
    explicit QuickThread(std::int32_t code) : mCode(code) {}
    ~QuickThread() override { terminate(0); }
    std::int32_t run() override
    {
        sawOwnId = getThreadId() == std::this_thread::get_id();
        return mCode;
    }
    // A plain bool written by the worker; the test reads it only after waitForFinish.
    bool sawOwnId = false;

private:
    std::int32_t mCode;
};

// Loops until asked to stop, waiting with sleep() between turns.
class LoopThread : public Thread
{
public:
    ~LoopThread() override { terminate(0); }
    std::int32_t run() override
    {
        while (!isStopRequested())
        {
            // The promise may be set only once, a second set_value would throw, hence the test for
            // the first turn.
            if (++turns == 1)
                firstTurn.set_value();
            sleep(3600 * 1000);
        }
        return 11;
    }
    std::atomic<int> turns{0};
    std::promise<void> firstTurn;
};

// Blocks on a condition of its own that only the stop hook releases.
class BlockedThread : public Thread
{
public:
    ~BlockedThread() override { terminate(0); }
    std::int32_t run() override
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // Signalled with the mutex held: a hook called right after must wait until the condition
        // wait releases it, so the wake-up cannot fall between the check of mWoken and the wait.
        blocked.set_value();
        mCondition.wait(lock, [this] { return mWoken; });
        return 5;
    }
    void requestStop() override
    {
        ++hookCalls;
        std::lock_guard<std::mutex> lock(mMutex);
        mWoken = true;
        mCondition.notify_all();
    }
    // Lets run return by itself with 5, without a terminate call; it counts as a hook call too.
    void release() { requestStop(); }
    std::promise<void> blocked;
    std::atomic<int> hookCalls{0};

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mWoken = false;
};

class ThrowingThread : public Thread
{
public:
    ~ThrowingThread() override { terminate(0); }
    std::int32_t run() override { throw std::runtime_error("disk gone"); }
};

// Has no lock: the worker writes the lines and the test reads them after waitForFinish. Unlike a
// self-installing sink, it is set and removed by the test.
class RecordingSink : public LogSink
{
public:
    void write(const std::string& line, int level) override { lines.emplace_back(line, level); }
    std::vector<std::pair<std::string, int>> lines;
};
}

TEST(Thread, withoutAThreadItIsFinishedWithExitCodeMinusOne)
{
    QuickThread thread(3);
    EXPECT_TRUE(thread.isFinished());
    EXPECT_EQ(-1, thread.getExitCode());
    // Terminating without a thread returns false, which is why the destructors may call it on an
    // object that was never started.
    EXPECT_FALSE(thread.terminate(1));
    EXPECT_FALSE(thread.setPriority(Thread::PRIORITY_LOWEST));
    EXPECT_EQ(-1, thread.waitForFinish());
}

TEST(Thread, runResultBecomesTheExitCode)
{
    QuickThread thread(42);
    ASSERT_TRUE(thread.start());
    EXPECT_EQ(42, thread.waitForFinish());
    EXPECT_TRUE(thread.isFinished());
    EXPECT_EQ(42, thread.getExitCode());
    EXPECT_TRUE(thread.sawOwnId);
}

TEST(Thread, exitCodeIsStillActiveWhileRunning)
{
    BlockedThread thread;
    ASSERT_TRUE(thread.start());
    thread.blocked.get_future().wait();
    EXPECT_FALSE(thread.isFinished());
    EXPECT_EQ(Thread::STILL_ACTIVE, thread.getExitCode());
    EXPECT_TRUE(thread.setPriority(Thread::PRIORITY_LOWEST));
    thread.release();
    EXPECT_EQ(5, thread.waitForFinish());
}

TEST(Thread, stopRequestIsHonouredWithinOneLoopTurn)
{
    LoopThread thread;
    ASSERT_TRUE(thread.start());
    thread.firstTurn.get_future().wait();
    // The loop waits an hour per turn: the request must cut the wait short.
    EXPECT_TRUE(thread.terminate(7));
    EXPECT_TRUE(thread.isFinished());
    // One turn proves that the hour's sleep was cut short and the stop request seen before another
    // turn. The exit code is then 7, not the 11 that run returns.
    EXPECT_EQ(1, thread.turns.load());
    EXPECT_EQ(7, thread.getExitCode());
}

TEST(Thread, blockedThreadIsWokenByItsStopHook)
{
    BlockedThread thread;
    ASSERT_TRUE(thread.start());
    thread.blocked.get_future().wait();
    EXPECT_TRUE(thread.terminate(9));
    // The hook runs exactly once per terminate, and 9 replaces the 5 returned by run.
    EXPECT_EQ(1, thread.hookCalls.load());
    EXPECT_TRUE(thread.isFinished());
    EXPECT_EQ(9, thread.getExitCode());
}

TEST(Thread, terminateAfterRunReturnedKeepsItsExitCode)
{
    QuickThread thread(4);
    ASSERT_TRUE(thread.start());
    thread.waitForFinish();
    EXPECT_TRUE(thread.terminate(8));
    // The thread had already ended with 4, so 8 is ignored although terminate reports success.
    EXPECT_EQ(4, thread.getExitCode());
}

TEST(Thread, sleepFromAnotherThreadReturnsAtOnce)
{
    LoopThread thread;
    ASSERT_TRUE(thread.start());
    thread.firstTurn.get_future().wait();
    thread.sleep(3600 * 1000);   // would hang the test if it slept
    // The sleep called from the test thread neither blocked it nor disturbed the worker, which the
    // destructor stops.
    EXPECT_FALSE(thread.isFinished());
}

TEST(Thread, startIsRefusedWhileTheThreadRunsAndAllowedAfter)
{
    BlockedThread blocked;
    ASSERT_TRUE(blocked.start());
    blocked.blocked.get_future().wait();
    EXPECT_FALSE(blocked.start());
    blocked.terminate(0);

    QuickThread quick(1);
    ASSERT_TRUE(quick.start());
    EXPECT_EQ(1, quick.waitForFinish());
    // After the end has been waited for, the same object can run again.
    ASSERT_TRUE(quick.start());
    EXPECT_EQ(1, quick.waitForFinish());
}

TEST(Thread, destroyingARunningThreadStopsIt)
{
    auto thread = std::make_unique<LoopThread>();
    ASSERT_TRUE(thread->start());
    thread->firstTurn.get_future().wait();
    thread.reset();   // returns only once the thread has ended
    SUCCEED();
}

TEST(Thread, exceptionFromRunIsLoggedAndEndsTheThread)
{
    RecordingSink sink;
    setLogSink(&sink);
    ThrowingThread thread;
    ASSERT_TRUE(thread.start());
    EXPECT_EQ(-1, thread.waitForFinish());
    // The sink is a local object, so it is unregistered before the assertions, one of which may
    // leave the test.
    setLogSink(nullptr);
    ASSERT_EQ(1u, sink.lines.size());
    EXPECT_EQ(3, sink.lines[0].second);
    EXPECT_NE(std::string::npos, sink.lines[0].first.find("disk gone"));
}
