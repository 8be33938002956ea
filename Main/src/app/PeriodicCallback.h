#pragma once

#include <cstdint>

// Something that wants a call every `period` frames of the main loop (the
// network lobby polls this way).  The module manager does not own it; the
// owner removes it before destroying it.
class PeriodicCallback
{
public:
    explicit PeriodicCallback(std::uint32_t period) : period(period < 1 ? 1 : period) {}
    virtual ~PeriodicCallback() = default;
    virtual void onPeriod() = 0;

    std::uint32_t getPeriod() const { return period; }

protected:
    // Frames between calls, at least 1.
    std::uint32_t period;
};
