#include "SLDocker.h"

#include "SLDockerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The docks' base "Docks" sends 20 iron to "Far", 160 map units away.
// Every minute the formations, the cargo managers and the docks step as the
// game steps them.
struct IronRun : DockWorld
{
    IronRun() { far.getCargoStore(CargoHold::DRY)->add("Resources", "Iron", 100.0); }
    void runTo(std::uint32_t last)
    {
        for (; minute < last; ++minute)
        {
            ai->setUpdateCount(minute);
            if (SLFormation* formation = SLFormation::find(shipsId))
                formation->update();
            for (SLBase* stepped : {&base, &far})
            {
                stepped->getCargoManager().update();
                stepped->getDocker().update();
            }
        }
    }
    bool delivered() const
    {
        const SLFormation* ships = SLFormation::find(shipsId);
        const CargoManager::OrderListRef list = base.getCargoManager().getOrders(far.getId());
        return ships != nullptr && ships->getActions().empty() && far.getDocker().getDockOrders().empty()
               && ships->getTask() == FT_NONE && ships->getRole() == 0 && ships->getBaseId() == far.getId()
               && (!list || list->empty());
    }

    std::int32_t shipsId = -1;
};
}

TEST(SLDocker, anOrderTravelsFromOneBasesStoreToAnothers)
{
    IronRun run;
    run.minute = 1;
    run.base.getCargoManager().addOrder(run.order("Resources", "Iron", 20.0f), false, -1.0f);
    SLFormation& ships = run.transporter(120.0f, 100.0f);
    run.shipsId = ships.getId();
    run.runTo(800);
    EXPECT_EQ(0, ships.getRole());
    run.runTo(801);
    EXPECT_EQ(1, ships.getRole()) << "the transporter is sent at minute 800";

    bool loaded = false;
    for (std::uint32_t until = 1000; until <= 40000 && !run.delivered(); until += 10)
    {
        run.runTo(until);
        loaded = loaded || ships.getTask() == FT_END_LOADING
                 || (ships.getBaseId() == run.base.getId() && ships.getTask() == FT_LOADING);
    }
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(run.delivered());
    EXPECT_NEAR(480.0f, run.dry().getAmount("Resources", "Iron"), 1e-3);
    EXPECT_NEAR(120.0f, run.far.getCargoStore(CargoHold::DRY)->getAmount("Resources", "Iron"), 1e-3);
    EXPECT_NEAR(0.0, run.hold(run.firstUnit(ships)).getUsedWeight(), 1e-3);
}
