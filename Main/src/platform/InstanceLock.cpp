#include "InstanceLock.h"

#include "Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Each retry means a holder removed the file between our open and our lock;
// a copy that keeps losing that race is starting beside a busy one.
const int ATTEMPTS = 16;

bool sameFile(int fd, const std::string& path)
{
    struct stat opened;
    struct stat named;
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}
}

InstanceLock::~InstanceLock()
{
    release();
}

InstanceLockResult InstanceLock::acquire(const std::string& path)
{
    if (mFd >= 0)
        return InstanceLockResult::Acquired;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    const std::string file = error ? path : absolute.string();
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt)
    {
        switch (tryOnce(file))
        {
        case Attempt::Held: return InstanceLockResult::Acquired;
        case Attempt::Busy: return InstanceLockResult::HeldElsewhere;
        case Attempt::Failed: return InstanceLockResult::Unavailable;
        case Attempt::FileReplaced: break;
        }
    }
    return InstanceLockResult::HeldElsewhere;
}

InstanceLock::Attempt InstanceLock::tryOnce(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        logWarning("InstanceLock::acquire", "cannot open '" + path + "': " + std::strerror(errno));
        return Attempt::Failed;
    }
    if (mBeforeLock)
        mBeforeLock();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Attempt::Busy;
        logWarning("InstanceLock::acquire", "cannot lock '" + path + "': " + std::strerror(error));
        return Attempt::Failed;
    }
    // A copy that was leaving removed the file after we opened it: our lock
    // is on a file nobody else will open, so it guards nothing.
    if (!sameFile(fd, path))
    {
        ::close(fd);
        return Attempt::FileReplaced;
    }
    mFd = fd;
    mPath = path;
    return Attempt::Held;
}

void InstanceLock::release()
{
    if (mFd < 0)
        return;
    // Removed while still locked: a copy that opened the file before this
    // finds, once it has the lock, that the name no longer leads to it.  A
    // file someone put in its place is not ours to remove.
    if (sameFile(mFd, mPath) && ::unlink(mPath.c_str()) != 0)
        logWarning("InstanceLock::release", "cannot remove '" + mPath + "': " + std::strerror(errno));
    ::flock(mFd, LOCK_UN);
    ::close(mFd);
    mFd = -1;
    mPath.clear();
}
