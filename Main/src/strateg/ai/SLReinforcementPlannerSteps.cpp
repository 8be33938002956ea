/*
 * Turns requests into battalions and carrier loads, and moves the carriers on as time passes. plan
 * surveys the unformed units once, then walks the requests by priority: aircraft whose range falls
 * short are put aboard a carrier by loadAircraft, other units are formed into battalions and sent.
 * The survey's counts are lowered by hand as units are used, so they must keep in step with the
 * base. update sends carriers whose wait is over, and their records go to the destination's
 * planner, where onFormationArrived picks them up.
 */
#include "SLReinforcementPlanner.h"

#include "Log.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLDateTime.h"
#include "SLFormation.h"
#include "SLLevelHost.h"
#include "SLStrategMap.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "TreeValues.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
const char* const PLANNER = "SLReinforcementPlanner";
const char* const ESCORT_CARRIER = "EscortAircraftCarrier";
const char* const CARRIER = "AircraftCarrier";

const std::string& unitTypeName(const SLUnit& unit)
{
    // Needs the unit manager; the units passed in come from unformedUnits, which gives none
    // without it.
    return theSLUnitManager->getTypeName(unit.getUnitTypeNumber());
}

std::vector<SharedRef<SLUnit>> unformedUnits(const SLBase& base)
{
    // A fresh list on each call, with ids that find no unit left out, so forming or loading units
    // does not disturb a caller's walk.
    std::vector<SharedRef<SLUnit>> units;
    if (theSLUnitManager != nullptr)
        for (std::int32_t id : base.getUnformedUnits())
            if (SharedRef<SLUnit> unit = theSLUnitManager->getUnit(id))
                units.push_back(unit);
    return units;
}

// An aircraft that cannot move or burns no fuel would divide by zero; its
// type goes as a battalion.  Each such type is told of once a campaign.
bool canFly(const SLUnit& unit, const std::string& typeName)
{
    if (unit.getSpeed() > 0.0f && unit.getMaxFuel() > 0.0f && unit.getFuelConsumption() > 0.0f)
        return true;
    if (SLLevelHost::get()->firstTelling("no range: " + typeName))
        logWarning(PLANNER, "aircraft type '" + typeName + "' has no speed, fuel or consumption: no range");
    return false;
}

// The units of a battalion's type it takes: a template without a count
// takes none.
std::int32_t battalionSize(const std::string& templateName, const std::string& unitType)
{
    const ObjectAttributeRef contents =
        getChildObject(getChildObject(SLLevelHost::get()->getGameParams(), "FormationsContents", false),
                       templateName, false);
    const ObjectAttributeRef type = getChildObject(contents, unitType, false);
    const AttributeRef count = type ? type->getChild("Count") : AttributeRef();
    // The type is checked before the cast, so a count stored as anything but an integer reads as
    // none.
    if (!count || count->typeCode() != ATTR_INTEGER)
        return 0;
    return static_cast<const IntegerAttribute*>(count.get())->readValue();
}

std::int32_t nowInMinutes()
{
    return theSLDateTime != nullptr ? static_cast<std::int32_t>(theSLDateTime->getGameMinutes()) : 0;
}

std::set<std::int32_t> firstUnitsOfType(const SLBase& base, const std::string& unitType, std::int32_t count)
{
    // Picks in the order of the base's list; the set then sorts them by id. Fewer come back when
    // the base has fewer.
    std::set<std::int32_t> ids;
    for (const SharedRef<SLUnit>& unit : unformedUnits(base))
        if (std::int32_t(ids.size()) < count && unitTypeName(*unit) == unitType)
            ids.insert(unit->getId());
    return ids;
}
}

