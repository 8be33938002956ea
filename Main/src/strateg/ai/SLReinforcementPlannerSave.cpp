/*
 * Writes the planner to a tree of named attributes and rebuilds it from there. The assigned,
 * inbound and returning carriers share one numbered list, each node tagged with its collection,
 * and loadRecord sorts them back by that tag. Formations are stored by id, so they must exist
 * before load runs. Save and load must agree on the child names, and load starts by emptying the
 * planner, so it can run on one already in use.
 */
#include "SLReinforcementPlanner.h"

#include "Log.h"
#include "SLFormation.h"
#include "SLIdLists.h"
#include "SLNumberedChildren.h"
#include "TreeValues.h"
#include "ValueText.h"

namespace
{
const char* const PLANNER_SECTION = "Planner";
const char* const PLANNER_LOAD = "SLReinforcementPlanner::load";
const char* const ASSIGNED = "Assigned";
const char* const INBOUND = "Inbound";
const char* const RETURNING = "Returning";
}

bool SLReinforcementPlanner::save(const ObjectAttributeRef& parent) const
{
    if (!parent)
        return false;
    // An older section is removed first, so saving twice under one parent does not leave two.
    parent->removeChild(PLANNER_SECTION);
    const ObjectAttributeRef section(parent->createChild(ATTR_OBJECT, PLANNER_SECTION));
    writeChildValue<StringAttribute>(section, "CountryName", mCountryName);
    const ObjectAttributeRef requests(section->createChild(ATTR_OBJECT, "Requests"));
    for (const auto& entry : mRequests)
    {
        // The count is taken before the node is added, so the names run 0, 1, 2 and so on.
        const ObjectAttributeRef node(requests->createChild(ATTR_OBJECT, formatInt(int(requests->childCount()))));
        writeChildValue<IntegerAttribute>(node, "Priority", entry.second.priority);
        writeChildValue<StringAttribute>(node, "UnitType", entry.second.unitType);
        writeChildValue<IntegerAttribute>(node, "Count", entry.second.count);
        writeChildValue<IntegerAttribute>(node, "Destination", entry.second.destination);
    }
    if (!mAwaitedFormations.empty())
        section->addChild(saveFormationIdList(mAwaitedFormations, "Awaited"));
    const ObjectAttributeRef carriers(section->createChild(ATTR_OBJECT, "Carriers"));
    // Numbering goes on across the collections, as they share the same node: two idle records and
    // one inbound one become 0, 1 and 2.
    const auto saveRecords = [&carriers](const CarrierSet& records, const char* collection, std::int32_t destination) {
        for (const std::unique_ptr<CarrierRecord>& record : records)
        {
            const ObjectAttributeRef node(carriers->createChild(ATTR_OBJECT, formatInt(int(carriers->childCount()))));
            writeChildValue<StringAttribute>(node, "Collection", collection);
            writeChildValue<IntegerAttribute>(node, "Destination", destination);
            writeChildValue<IntegerAttribute>(node, "Kind", record->kind);
            const SLFormation* carrier = record->carrier.getAs<SLFormation>();
            // A carrier that no longer exists is written as -1.
            writeChildValue<IntegerAttribute>(node, "Carrier", carrier != nullptr ? carrier->getId() : -1);
            writeChildValue<IntegerAttribute>(node, "WaitTime", record->waitTime);
            writeChildValue<IntegerAttribute>(node, "StartTime", record->startTime);
            writeChildValue<IntegerAttribute>(node, "LoadedCount", record->loadedCount);
            writeChildValue<IntegerAttribute>(node, "HomeBase", record->homeBaseId);
        }
    };
    // Idle carriers are saved as assigned to -1, which is IDLE_DESTINATION, so load puts them back
    // in the idle set. An empty set leaves no trace.
    for (const auto& [destination, records] : mCarriersByDestination)
        saveRecords(records, ASSIGNED, destination);
    // The -1 is filler here: loadRecord reads a destination for assigned records alone.
    saveRecords(mInboundCarriers, INBOUND, -1);
    saveRecords(mReturningCarriers, RETURNING, -1);
    return true;
}

