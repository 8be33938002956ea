/*
 * Ties the static objects of a map to the building records of a base and carries health both ways.
 * bindBaseBuildings hands records to buildings of the same kind, bindLate serves buildings added
 * afterwards from the records left over, and writeBaseBuildingHealth stores the remaining health
 * and drops the records of destroyed buildings. A TLBuilding listens to its object, so deaths and
 * removals on the map arrive through its listener calls and reach the list by theTLMapBuildings.
 * Ports and airports are special: the parts of a kind share one record.
 */
#include "TLMapBuildings.h"

#include "Log.h"
#include "NetDebugInfo.h"
#include "TLBattleOnBase.h"
#include "TLUIHost.h"
#include "TreeValues.h"

#include <algorithm>
#include <utility>

TLMapBuildings* theTLMapBuildings = nullptr;

namespace
{
const char* const BIND = "FillMapTypes::operator`()'";
const char* const WRITE_BACK = "TLMapBuildings::writeBaseBuildingHealth";
const char* const PORT = "Port";
const char* const AIRPORT = "Airport";
const char* const DEFENCE = "Defence";

// These buildings are units of the battle, placed from the records by the
// unit manager.
bool isUnitKind(const std::string& kind)
{
    return kind == "AAGun" || kind == "AAMissile" || kind == "Artillery";
}

float recordHealth(const ObjectAttributeRef& record)
{
    return static_cast<float>(readChildValue<FloatAttribute>(record, "Health", 0.0, false, WRITE_BACK));
}

// The object's health in points.
float healthOf(const TLStaticObject& object)
{
    // Reverses the percentage set in bindRecord: a maximum of 200 at 75 percent gives 150 points.
    return object.getMaxHealth() * object.getHealthPercent() * 0.01f;
}

// Records lie two levels down, under the kind and then its "Buildings" node; the result is empty
// if either is missing.
ObjectAttributeRef kindRecords(const ObjectAttributeRef& buildings, const std::string& kind)
{
    const ObjectAttributeRef node = buildings ? objectChild(buildings, kind, false, WRITE_BACK) : ObjectAttributeRef();
    return node ? objectChild(node, "Buildings", false, WRITE_BACK) : ObjectAttributeRef();
}

void removeRecord(const ObjectAttributeRef& buildings, const std::string& kind, const ObjectAttributeRef& record)
{
    if (const ObjectAttributeRef records = kindRecords(buildings, kind))
        records->removeChild(record->getName());
}

// The parts of one port or airport share one record: their health adds up.
struct SharedRecord
{
    ObjectAttributeRef record;
    float health = 0.0f;

    void add(const TLBuilding& part)
    {
        // Taken from destroyed parts too, so that a port with no part left still has a record to
        // remove.
        record = part.getRecord();
        if (!part.isDestroyed())
            health += healthOf(*part.getObject());
    }
    void write(const ObjectAttributeRef& buildings, const std::string& kind) const
    {
        if (!record)
            return;
        // Three parts bound to a record of 300 have 100 each. With one destroyed and one at half
        // health, 150 is written; with none left the record itself goes.
        if (health > 0.0f)
            writeChildValue<FloatAttribute>(record, "Health", health);
        else
            removeRecord(buildings, kind, record);
    }
};
}

TLBuilding::TLBuilding(TLStaticObject* object) : mObject(object)
{
    if (mObject == nullptr)
        return;
    // Name and kind are kept here because the object is let go at its death, while the building
    // stays in the list and is still asked for both.
    mName = mObject->getObjectName();
    mKind = mObject->getHouseTemplate();
    mObject->addListener(this);
}

TLBuilding::~TLBuilding()
{
    letGo();
}

// May be called repeatedly: the pointer is cleared, so the listener is taken off just once whether
// death, removal or the destructor comes first.
void TLBuilding::letGo()
{
    if (mObject != nullptr)
        mObject->removeListener(this);
    mObject = nullptr;
}

void TLBuilding::detachObject()
{
    letGo();
}

void TLBuilding::objectRemoved(TLStaticObject*)
{
    letGo();
    // The map lets the object go: its building goes with it, this one last.
    if (theTLMapBuildings != nullptr && theTLMapBuildings->findBuilding(mName) == this)
        theTLMapBuildings->removeBuilding(mName);
}

