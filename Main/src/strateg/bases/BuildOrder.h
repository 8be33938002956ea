#pragma once

#include "ObjectAttribute.h"

#include <cstdint>
#include <string>

// One entry of a base's building queue: a new building, an upgrade of a kind
// or a repair, with its progress and what it costs.  A plain value; the
// queue copies entries when it moves or erases them.
struct BuildOrder
{
    std::string mBuildingName;      // the building kind
    std::string mWorkType;          // "building", "upgrade" or "repair"
    std::string mDevice;            // "StoreKind.Item" taken from the dry store for the new building, or empty
    float mProgress = 0.0f;         // percent; complete at 100 or more
    float mLabor = 1.0f;            // engineer-days for 100 percent
    float mMoneyPerPercent = 0.0f;
    std::int32_t mMaxEngineers = 1;
    bool mPaused = false;           // gets no work and needs no engineers
    bool mImportand = false;        // its completion is announced as important

    // The one place the nine saved keys of `node` are read (`loading`) or
    // written.  A key of another type is logged and leaves the member alone.
    void exchange(const ObjectAttributeRef& node, bool loading);
};
