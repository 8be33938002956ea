#pragma once

#include "NetWaitClock.h"
#include "Thread.h"

#include <cstdint>

// Base of the threads that host or join a network game so that the main
// thread never waits on the network.  They reach the server and the client
// only through theNetServer and theNetClient, read again before each step.
//
// Destroying the client or the server first stops and joins every start-up
// thread (stopAll), so a thread never uses an object that is being destroyed;
// starting one again first stops and joins its previous run.
class NetStartupThread : public Thread
{
public:
    NetStartupThread();
    // Derived classes call terminate() in their own destructors.
    ~NetStartupThread() override;

    // Stops and joins the previous run, then starts a new one.
    bool restart();
    // Tests make the polling's waits cost nothing.
    void setWaitClock(NetWaitClockRef clock);

    // Every start-up thread of the program; from the controlling thread only,
    // never from a start-up thread itself.
    static void stopAll();

protected:
    // Returns early when the thread is asked to stop.
    void wait(std::uint32_t milliseconds);

private:
    NetWaitClockRef mClock;
};
