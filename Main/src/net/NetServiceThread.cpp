/*
 * Waits for work between turns of a session object and wakes early when its socket or an eventfd
 * becomes readable. wake() signals the eventfd from outside, run() alternates turns with
 * waitForWork(), and stopFromOutside() ends the loop.
 */
#include "NetServiceThread.h"

#include "Log.h"

#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

NetServiceThread::NetServiceThread(ENetSocket socket, std::function<bool()> turn)
    : mSocket(socket), mWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), mTurn(std::move(turn))
{
}

NetServiceThread::~NetServiceThread()
{
    // The loop polls mWakeFd and calls mTurn, so it must have ended before the descriptor is
    // closed and the members go.
    terminate(0);
    if (mWakeFd >= 0)
        ::close(mWakeFd);
}

void NetServiceThread::wake()
{
    if (mWakePending.exchange(true))
        return;
    const std::uint64_t one = 1;
    if (mWakeFd >= 0 && ::write(mWakeFd, &one, sizeof(one)) < 0)
    {
        // The counter is full: a wake-up is pending anyway.
    }
}

std::int32_t NetServiceThread::run()
{
    while (!isStopRequested())
    {
        // Cleared before the turn, not after: a wake() during the turn then writes the eventfd
        // again, and the next poll returns at once.
        mWakePending = false;
        if (!mTurn())
            waitForWork();
    }
    return 0;
}

void NetServiceThread::waitForWork()
{
    pollfd waits[2] = {{mSocket, POLLIN, 0}, {mWakeFd, POLLIN, 0}};
    // Without the wake-up descriptor the wait period still bounds every delay.
    const nfds_t count = mWakeFd >= 0 ? 2 : 1;
    if (poll(waits, count, NET_SERVICE_WAIT_MS) > 0 && (waits[1].revents & POLLIN))
    {
        std::uint64_t pending = 0;
        if (::read(mWakeFd, &pending, sizeof(pending)) < 0)
        {
            // Another turn emptied it first; nothing to do.
        }
    }
}

bool NetServiceThread::stopFromOutside(NetServiceThread* thread, const char* caller)
{
    if (thread == nullptr)
        return true;
    if (thread->getThreadId() == std::this_thread::get_id())
    {
        logError(caller, "called from inside the handler; ignored");
        return false;
    }
    thread->terminate(0);
    return true;
}
