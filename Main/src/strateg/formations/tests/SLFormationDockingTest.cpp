/*
 * Checks that a formation docks for as long as its unit with the longest queue needs at the rate
 * of the docks. The table test queues cargo for two transports, sets the rate and compares both
 * the minutes and the logged warning.
 */
#include "SLFormation.h"

#include "SLCargoTestSupport.h"
#include "SLDocker.h"

#include <gtest/gtest.h>

TEST(SLFormation, dockingTimeIsTheSlowestUnitsQueueAtTheDocksRate)
{
    struct Case
    {
        const char* what;
        float rate;
        std::int32_t minutes;
        bool warned;
    };
    const Case cases[] = {
        {"a queue of 500 at 1000 a day", 1000.0f, 720, false},
        {"at 4000 a day", 4000.0f, 180, false},
        {"docks that move nothing", 0.0f, 0, true},
    };
    for (const Case& c : cases)
    {
        // A fresh world for each case keeps the warning of one case out of the log of the next.
        CargoWorld world;
        SLBase& base = world.baseAt("Docks", 40.0f, 100.0f);
        base.getCargoStore(CargoHold::DRY)->add("Resources", "Iron", 800.0);
        SLFormation& ships = world.transporter(40.0f, 100.0f, {"Ships.Transport", "Ships.Transport"});
        const std::int32_t slow = *ships.getUnitsId().rbegin();
        const std::int32_t quick = *ships.getUnitsId().begin();
        world.get(slow)->getCargoHold()->add("Resources", "Iron", 200.0);
        SLDocker& docks = base.getDocker();
        // Loading and unloading of the slow unit both count: 300 + 200 = 500, and at 1000 a day
        // that is half a day, 720 minutes. Adding the quick unit's 100 as well would give 864.
        docks.addDockOrder(DockOrder{DockOrder::INTO_UNIT, slow, CargoRecord::makeBulk("Resources", "Iron", 300.0f)},
                           1);
        docks.addDockOrder(
            DockOrder{DockOrder::OUT_OF_UNIT, slow, CargoRecord::makeBulk("Resources", "Iron", 200.0f)}, 1);
        docks.addDockOrder(DockOrder{DockOrder::INTO_UNIT, quick, CargoRecord::makeBulk("Resources", "Iron", 100.0f)},
                           1);
        docks.setRate(c.rate);
        EXPECT_EQ(c.minutes, ships.getDockingTime(docks)) << c.what;
        EXPECT_EQ(c.warned, world.env.log.contains("gets no docking time")) << c.what;
    }
}

TEST(SLFormation, dockingTimeOfAFormationWithoutUnitsIsNone)
{
    CargoWorld world;
    SLBase& base = world.baseAt("Docks", 40.0f, 100.0f);
    EXPECT_EQ(0, world.formation().getDockingTime(base.getDocker()));
}
