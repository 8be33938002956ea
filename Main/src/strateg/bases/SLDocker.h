#pragma once

#include "CargoDocks.h"
#include "DockOrder.h"
#include "ObjectAttribute.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class SLBase;
class SLFormation;
class SLUnit;

// The docks of one base, where cargo moves between the base's stores and the
// holds of the units lying on it.  Transporter formations sent by the cargo
// manager queue their tankers and transports to load their destination's
// orders; dock orders fill single units from the stores or empty them into
// the stores.  Both advance every 10 strategic minutes by `Rate`, the weight
// one unit moves in a day.  Owned by its base; main thread only.
class SLDocker : public CargoDocks
{
public:
    static constexpr const char* SECTION = "Docker";
    static constexpr float DEFAULT_RATE = 1000.0f;
    // Where addDockOrder puts an order.
    static constexpr std::int32_t FRONT = 0;
    static constexpr std::int32_t BACK = 1;
    // What supplyUnit fills.
    static constexpr std::int32_t SUPPLY_OWN_AMMO = 0;
    static constexpr std::int32_t SUPPLY_FORMATION_AMMO = 1;
    static constexpr std::int32_t SUPPLY_OIL = 2;
    // Flag of a formation whose end of docking the player is to hear of.
    static constexpr std::int32_t ANNOUNCE_END_OF_DOCKING = 0x10;

    using OrderListRef = SharedRef<CargoOrderList>;
    using WeightCache = std::map<std::string, float>;

    explicit SLDocker(SLBase& base);

    // Every strategic minute; works only on multiples of 10 while not paused.
    void update() override;

    // The transporter queues its carriers for the orders of the list; its
    // people orders are carried aboard at once and leave the list.  False
    // when it has no carrier of a kind the orders need.
    bool startLoading(SLFormation& formation, const OrderListRef& orders) override;
    void onOrderAdded(const CargoOrder& order) override;
    // The arrived transporter's holds are emptied into the stores by dock
    // orders; at a base that is no home-country base its spare people come
    // ashore first.
    bool startUnloading(SLFormation& formation) override;
    std::int32_t getFormationCount(std::int32_t formationId) const override;
    // Every loading entry of the formation ends and its task returns to none.
    void removeFormation(SLFormation& formation) override;
    void removeFormationDockOrders(const SLFormation& formation) override;
    // While paused the step does nothing; resuming drops the work of units
    // and formations that are gone.
    void setPause(bool paused) override;
    bool isPaused() const { return mIsPause; }
    float getRate() const { return mRate; }
    void setRate(float rate) { mRate = rate; }
    // The weight one step moves per unit and job.
    float getStepWeight() const;

    // One step of a loading entry; false ends it.
    bool loading(UnitOrder& entry);
    void onTransportDone(const UnitOrder& entry);
    // Ends every loading entry of the unit.
    void cancelUnit(std::int32_t unitId);
    // The formation's own units, in unit order, that are tankers (with
    // `wantTankers`) or transports (with `wantTransports`).
    static void collectTransporters(const SLFormation& formation, std::vector<std::int32_t>& ids, bool wantTankers,
                                    bool wantTransports);
    // People of the order's kind move from the base into the formation's
    // crews, as many as it can take; the number that boarded.
    std::int32_t loadMen(const CargoOrder& order, SLFormation& formation);
    void unloadMen(SLFormation& formation);

    // Cuts the order to what the store or the unit can give and files it;
    // false when nothing is left to move.
    bool addDockOrder(DockOrder order, std::int32_t where);
    bool loadUnit(DockOrder& order);
    bool unloadUnit(DockOrder& order);
    // The first order of the same unit, type and good goes; the unit shows
    // what its other orders still do.
    void removeDockOrder(const DockOrder& order);
    void removeUnitDockOrders(std::int32_t unitId);

    // Fills a unit lying on the base: its own ammunition, ammunition for
    // its formation tree (transports) or oil (tankers).  Ships get dock
    // orders, aircraft are re-armed at once.  False for no unit and for a
    // kind that does not apply to it.
    bool supplyUnit(SLUnit* unit, std::int32_t kind, bool refreshWindow) override;
    // The weight of one piece of the ammunition below `ammosNode`, cached;
    // negative when the game parameters give none.
    static float getItemWeight(WeightCache& cache, const std::string& name, const ObjectAttributeRef& ammosNode);