SLReinforcementPlanner::UnitSurvey SLReinforcementPlanner::surveyUnits() const
{
    UnitSurvey survey;
    const std::vector<SharedRef<SLUnit>> units = unformedUnits(*mBase);
    // Two passes are needed, since a range depends on the slowest aircraft of its type, known
    // after the first.
    std::map<std::string, float> slowest;
    for (const SharedRef<SLUnit>& unit : units)
    {
        const std::string& type = unitTypeName(*unit);
        ++survey.counts[type];
        if (unit->getKind() != SLUnit::KIND_AIRPLANE)
            continue;
        const auto found = slowest.find(type);
        if (found == slowest.end() || unit->getSpeed() < found->second)
            slowest[type] = unit->getSpeed();
    }
    const float scale = theSLStrategMap != nullptr ? theSLStrategMap->getScale() : 1.0f;
    std::set<std::string> grounded;
    for (const SharedRef<SLUnit>& unit : units)
    {
        if (unit->getKind() != SLUnit::KIND_AIRPLANE)
            continue;
        const std::string& type = unitTypeName(*unit);
        // One aircraft that cannot fly grounds its whole type, so a range stored from an earlier
        // one is taken back.
        if (grounded.count(type) != 0 || !canFly(*unit, type))
        {
            grounded.insert(type);
            survey.ranges.erase(type);
            continue;
        }
        // The type flies at the pace of its slowest aircraft, and fuel use falls with the cube of
        // the speed ratio. With a slowest speed of 100 and an aircraft of speed 200, consumption
        // 4, fuel 10 and scale 1, the ratio is 0.5, the consumption 0.125 * 4 = 0.5 and the range
        // 100 / 0.5 * 10 = 2000.
        const float lowest = slowest[type];
        const float ratio = lowest / unit->getSpeed();
        const float range = lowest / (ratio * ratio * ratio * unit->getFuelConsumption()) * unit->getMaxFuel() * scale;
        // The shortest range found stands for the type.
        const auto found = survey.ranges.find(type);
        if (found == survey.ranges.end() || range < found->second)
            survey.ranges[type] = range;
    }
    return survey;
}

void SLReinforcementPlanner::plan()
{
    if (mBase == nullptr || mBase->getUnformedUnits().empty())
        return;
    UnitSurvey survey = surveyUnits();
    std::int32_t lastDestination = -1;
    std::int32_t allowance = 0;
    // Advanced by hand, as erase returns the next request. A request served down to zero stays
    // until the next plan erases it here.
    for (auto it = mRequests.begin(); it != mRequests.end();)
    {
        Request& request = it->second;
        const SLBase* destination =
            theSLBaseManager != nullptr ? theSLBaseManager->getBase(request.destination) : nullptr;
        if (request.count <= 0 || destination == nullptr || destination->getPlayerId() != mBase->getPlayerId())
        {
            it = mRequests.erase(it);
            continue;
        }
        // A type the base does not hold is entered with 0 and skipped below. The reference stays
        // good, as a map does not move its entries.
        std::int32_t& available = survey.counts[request.unitType];
        // Ships and grounded types have no range entry, so they go as battalions at any distance.
        // Squares are compared to save the root: a range of 300 is tested as 90000.
        const auto range = survey.ranges.find(request.unitType);
        if (available <= 0)
            ++it;
        else if (range != survey.ranges.end()
                 && mBase->getPosition().squaredDistance(destination->getPosition()) > range->second * range->second)
        {
            loadAircraft(request, available);
            ++it;
        }
        else
        {
            // The allowance is renewed when the destination differs from the last one served, so
            // it covers neighbours in the queue, not the whole plan: with an allowance of 1,
            // destinations 3, 3, 5, 3 can get three battalions, one for each run of equal
            // destinations.
            if (request.destination != lastDestination)
            {
                lastDestination = request.destination;
                allowance = mBattalionsPerDestination;
            }
            // False means this request is waiting for more units; ending the plan keeps later
            // requests from taking them.
            if (allowance > 0 && !formBattalions(request, available, allowance))
                return;
            ++it;
        }
    }
}

