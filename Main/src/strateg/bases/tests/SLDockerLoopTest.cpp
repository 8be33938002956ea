#include "SLDocker.h"

#include "SLDockerTestSupport.h"
#include "SLFormationPlayersTestSupport.h"
#include "SLMainAI.h"
#include "SLUnitManager.h"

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

namespace
{
// The same run through the campaign's sections: the units, formations,
// players and bases are saved while the transporter loads and come back in
// fresh managers, as a loaded campaign makes them.  Bases are reached by id,
// since the loaded ones are new objects.
struct SavedIronRun : DockWorld
{
    SavedIronRun() : baseId(base.getId()), farId(far.getId())
    {
        far.getCargoStore(CargoHold::DRY)->add("Resources", "Iron", 100.0);
        // A loaded unit is made from its player's modifications, as the game
        // makes every unit: the transport is the first player's.
        writeChildValue<IntegerAttribute>(node("Ships.Transport"), "Country", 1);
        const ObjectAttributeRef prototype = getChildObject(
            getChildObject(getChildObject(units->getAvailableModifications(0), "Ships", true), "Transport", true),
            "Prototype", true);
        writeChildValue<FloatAttribute>(prototype, "FuelConsumption", 2.0f);
    }
    SLBase& at(std::int32_t id) const { return *bases->getBase(id); }
    float iron(std::int32_t id) const { return at(id).getCargoStore(CargoHold::DRY)->getAmount("Resources", "Iron"); }
    void runTo(std::uint32_t last)
    {
        for (; minute < last; ++minute)
        {
            ai->setUpdateCount(minute);
            if (SLFormation* formation = SLFormation::find(shipsId))
                formation->update();
            for (std::int32_t id : {baseId, farId})
            {
                at(id).getCargoManager().update();
                at(id).getDocker().update();
            }
        }
    }
    void saveAndReload()
    {
        const ObjectAttributeRef campaign = makeObjectAttribute("StrategLevelModule");
        ASSERT_TRUE(units->save(campaign));
        ASSERT_TRUE(formations->save(campaign));
        ASSERT_TRUE(bases->save(campaign));
        ASSERT_TRUE(ai->save(campaign));
        bases.reset();
        ai.reset();
        formations.reset();
        units.reset();
        // The order of the campaign's load: the new game's empty main AI
        // first, its players last.
        ai = std::make_unique<SLMainAI>();
        units = std::make_unique<SLUnitManager>();
        ASSERT_TRUE(units->load(campaign));
        formations = std::make_unique<SLFormationManager>();
        ASSERT_TRUE(formations->load(campaign));
        ASSERT_TRUE(formations->loadFormations(campaign));
        bases = std::make_unique<SLBaseManager>(node("Bases"));
        ASSERT_TRUE(bases->load(campaign));
        ASSERT_TRUE(ai->load(campaign));
    }
    std::size_t ordersTo(std::int32_t destination) const
    {
        const CargoManager::OrderListRef list = at(baseId).getCargoManager().getOrders(destination);
        return list ? list->size() : 0u;
    }

    std::int32_t baseId;
    std::int32_t farId;
    std::int32_t shipsId = -1;
};
}

TEST(SLDocker, aCampaignSavedWhileTheTransporterLoadsDeliversTheOrderOnceAfterItsLoad)
{
    SavedIronRun run;
    run.minute = 1;
    run.base.getCargoManager().addOrder(run.order("Resources", "Iron", 20.0f), false, -1.0f);
    run.shipsId = run.transporter(120.0f, 100.0f).getId();
    // Until the first docks step has put part of the order aboard.
    const auto aboard = [&run] {
        const SLFormation* ships = SLFormation::find(run.shipsId);
        if (ships == nullptr || ships->getUnitsId().empty())
            return -1.0;
        const SharedRef<SLUnit> unit = run.get(run.firstUnit(*ships));
        return unit && unit->getCargoHold() != nullptr ? unit->getCargoHold()->getAmount("Resources", "Iron") : -2.0;
    };
    for (std::uint32_t until = 810; until <= 40000 && aboard() <= 0.0; until += 10)
        run.runTo(until);
    ASSERT_GT(aboard(), 0.0);
    ASSERT_LT(aboard(), 20.0);
    ASSERT_EQ(FT_LOADING, SLFormation::find(run.shipsId)->getTask());
    const double movedBeforeSave = aboard();

    ASSERT_NO_FATAL_FAILURE(run.saveAndReload());
    SLFormation* ships = SLFormation::find(run.shipsId);
    ASSERT_NE(nullptr, ships);
    EXPECT_EQ(FT_LOADING, ships->getTask());
    EXPECT_DOUBLE_EQ(movedBeforeSave, aboard());
    ASSERT_EQ(1u, run.ordersTo(run.farId));
    // The docks load from the list the reloaded cargo manager keeps.
    EXPECT_EQ(run.at(run.baseId).getCargoManager().getOrders(run.farId).get(),
              run.at(run.baseId).getDocker().getFormationOrders(run.shipsId).get());

    for (std::uint32_t until = run.minute + 10; until <= 40000; until += 10)
    {
        run.runTo(until);
        ships = SLFormation::find(run.shipsId);
        if (ships != nullptr && ships->getBaseId() == run.farId && ships->getTask() == FT_NONE
            && ships->getActions().empty() && run.at(run.farId).getDocker().getDockOrders().empty())
            break;
    }
    ASSERT_NE(nullptr, ships);
    EXPECT_EQ(run.farId, ships->getBaseId());
    EXPECT_EQ(FT_NONE, ships->getTask());
    EXPECT_EQ(0, ships->getRole());
    EXPECT_EQ(0u, run.ordersTo(run.farId));
    EXPECT_NEAR(480.0f, run.iron(run.baseId), 1e-3);
    EXPECT_NEAR(120.0f, run.iron(run.farId), 1e-3);
    EXPECT_NEAR(0.0, aboard(), 1e-3);

    // Nothing is left to ship a second time.
    run.runTo(run.minute + 3000);
    EXPECT_NEAR(480.0f, run.iron(run.baseId), 1e-3);
    EXPECT_NEAR(120.0f, run.iron(run.farId), 1e-3);
}
