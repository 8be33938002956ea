#pragma once

#include "TrackedObject.h"

#include <cstdint>

class SLFormation;

// The fuel bookkeeping of one formation, owned by it: the oil its tankers
// carry, whether a transport of its tree is loaded, the task to go back to
// when fuelling ends, where refuelling on a base goes on, and the formations
// escorting it that it may take fuel from.  Main thread only.
class SLFuelManager
{
public:
    // The owner is not owned.
    explicit SLFuelManager(SLFormation* owner);
    ~SLFuelManager() = default;
    SLFuelManager(const SLFuelManager&) = delete;
    SLFuelManager& operator=(const SLFuelManager&) = delete;

    SLFormation* getFormation() const { return mFormation; }
    // The "Oil" in the holds of the tankers of the owner's tree.
    float getOilTotal() const { return mOilTotal; }
    void setOilTotal(float oil) { mOilTotal = oil; }
    void addOil(float oil) { mOilTotal += oil; }
    bool hasLoadedTransport() const { return mLoadedTransport; }
    std::int32_t getPreviousTask() const { return mPreviousTask; }
    void setPreviousTask(std::int32_t task) { mPreviousTask = task; }
    std::int32_t getBaseIndex() const { return mBaseIndex; }
    std::int32_t getUnitCount() const { return mUnitCount; }
    // Formations escorting the owner; one that dies leaves by itself.
    TrackedObject& getEscorts() { return mEscorts; }

private:
    SLFormation* mFormation;
    std::int32_t mBaseIndex = 0;
    std::int32_t mUnitCount = 0;
    float mOilTotal = 0.0f;
    bool mLoadedTransport = false;
    std::int32_t mPreviousTask = 0;
    TrackedObject mEscorts;
};
