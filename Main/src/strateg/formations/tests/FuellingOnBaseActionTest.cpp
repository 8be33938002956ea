#include "FuellingOnBaseAction.h"

#include "SLCrewOrdersTestSupport.h"

#include <gtest/gtest.h>

TEST(FuellingOnBaseAction, theFormationWaitsUntilItIsRepairedAndFreeOfProblems)
{
    struct Case
    {
        const char* what;
        float damage;
        std::uint32_t problems;
        int expected;
    };
    // Cruisers of health 100.
    const Case cases[] = {
        {"whole", 0.0f, 0, SLFormationAction::FINISHED},
        {"just above 0.99", 0.5f, 0, SLFormationAction::FINISHED},
        {"exactly 0.99", 1.0f, 0, SLFormationAction::KEEP_GOING},
        {"whole but short of crew", 0.0f, 0x01, SLFormationAction::KEEP_GOING},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CrewOrdersWorld world;
        writeChildValue<FloatAttribute>(world.node("Ships.Cruiser"), "Vitality", 100.0f);
        SLFormation& formation = world.crews({""});
        world.unitOf(formation, 0).takeDamage(c.damage, 0.0f);
        formation.setProblem(c.problems, c.problems != 0);
        FuellingOnBaseAction fuelling(&formation);

        EXPECT_EQ(c.expected, fuelling.execute(10));
    }
}
