/*
 * Checks the lock from both sides, with several lock objects in this process and with forked
 * children standing in for other copies of the game. The tests follow the lock file as well as the
 * result: it must exist while the lock is held, disappear when the holder leaves, and survive a
 * refused attempt. Each test uses its own file name, made unique by the process id.
 */
#include "InstanceLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
fs::path lockPath(const char* name)
{
    return fs::temp_directory_path() / (std::string("qm-lock-") + std::to_string(::getpid()) + "-" + name);
}

// The lock as another process sees it: a child tries it and exits with the result.
InstanceLockResult acquireInChild(const fs::path& path)
{
    // The child opens the file anew, so its flock competes with the parent's even though it
    // inherited the parent's descriptors. It leaves through _exit, which runs no destructors: a
    // lock it gained ends with the process, but the file stays.
    const pid_t child = ::fork();
    if (child == 0)
    {
        InstanceLock lock;
        ::_exit(static_cast<int>(lock.acquire(path.string())));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<InstanceLockResult>(WEXITSTATUS(status));
}
}

TEST(InstanceLock, secondHolderIsRefusedUntilRelease)
{
    const fs::path path = lockPath("second");
    InstanceLock first;
    ASSERT_EQ(InstanceLockResult::Acquired, first.acquire(path.string()));
    EXPECT_TRUE(first.isHeld());

    InstanceLock second;
    // An flock belongs to the opened file, not to the process, so a second object is refused here
    // too.
    EXPECT_EQ(InstanceLockResult::HeldElsewhere, second.acquire(path.string()));
    EXPECT_FALSE(second.isHeld());
    EXPECT_EQ(InstanceLockResult::HeldElsewhere, acquireInChild(path));

    first.release();
    EXPECT_FALSE(first.isHeld());
    EXPECT_EQ(InstanceLockResult::Acquired, second.acquire(path.string()));
    fs::remove(path);
}

TEST(InstanceLock, endsWithItsOwnerAndTakesItsFileAlong)
{
    const fs::path path = lockPath("owner");
    {
        InstanceLock lock;
        ASSERT_EQ(InstanceLockResult::Acquired, lock.acquire(path.string()));
        EXPECT_TRUE(fs::exists(path));
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(InstanceLockResult::Acquired, acquireInChild(path));
    // The child that acquired the lock left its file behind, so the test removes it.
    fs::remove(path);
}

TEST(InstanceLock, aRefusedCopyLeavesTheHoldersFile)
{
    const fs::path path = lockPath("refused");
    InstanceLock holder;
    ASSERT_EQ(InstanceLockResult::Acquired, holder.acquire(path.string()));
    {
        InstanceLock second;
        EXPECT_EQ(InstanceLockResult::HeldElsewhere, second.acquire(path.string()));
    }
    // The refused object has been destroyed by now; neither its destructor nor a refused child may
    // remove the holder's file or free its lock.
    EXPECT_EQ(InstanceLockResult::HeldElsewhere, acquireInChild(path));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(InstanceLockResult::HeldElsewhere, acquireInChild(path));
    holder.release();
    EXPECT_FALSE(fs::exists(path));
}

TEST(InstanceLock, aFileLeftByACrashedCopyDoesNotBlockTheNextStart)
{
    const fs::path path = lockPath("crashed");
    const pid_t child = ::fork();
    if (child == 0)
    {
        // No destructor runs: the process ends as a crash ends it.
        InstanceLock* lock = new InstanceLock;
        ::_exit(lock->acquire(path.string()) == InstanceLockResult::Acquired ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(0, WEXITSTATUS(status));
    // Proves that the file really was left over, so the next acquire meets an existing file.
    ASSERT_TRUE(fs::exists(path));
    {
        InstanceLock next;
        EXPECT_EQ(InstanceLockResult::Acquired, next.acquire(path.string()));
    }
    EXPECT_FALSE(fs::exists(path));
}

// A copy that opened the file just before the holder left, and locked it
// just after, holds a lock on a file the name no longer leads to: it must
// take the new file, or a third copy would run beside it.
TEST(InstanceLock, aCopyStartingWhileTheHolderLeavesTakesTheFileThatStays)
{
    const fs::path path = lockPath("leaving");
    InstanceLock holder;
    ASSERT_EQ(InstanceLockResult::Acquired, holder.acquire(path.string()));
    bool left = false;
    // The hook lets the holder go only on its first call, so a further attempt meets no new
    // change. The first attempt has the old file open when release() removes it, and its lock then
    // guards a file without a name.
    InstanceLock starting([&] {
        if (!left)
            holder.release();
        left = true;
    });
    ASSERT_EQ(InstanceLockResult::Acquired, starting.acquire(path.string()));
    // The file present now is the new one, and the child's refusal shows that the lock is on that
    // file.
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(InstanceLockResult::HeldElsewhere, acquireInChild(path));
    starting.release();
    EXPECT_FALSE(fs::exists(path));
}

TEST(InstanceLock, unopenableFileIsUnavailable)
{
    InstanceLock lock;
    // The folder does not exist, so the lock file cannot be created in it.
    EXPECT_EQ(InstanceLockResult::Unavailable, lock.acquire("/nonexistent-folder-qm/lock"));
    EXPECT_FALSE(lock.isHeld());
}
