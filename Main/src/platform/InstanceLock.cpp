#include "InstanceLock.h"

#include "Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::~InstanceLock()
{
    release();
}

InstanceLockResult InstanceLock::acquire(const std::string& path)
{
    if (mFd >= 0)
        return InstanceLockResult::Acquired;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        logWarning("InstanceLock::acquire", "cannot open '" + path + "': " + std::strerror(errno));
        return InstanceLockResult::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return InstanceLockResult::HeldElsewhere;
        logWarning("InstanceLock::acquire", "cannot lock '" + path + "': " + std::strerror(error));
        return InstanceLockResult::Unavailable;
    }
    mFd = fd;
    return InstanceLockResult::Acquired;
}

void InstanceLock::release()
{
    if (mFd < 0)
        return;
    ::flock(mFd, LOCK_UN);
    ::close(mFd);
    mFd = -1;
}
