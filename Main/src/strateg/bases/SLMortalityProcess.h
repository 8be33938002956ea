#pragma once

#include "ObjectAttribute.h"

#include <cstdint>

// A running loss of a base's people after a battle or an epidemic: its shape
// (`Type`), how many minutes it lasts and how many have run.  Owned by the
// base; the battles create them and the base's people logic steps them.
// Main thread only.
struct SLMortalityProcess
{
    static constexpr std::int32_t EXPONENTIAL = 1;
    static constexpr std::int32_t COSINE = 2;
    static constexpr std::int32_t SMALL_COSINE = 3;

    std::int32_t mType = 0;
    std::int32_t mMaxTime = 0;
    std::int32_t mTime = 0;

    // Runs `minutes` on and gives the share of people the current period
    // takes; 0 (and no time runs) once the process is over.
    float step(std::int32_t minutes);
    // Copies "Type", "MaxTime" and "Time" between the node and the process
    // (`loading`: into the process); a missing value loads as 0.
    void exchange(const ObjectAttributeRef& node, bool loading);
};
