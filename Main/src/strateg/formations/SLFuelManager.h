#pragma once

#include "SharedRef.h"
#include "TrackedObject.h"

#include <cstdint>
#include <vector>

class SLFormation;
class SLUnit;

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
    void setBaseIndex(std::int32_t index) { mBaseIndex = index < 0 ? 0 : index; }
    std::int32_t getUnitCount() const { return mUnitCount; }
    // Formations escorting the owner; one that dies leaves by itself.
    TrackedObject& getEscorts() { return mEscorts; }

    // One strategic minute of the owner (`counter` is its step counter):
    // every hour, an air formation every ten minutes, the units burn fuel at
    // sea or take it on a base; a formation out at sea then takes what its
    // tankers, an escort's tankers or a share-out give.  Nothing in a battle
    // or for the local player in a mission.
    void update(std::uint32_t counter);
    // Ships burn only while marching, and the first one found dry stops the
    // formation; airplanes burn always, and one found dry is lost.
    void expendFuel(float minutes);
    // The units fill up in turn from the base's liquid store.
    void refuelFromBase(float minutes);
    // Whether the base the owner stands on still has oil for a unit whose
    // tank is not full: refuelling there goes on.
    bool isFillingOnBase() const;
    // An idle formation starts fuelling; false for any other task.
    bool startFueling();
    // Back to the task before fuelling; a march with nowhere left to go ends.
    void endFueling();
    void refuelInMarsh(float minutes);
    // Airplanes back from scouting share one allowance for ten minutes.
    void refuelUnits(const std::vector<SharedRef<SLUnit>>& units);
    // The oil total and the loaded-transport flag afresh; the oil total.
    float updateSupplies();

private:
    struct SeaSupply;
    SLFormation* findEscortSource();
    void shareOutFuel();
    void refuelFromSupply(SeaSupply& supply, float minutes);
    void resupplyAmmunition(SeaSupply& supply, float minutes);
    static void drainTankers(const std::vector<SharedRef<SLUnit>>& tankers, float oil);
    void burnShips(float minutes, float speed);
    void burnAirplanes(float minutes, float speed);
    void loseDryAirplane(SLUnit& unit);
    void settleAfterBurning();

    SLFormation* mFormation;
    std::int32_t mBaseIndex = 0;
    std::int32_t mUnitCount = 0;
    float mOilTotal = 0.0f;
    bool mLoadedTransport = false;
    std::int32_t mPreviousTask = 0;
    TrackedObject mEscorts;
};
