#pragma once

#include "CargoOrder.h"
#include "ObjectAttribute.h"
#include "SharedRef.h"
#include "TrackedObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

class CargoDocks;
class SLBase;
class SLFormation;
class SLPlayer;

// The transport orders that leave one base, grouped by destination, and the
// formations that carry them: a transporter group per destination goes to
// load at this base's docks and then on to unload at the destination.  The
// base owns it and steps it every strategic minute; the docks, the cargo
// actions and the windows reach it through the base.  Formations are held
// by tracked links and drop out when they go.  Main thread only.
class CargoManager
{
public:
    using OrderListRef = SharedRef<CargoOrderList>;
    static constexpr const char* SECTION = "CargoManager";

    explicit CargoManager(SLBase& base);
    virtual ~CargoManager();
    CargoManager(const CargoManager&) = delete;
    CargoManager& operator=(const CargoManager&) = delete;

    // Cuts the order to this base's free stock, merges it into a waiting
    // order of the same good and destination or files it, and finds it a
    // transporter.  With `strict` an order below `minimumWeight` or one the
    // destination has no room for is dropped.
    void addOrder(const CargoOrder& order, bool strict, float minimumWeight);
    // Whether the destination has room for the order now.
    bool isDeliverable(const CargoOrder& order) const;
    // One strategic minute.
    void update();
    // The nearest free formation of the owner with carriers of the kinds the
    // list needs is sent to load here; one formation per call.
    void assignTransporter(std::int32_t sourceBaseId, std::int32_t destinationId, const OrderListRef& list);

    // The transporter lying here starts loading the orders of its
    // destination; false when it has none or the docks refuse it.
    bool startLoading(SLFormation& formation);
    // The transporter has arrived here with its cargo.
    bool startUnloading(SLFormation& formation);

    void addTransporter(SLFormation* formation, std::int32_t destinationId);
    // The formation leaves the first group holding it and is no transporter
    // any more; false when no group holds it.
    bool removeTransporter(SLFormation* formation);
    // Leaves its group unless units of it still work at the docks.
    void onFormationDisbanded(SLFormation* formation);
    // Orders being loaded go back to waiting when no loading transporter of
    // their kind is left.
    void reviewLoadingOrders(std::int32_t destinationId);
    // The destination's transporters stop and become free; false without a
    // group.
    bool releaseTransporters(std::int32_t destinationId);
    void releaseAllTransporters();

    // The first order of the same good and destination goes.
    void removeOrder(const CargoOrder& order);
    void removeOrdersTo(std::int32_t destinationId);
    // Before the base changes hands: its orders and transporters go, and the
    // old owner's bases stop sending goods here.
    void onOwnerChanged();

    std::int32_t countOrdersTo(std::int32_t destinationId, const std::string& cargoId) const;
    // Null when the destination has no list.
    OrderListRef getOrders(std::int32_t destinationId) const;
    const std::map<std::int32_t, OrderListRef>& getAllOrders() const { return mOrders; }
    bool hasNoTransportersWithOrders() const { return mTransportersWithOrders.empty(); }
    TrackedObject& getTransportersWithOrders() { return mTransportersWithOrders; }
    // Null when the destination has no group.
    TrackedObject* getTransporters(std::int32_t destinationId) const;
    const std::set<std::int32_t>& getSrcBases() const { return mSrcBases; }
    // Still to go to the destination, orders done excepted: pieces counted,
    // weights summed.
    void getQueuedTo(std::int32_t destinationId, const std::string& cargoId, float& amount,
                     std::int32_t& count) const;
    // What is on its way to this base: aboard the transporters coming here
    // and still queued at the bases sending here.
    void getAmountInTransports(const std::string& cargoType, const std::string& cargoId, float& amount,
                               std::int32_t& count) const;
    // Whether a piece order to the destination carries a good whose "Icon"
    // is `icon`.
    bool hasOrderWithIcon(std::int32_t destinationId, const std::string& icon) const;

    virtual bool save(const ObjectAttributeRef& parent) const;
    // False, changing nothing, without the section.  Formations must exist.
    virtual bool load(const ObjectAttributeRef& parent);

private:
    bool limitToStock(CargoOrder& order, bool strict, float minimumWeight) const;
    bool mergeOrder(const CargoOrder& order);
    void fileOrder(const CargoOrder& order);
    OrderListRef& listFor(std::int32_t destinationId);
    void assignPendingTransporters();
    void refreshStatuses();
    void formTransporterAtMainBase(const SLPlayer& owner, bool dry, bool liquid);
    void sendLoadedTransporters();
    void sendToDestination(SLFormation& formation, std::int32_t destinationId);
    bool takeCandidate(SLFormation& formation, std::int32_t sourceBaseId, std::int32_t destinationId,
                       bool dry, bool liquid);
    void freeTransporter(SLFormation& formation, bool tellDocks);
    CargoDocks* docks() const;
    void saveOrders(const ObjectAttributeRef& section) const;
    void loadTransporters(const ObjectAttributeRef& section);
    void loadOrders(const ObjectAttributeRef& section);

    SLBase& mBase;
    std::map<std::int32_t, OrderListRef> mOrders;
    std::map<std::int32_t, std::unique_ptr<TrackedObject>> mTransporters;
    TrackedObject mTransportersWithOrders;
    std::set<std::int32_t> mSrcBases;
};

// The cargo manager of the base with that id; null when there is no such base.
CargoManager* findCargoManager(std::int32_t baseId);