bool SLReinforcementPlanner::formBattalions(Request& request, std::int32_t& available, std::int32_t& allowance)
{
    const std::string templateName = request.unitType + "_Battalion_" + mCountryName;
    const std::int32_t per = battalionSize(templateName, request.unitType);
    // Returning true lets the other requests go on when this type's template gives no size.
    if (per <= 0)
    {
        logWarning(PLANNER, "template '" + templateName + "' has no count for '" + request.unitType + "'");
        return true;
    }
    while (allowance > 0)
    {
        // With 5 wanted, 3 on hand and 4 to a battalion, n is 3, below both 4 and 5, so the
        // request waits. With 2 wanted and 6 on hand, n is 2, and a small battalion finishes the
        // request.
        const std::int32_t n = std::min({request.count, available, per});
        if (n == 0)
            return true;
        if (n < per && n < request.count)
            return false;
        const std::set<std::int32_t> ids = firstUnitsOfType(*mBase, request.unitType, n);
        SLFormation* battalion = mBase->form(templateName, &ids);
        if (battalion == nullptr)
            return true;
        request.count -= n;
        available -= n;
        --allowance;
        sendTo(*battalion, request.destination);
        // Linked at the receiving planner, whose onFormationArrived disbands the battalion because
        // it is awaited.
        if (SLReinforcementPlanner* target = plannerOf(request.destination))
            target->mAwaitedFormations.link(battalion);
    }
    return true;
}

void SLReinforcementPlanner::loadAircraft(Request& request, std::int32_t& available)
{
    CarrierRecord* record = nullptr;
    SLFormation* carrier = getCarrier(request.destination, record);
    if (carrier == nullptr)
        return;
    // Chosen before loading, at most as many as the request still wants. Those that find no place
    // stay unformed, and the request keeps asking for them.
    std::vector<std::int32_t> picked;
    for (const SharedRef<SLUnit>& unit : unformedUnits(*mBase))
        if (std::int32_t(picked.size()) < request.count && unit->getKind() != SLUnit::KIND_SHIP
            && unitTypeName(*unit) == request.unitType)
            picked.push_back(unit->getId());
    const std::vector<std::int32_t> carrierUnits = carrier->getAllUnits();
    for (std::int32_t carrierId : carrierUnits)
    {
        const SharedRef<SLUnit> ship = theSLUnitManager->getUnit(carrierId);
        if (!ship || ship->getFreeAirplanePlaces() <= 0)
            continue;
        // A ship is filled until it refuses one, then the next is tried. With 6 wanted and ships
        // that take 4 and 1, the load grows by 5 and the request keeps a count of 1. The id must
        // be read from picked before it is erased.
        while (!picked.empty() && ship->createTransportFormation(picked.front()))
        {
            ++record->loadedCount;
            --request.count;
            --available;
            mBase->removeUnformedUnit(picked.front());
            picked.erase(picked.begin());
        }
    }
}

SLFormation* SLReinforcementPlanner::getCarrier(std::int32_t destination, CarrierRecord*& record)
{
    CarrierSet& assigned = mCarriersByDestination[destination];
    // Tried in order: a carrier already waiting for this destination, an idle one, a new one. The
    // first may be gone, which gives null though record is set; update drops such a record.
    for (const std::unique_ptr<CarrierRecord>& entry : assigned)
        if (entry->kind == 0)
        {
            record = entry.get();
            return entry->carrier.getAs<SLFormation>();
        }
    CarrierSet& idle = mCarriersByDestination[IDLE_DESTINATION];
    for (auto it = idle.begin(); it != idle.end(); ++it)
        if ((*it)->kind == 0)
        {
            record = it->get();
            record->loadedCount = 0;
            // The splice moves the list node itself, so record stays valid.
            assigned.splice(assigned.end(), idle, it);
            return record->carrier.getAs<SLFormation>();
        }
    SLFormation* carrier = formCarrier();
    if (carrier == nullptr)
        return nullptr;
    auto made = std::make_unique<CarrierRecord>();
    made->carrier.setTarget(carrier);
    made->waitTime = mCarrierWaitTime;
    made->startTime = nowInMinutes();
    // Home is where onFormationArrived and turnInboundBack send the carrier afterwards, if its
    // owner has not changed.
    made->homeBaseId = mBase->getId();
    record = made.get();
    assigned.push_back(std::move(made));
    return carrier;
}