    // What the dock orders of `orderType` move of the good, whatever unit;
    // 0 for a store of no capacity.
    float getQueuedStoreAmount(const CargoHold& hold, const std::string& kind, const std::string& name,
                               std::int32_t orderType) const;
    std::int32_t getQueuedStoreCount(const CargoHold& hold, const std::string& kind, const std::string& name,
                                     std::int32_t orderType) const;
    float getQueuedStoreAmount(std::int32_t store, const std::string& kind, const std::string& name) const override;
    std::int32_t getQueuedStoreCount(const std::string& kind, const std::string& name) const override;
    void addLoadingJobs(CargoHold& hold) const override;
    void fitLoadingJobs(CargoHold& shortage) override;
    // What the hold has of the good less what the formation's units' dock
    // orders of `orderType` move of it.
    float getFormationFreeAmount(const SLFormation& formation, const CargoHold& hold, const std::string& kind,
                                 const std::string& name, std::int32_t orderType) const;
    std::int32_t getFormationFreeCount(const SLFormation& formation, const CargoHold& hold, const std::string& kind,
                                       const std::string& name, std::int32_t orderType) const;
    // The same for the unit's own hold and orders.
    float getUnitFreeAmount(const SLUnit& unit, const std::string& kind, const std::string& name,
                            std::int32_t orderType) const;
    std::int32_t getUnitFreeCount(const SLUnit& unit, const std::string& kind, const std::string& name,
                                  std::int32_t orderType) const;
    // The weight of the unit's dock orders of `orderType`; only those of the
    // good `name` unless it is empty.
    float getQueuedAmount(std::int32_t unitId, std::int32_t orderType, const std::string& name) const;
    float getQueuedUnloadWeight() const;
    // The status key the unit's dock orders give.
    std::string getUnitStatusKey(std::int32_t unitId) const;
    // The share of its transporter's orders a loading unit still has to
    // take; 0 when it loads nothing.
    float getLoadingEstimate(std::int32_t unitId) const;

    const std::vector<UnitOrder>& getQueue() const { return mPQueue; }
    const std::vector<DockOrder>& getDockOrders() const { return mDOrders; }
    const std::map<std::int32_t, std::int32_t>& getFormationCounts() const { return mFormationCounts; }
    // Null when the formation loads no orders here.
    OrderListRef getFormationOrders(std::int32_t formationId) const;

    // "IsPause" and "Rate" of the section, copied in or out.
    void bindAttributes(const ObjectAttributeRef& section, bool copyIn);
    // The section "Docker" under `parent`, written afresh.
    bool save(const ObjectAttributeRef& parent) const;
    // False without the section, or when a loading entry it counts is
    // missing (the entries before it stay).  Damaged parts are logged and
    // skipped.  The base's cargo manager must be loaded first.
    bool load(const ObjectAttributeRef& parent);

private:
    void stepQueue();
    static void takeBoardedMen(CargoOrderList& list, const CargoOrder& order, std::int32_t boarded);
    bool loadOrderStep(CargoHold& hold, CargoHold& store, CargoOrder& order);
    void stepDockOrders();
    void endDockOrder(const DockOrder& ended);
    void announceEndOfDocking(const SLUnit& unit) const;
    void finishUnloading(const SLUnit& unit);
    std::int32_t queueCarriers(SLFormation& formation, bool tankers, bool transports, bool onlyIdle,
                               bool& queuedTankers, bool& queuedTransports);
    void lowerFormationCount(std::int32_t formationId);
    void dropVanishedWork();
    void resetUnitStatus(std::int32_t unitId, bool recomputeProblems);
    bool movePieceStep(CargoHold& countdown, CargoHold& from, CargoHold& into, CargoRecord& cargo);
    float unloadBulk(CargoHold& hold, CargoHold& store, const CargoRecord& cargo, float amount) const;
    bool supplyShip(SLUnit& ship, std::int32_t kind);
    bool supplyAircraft(SLUnit& aircraft, std::int32_t kind, bool refreshWindow);
    void supplyOwnAmmo(SLUnit& ship, float& room, WeightCache& cache);
    void supplyFormationAmmo(SLUnit& ship, float room, WeightCache& cache);
    bool addSupplyOrder(SLUnit& ship, const CargoRecord& cargo);
    void saveQueue(const ObjectAttributeRef& section) const;
    void saveFormationOrders(const ObjectAttributeRef& section) const;
    bool loadQueue(const ObjectAttributeRef& section);
    void loadDockOrders(const ObjectAttributeRef& section);
    void loadFormationCounts(const ObjectAttributeRef& section);
    void loadFormationOrders(const ObjectAttributeRef& section);
    void dropDamagedEntries();

    SLBase& mBase;
    std::vector<UnitOrder> mPQueue;
    std::vector<DockOrder> mDOrders;
    std::map<std::int32_t, std::int32_t> mFormationCounts;
    std::map<std::int32_t, OrderListRef> mFormationOrders;
    bool mIsPause = false;
    float mRate = DEFAULT_RATE;
};
