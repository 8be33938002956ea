/*
 * Checks that units carried by a formation's carrier end up as unformed units of the base when
 * that formation is on a base, and stay in their transport formation when it is not. The action
 * reports finished either way.
 */
#include "UnloadTransportedUnitsAction.h"

#include "SLCrewOrdersTestSupport.h"

#include <gtest/gtest.h>

TEST(UnloadTransportedUnitsAction, onABaseTheCarriedFormationsAreDisbandedThere)
{
    struct Case
    {
        const char* what;
        bool onBase;
    };
    const Case cases[] = {{"on the base", true}, {"at sea", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CrewOrdersWorld world;
        SLFormation& formation = world.crews({});
        const std::int32_t carrierId = world.unit("Ships.Carrier");
        ASSERT_TRUE(formation.addUnit(carrierId, false));
        formation.updateParams();
        const std::int32_t fighter = world.unit("Airplanes.Fighter");
        ASSERT_TRUE(world.get(carrierId)->createTransportFormation(fighter));
        // Read before the action runs, because the sea case expects the fighter still in this
        // formation afterwards.
        const std::int32_t transportId = world.get(carrierId)->getTransUnitFormId();
        if (!c.onBase)
            formation.setBaseId(-1);

        UnloadTransportedUnitsAction unloading(&formation);
        EXPECT_EQ(SLFormationAction::FINISHED, unloading.execute(10));

        EXPECT_EQ(c.onBase ? -1 : transportId, world.get(fighter)->getFormationId());
        EXPECT_EQ(c.onBase ? 1u : 0u, world.base->getUnformedUnits().count(fighter));
    }
}
