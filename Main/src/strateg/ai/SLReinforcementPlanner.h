#pragma once

#include "TrackedObject.h"
#include "TrackingRef.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

class SLBase;
class SLFormation;

// The computer player's supply of units between its bases, owned by a base:
// the requests filed with it, the battalions it awaits and the carriers it
// runs.  The planning steps come with the computer player; here the planner
// is built with its base, learns of each formation that arrives and can be
// reset.  Nothing of it is saved.  Main thread only.
class SLReinforcementPlanner
{
public:
    static constexpr std::int32_t IDLE_DESTINATION = -1;

    struct Request
    {
        std::int32_t priority = 0;
        std::string unitType;
        std::int32_t count = 0;
        std::int32_t destination = -1;
    };

    struct CarrierRecord
    {
        std::int32_t kind = 0;
        TrackingRef carrier;
        std::int32_t waitTime = 0;
        std::int32_t startTime = 0;
        std::int32_t loadedCount = 0;
        std::int32_t homeBaseId = -1;
    };
    using CarrierSet = std::set<std::unique_ptr<CarrierRecord>>;

    explicit SLReinforcementPlanner(SLBase* base);
    ~SLReinforcementPlanner();
    SLReinforcementPlanner(const SLReinforcementPlanner&) = delete;
    SLReinforcementPlanner& operator=(const SLReinforcementPlanner&) = delete;

    // An awaited battalion has come and is awaited no more; a carrier record
    // whose carrier arrived leaves the inbound and returning sets.
    void onFormationArrived(SLFormation& formation);
    // Drops every carrier record and keeps an empty idle set; the carriers
    // keep their orders.
    void reset();

    SLBase* getBase() const { return mBase; }
    const std::string& getCountryName() const { return mCountryName; }
    std::int32_t getCarrierWaitTime() const { return mCarrierWaitTime; }
    std::int32_t getBattalionsPerDestination() const { return mBattalionsPerDestination; }
    std::multimap<std::int32_t, Request>& getRequests() { return mRequests; }
    TrackedObject& getAwaitedFormations() { return mAwaitedFormations; }
    std::map<std::int32_t, CarrierSet>& getCarriersByDestination() { return mCarriersByDestination; }
    CarrierSet& getInboundCarriers() { return mInboundCarriers; }
    CarrierSet& getReturningCarriers() { return mReturningCarriers; }

private:
    static bool dropCarrier(CarrierSet& records, const SLFormation& formation);

    SLBase* mBase;
    std::string mCountryName;
    std::int32_t mCarrierWaitTime = 2880;
    std::int32_t mBattalionsPerDestination = 1;
    std::multimap<std::int32_t, Request> mRequests;
    TrackedObject mAwaitedFormations;
    std::map<std::int32_t, CarrierSet> mCarriersByDestination;
    CarrierSet mInboundCarriers;
    CarrierSet mReturningCarriers;
};
