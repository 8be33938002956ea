#pragma once

#include "ObjectAttribute.h"
#include "TLStaticObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// What every building of the map can be asked to let go of: the static
// object it stands for.
class TLBuildingBase
{
public:
    virtual ~TLBuildingBase() = default;
    virtual void detachObject() {}
};

// One static object of the map that is a building ("HouseTemplate" names its
// kind), and the base's record bound to it in a battle for a base.  It
// listens to its object while the object lasts; a destroyed building stays
// with a null object so that the write-back can remove its record.
class TLBuilding : public TLBuildingBase, public TLStaticObjectListener
{
public:
    explicit TLBuilding(TLStaticObject* object);
    ~TLBuilding() override;
    TLBuilding(const TLBuilding&) = delete;
    TLBuilding& operator=(const TLBuilding&) = delete;

    void detachObject() override;
    // The map lets the object go: the building leaves the map's list.
    void objectRemoved(TLStaticObject* object) override;
    // The men it housed die; the building stays, destroyed.
    void objectDied(TLStaticObject* object) override;

    bool isDestroyed() const { return mObject == nullptr; }
    // Destroyed in the battle, not taken off the map.
    bool hasDied() const { return mDied; }
    TLStaticObject* getObject() const { return mObject; }
    const std::string& getName() const { return mName; }
    const std::string& getKind() const { return mKind; }
    const ObjectAttributeRef& getRecord() const { return mRecord; }
    void setRecord(const ObjectAttributeRef& record) { mRecord = record; }

private:
    // Stops listening and forgets the object.
    void letGo();

    TLStaticObject* mObject = nullptr;
    std::string mName;
    std::string mKind;
    ObjectAttributeRef mRecord;
    bool mDied = false;
};

// The buildings of the battle's map by object name, and in a battle for a
// campaign base their binding to the base's building records: which map
// buildings exist, how damaged they start, and the health written back.
// One per battle, reached through theTLMapBuildings while it lives.  Main
// thread only.
class TLMapBuildings
{
public:
    using BuildingMap = std::map<std::string, std::unique_ptr<TLBuilding>>;

    TLMapBuildings();
    ~TLMapBuildings();
    TLMapBuildings(const TLMapBuildings&) = delete;
    TLMapBuildings& operator=(const TLMapBuildings&) = delete;

    // Takes the building; one whose object is already gone is dropped.  An
    // earlier building of that name goes first, so that it listens no more,
    // and hands its record on.  Once the base's records are bound, a
    // building that comes later takes a record left over, and without one
    // it leaves the map as the bound ones without a record did.
    void addBuilding(std::unique_ptr<TLBuilding> building);
    // A bound building that leaves the map without dying gives its record
    // back for one that comes later.
    void removeBuilding(const std::string& objectName);
    TLBuilding* findBuilding(const std::string& objectName) const;
    // The base's "Buildings" tree: each kind's records decide which map
    // buildings of the kind stay and how damaged they start; the map's
    // buildings without a record leave the map.
    void bindBaseBuildings(const ObjectAttributeRef& buildings);
    // The buildings' health into their bound records, which belong to
    // `buildings`; destroyed buildings take their records along.  Nothing
    // without a tree.
    void writeBaseBuildingHealth(const ObjectAttributeRef& buildings);

    const BuildingMap& getBuildings() const { return mBuildings; }
    std::int32_t getPortParts() const { return mPortParts; }
    std::int32_t getAirportParts() const { return mAirportParts; }
    // Living defences bound to a record.
    std::int32_t getDefenceCount() const { return mDefenceCount; }
    void lowerDefenceCount() { --mDefenceCount; }

private:
    using RecordList = std::vector<ObjectAttributeRef>;

    void bindKind(const std::string& kind, RecordList& records, std::vector<TLStaticObject*>& unbound);
    void bindParts(const std::vector<TLBuilding*>& parts, bool airport, RecordList& records);
    // Gives the building the next record of its kind and the damage the
    // record says.
    void bindRecord(TLBuilding& building, RecordList& records);
    // A building added after the binding; false when it is to leave the map.
    bool bindLate(TLBuilding& building);
    void giveRecordBack(TLBuilding& building);
    // The kind's maximum is known and above 0: only then do health and
    // records convert into each other.
    bool hasMaxHealth(const std::string& kind) const;

    BuildingMap mBuildings;
    std::map<std::string, float> mMaxHealthByKind;
    std::int32_t mPortParts = 0;
    std::int32_t mAirportParts = 0;
    std::int32_t mDefenceCount = 0;
    // Set by the binding: buildings that come later are bound as they come,
    // from the records no building took.
    bool mBound = false;
    std::map<std::string, RecordList> mLeftRecords;
};

extern TLMapBuildings* theTLMapBuildings;
