#include "NetStartupThread.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace
{
struct Registry
{
    std::mutex lock;   // held while stopping, so no thread object goes meanwhile
    std::vector<NetStartupThread*> threads;
};

// Never destroyed: the program's static thread objects unregister during
// static destruction, in an order no local static could be relied on for.
Registry& getRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}
}

NetStartupThread::NetStartupThread() : mClock(getRealNetWaitClock())
{
    Registry& registry = getRegistry();
    std::lock_guard<std::mutex> lock(registry.lock);
    registry.threads.push_back(this);
}

NetStartupThread::~NetStartupThread()
{
    Registry& registry = getRegistry();
    std::lock_guard<std::mutex> lock(registry.lock);
    registry.threads.erase(std::remove(registry.threads.begin(), registry.threads.end(), this),
                           registry.threads.end());
}

bool NetStartupThread::restart()
{
    terminate(0);
    return start();
}

void NetStartupThread::setWaitClock(NetWaitClockRef clock)
{
    mClock = clock ? std::move(clock) : getRealNetWaitClock();
}

void NetStartupThread::stopAll()
{
    Registry& registry = getRegistry();
    std::lock_guard<std::mutex> lock(registry.lock);
    for (NetStartupThread* thread : registry.threads)
        thread->terminate(0);
}

void NetStartupThread::wait(std::uint32_t milliseconds)
{
    mClock->wait(*this, milliseconds, {});
}