void TLBuilding::objectDied(TLStaticObject*)
{
    const NetDebugInfo scope("TLBuilding::objectDied");
    TLBattleOnBase* battle = TLUIHost::get().getBattleOnBase();
    if (!mKind.empty() && battle != nullptr)
    {
        battle->applyBuildingCasualties(mKind);
        if (mKind == DEFENCE && theTLMapBuildings != nullptr)
            theTLMapBuildings->lowerDefenceCount();
    }
    // The building stays in the list with its record, which is how writeBaseBuildingHealth later
    // finds the record to remove.
    mDied = true;
    letGo();
}

TLMapBuildings::TLMapBuildings()
{
    theTLMapBuildings = this;
}

TLMapBuildings::~TLMapBuildings()
{
    // Destroying the buildings takes them off their objects as listeners; the objects themselves
    // stay on the map.
    mBuildings.clear();
    mMaxHealthByKind.clear();
    // A newer instance may have taken over the pointer and keeps it.
    if (theTLMapBuildings == this)
        theTLMapBuildings = nullptr;
}

void TLMapBuildings::addBuilding(std::unique_ptr<TLBuilding> building)
{
    if (!building || building->isDestroyed())
        return;
    const std::string name = building->getName();
    TLBuilding& added = *building;
    // The earlier building would go on listening to its object; the one
    // that takes its place takes its record along.
    const auto earlier = mBuildings.find(name);
    if (earlier != mBuildings.end())
    {
        // With the record handed over, the test below skips bindLate, so the replacement neither
        // uses up a second record nor counts twice as a defence.
        added.setRecord(earlier->second->getRecord());
        mBuildings.erase(earlier);
    }
    mBuildings.emplace(name, std::move(building));
    // Before the base is bound there is nothing to match, and bindBaseBuildings will deal with the
    // building later.
    if (!mBound || added.getRecord() || bindLate(added))
        return;
    // The removal takes the building along.
    added.getObject()->remove();
}

void TLMapBuildings::removeBuilding(const std::string& objectName)
{
    const auto found = mBuildings.find(objectName);
    if (found == mBuildings.end())
        return;
    // Erased before it dies: its removal may ask for the entry again.
    const std::unique_ptr<TLBuilding> gone = std::move(found->second);
    mBuildings.erase(found);
    giveRecordBack(*gone);
}

// Port and airport parts share one record, which stays with the parts left.
void TLMapBuildings::giveRecordBack(TLBuilding& building)
{
    const std::string& kind = building.getKind();
    const ObjectAttributeRef record = building.getRecord();
    // A dead building's record must not be given to another building, as the loss would then be
    // undone.
    if (!mBound || !record || building.hasDied() || kind == AIRPORT || kind == PORT)
        return;
    // Takes back the count made in bindRecord, which counts again when the record finds a new
    // building.
    if (kind == DEFENCE)
        --mDefenceCount;
    RecordList& records = mLeftRecords[kind];
    // Put in front, so the next building of this kind takes this very record.
    records.insert(records.begin(), record);
}

bool TLMapBuildings::bindLate(TLBuilding& building)
{
    const std::string& kind = building.getKind();
    const auto left = mLeftRecords.find(kind);
    // A kind the base keeps no records of stays as the map made it.
    if (left == mLeftRecords.end())
        return true;
    RecordList& records = left->second;
    if (kind == AIRPORT || kind == PORT)
    {
        // A part without a record keeps its own health, as at the binding;
        // only a port or airport whose record no part took binds it.
        if ((kind == AIRPORT ? mAirportParts : mPortParts) == 0 && !records.empty())
            bindParts({&building}, kind == AIRPORT, records);
        return true;
    }
    // An empty list, unlike a missing one, means that the base knows this kind but has no record
    // to spare; the caller then takes the object off the map.
    if (records.empty())
        return false;
    bindRecord(building, records);
    return true;
}

TLBuilding* TLMapBuildings::findBuilding(const std::string& objectName) const
{
    const auto found = mBuildings.find(objectName);
    return found != mBuildings.end() ? found->second.get() : nullptr;
}

