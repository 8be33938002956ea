#include "CloseRequest.h"

#include <atomic>
#include <csignal>

#include <signal.h>
#include <unistd.h>

namespace
{
// A signal handler may touch only lock-free atomics; the network threads
// read the flag too, which a plain sig_atomic_t would make a data race.
std::atomic<bool> gCloseRequested{false};
std::atomic<int> gCloseSignals{0};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free count");
bool gHandlersInstalled = false;

// Everything below runs in signal handlers: only async-signal-safe calls
// (write, alarm, _exit), no allocation, no lock.
void say(const char* text, std::size_t length)
{
    const ssize_t written = ::write(STDERR_FILENO, text, length);
    (void)written;
}

extern "C" void onCloseSignal(int signal)
{
    // A second signal ends the game at once, whatever it is doing.
    if (gCloseSignals.fetch_add(1) > 0)
    {
        static const char text[] = "a second close signal ends the game at once\n";
        say(text, sizeof text - 1);
        ::_exit(128 + signal);
    }
    gCloseRequested.store(true);
    // The frame loop takes the request within a frame, and scripts, their
    // string functions and the loading screen look at it; should the game be
    // stuck where nothing looks, the alarm ends it.
    ::alarm(CLOSE_GRACE_SECONDS);
}

extern "C" void onCloseGraceOver(int signal)
{
    static const char text[] = "the game did not close in time after a close signal; it ends now\n";
    say(text, sizeof text - 1);
    ::_exit(128 + signal);
}

void handle(int signal, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // System calls the signal interrupts start again: the flag is polled.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}
}

void installCloseSignalHandlers()
{
    if (gHandlersInstalled)
        return;
    gHandlersInstalled = true;
    handle(SIGTERM, onCloseSignal);
    handle(SIGINT, onCloseSignal);
    handle(SIGALRM, onCloseGraceOver);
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
    const bool taken = gCloseRequested.exchange(false);
    // The frame loop has the request: the game is closing as its window
    // closes it, with no need of the alarm.
    if (taken && gHandlersInstalled)
        ::alarm(0);
    return taken;
}