// An escort carrier is spared the fleet's own work: it goes first.
SLFormation* SLReinforcementPlanner::formCarrier()
{
    bool carrierSeen = false;
    for (const SharedRef<SLUnit>& unit : unformedUnits(*mBase))
    {
        if (unit->getKind() == SLUnit::KIND_AIRPLANE)
            continue;
        const std::string& type = unitTypeName(*unit);
        // An escort carrier ends the search at once; the other type is just noted until the whole
        // list has been seen.
        if (type == ESCORT_CARRIER)
            return mBase->form(std::string(ESCORT_CARRIER) + "_Battalion_" + mCountryName);
        carrierSeen = carrierSeen || type == CARRIER;
    }
    return carrierSeen ? mBase->form(std::string(CARRIER) + "_Battalion_" + mCountryName) : nullptr;
}

void SLReinforcementPlanner::update()
{
    const std::int32_t now = nowInMinutes();
    // The idle set, under key -1, sorts before non-negative base ids, so a carrier that goes idle
    // in this pass is stepped on the next update. When stepCarrier returns false it has already
    // moved the iterator.
    for (auto& [destination, records] : mCarriersByDestination)
        for (auto it = records.begin(); it != records.end();)
            if (stepCarrier(destination, records, it, now))
                ++it;
    dropDestroyed(mInboundCarriers);
    dropDestroyed(mReturningCarriers);
}

// `record` is moved on past a record that leaves its place.
bool SLReinforcementPlanner::stepCarrier(std::int32_t destination, CarrierSet& records, CarrierSet::iterator& record,
                                         std::int32_t now)
{
    SLFormation* carrier = (*record)->carrier.getAs<SLFormation>();
    if (carrier == nullptr)
    {
        record = records.erase(record);
        return false;
    }
    // A destination that finds no base gives null too; the carrier then waits out its time and
    // sendCarrier fails, which drops the record.
    const SLBase* target = destination == IDLE_DESTINATION || theSLBaseManager == nullptr
                               ? nullptr
                               : theSLBaseManager->getBase(destination);
    if (target != nullptr && target->getPlayerId() != mBase->getPlayerId())
    {
        unloadCarried(*carrier);
        CarrierSet& idle = mCarriersByDestination[IDLE_DESTINATION];
        // Read before the splice, after which the iterator belongs to the idle list and would walk
        // that one.
        const auto next = std::next(record);
        idle.splice(idle.end(), records, record);
        record = next;
        return false;
    }
    // Started at 1000 with a wait of 2880, the carrier moves on at 3880.
    if (now - (*record)->startTime < (*record)->waitTime)
        return true;
    if (destination == IDLE_DESTINATION)
    {
        mBase->disbandFormation(carrier, false);
        record = records.erase(record);
        return false;
    }
    // On success the record is already in the other planner and the iterator past it, so it must
    // not be erased here.
    if (!sendCarrier(records, record, destination))
        record = records.erase(record);
    return false;
}

// The record goes over to the destination's planner; on failure it stays
// for the caller to drop.
bool SLReinforcementPlanner::sendCarrier(CarrierSet& records, CarrierSet::iterator& record, std::int32_t destination)
{
    SLFormation* carrier = (*record)->carrier.getAs<SLFormation>();
    SLReinforcementPlanner* target = plannerOf(destination);
    if (carrier == nullptr || target == nullptr)
        return false;
    sendTo(*carrier, destination);
    // As in stepCarrier, the next position is taken first. From the splice on, the destination's
    // planner owns the record, and homeBaseId is what leads it back.
    const auto next = std::next(record);
    target->mInboundCarriers.splice(target->mInboundCarriers.end(), records, record);
    record = next;
    return true;
}

void SLReinforcementPlanner::dropDestroyed(CarrierSet& records)
{
    // A null target means the formation no longer exists, so the record has nothing left to steer.
    records.remove_if([](const std::unique_ptr<CarrierRecord>& record) { return record->carrier.getTarget() == nullptr; });
}