void TLMapBuildings::bindBaseBuildings(const ObjectAttributeRef& buildings)
{
    if (!buildings)
        return;
    // Kinds that are skipped below get no entry, and their buildings are left alone both here and
    // in bindLate.
    std::map<std::string, RecordList> work;
    for (auto it = buildings->childrenBegin(); it != buildings->childrenEnd(); ++it)
    {
        const std::string& kind = it->first;
        if (isUnitKind(kind) || !it->second || it->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef node(it->second);
        const ObjectAttributeRef records = objectChild(node, "Buildings", false, BIND);
        if (!records)
        {
            logWarning(BIND, "Cannot find 'Buildings' section for " + kind);
            continue;
        }
        mMaxHealthByKind[kind] = static_cast<float>(readChildValue<FloatAttribute>(node, "MaxHealth", 0.0, false, BIND));
        // Creates the entry even if no record follows. With two records and three buildings of a
        // kind, the third is removed; with no records at all, each of them is.
        RecordList& list = work[kind];
        for (auto record = records->childrenBegin(); record != records->childrenEnd(); ++record)
            if (record->second && record->second->typeCode() == ATTR_OBJECT)
                list.emplace_back(record->second);
    }
    mPortParts = 0;
    mAirportParts = 0;
    mDefenceCount = 0;
    std::vector<TLStaticObject*> unbound;
    for (auto& entry : work)
        bindKind(entry.first, entry.second, unbound);
    // bindKind has taken the used records out, so these are the ones still free for bindLate.
    mLeftRecords = std::move(work);
    mBound = true;
    // The removal takes each building along.
    for (TLStaticObject* object : unbound)
        object->remove();
}

bool TLMapBuildings::hasMaxHealth(const std::string& kind) const
{
    const auto found = mMaxHealthByKind.find(kind);
    return found != mMaxHealthByKind.end() && found->second > 0.0f;
}

void TLMapBuildings::bindKind(const std::string& kind, RecordList& records, std::vector<TLStaticObject*>& unbound)
{
    std::vector<TLBuilding*> parts;
    // Records are dealt out in the order of this walk, from the front of the list; nothing else
    // links a record to a particular building.
    for (const auto& entry : mBuildings)
    {
        TLBuilding& building = *entry.second;
        if (building.getKind() != kind || building.isDestroyed())
            continue;
        // Parts are gathered first, since the share of each depends on how many there are. Without
        // a record they keep the map's health and are not removed.
        if (kind == AIRPORT || kind == PORT)
            parts.push_back(&building);
        else if (records.empty())
            unbound.push_back(building.getObject());
        else
            bindRecord(building, records);
    }
    if (!parts.empty() && !records.empty())
    {
        bindParts(parts, kind == AIRPORT, records);
    }
}

// Needs a list that is not empty, and uses up its first record.
void TLMapBuildings::bindRecord(TLBuilding& building, RecordList& records)
{
    const std::string& kind = building.getKind();
    if (kind == DEFENCE)
        ++mDefenceCount;
    building.setRecord(records.front());
    const float health = recordHealth(records.front());
    records.erase(records.begin());
    // Without a maximum the record cannot say how damaged the building is:
    // it keeps the map's health, and its record stays as it was.
    if (!hasMaxHealth(kind))
        return;
    const float maxHealth = mMaxHealthByKind[kind];
    TLStaticObject& object = *building.getObject();
    // The map's own maximum gives way to the base's, so that the percentage below and healthOf
    // count in the same points.
    object.setMaxHealth(maxHealth);
    // Health 150 of 200 becomes 75 percent, and a record above the maximum is held at 100.
    object.setHealthPercent(health == 0.0f ? 0.0f : std::min(100.0f, 100.0f * health / maxHealth));
}

void TLMapBuildings::bindParts(const std::vector<TLBuilding*>& parts, bool airport, RecordList& records)
{
    const ObjectAttributeRef record = records.front();
    records.erase(records.begin());
    // A count above zero also tells bindLate that the record is taken. `parts` must not be empty,
    // as the share is divided by this number.
    const auto count = static_cast<std::int32_t>(parts.size());
    (airport ? mAirportParts : mPortParts) = count;
    const float share = recordHealth(record) / static_cast<float>(count);
    for (TLBuilding* part : parts)
    {
        part->setRecord(record);
        // The record's remaining health is split evenly and becomes each part's maximum, so parts
        // start at 100 percent even if the port was damaged before.
        part->getObject()->setMaxHealth(share);
        part->getObject()->setHealthPercent(100.0f);
    }
}

void TLMapBuildings::writeBaseBuildingHealth(const ObjectAttributeRef& buildings)
{
    if (!buildings)
        return;
    SharedRecord airport;
    SharedRecord port;
    for (const auto& entry : mBuildings)
    {
        const TLBuilding& building = *entry.second;
        const std::string& kind = building.getKind();
        if (!building.getRecord())
            continue;
        if (kind == AIRPORT)
            airport.add(building);
        else if (kind == PORT)
            port.add(building);
        else if (!hasMaxHealth(kind))
            continue;
        else if (building.isDestroyed())
            removeRecord(buildings, kind, building.getRecord());
        else
            writeChildValue<FloatAttribute>(building.getRecord(), "Health", healthOf(*building.getObject()));
    }
    airport.write(buildings, AIRPORT);
    port.write(buildings, PORT);
}
