/*
 * Turns the minutes a loss has run into the share of people it takes, along an exponential or one
 * of two cosine curves, and carries its fields to and from a node.
 */
#include "SLMortalityProcess.h"

#include <cmath>

namespace
{
// Time is counted in months of 43200 minutes.
const float MORTALITY_MINUTES_TO_MONTHS = 2.3148148e-5f;
// Pi over three makes the cosine curves peak at 3 months, with shares of 1.0 and 0.2.
const float MORTALITY_THIRD_TURN = 3.14159265f * 0.33333334f;
}

float SLMortalityProcess::step(std::int32_t minutes)
{
    // Tested before the time moves on, so the last period may carry `mTime` past `mMaxTime` and
    // still yields a share.
    if (mTime >= mMaxTime)
        return 0.0f;
    mTime += minutes;
    const float months = static_cast<float>(mTime) * MORTALITY_MINUTES_TO_MONTHS;
    switch (mType)
    {
    case EXPONENTIAL:
        return std::exp(-2.0f * months);
    case COSINE:
        return (1.0f - std::cos(months * MORTALITY_THIRD_TURN)) * 0.5f;
    case SMALL_COSINE:
        return (1.0f - std::cos(months * MORTALITY_THIRD_TURN)) * 0.1f;
    default:
        return 0.0f;
    }
}

void SLMortalityProcess::exchange(const ObjectAttributeRef& node, bool loading)
{
    exchangeChildValue<IntegerAttribute>(node, "Type", mType, loading);
    exchangeChildValue<IntegerAttribute>(node, "MaxTime", mMaxTime, loading);
    exchangeChildValue<IntegerAttribute>(node, "Time", mTime, loading);
}
