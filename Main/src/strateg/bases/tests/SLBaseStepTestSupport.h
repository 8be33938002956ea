#pragma once

// Bases stepped minute by minute on the small map: the usa's main base
// "Main" in its home-country zone Zone1 (stores without limit) and its base
// "Island" in Zone2 (stores of 100000), neither zone extracting anything.
// Every base option is off until a test sets it.

#include "CargoManager.h"
#include "SLCargoTestSupport.h"
#include "SLEconomist.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLZone.h"
#include "TreeValues.h"

#include <string>

struct BaseStepWorld : CargoWorld
{
    BaseStepWorld() : main(baseAt("Main", 40.0f, 100.0f)), island(baseAt("Island", 170.0f, 100.0f, 0, 100000.0f))
    {
        joinZone(main, "Zone1", true);
        joinZone(island, "Zone2", false);
        main.setMainBase(true);
        for (SLBase* base : {&main, &island})
            base->setOption(-1, false);
    }
    // The zone's record as a loaded game gives it: owner, base and home
    // country; the owner takes the zone (a home-country zone as its main).
    void joinZone(SLBase& base, const std::string& zoneName, bool home)
    {
        const std::int32_t zoneId = zones->getZoneIdByName(zoneName);
        const ObjectAttributeRef records = makeObjectAttribute("Zones");
        const ObjectAttributeRef record = getChildObject(records, std::to_string(zoneId), true);
        writeChildValue<IntegerAttribute>(record, "PlayerId", base.getPlayerId());
        writeChildValue<IntegerAttribute>(record, "BaseId", base.getId());
        writeChildValue<BooleanAttribute>(record, "IsMetropoly", home);
        zones->getZone(zoneId)->load(records);
        base.setZoneId(zoneId);
        base.setMetropoly(home);
        // A store that has just lost its limit refuses one addition; these
        // are past it.
        dry(base).recomputeFree();
        liquid(base).recomputeFree();
        ai->getPlayer(base.getPlayerId())->addZone(zoneId);
    }
    void extract(const SLBase& base, const std::string& name, float rate)
    {
        zones->getZone(base.getZoneId())->getResources().getResource(name) = rate;
    }
    SLEconomist& economist(std::uint8_t player = 0) { return ai->getPlayer(player)->getEconomist(); }
    void step(SLBase& base, std::uint32_t minute)
    {
        ai->setUpdateCount(minute);
        base.update(economist(base.getPlayerId()));
    }
    static CargoHold& dry(SLBase& base) { return *base.getCargoStore(CargoHold::DRY); }
    static CargoHold& liquid(SLBase& base) { return *base.getCargoStore(CargoHold::LIQUID); }
    // The weight (pieces for piece orders) that `from` has on order to `to`
    // of the good; 0 without an order.
    static float ordered(const SLBase& from, const SLBase& to, const std::string& id)
    {
        float total = 0.0f;
        if (const CargoManager::OrderListRef list = from.getCargoManager().getOrders(to.getId()))
            for (const CargoOrder& order : *list)
                if (order.CargoId == id)
                    total += order.isPieces() ? static_cast<float>(order.CargoQuantity) : order.CargoWeight;
        return total;
    }
    // The modification table of the player lets it have the ammunition.
    void allowAmmo(const std::string& name, std::uint8_t player = 0)
    {
        const ObjectAttributeRef table = economist(player).getModifications();
        getChildObject(getChildObject(getChildObject(table, "Ammos", true), name, true), name, true);
        getChildObject(getChildObject(host.params, "Ammos", true), name, true);
    }
    // A transport formation of the usa registered at `base` whose one unit
    // wants `amount` of the ammunition.
    SLFormation& wanting(SLBase& base, const std::string& name, float amount)
    {
        SLFormation& ships = transporter(base.getPosition().x, base.getPosition().y);
        ships.enterBase(base.getId(), false);
        get(ships.getAllUnits().front())->getAmmoTemplate()[name] = amount;
        return ships;
    }

    SLBase& main;
    SLBase& island;
    RecordingDocks docks;
};
