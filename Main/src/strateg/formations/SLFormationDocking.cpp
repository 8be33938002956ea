/*
 * Estimates how many minutes the docks need for a formation. Its units count as served side by
 * side, so the one with the most to move sets the time and the others add nothing.
 */
#include "SLFormation.h"

#include "Log.h"
#include "SLDocker.h"
#include "ValueText.h"

#include <algorithm>

namespace
{
const float DAY_MINUTES = 1440.0f;
}

std::int32_t SLFormation::getDockingTime(const SLDocker& docks) const
{
    if (mAllUnitsId.empty())
        return 0;
    // Written this way round, the test stops a rate that is not a number as well as zero and
    // negative ones, before the division below.
    if (!(docks.getRate() > 0.0f))
    {
        logWarning("SLFormation::getDockingTime", "the docks move " + formatFloat(docks.getRate())
                                                      + " a day; formation " + formatInt(mId)
                                                      + " gets no docking time");
        return 0;
    }
    float largest = 0.0f;
    for (std::int32_t unitId : mAllUnitsId)
        largest = std::max(largest, docks.getQueuedAmount(unitId, DockOrder::INTO_UNIT, std::string())
                                        + docks.getQueuedAmount(unitId, DockOrder::OUT_OF_UNIT, std::string())
                                        + docks.getLoadingEstimate(unitId));
    // An amount of 50 at a rate of 200 a day gives 0.25 * 1440 = 360 minutes; fractions of a
    // minute are dropped.
    return static_cast<std::int32_t>(largest / docks.getRate() * DAY_MINUTES);
}
