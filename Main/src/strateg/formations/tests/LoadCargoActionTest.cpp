/*
 * Tests the order that starts loading cargo: it finishes at once either way, but only a
 * transporter registered at its source base is put to loading at the docks.
 */
#include "LoadCargoAction.h"

#include "CargoManager.h"
#include "SLCargoTestSupport.h"

#include <gtest/gtest.h>

TEST(LoadCargoAction, aTransporterOnItsSourceBaseStartsLoadingThere)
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
        SLBase& source = world.baseAt("Source", 40.0f, 100.0f);
        SLBase& destination = world.baseAt("Destination", 200.0f, 100.0f);
        RecordingDocks docks;
        source.setDocks(&docks);
        // The store holds 50 and the order asks for 10, so a lack of cargo cannot explain an empty
        // dock.
        source.getCargoStore(CargoHold::DRY)->add("Resources", "Iron", 50.0);
        source.getCargoManager().addOrder(CargoOrder(destination.getId(), source.getId(), "Resources", "Iron", 10.0f, 0),
                                          false, -1.0f);
        SLFormation& ships = world.transporter(40.0f, 100.0f);
        // The ships stand at the base's coordinates in both cases; entering it is what makes the
        // difference.
        if (c.onBase)
            ships.enterBase(source.getId(), false);
        source.getCargoManager().addTransporter(&ships, destination.getId());

        LoadCargoAction action(&ships);
        EXPECT_EQ(SLFormationAction::FINISHED, action.execute(10)) << c.what;
        EXPECT_EQ(c.onBase ? 1u : 0u, docks.loading.size()) << c.what;
        EXPECT_EQ(c.onBase ? FT_LOADING : FT_NONE, ships.getTask()) << c.what;
        // The docks are destroyed before the world, so the base must drop them first.
        source.setDocks(nullptr);
    }
}
