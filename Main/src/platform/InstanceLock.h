#pragma once

#include <functional>
#include <string>
#include <utility>

enum class InstanceLockResult
{
    Acquired,        // this process holds the lock now
    HeldElsewhere,   // another copy of the game holds it
    Unavailable      // the lock file cannot be opened (the game runs unguarded)
};

// The guard that lets one copy of the game run per installation: an exclusive
// flock on a lock file, held until release or the end of the process (the
// kernel drops it when the process dies, so a file left by a crashed copy
// never blocks the next start).  The holder removes the file when it lets go.
// Main thread.
class InstanceLock
{
public:
    InstanceLock() = default;
    // `beforeLock` runs between opening the file and locking it, the moment
    // in which another copy may leave: tests put that exit there.
    explicit InstanceLock(std::function<void()> beforeLock) : mBeforeLock(std::move(beforeLock)) {}
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Creates the file when missing.  A second acquire while held changes nothing.
    InstanceLockResult acquire(const std::string& path);
    // Removes the file, then lets go of the lock.
    void release();
    bool isHeld() const { return mFd >= 0; }

private:
    enum class Attempt
    {
        Held,
        Busy,
        Failed,
        FileReplaced
    };
    Attempt tryOnce(const std::string& path);

    std::function<void()> mBeforeLock;
    int mFd = -1;
    std::string mPath;   // absolute, so that a later change of folder removes the right file
};
