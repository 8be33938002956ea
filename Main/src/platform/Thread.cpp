/*
 * Runs a derived class's run() on its own thread and ends it by request, never by force. One mutex
 * guards the state and exit code, and one condition variable serves both the start-up handshake
 * and interruptible sleeping. start() returns only after the new thread has published its kernel
 * id; threadEntry() then calls run() and records the result. terminate() and the destructor share
 * stopAndJoin(), which raises the flag, wakes the thread and joins it.
 */
#include "Thread.h"

#include "Log.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <system_error>

namespace
{
// Nice values for the Windows priority levels: lower is more urgent.
int niceForPriority(int priority)
{
    if (priority <= -3)
        return 19;
    switch (priority)
    {
    case -2: return 10;
    case -1: return 5;
    case 0: return 0;
    case 1: return -5;
    case 2: return -10;
    default: return -20;
    }
}
}

// The derived part is already destroyed here, so requestStop() resolves to the empty base version
// and cannot wake a thread blocked outside sleep().
Thread::~Thread()
{
    stopAndJoin(false, 0);
}

bool Thread::start()
{
    std::unique_lock<std::mutex> lock(mLock);
    if (mState == State::Running)
    {
        logWarning("Thread::start", "the thread of this object still runs; not started again");
        return false;
    }
    // A finished std::thread stays joinable until joined, and assigning a new thread over a
    // joinable one would end the process.
    if (mThread.joinable())
    {
        lock.unlock();
        mThread.join();   // run() has returned: this only reclaims the thread
        lock.lock();
    }
    mStopRequested = false;
    mPublished = false;
    mState = State::Running;
    mExitCode = STILL_ACTIVE;
    try
    {
        mThread = std::thread(&Thread::threadEntry, this);
    }
    catch (const std::system_error& error)
    {
        logError("Thread::start", std::string("cannot create a thread: '") + error.what() + "'");
        mState = State::NoThread;
        mExitCode = -1;
        return false;
    }
    mThreadId = mThread.get_id();
    // The new thread waits for this lock, so the id above is stored before
    // run() begins; it then publishes its kernel id for setPriority.
    mWake.wait(lock, [this] { return mPublished; });
    return true;
}

void Thread::threadEntry()
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        mNativeId = static_cast<int>(gettid());
        mPublished = true;
    }
    mWake.notify_all();

    // Stays -1 if run() throws. The handlers below are needed because an exception leaving a
    // thread function ends the process.
    std::int32_t code = -1;
    try
    {
        code = run();
    }
    catch (const std::exception& error)
    {
        logError("Thread::threadEntry", std::string("run() ended with '") + error.what() + "'");
    }
    catch (...)
    {
        logError("Thread::threadEntry", "run() ended with an unknown exception");
    }
    {
        std::lock_guard<std::mutex> lock(mLock);
        mExitCode = code;
        mState = State::Finished;
    }
    mWake.notify_all();
}

bool Thread::setPriority(int priority)
{
    // While the lock is held the thread cannot mark itself finished, so a running state means that
    // the kernel id still belongs to it.
    std::lock_guard<std::mutex> lock(mLock);
    if (mState != State::Running)
        return false;
    return setpriority(PRIO_PROCESS, static_cast<id_t>(mNativeId), niceForPriority(priority)) == 0;
}

void Thread::sleep(std::uint32_t milliseconds)
{
    if (std::this_thread::get_id() != mThreadId)
        return;
    std::unique_lock<std::mutex> lock(mLock);
    // The predicate filters out spurious wake-ups and returns at once if a stop was requested
    // earlier.
    mWake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                   [this] { return mStopRequested.load(); });
}

bool Thread::terminate(std::int32_t exitCode)
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (mState == State::NoThread)
            return false;
    }
    stopAndJoin(true, exitCode);
    return true;
}

void Thread::stopAndJoin(bool replaceExitCode, std::int32_t exitCode)
{
    bool wasRunning = false;
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (mState == State::NoThread)
            return;
        wasRunning = mState == State::Running;
        // Set under the lock, so the request cannot slip in between the sleeper's check of the
        // flag and its wait, where the notification would be lost.
        mStopRequested = true;
    }
    mWake.notify_all();
    if (wasRunning)
        requestStop();
    // A thread that stops itself only raises the flag: it cannot wait for itself.
    if (std::this_thread::get_id() == mThreadId)
        return;
    // Joined without the lock, which threadEntry() needs to store its result.
    if (mThread.joinable())
        mThread.join();
    // Replaces the result that threadEntry() stored before the join ended. If run() had already
    // returned 3, terminate(7) leaves 3.
    if (wasRunning && replaceExitCode)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mExitCode = exitCode;
    }
}

std::int32_t Thread::waitForFinish()
{
    // Called from run() itself, this skips the join and reports STILL_ACTIVE.
    if (std::this_thread::get_id() != mThreadId && mThread.joinable())
        mThread.join();
    return getExitCode();
}

std::int32_t Thread::getExitCode() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mState == State::NoThread ? -1 : mExitCode;
}

bool Thread::isFinished() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mState != State::Running;
}
