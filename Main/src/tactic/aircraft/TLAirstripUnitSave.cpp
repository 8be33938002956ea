// An airfield's node of a saved battle: the tactical unit's record in
// "TLUnit", the airfield's own keys beside it, and its aircraft by name,
// found again once every unit of the battle exists.  A loaded airfield goes
// on where it was saved: nothing a change of state does is done again.  A
// saved battle is outside input: what the node lacks or holds wrongly is
// read as the default and said in the log.

#include "TLAirstripUnit.h"

#include "SavedKeys.h"

#include <string>

namespace
{
const char* const STRIP_SAVE = "TLAirstripUnit::save";
const char* const STRIP_LOAD = "TLAirstripUnit::load";
const char* const RECORDS = "ControlledUnits";
const char* const WAITING = "CatapultUnits";
const char* const QUEUE = "TakeOffQueue";
constexpr std::int32_t LAST_STATE = 4;

// A point is kept as three keys, one per component.
void bindPoint(const SavedKeys& keys, const std::string& name, Ogre::Vector3& point)
{
    keys.real((name + "X").c_str(), point.x);
    keys.real((name + "Y").c_str(), point.y);
    keys.real((name + "Z").c_str(), point.z);
}

// A saved countdown out of its 8 bits is set to 0 in the node before it is
// read, so that it is not read cut short.
bool fitsCountdown(const ObjectAttributeRef& node)
{
    const auto saved = readChildValue<IntegerAttribute>(node, "FramesToCheck", 0, false, STRIP_LOAD);
    if (saved >= 0 && saved <= 255)
        return true;
    writeChildValue<IntegerAttribute>(node, "FramesToCheck", 0);
    return false;
}
} // namespace

void TLAirstripUnit::serialize(const ObjectAttributeRef& node, int mode)
{
    if (!node)
        return;
    const bool load = mode == SERIALIZE_LOAD;
    const SavedKeys keys(node, load, STRIP_SAVE, STRIP_LOAD);
    keys.text("ScriptOnLandingUser", ScriptOnLandingUser);
    bindPoint(keys, "LandingPoint", LandingPoint);
    bindPoint(keys, "TakeoffPoint", TakeoffPoint);
    bindPoint(keys, "StopPoint", StopPoint);
    keys.whole("CountHangars", CountHangars);
    keys.whole("AirStripType", AirStripType);
    keys.flag("CatapultRotate", CatapultRotate);
    keys.flag("AirplaneStartFromCatapult", AirplaneStartFromCatapult);
    keys.whole("CadrsToAdd", CadrsToAdd);
    keys.text("PlaneToAdd", PlaneToAdd);
    // The countdown to the next landing search fits in 8 bits.
    if (load && !fitsCountdown(node))
        logWarning(STRIP_LOAD, "airfield '" + Name + "': 'FramesToCheck' out of range; the search runs at the next update");
    keys.whole("FramesToCheck", FramesToCheck);
    keys.flag("AutotakeoffEnabled", AutotakeoffEnabled);
    keys.whole("TimeFromLastTakeOff", TimeFromLastTakeOff);
    keys.flag("LandingRingsVisible", LandingRingsVisible);
    if (!load)
        return;
    if (AirStripType < AS_CATAPULT || AirStripType > AS_UNKNOWN)
    {
        logWarning(STRIP_LOAD, "airfield '" + Name + "': no basing type " + std::to_string(AirStripType)
                                   + "; worked out again from the ground");
        AirStripType = AS_UNKNOWN;
    }
}

void TLAirstripUnit::serializePlaneRecord(TLAirstripPlaneRecord& record, const ObjectAttributeRef& node, int mode)
{
    if (!node)
        return;
    const SavedKeys keys(node, mode == SERIALIZE_LOAD, STRIP_SAVE, STRIP_LOAD);
    keys.whole("CurrentLandingRing", record.CurrentLandingRing);
    keys.vector("PosOnStrip", record.PosOnStrip);
    keys.whole("UnitState", record.UnitState);
    if (mode == SERIALIZE_LOAD && (record.UnitState < 0 || record.UnitState > LAST_STATE))
    {
        logWarning(STRIP_LOAD, "airfield '" + Name + "': aircraft '" + record.Name + "' in no state "
                                   + std::to_string(record.UnitState) + "; it is taken as approaching");
        record.UnitState = 0;
    }
}

