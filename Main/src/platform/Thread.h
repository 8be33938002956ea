#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// Base of the game's worker threads (background geometry loading, network
// connection and hosting threads).  A derived class implements run(); start()
// runs it on a new thread and its result becomes the exit code.
//
// A thread is never killed: terminate() and the destructor ask it to stop and
// wait for it.  run() checks isStopRequested() once per turn of its loop and
// waits with sleep(), which a stop request cuts short.  A derived class that
// blocks elsewhere (a socket read, a wait on its own condition) overrides
// requestStop() to wake itself.  Because the base destructor runs after the
// derived members are gone, a derived class whose run() uses its members calls
// terminate() in its own destructor.
//
// The object is driven from one controlling thread; run() only calls
// isStopRequested(), sleep() and the getters.
class Thread
{
public:
    // What getExitCode reports while run() has not returned.
    static constexpr std::int32_t STILL_ACTIVE = 259;

    // Windows-style priorities, the values the game passes to setPriority.
    enum Priority
    {
        PRIORITY_IDLE = -15,
        PRIORITY_LOWEST = -2,
        PRIORITY_BELOW_NORMAL = -1,
        PRIORITY_NORMAL = 0,
        PRIORITY_ABOVE_NORMAL = 1,
        PRIORITY_HIGHEST = 2,
        PRIORITY_TIME_CRITICAL = 15
    };

    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Asks a running thread to stop and waits for it (see the class comment).
    virtual ~Thread();

    // False when the thread cannot be created, or while the previous thread
    // of this object still runs (two threads would share one object's state).
    // run() may use the thread's id from its first instruction.
    bool start();
    // Maps the Windows priority onto the thread's nice value.  False without a
    // running thread, or when the system refuses (raising needs privileges).
    bool setPriority(int priority);
    // Sleeps only when called by the thread itself; returns early when a stop
    // is requested.  From any other thread it returns at once.
    void sleep(std::uint32_t milliseconds);
    // Requests a stop, wakes the thread through requestStop() and waits for
    // it.  When the thread was still running its exit code becomes exitCode.
    // False when there is no thread.
    bool terminate(std::int32_t exitCode);
    // Waits until run() has returned; the exit code, or -1 without a thread.
    std::int32_t waitForFinish();

    // STILL_ACTIVE while running; -1 when the object never had a thread.
    std::int32_t getExitCode() const;
    // True without a thread, and once run() has returned.
    bool isFinished() const;
    bool isStopRequested() const { return mStopRequested.load(); }
    std::thread::id getThreadId() const { return mThreadId; }

protected:
    virtual std::int32_t run() = 0;
    // Called on the controlling thread after the stop flag is set.  Override
    // to wake a run() that blocks outside sleep(); keep it short and safe to
    // call when run() has already returned.
    virtual void requestStop() {}

private:
    enum class State { NoThread, Running, Finished };

    void threadEntry();
    void stopAndJoin(bool replaceExitCode, std::int32_t exitCode);

    mutable std::mutex mLock;
    std::condition_variable mWake;   // sleep() waits on it; stop requests and start-up notify
    std::thread mThread;
    std::thread::id mThreadId;
    int mNativeId = 0;               // kernel thread id, for the nice value
    bool mPublished = false;         // the thread has stored its kernel id
    State mState = State::NoThread;
    std::int32_t mExitCode = -1;
    std::atomic<bool> mStopRequested{false};
};
