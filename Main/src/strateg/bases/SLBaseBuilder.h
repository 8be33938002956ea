#pragma once

#include "BuildOrder.h"
#include "ObjectAttribute.h"
#include "ScriptTarget.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CargoHold;
class SLBase;

// The builder of one base: the building-kind nodes under the base's
// "Buildings" (one per kind of the game parameters' "Buildings", each with
// its buildings by id), the queue of building, upgrade and repair orders with
// the engineers they need, the turning of unfinished buildings into building
// nodes while a battle is fought at the base, and the devices (store items
// such as turret types) that some kinds need.  Owned by its base; main
// thread only.  Scripts reach it through its base's builder object, which
// finds nothing once the base is gone.
//
// A kind node's "Status" is "normal" while no order of the kind is queued,
// otherwise the work type of the kind's newest order; its "InProccess" counts
// the kind's queued orders.
class SLBaseBuilder : public ScriptTarget
{
public:
    // Adds a kind node per building kind to `buildings`, each a copy of the
    // configuration's kind template with the kind's health and the base's
    // allowance of the kind.
    SLBaseBuilder(SLBase* base, const ObjectAttributeRef& buildings);
    SLBaseBuilder(const SLBaseBuilder&) = delete;
    SLBaseBuilder& operator=(const SLBaseBuilder&) = delete;

    // False, nothing changed, when the kind is unknown (logged), an upgrade or
    // repair of the kind is already queued, or a new building of a kind that
    // needs a device finds none in the dry store.  A new building takes
    // `device` when given (it was taken from the store before), else the
    // first fitting device of the store.
    bool addOrder(const std::string& buildingName, const std::string& workType, float startProgress,
                  const std::string& device = std::string());
    // Gives the order's device back.  False for an index outside the queue.
    bool removeOrder(std::int32_t index);
    // Looks at no more than `count` entries from the front and cancels those
    // of that kind and work type.
    void removeOrders(const std::string& buildingName, const std::string& workType, std::int32_t count);
    bool moveQueueEntry(std::int32_t from, std::int32_t to);
    bool setOrderPaused(std::int32_t index, bool paused);
    bool setOrderImportant(std::int32_t index, bool important);
    std::int32_t countInQueue(const std::string& buildingName) const;
    std::int32_t getQueueLength() const { return static_cast<std::int32_t>(mQueue.size()); }
    // Null past the end.
    const BuildOrder* getOrder(std::int32_t index) const;

    // Free engineers; `busy` work on unpaused orders, `missing` more would.
    std::int32_t getEngineers(std::int32_t& busy, std::int32_t& missing) const;

    // Null, and 0 from the counts, for a kind the base does not know.
    ObjectAttributeRef getBuildingKind(const std::string& buildingName) const;
    std::int32_t getBuildingCount(const std::string& buildingName) const;
    std::int32_t getAllBuildingCount() const;
    std::int32_t getUpgradeLevel(const std::string& buildingName) const;
    std::int32_t getMaxUpgrade(const std::string& buildingName) const;
    std::int32_t getMaxBuildingCount(const std::string& buildingName) const;

    // A battle at the base: unfinished new buildings become building nodes
    // that keep their progress and device; at its end those still standing
    // are queued again.  Upgrades and repairs wait in the queue.
    void setBattle(bool inBattle);
    bool isBattle() const { return mIsBattle; }
    // Every order cancelled with its device given back, every kind "normal".
    bool clearQueue();

    // One half hour of work by `engineers` of experience `skill`: only in
    // minutes that are multiples of 30 and outside battles.  Orders are
    // worked from the front while engineers are left; an order the owner's
    // money cannot pay for now, or a paused one, waits without engineers.
    // What was spent goes to the owner's statistics of the month.
    void processWork(std::int32_t engineers, float skill);
    // One finished building of the kind at the kind's level-0 health; false
    // for a kind the game parameters or the base do not know.
    bool addBuilding(const std::string& buildingName, const std::string& device);
    // Every building of the kind at the level's full health; false for a
    // level outside 0..3 or an unknown kind.
    bool setUpgradeLevel(const std::string& buildingName, std::int32_t level);
    // The first `count` buildings of the kind in name order; their devices
    // are lost and the effects are left to the caller.
    void removeBuildings(const std::string& buildingName, std::int32_t count);
    // Queues a repair of every kind at no more than 95 % health, the weakest
    // first.
    void repairDamaged();

