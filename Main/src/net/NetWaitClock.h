#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class Thread;

// How the network's own threads wait: the connection timer's steps towards its
// time-out and the host start's polling.  The real clock sleeps the calling
// thread; tests install one whose time moves only when they say, so a
// ten-second time-out costs them nothing.
class NetWaitClock
{
public:
    virtual ~NetWaitClock() = default;
    // Called by `thread` itself.  Returns after `milliseconds`, or earlier when
    // the thread is asked to stop or `done` (may be empty) turns true.
    virtual void wait(Thread& thread, std::uint32_t milliseconds, const std::function<bool()>& done) = 0;
};

using NetWaitClockRef = std::shared_ptr<NetWaitClock>;

// The thread's own sleep, which a stop request cuts short.
NetWaitClockRef getRealNetWaitClock();
