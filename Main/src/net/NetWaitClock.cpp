#include "NetWaitClock.h"

#include "Thread.h"

namespace
{
class RealNetWaitClock : public NetWaitClock
{
public:
    void wait(Thread& thread, std::uint32_t milliseconds, const std::function<bool()>&) override
    {
        // Whoever sets `done` accepts the rest of the step as latency: the
        // steps are short, and a real wake-up would need every flag to notify.
        thread.sleep(milliseconds);
    }
};
}

NetWaitClockRef getRealNetWaitClock()
{
    static const NetWaitClockRef clock = std::make_shared<RealNetWaitClock>();
    return clock;
}
