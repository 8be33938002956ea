/*
 * Runs the unload action on a transporter at its destination's coordinates, once entered into the
 * base and once still at sea. Both cases finish at once, but only the first reaches the docks and
 * drops the ships from the transporters with orders.
 */
#include "UnloadCargoAction.h"

#include "CargoManager.h"
#include "SLCargoTestSupport.h"

#include <gtest/gtest.h>

TEST(UnloadCargoAction, aTransporterOnItsDestinationIsUnloadedThere)
{
    struct Case
    {
        const char* what;
        bool onBase;
    };
    const Case cases[] = {{"on the base", true}, {"at sea", false}};
    for (const Case& c : cases)
    {
        CargoWorld world;
        SLBase& destination = world.baseAt("Destination", 200.0f, 100.0f);
        RecordingDocks docks;
        destination.setDocks(&docks);
        SLFormation& ships = world.transporter(200.0f, 100.0f);
        if (c.onBase)
            ships.enterBase(destination.getId(), false);
        destination.getCargoManager().getTransportersWithOrders().link(&ships);

        UnloadCargoAction action(&ships);
        EXPECT_EQ(SLFormationAction::FINISHED, action.execute(10)) << c.what;
        EXPECT_EQ(c.onBase ? 1u : 0u, docks.unloading.size()) << c.what;
        EXPECT_EQ(!c.onBase, destination.getCargoManager().getTransportersWithOrders().contains(&ships)) << c.what;
        // The docks are destroyed before the world, so the base must let go of them first.
        destination.setDocks(nullptr);
    }
}