bool SLReinforcementPlanner::load(const ObjectAttributeRef& parent)
{
    // Emptied before the section is looked up, so a null parent or a missing section also leaves
    // no old state behind and still counts as success.
    reset();
    mAwaitedFormations.unlinkAll();
    mRequests.clear();
    const ObjectAttributeRef section =
        parent ? objectChild(parent, PLANNER_SECTION, false, PLANNER_LOAD) : ObjectAttributeRef();
    if (!section)
        return true;
    // A save without a name keeps the one the planner has.
    mCountryName = readChildValue<StringAttribute>(section, "CountryName", mCountryName, false, PLANNER_LOAD);
    const ObjectAttributeRef requests = objectChild(section, "Requests", false, PLANNER_LOAD);
    for (const ObjectAttributeRef& node : numberedObjects(requests, PLANNER_LOAD))
    {
        Request request;
        request.priority = readChildValue<IntegerAttribute>(node, "Priority", 0, false, PLANNER_LOAD);
        request.unitType = readChildValue<StringAttribute>(node, "UnitType", std::string(), false, PLANNER_LOAD);
        request.count = readChildValue<IntegerAttribute>(node, "Count", 0, false, PLANNER_LOAD);
        request.destination = readChildValue<IntegerAttribute>(node, "Destination", -1, false, PLANNER_LOAD);
        // The priority is both key and field, as in addRequest. Equal keys go in behind one
        // another, so requests read in saved order keep their turn.
        mRequests.emplace(request.priority, request);
    }
    loadFormationIdList(section->getChild("Awaited"), mAwaitedFormations);
    const ObjectAttributeRef carriers = objectChild(section, "Carriers", false, PLANNER_LOAD);
    for (const ObjectAttributeRef& node : numberedObjects(carriers, PLANNER_LOAD))
        loadRecord(node);
    return true;
}

void SLReinforcementPlanner::loadRecord(const ObjectAttributeRef& node)
{
    const std::int32_t carrierId = readChildValue<IntegerAttribute>(node, "Carrier", -1, false, PLANNER_LOAD);
    SLFormation* carrier = SLFormation::find(carrierId);
    const std::string collection =
        readChildValue<StringAttribute>(node, "Collection", std::string(), false, PLANNER_LOAD);
    // An unknown collection gives null and the record is dropped below. For an assigned one
    // operator[] makes the destination's set if needed; it may stay empty when the carrier is not
    // found, which update simply walks past. A missing destination means idle.
    CarrierSet* records = collection == INBOUND     ? &mInboundCarriers
                          : collection == RETURNING ? &mReturningCarriers
                          : collection == ASSIGNED
                              ? &mCarriersByDestination[readChildValue<IntegerAttribute>(node, "Destination", -1,
                                                                                          false, PLANNER_LOAD)]
                              : nullptr;
    if (carrier == nullptr || records == nullptr)
    {
        logWarning(PLANNER_LOAD, "carrier record of formation " + formatInt(carrierId) + " in '" + collection
                                     + "' dropped");
        return;
    }
    auto record = std::make_unique<CarrierRecord>();
    record->kind = readChildValue<IntegerAttribute>(node, "Kind", 0, false, PLANNER_LOAD);
    record->carrier.setTarget(carrier);
    // Without a saved wait the planner's own is used, 2880 game minutes or two days by default.
    record->waitTime = readChildValue<IntegerAttribute>(node, "WaitTime", mCarrierWaitTime, false, PLANNER_LOAD);
    record->startTime = readChildValue<IntegerAttribute>(node, "StartTime", 0, false, PLANNER_LOAD);
    record->loadedCount = readChildValue<IntegerAttribute>(node, "LoadedCount", 0, false, PLANNER_LOAD);
    record->homeBaseId = readChildValue<IntegerAttribute>(node, "HomeBase", -1, false, PLANNER_LOAD);
    records->push_back(std::move(record));
}
