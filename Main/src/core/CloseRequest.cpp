#include "CloseRequest.h"

#include <atomic>
#include <csignal>

#include <signal.h>

namespace
{
// A signal handler may touch only lock-free atomics; the network threads
// read the flag too, which a plain sig_atomic_t would make a data race.
std::atomic<bool> gCloseRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");
bool gHandlersInstalled = false;

extern "C" void onCloseSignal(int)
{
    gCloseRequested.store(true);
}
}

void installCloseSignalHandlers()
{
    if (gHandlersInstalled)
        return;
    gHandlersInstalled = true;
    struct sigaction action = {};
    action.sa_handler = onCloseSignal;
    sigemptyset(&action.sa_mask);
    // System calls the signal interrupts start again: the flag is polled.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool isCloseRequested()
{
    return gCloseRequested.load();
}

void requestClose()
{
    gCloseRequested.store(true);
}

bool takeCloseRequest()
{
    return gCloseRequested.exchange(false);
}
