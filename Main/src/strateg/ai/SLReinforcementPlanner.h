#pragma once

#include "ObjectAttribute.h"
#include "TrackedObject.h"
#include "TrackingRef.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

class SLBase;
class SLFormation;

// The computer player's supply of units between its bases, owned by a base:
// the requests filed with it, the battalions it awaits and the carriers it
// runs.  The base holding the units (the main base) forms battalions for the
// requests and sends them; aircraft that cannot fly so far go aboard carrier
// battalions that sail there and back.  The receiving base disbands what it
// awaited into its unformed units.  Main thread only.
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
    // Walked in the order the records were made: an order by address would
    // differ between runs.
    using CarrierSet = std::list<std::unique_ptr<CarrierRecord>>;

    explicit SLReinforcementPlanner(SLBase* base);
    ~SLReinforcementPlanner();
    SLReinforcementPlanner(const SLReinforcementPlanner&) = delete;
    SLReinforcementPlanner& operator=(const SLReinforcementPlanner&) = delete;

    // On the main base's planner: the requesting base wants `count` units of
    // the type.  Its "CapturePriority_" entry orders the request; the
    // planner names its templates after the requesting base's owner.
    void addRequest(const SLBase& requestingBase, const std::string& unitType, std::int32_t count);
    std::int32_t countRequested(const std::string& unitType, std::int32_t baseId) const;
    // Units of the awaited battalions whose first unit has the type.
    std::int32_t countAwaited(const std::string& unitType) const;
    // Battalions formed and sent for the requests from this base's unformed
    // units; aircraft beyond their range go aboard carriers.
    void plan();
    // Carriers leave when their wait is over, idle ones are disbanded after
    // it, those of a lost destination unload and go idle.
    void update();
    // An awaited battalion is disbanded into the base; a carrier unloads and
    // turns home or goes idle.  Every formation registered here replenishes.
    void onFormationArrived(SLFormation& formation);
    // The base still has its old owner: inbound carriers turn back, and
    // everything awaited and requested is forgotten.
    void onOwnerChanging();
    // The formations the carrier's units take along are disbanded here.
    void unloadCarried(const SLFormation& carrier);
    // Drops every carrier record and keeps an empty idle set; the carriers
    // keep their orders.
    void reset();

    // "Planner" under `parent`.  False only for a null parent.
    bool save(const ObjectAttributeRef& parent) const;
    // Without "Planner" the planner is left empty; records naming no
    // formation are dropped with a warning.
    bool load(const ObjectAttributeRef& parent);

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
    // What the base's unformed units are: counts per type name, and each
    // aircraft type's range (none for a type an aircraft of which cannot
    // fly).
    struct UnitSurvey
    {
        std::map<std::string, std::int32_t> counts;
        std::map<std::string, float> ranges;
    };
    UnitSurvey surveyUnits() const;
    // Serves one request as far as the allowance lasts; false ends the run.
    bool formBattalions(Request& request, std::int32_t& available, std::int32_t& allowance);
    // `available` counts the type's unformed units here.
    void loadAircraft(Request& request, std::int32_t& available);
    SLFormation* getCarrier(std::int32_t destination, CarrierRecord*& record);
    SLFormation* formCarrier();
    bool sendCarrier(CarrierSet& records, CarrierSet::iterator& record, std::int32_t destination);
    // Whether the record stays in its place after its step.
    bool stepCarrier(std::int32_t destination, CarrierSet& records, CarrierSet::iterator& record, std::int32_t now);
    void turnInboundBack(std::unique_ptr<CarrierRecord> record, std::uint8_t oldOwner);
    static std::unique_ptr<CarrierRecord> takeCarrier(CarrierSet& records, const SLFormation& formation);
    static void dropDestroyed(CarrierSet& records);
    // Refuelled here, the formation sails for the base.
    static void sendTo(SLFormation& formation, std::int32_t baseId);
    static SLReinforcementPlanner* plannerOf(std::int32_t baseId);
    void loadRecord(const ObjectAttributeRef& node);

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