bool TLAirstripUnit::save(const ObjectAttributeRef& node)
{
    if (!node || !TLUnit::save(boundObjectChild(node, "TLUnit", STRIP_SAVE)))
        return false;
    serialize(node, SERIALIZE_SAVE);
    const ObjectAttributeRef records = boundObjectChild(node, RECORDS, STRIP_SAVE);
    for (const auto& [name, record] : ControlledUnits)
        serializePlaneRecord(*record, boundObjectChild(records, name, STRIP_SAVE), SERIALIZE_SAVE);
    const SavedKeys keys(node, false, STRIP_SAVE, STRIP_LOAD);
    keys.texts(WAITING, CatapultUnits);
    // An aircraft that went while it waited is not written.
    std::vector<std::string> queue;
    for (const std::string& name : TakeOffQueue)
        if (const TLUnit* plane = findPlane(name); plane != nullptr && !plane->isDead())
            queue.push_back(name);
    keys.texts(QUEUE, queue);
    return true;
}

bool TLAirstripUnit::load(const ObjectAttributeRef& node)
{
    clearRings();
    ControlledUnits.clear();
    PlaneUnits.clear();
    LoadedTakeOffNames = std::make_shared<std::vector<std::string>>();
    const ObjectAttributeRef unitNode = savedUnitRecord(node, STRIP_LOAD, "airfield '" + Name + "'");
    if (!unitNode || !TLUnit::load(unitNode))
        return false;
    serialize(node, SERIALIZE_LOAD);
    loadPlaneRecords(node);
    const SavedKeys keys(node, true, STRIP_SAVE, STRIP_LOAD);
    keys.texts(WAITING, CatapultUnits);
    keys.texts(QUEUE, *LoadedTakeOffNames);
    // Laid now, as every step of the saved battle found them: an aircraft
    // on the approach stepped before the airfield in the first step would
    // find no ring, give up its landing and fly on otherwise.  Their
    // markers come with the airfield's first step, once the battle the
    // load replaces has gone with its own.
    if (AirStripType != AS_CATAPULT && AirStripType != AS_WATER)
    {
        addStandardRings();
        RingMarkersDue = true;
    }
    return true;
}

void TLAirstripUnit::loadPlaneRecords(const ObjectAttributeRef& node)
{
    const AttributeRef records = node->getChild(RECORDS);
    if (!records)
        return;
    if (records->typeCode() != ATTR_OBJECT)
    {
        logWarning(STRIP_LOAD, "airfield '" + Name + "': '" + RECORDS + "' is no object; no aircraft read");
        return;
    }
    const ObjectAttributeRef list(records);
    for (auto entry = list->childrenBegin(); entry != list->childrenEnd(); ++entry)
    {
        if (!entry->second || entry->second->typeCode() != ATTR_OBJECT)
        {
            logWarning(STRIP_LOAD, "airfield '" + Name + "': the record '" + entry->first + "' is no object; skipped");
            continue;
        }
        auto record = std::make_unique<TLAirstripPlaneRecord>();
        record->Name = entry->first;
        serializePlaneRecord(*record, ObjectAttributeRef(entry->second), SERIALIZE_LOAD);
        ControlledUnits[entry->first] = std::move(record);
    }
}

bool TLAirstripUnit::resolveUnitLinks()
{
    if (!TLUnit::resolveUnitLinks())
        return false;
    // A record whose aircraft is gone keeps no pointer; the clean-up of
    // the records takes it later.
    for (const auto& [name, record] : ControlledUnits)
        if (TLUnit* plane = findPlane(name))
            PlaneUnits[name] = plane;
    if (LoadedTakeOffNames)
    {
        TakeOffQueue.clear();
        for (const std::string& name : *LoadedTakeOffNames)
            if (const TLUnit* plane = findPlane(name); plane != nullptr && !plane->isDead())
                TakeOffQueue.push_back(name);
        LoadedTakeOffNames.reset();
    }
    return true;
}
