/*
 * Runs the order that holds a formation on a base until it is repaired, free of problems and
 * fuelled. Each row sets damage, problems, fuel and the base's oil on a new cruiser, then asks for
 * one turn's result; a tank that cannot be filled any further does not hold the ships back.
 */
#include "FuellingOnBaseAction.h"

#include "CargoHold.h"
#include "SLBase.h"
#include "SLCrewOrdersTestSupport.h"

#include <gtest/gtest.h>

TEST(FuellingOnBaseAction, theFormationWaitsUntilItIsRepairedFreeOfProblemsAndFilledUp)
{
    struct Case
    {
        const char* what;
        float damage;
        std::uint32_t problems;
        float fuel;
        float baseOil;
        bool onBase;
        int expected;
    };
    // Cruisers of health 100 and tanks of 100; the base starts with 1000 oil.
    const Case cases[] = {
        {"whole", 0.0f, 0, 100.0f, 1000.0f, true, SLFormationAction::FINISHED},
        {"just above 0.99", 0.5f, 0, 100.0f, 1000.0f, true, SLFormationAction::FINISHED},
        {"exactly 0.99", 1.0f, 0, 100.0f, 1000.0f, true, SLFormationAction::KEEP_GOING},
        {"whole but short of crew", 0.0f, 0x01, 100.0f, 1000.0f, true, SLFormationAction::KEEP_GOING},
        {"a tank still filling", 0.0f, 0, 40.0f, 1000.0f, true, SLFormationAction::KEEP_GOING},
        {"a tank all but full", 0.0f, 0, 99.99995f, 1000.0f, true, SLFormationAction::FINISHED},
        {"a base with the least oil gives no more", 0.0f, 0, 40.0f, 0.001f, true, SLFormationAction::FINISHED},
        {"off the base nothing fills the tank", 0.0f, 0, 40.0f, 1000.0f, false, SLFormationAction::FINISHED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CrewOrdersWorld world;
        writeChildValue<FloatAttribute>(world.node("Ships.Cruiser"), "Vitality", 100.0f);
        writeChildValue<FloatAttribute>(world.node("Ships.Cruiser"), "Fuel", 100.0f);
        CargoHold& oil = *world.base->getCargoStore(CargoHold::LIQUID);
        // Takes out the surplus so that exactly baseOil remains, whatever the store began with.
        oil.take("Resources", "Oil", oil.getAmount("Resources", "Oil") - c.baseOil);
        SLFormation& formation = world.crews({""}, c.onBase);
        // Health must be strictly above 0.99: damage 0.5 of 100 leaves 0.995 and passes, damage 1
        // leaves 0.99 and waits.
        world.unitOf(formation, 0).takeDamage(c.damage, 0.0f);
        world.unitOf(formation, 0).setFuel(c.fuel);
        // A mask of 0 comes with false, so rows without problems set none.
        formation.setProblem(c.problems, c.problems != 0);
        FuellingOnBaseAction fuelling(&formation);

        EXPECT_EQ(c.expected, fuelling.execute(10));
    }
}