    std::int32_t getLastId() const { return mLastId; }
    float getDayLabour() const { return mDayLabour; }
    void setDayLabour(float labour) { mDayLabour = labour; }

    // The object "Builder" under `node`.
    bool save(const ObjectAttributeRef& node) const;
    // False without "Builder"; the builder takes the base's present buildings
    // either way.
    bool load(const ObjectAttributeRef& node);

    // Devices: a device is "StoreKind.Item", the item's path in the game
    // parameters as well.
    bool needsDevice(const std::string& buildingName) const;
    // True when the kind needs a device; `devices` then lists the fitting
    // items in stock, store kind by store kind, item by item.
    bool getAvailableDevices(const std::string& buildingName, std::vector<std::string>& devices) const;
    // False only when the kind needs a device and none is in stock.
    bool canOrderBuilding(const std::string& buildingName) const;
    // Exchanges installed devices for better ones of the same type in stock;
    // true when one was (with `testOnly`: would be) exchanged.  `report`
    // shows what was exchanged in a message box.
    bool updateDevices(const std::string& buildingName, bool testOnly, bool report);
    // The first building (name order) whose device `device` surpasses; empty
    // when none.
    std::string findReplaceableBuilding(const std::string& buildingName, const std::string& device) const;
    // "Turrets.<type>" of the first turret type (name order) drawn for the
    // kind that the owner may build; empty when none.
    std::string findTurretForBuilding(const std::string& buildingName) const;
    // The owner's main base sends a device for the kind unless one is under
    // way, and has more made when it runs short.
    void requestDevice(const std::string& buildingName);

private:
    ObjectAttributeRef kindBuildings(const std::string& buildingName) const;
    ObjectAttributeRef kindParams(const std::string& buildingName) const;
    void addKindNode(const ObjectAttributeRef& buildingTemplate, const std::string& kindName,
                     const ObjectAttributeRef& params);
    bool isQueueIndex(std::int32_t index) const;
    bool takeDeviceFor(const std::string& buildingName, std::string& device);
    void giveDeviceBack(const std::string& device) const;
    BuildOrder makeOrder(const ObjectAttributeRef& params, const std::string& buildingName,
                         const std::string& workType, float startProgress) const;
    void countOrderDone(const std::string& buildingName) const;
    ObjectAttributeRef addBuildingNode(const ObjectAttributeRef& kind, const ObjectAttributeRef& buildingTemplate);
    void completeOrder(std::size_t index, const ObjectAttributeRef& buildingTemplate);
    void spreadRepair(const std::string& buildingName, float increment) const;
    void callProcessHandler(const std::string& buildingName, float progress) const;
    void chargeOwner(float spent, float available) const;
    bool turnOrderIntoBuilding(const BuildOrder& order, const ObjectAttributeRef& buildingTemplate);
    void queueUnfinishedBuildings();
    CargoHold* dryStore() const;
    std::int32_t storedCount(const std::string& device) const;
    void exchangeDevice(const ObjectAttributeRef& building, const std::string& device,
                        std::map<std::string, std::int32_t>& oldDevices,
                        std::map<std::string, std::int32_t>& newDevices) const;
    void reportExchange(const std::map<std::string, std::int32_t>& oldDevices,
                        const std::map<std::string, std::int32_t>& newDevices) const;

    SLBase* mBase;
    ObjectAttributeRef mBuildingTemplates;
    ObjectAttributeRef mBuildings;
    std::vector<BuildOrder> mQueue;
    std::int32_t mLastId = -1;
    bool mIsBattle = false;
    float mDayLabour = 0.0f;
};

// The kind's health as a share of full health over all its buildings; 0 for
// a null kind or one without buildings.
float getBuildingsHealth(const ObjectAttributeRef& kindNode);

// How strongly a gun device fires: the calibre of its "Content" times its
// "Amount"; 0 when the entry or its content lacks them.
float getDeviceFirePower(const ObjectAttributeRef& deviceEntry);
