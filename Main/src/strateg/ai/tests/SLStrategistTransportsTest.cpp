/*
 * Checks which formations collectIdleTransports gathers around a point and in what order. Each
 * case spoils one formation in a fresh CargoWorld, and the multimap keyed by distance must then
 * yield the two untouched ones alone.
 */
#include "SLStrategist.h"

#include "SLCargoTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

TEST(SLStrategist, idleTransportsComeNearestFirstAndBusyOnesStayOut)
{
    struct Case
    {
        const char* what;
        std::function<void(CargoWorld&, SLFormation&)> change;
    };
    const Case cases[] = {
        {"a child formation",
         [](CargoWorld& w, SLFormation& f) { w.transporter(60.0f, 50.0f, {}).attachChild(&f); }},
        {"a formation with a task", [](CargoWorld&, SLFormation& f) { f.setTask(FT_MARCH); }},
        {"a transporter of cargo orders", [](CargoWorld&, SLFormation& f) { f.setRole(1); }},
        {"a formation not marked as transporter", [](CargoWorld&, SLFormation& f) { f.setTransporter(false); }},
        {"a formation at the docks", [](CargoWorld&, SLFormation& f) { f.setProblem(0x100, true); }},
    };
    for (const Case& c : cases)
    {
        CargoWorld world;
        // Built before the nearer one, so creation order cannot pass for the order by distance.
        SLFormation& far = world.transporter(60.0f, 900.0f);
        SLFormation& near = world.transporter(60.0f, 200.0f);
        SLFormation& excluded = world.transporter(60.0f, 100.0f);
        c.change(world, excluded);
        // Like `excluded`, these two stand closer to (60, 0) than `near` at 200, so one wrongly
        // collected would come first in `order`.
        world.transporter(60.0f, 150.0f, {});
        world.transporter(60.0f, 120.0f, {"Ships.Transport"}, 1);

        std::multimap<float, SLFormation*> found;
        formationTestForces(*world.ai, 0).collectIdleTransports(Ogre::Vector2(60.0f, 0.0f), found);
        std::vector<SLFormation*> order;
        for (const auto& [distance, formation] : found)
            order.push_back(formation);
        EXPECT_EQ((std::vector<SLFormation*>{&near, &far}), order) << c.what;
    }
}
