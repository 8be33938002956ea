#pragma once

#include <string>

enum class InstanceLockResult
{
    Acquired,        // this process holds the lock now
    HeldElsewhere,   // another copy of the game holds it
    Unavailable      // the lock file cannot be opened (the game runs unguarded)
};

// The guard that lets one copy of the game run per installation: an exclusive
// flock on a lock file, held until release or the end of the process (the
// kernel drops it when the process dies, so a crashed copy never blocks the
// next start).  The file itself is left in place.  Main thread.
class InstanceLock
{
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Creates the file when missing.  A second acquire while held changes nothing.
    InstanceLockResult acquire(const std::string& path);
    void release();
    bool isHeld() const { return mFd >= 0; }

private:
    int mFd = -1;
};
