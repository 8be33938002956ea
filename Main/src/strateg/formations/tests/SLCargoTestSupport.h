#pragma once

// Bases and transporters on the small map: the two players, a base manager,
// a "Transport" ship model (type 3, a dry hold of 1000) beside the tanker,
// torpedoes and mines of weight 1, and ships whose tanks of 100 burn 2 an hour.  The docks are a recording
// fake.

#include "CargoDocks.h"
#include "CargoHold.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormationMapTestSupport.h"
#include "SLFormationPlayersTestSupport.h"
#include "SLUnit.h"
#include "TreeValues.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct CargoWorld : SLFormationMapWorld
{
    explicit CargoWorld(int zoneBands = 0) : SLFormationMapWorld(SL_FORMATION_TEST_PARAMS, zoneBands)
    {
        const ObjectAttributeRef transport = getChildObject(node("Ships"), "Transport", true);
        writeChildValue<IntegerAttribute>(transport, "Type", 3);
        writeChildValue<FloatAttribute>(transport, "Speed", 10.0f);
        writeChildValue<FloatAttribute>(transport, "StoreCapacity", 1000.0f);
        getChildObject(transport, "Prototype", true);
        // The key 3 under UnitsByType has to match the Type written to the model above; the entry
        // names Ships as the table that holds Transport.
        writeChildValue<StringAttribute>(
            getChildObject(getChildObject(node("UnitsByType"), "3", true), "Transport", true), "ChildTable", "Ships");
        for (const char* model : {"Ships.Cruiser", "Ships.Tanker", "Ships.Transport"})
        {
            // The tank size sits on the model itself but the consumption on its Prototype child,
            // so each model needs two paths, such as Ships.Cruiser and Ships.Cruiser.Prototype.
            writeChildValue<FloatAttribute>(node(model), "Fuel", 100.0f);
            writeChildValue<FloatAttribute>(node(std::string(model) + ".Prototype"), "FuelConsumption", 2.0f);
        }
        for (const char* piece : {"Torpedo", "Mine"})
            writeChildValue<FloatAttribute>(getChildObject(getChildObject(host.params, "Ammos", true), piece, true),
                                            "Weight", 1.0f);
        ai = makeFormationTestPlayers(*this);
        getChildObject(host.params, "Bases", true);
        bases = std::make_unique<SLBaseManager>(node("Bases"));
    }
    // Left to itself, C++ would destroy the members declared here first and the inherited
    // formations last. Resetting by hand lets the formations go while the base manager and the
    // players still exist.
    ~CargoWorld()
    {
        formations.reset();
        bases.reset();
        ai.reset();
    }
    // The base configuration of that name under "Bases", placed at about
    // the point.
    void baseConfigAt(const std::string& name, float x, float y)
    {
        float longitude = 0.0f;
        float latitude = 0.0f;
        map->mapToGeo(Ogre::Vector2(x, y), longitude, latitude);
        const ObjectAttributeRef config = getChildObject(node("Bases"), name, true);
        writeChildValue<FloatAttribute>(config, "Longitude", longitude);
        writeChildValue<FloatAttribute>(config, "Latitude", latitude);
    }
    // A base of `owner` at about the point whose stores hold `capacity`.
    SLBase& baseAt(const std::string& name, float x, float y, std::uint8_t owner = 0, float capacity = 10000.0f)
    {
        // The configuration has to be written before createBase, which is given nothing but the
        // name.
        baseConfigAt(name, x, y);
        SLBase& made = *bases->getBase(bases->createBase(name));
        made.setOwner(owner);
        // The two stores are separate, so the default gives room for 10000 dry and another 10000
        // liquid.
        made.getCargoStore(CargoHold::DRY)->setCapacity(capacity);
        made.getCargoStore(CargoHold::LIQUID)->setCapacity(capacity);
        return made;
    }
    // A full-tanked unit of the model ("Ships.Transport").
    std::int32_t fuelledUnit(const std::string& model)
    {
        // 100 is the Fuel the constructor wrote for cruiser, tanker and transport, so the tank is
        // full for these three models only.
        const std::int32_t id = unit(model);
        get(id)->setFuel(100.0f);
        return id;
    }
    // A root formation of `owner` marked as a transporter at the point with
    // one unit of each model.
    SLFormation& transporter(float x, float y, std::vector<std::string> models = {"Ships.Transport"},
                             std::uint8_t owner = 0)
    {
        SLFormation& made = placed(x, y, owner);
        made.setPlayerId(owner);
        for (const std::string& model : models)
            made.addUnit(fuelledUnit(model), false);
        made.setTransporter(true);
        // Comes last, once the units are aboard and the transporter mark is set.
        made.updateParams();
        return made;
    }

    std::unique_ptr<SLMainAI> ai;
    std::unique_ptr<SLBaseManager> bases;
};

// Docks that answer as told and write down what they are asked.
class RecordingDocks : public CargoDocks
{
public:
    bool startLoading(SLFormation& formation, const SharedRef<CargoOrderList>& orders) override
    {
        // Recorded before the answer, so a refused request also shows up in the list.
        loading.emplace_back(&formation, orders);
        return acceptLoading;
    }
    bool startUnloading(SLFormation& formation) override
    {
        unloading.push_back(&formation);
        return true;
    }
    // The list holds copies, so an order changed later by the caller still reads here as it was
    // announced.
    void onOrderAdded(const CargoOrder& order) override { added.push_back(order); }
    std::int32_t getFormationCount(std::int32_t formationId) const override
    {
        // An id that the test gave no count answers 0, and asking adds no entry to the map.
        const auto found = counts.find(formationId);
        return found != counts.end() ? found->second : 0;
    }
    void removeFormation(SLFormation& formation) override { removed.push_back(&formation); }
    void removeFormationDockOrders(const SLFormation& formation) override { ordersRemoved.push_back(&formation); }
    void setPause(bool paused) override { pauses.push_back(paused); }
    float getQueuedStoreAmount(std::int32_t, const std::string& kind, const std::string& name) const override
    {
        // The id is ignored: the same jobs answer for whichever one is asked about.
        return jobs.getAmount(kind, name);
    }
    std::int32_t getQueuedStoreCount(const std::string& kind, const std::string& name) const override
    {
        return jobs.getCount(kind, name);
    }
    void addLoadingJobs(CargoHold& hold) const override { hold.addAll(jobs); }
    // Unlike addLoadingJobs, this changes the pending jobs, so later questions about queued stores
    // see what is left.
    void fitLoadingJobs(CargoHold& shortage) override { jobs.takeAll(shortage); }
    bool supplyUnit(SLUnit* unit, std::int32_t what, bool) override
    {
        // A null unit is written down as -1 and refused; a call with null and 2 leaves the pair
        // -1, 2 and returns false.
        supplied.emplace_back(unit != nullptr ? unit->getId() : -1, what);
        return unit != nullptr;
    }
    void update() override { ++updates; }

    bool acceptLoading = true;
    std::vector<std::pair<SLFormation*, SharedRef<CargoOrderList>>> loading;
    std::vector<SLFormation*> unloading;
    std::vector<CargoOrder> added;
    std::map<std::int32_t, std::int32_t> counts;
    std::vector<SLFormation*> removed;
    std::vector<const SLFormation*> ordersRemoved;
    std::vector<bool> pauses;
    CargoHold jobs{CargoHold::TEMPORARY, -1.0f};
    std::vector<std::pair<std::int32_t, std::int32_t>> supplied;
    int updates = 0;
};
