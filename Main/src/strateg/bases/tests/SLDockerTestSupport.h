#pragma once

// The docks of a stocked base "Docks" of the local player, a second base
// "Far" 160 map units away, and a minute counter that the tests drive in
// steps of ten.  "Shell" and "Bomb" weigh 10 a piece.

#include "CargoManager.h"
#include "SLCargoTestSupport.h"
#include "SLDocker.h"
#include "SLFormation.h"

#include <cstdint>
#include <string>
#include <vector>

struct DockWorld : CargoWorld
{
    DockWorld() : base(baseAt("Docks", 40.0f, 100.0f)), far(baseAt("Far", 200.0f, 100.0f))
    {
        for (const char* piece : {"Shell", "Bomb"})
            writeChildValue<FloatAttribute>(getChildObject(getChildObject(host.params, "Ammos", true), piece, true),
                                            "Weight", 10.0f);
        dry().add("Resources", "Iron", 500.0);
        liquid().add("Resources", "Oil", 500.0);
    }
    SLDocker& docks() { return base.getDocker(); }
    CargoHold& dry() { return *base.getCargoStore(CargoHold::DRY); }
    CargoHold& liquid() { return *base.getCargoStore(CargoHold::LIQUID); }
    CargoHold& hold(std::int32_t unitId) { return *get(unitId)->getCargoHold(); }
    // The next docks minute (10, 20, ...), `count` times.
    void steps(int count = 1)
    {
        for (int k = 0; k < count; ++k)
        {
            minute += 10;
            ai->setUpdateCount(minute);
            docks().update();
        }
    }
    // A transporter of the models lying on the docks' base.
    SLFormation& onBase(std::vector<std::string> models = {"Ships.Transport"})
    {
        SLFormation& made = transporter(40.0f, 100.0f, std::move(models));
        made.enterBase(base.getId(), false);
        return made;
    }
    std::int32_t firstUnit(const SLFormation& formation) const { return *formation.getUnitsId().begin(); }
    CargoManager::OrderListRef orders(std::vector<CargoOrder> given) const
    {
        return CargoManager::OrderListRef(new CargoOrderList(given.begin(), given.end()));
    }
    CargoOrder order(const std::string& type, const std::string& id, float weight, std::int32_t quantity = 0) const
    {
        return CargoOrder(far.getId(), base.getId(), type, id, weight, quantity);
    }
    DockOrder into(std::int32_t unitId, const CargoRecord& cargo) const
    {
        return DockOrder{DockOrder::INTO_UNIT, unitId, cargo};
    }

    SLBase& base;
    SLBase& far;
    std::uint32_t minute = 0;
};
