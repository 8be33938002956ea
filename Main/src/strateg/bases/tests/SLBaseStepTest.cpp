/*
 * Steps a base at chosen minutes and checks which of its periodic jobs take place, from cargo
 * orders and building work to decay, recruiting and the commander's cheering. Each case builds its
 * own world, prepares the base so that the job could act, steps it and looks for the trace the job
 * leaves. A day has 1440 minutes, and many jobs run when the minute is a multiple of their period.
 * Some periods are drawn at random on a step, so the tests that concern them predict or count the
 * draws of the strategic stream.
 */
#include "SLBase.h"

#include "SLBaseBuilder.h"
#include "SLBaseStepTestSupport.h"
#include "SLBaseWorkTestSupport.h"
#include "SLCommander.h"
#include "SLMainAI.h"
#include "QMCC.h"
#include "SLEnemyFinder.h"
#include "SLMen.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "SLPlayer.h"
#include "SLRandom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The island abroad (or at home) ready for each kind of order: it extracts
// iron and no oil, holds 9000 iron and 2000 of the 30000 oil it keeps, has
// a registered formation wanting 9000 "Ammo" and no people; the main base
// holds oil, ammunition and engineers to spare.
void prepareOrders(BaseStepWorld& world, bool home)
{
    SLBase& island = world.island;
    if (home)
    {
        island.setMetropoly(true);
        BaseStepWorld::dry(island).recomputeFree();
        BaseStepWorld::liquid(island).recomputeFree();
    }
    world.extract(island, "Iron", 1.0f);
    for (std::int32_t option : {SLBase::FUEL_LEVEL_OPT, SLBase::AUTO_MEN_ORDERING_OPT, SLBase::AUTO_AMMO_ORDERING_OPT,
                                SLBase::AUTO_RES_EXPORT_OPT})
        island.setOption(option, true);
    // A level of 30000 against a stock of 2000 leaves a clear shortage, so lack of need is never
    // the reason for a missing import.
    island.setFuelLevel(30000.0f);
    BaseStepWorld::dry(island).add("Resources", "Iron", 9000.0);
    BaseStepWorld::liquid(island).add("Resources", "Oil", 2000.0);
    world.allowAmmo("Ammo");
    world.wanting(island, "Ammo", 9000.0f);
    BaseStepWorld::liquid(world.main).add("Resources", "Oil", 100000.0);
    BaseStepWorld::dry(world.main).add("Ammos", "Ammo", 100000.0);
    world.main.getMen().addMen(3, 0, 5000, 0.5f);
    world.host.setFloat("StrategLevel.Misc.MenDelivery.Engineers", 0.25f);
}
}

TEST(SLBaseStep, theMinuteAndTheBaseDecideWhichOrdersAreMade)
{
    struct Case
    {
        const char* what;
        std::uint32_t minute;
        bool home;
        bool mission;
        bool exported;
        bool imported;
        bool ammo;
        bool men;
    };
    // 5760 is four days and 2880 two, so the fourth day meets both the export and the import
    // cadence, the second day just the export. 5040 belongs to ammunition and 3000 to men; neither
    // is a multiple of 2880, which keeps the columns apart. A home base still orders ammunition
    // but neither exports nor imports, and a mission leaves only the men's orders.
    const Case cases[] = {
        {"abroad on a fourth day", 5760, false, false, true, true, false, false},
        {"abroad on a second day", 2880, false, false, true, false, false, false},
        {"at home on a fourth day", 5760, true, false, false, false, false, false},
        {"abroad on minute 5040", 5040, false, false, false, false, true, false},
        {"at home on minute 5040", 5040, true, false, false, false, true, false},
        {"abroad on minute 3000", 3000, false, false, false, false, false, true},
        {"in a mission on a fourth day", 5760, false, true, false, false, false, false},
        {"in a mission on minute 5040", 5040, false, true, false, false, false, false},
        {"in a mission on minute 3000", 3000, false, true, false, false, false, true},
        {"between the cadences", 5761, false, false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseStepWorld world;
        prepareOrders(world, c.home);
        world.host.missionMode = c.mission;
        world.step(world.island, c.minute);
        // `ordered` takes the sender first: iron leaves the island for the main base, and the
        // other three go the opposite way.
        EXPECT_EQ(c.exported, BaseStepWorld::ordered(world.island, world.main, "Iron") > 0.0f);
        EXPECT_EQ(c.imported, BaseStepWorld::ordered(world.main, world.island, "Oil") > 0.0f);
        EXPECT_EQ(c.ammo, BaseStepWorld::ordered(world.main, world.island, "Ammo") > 0.0f);
        EXPECT_EQ(c.men, BaseStepWorld::ordered(world.main, world.island, "Engineers") > 0.0f);
    }
}

TEST(SLBaseStep, ammunitionIsOrderedOnlyWhenTheBaseMayAffordAndStoreIt)
{
    struct Case
    {
        const char* what;
        std::int32_t options;
        float dryCapacity;
        bool poor;
        bool ordered;
    };
    const Case cases[] = {
        {"general ammunition wanted", SLBase::AUTO_AMMO_ORDERING_OPT, 100000.0f, false, true},
        {"only special ammunition ordered", SLBase::AUTO_SUPER_AMMO_ORDERING_OPT, 100000.0f, false, false},
        {"no ammunition option", 0, 100000.0f, false, false},
        {"a store of capacity 1", SLBase::AUTO_AMMO_ORDERING_OPT, 1.0f, false, false},
        {"money not above its level", SLBase::AUTO_AMMO_ORDERING_OPT, 100000.0f, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseStepWorld world;
        prepareOrders(world, false);
        // prepareOrders has switched general ammunition on; it is cleared so that the case's own
        // bits decide. Options of 0 then set no bit at all.
        world.island.setOption(SLBase::AUTO_AMMO_ORDERING_OPT, false);
        world.island.setOption(c.options, true);
        if (c.poor)
            world.island.setOption(SLBase::MONEY_LEVEL_OPT, true);
        BaseStepWorld::dry(world.island).setCapacity(c.dryCapacity);
        world.step(world.island, 5040);
        // Only "Ammo" is wanted: the special option alone orders nothing.
        EXPECT_EQ(c.ordered, BaseStepWorld::ordered(world.main, world.island, "Ammo") > 0.0f);
    }
}

TEST(SLBaseStep, theMainBaseOrdersNoAmmunitionFromItself)
{
    BaseStepWorld world;
    prepareOrders(world, false);
    world.main.setOption(SLBase::AUTO_AMMO_ORDERING_OPT, true);
    // The main base holds 100000 and wants 200000, so there is a real shortage; it stays unordered
    // because the supplier would be the base itself.
    world.wanting(world.main, "Ammo", 200000.0f);
    world.step(world.main, 5040);
    EXPECT_TRUE(world.main.getCargoManager().getAllOrders().empty());
}

TEST(SLBaseStep, everyMinuteStepsTheCargoOrdersAndTheDocks)
{
    BaseStepWorld world;
    world.island.setDocks(&world.docks);
    BaseStepWorld::dry(world.island).add("Resources", "Iron", 50.0);
    world.island.getCargoManager().addOrder(CargoOrder(world.main.getId(), world.island.getId(), "Resources", "Iron",
                                                       20.0f, 0),
                                            false, -1.0f);
    // The order is marked as finished by hand, so no transport has to run before the step can
    // remove it.
    world.island.getCargoManager().getOrders(world.main.getId())->front().Status = CargoOrder::DONE;
    for (std::uint32_t minute = 1; minute <= 12; ++minute)
        world.step(world.island, minute);
    EXPECT_EQ(12, world.docks.updates);
    // A finished order leaves at the cargo manager's next step.
    EXPECT_EQ(0.0f, BaseStepWorld::ordered(world.island, world.main, "Iron"));
    // The docks belong to the world, so the base gives up its pointer to them before the world is
    // torn down.
    world.island.setDocks(nullptr);
}

TEST(SLBaseStep, theEnemyFinderForgetsAndLooksEveryFiftyMinutes)
{
    struct Case { std::uint32_t minute; bool looked; };
    for (const Case c : {Case{49, false}, Case{50, true}, Case{51, false}, Case{100, true}})
    {
        SCOPED_TRACE(c.minute);
        BaseStepWorld world;
        SLEnemyFinder& finder = world.island.getEnemyFinder();
        finder.setPlayerId(0);
        world.island.setDetectionRanges(100.0f, 100.0f);
        SLFormation& near = world.placed(world.island.getPosition().x + 5.0f, world.island.getPosition().y, 1);
        near.addUnit(world.unit("Ships.Cruiser"), false);
        near.updateParams();
        SLFormation& far = world.placed(world.island.getPosition().x + 3000.0f, world.island.getPosition().y, 1);
        // The far formation is entered by hand as if found earlier. At 3000 it lies beyond the
        // range of 100, so a look drops it and finds the near one at 5; without a look both stay
        // as they were.
        finder.getFound().link(&far);
        world.step(world.island, c.minute);
        EXPECT_EQ(c.looked, finder.getFound().contains(&near));
        EXPECT_EQ(!c.looked, finder.getFound().contains(&far));
    }
}

namespace
{
// A base of the usa with 20 engineers (`level`) among 200 soldiers and a
// house ordered; the owner can pay.
SLBase& workingBase(WorkWorld& world, int level)
{
    SLBase& base = world.base();
    // -1 has every bit set, so this switches off all options and with them the automatic jobs that
    // could interfere.
    base.setOption(-1, false);
    world.money() = 1.0e9f;
    // The soldiers are many and at level 4, so work that counted them or their experience would
    // differ plainly from the engineers' share.
    base.getMen().addMen(2, 4, 200, 0.9f);
    if (level >= 0)
        base.getMen().addMen(3, level, 20, 0.3f);
    EXPECT_TRUE(base.getBuilder().addOrder("House", "building", 0.0f));
    return base;
}
}

TEST(SLBaseStep, theBuildingWorkGetsTheEngineersAndTheirExperience)
{
    for (const int level : {-1, 0, 4})
    {
        SCOPED_TRACE(level);
        WorkWorld stepped;
        SLBase& base = workingBase(stepped, level);
        stepped.setMinute(30);
        base.update(stepped.ai->getPlayer(0)->getEconomist());

        WorkWorld direct;
        SLBase& twin = workingBase(direct, level);
        direct.setMinute(30);
        // The twin gets the engineers' number and experience directly; equal progress shows that
        // the step passes on the same values. The check after it keeps two zeros from passing as
        // equal when there are engineers.
        twin.getBuilder().processWork(twin.getMen().getKindCount(3), twin.getMen().getCommonExpInKind(3));
        EXPECT_FLOAT_EQ(WorkWorld::progress(twin, 0), WorkWorld::progress(base, 0));
        EXPECT_EQ(level >= 0, WorkWorld::progress(base, 0) > 0.0f);
    }
}

TEST(SLBaseStep, theFirstStepClearsTheFirstUpdate)
{
    WorkWorld world;
    SLBase& base = world.base();
    EXPECT_TRUE(base.isFirstUpdate());
    world.setMinute(7);
    base.update(world.ai->getPlayer(0)->getEconomist());
    EXPECT_FALSE(base.isFirstUpdate());
}

TEST(SLBaseStep, autoBuildRunsEvery4000MinutesWithoutABattle)
{
    // Battle -1 stands for no battle. The test places no order itself, so whatever is queued
    // afterwards comes from the automatic building.
    struct Case { std::uint32_t minute; std::int32_t battle; bool built; };
    for (const Case c : {Case{4000, -1, true}, Case{3999, -1, false}, Case{8000, -1, true}, Case{4000, 3, false}})
    {
        SCOPED_TRACE(c.minute);
        WorkWorld world;
        for (const char* order : {"Buildings.House.Order_A", "Buildings.House.Order_D"})
            world.setParam(order, "0");
        SLBase& base = world.base();
        base.setOption(-1, false);
        base.setOption(SLBase::AUTO_BUILDING_OPT, true);
        world.engineers(base, 3000);
        if (c.battle != -1)
            base.setBattleId(c.battle);
        world.setMinute(c.minute);
        base.update(world.ai->getPlayer(0)->getEconomist());
        EXPECT_EQ(c.built, base.getBuilder().getQueueLength() > 0);
    }
}

TEST(SLBaseStep, theDaysLabourTrainsTheEngineersOnlyAtTheDaysEnd)
{
    struct Case { std::uint32_t minute; bool trained; };
    for (const Case c : {Case{1439, false}, Case{1440, true}, Case{1441, false}, Case{2880, true}})
    {
        SCOPED_TRACE(c.minute);
        WorkWorld world;
        world.setParam("Training.Recruit.Building", "350");
        SLBase& base = world.base();
        base.setOption(-1, false);
        world.engineers(base, 100);
        // The step uses 100 of the 100.7 and empties the counter at the day's end; on the other
        // minutes 100.7 must remain. Of the 11.67 engineers raised, only the 11 whole ones reach
        // level 1.
        base.getBuilder().setDayLabour(100.7f);
        world.setMinute(c.minute);
        base.update(world.ai->getPlayer(0)->getEconomist());
        // 100 units of work shared by 100 engineers at 350 % a unit raise
        // 11.67 % of them.
        EXPECT_EQ(c.trained ? 11 : 0, base.getMen().getMen(3, 1));
        EXPECT_FLOAT_EQ(c.trained ? 0.0f : 100.7f, base.getBuilder().getDayLabour());
    }
}

TEST(SLBaseStep, theStoresDecayAndThePeoplesMoodAndHealthChangeOnTheirDrawnPeriods)
{
    WorkWorld world;
    SLBase& base = world.base();
    base.setOption(-1, false);
    WorkWorld::addBuilding(base, "Tank", "t1");
    base.getCargoStore(CargoHold::LIQUID)->setCapacity(100000.0f);
    base.getCargoStore(CargoHold::LIQUID)->add("Resources", "Oil", 50000.0);
    base.getMen().addMen(2, 0, 2000, 0.9f);
    int losses = 0;
    int moods = 0;
    int deaths = 0;
    // The possible periods are multiples of 100 and the shortest is 3000, so steps of 100 from
    // there meet each minute in the range on which a job can fall.
    for (std::uint32_t minute = 3000; minute <= 30000; minute += 100)
    {
        SLRandom* stream = theSLRandom;
        ASSERT_NE(nullptr, stream);
        // A second stream set to the present state foretells the draws of the coming step without
        // using them up.
        SLRandom twin(stream->getState());
        // The global pointer is set back to the real stream after the twin is created, so that the
        // base draws from that one and not from the twin.
        theSLRandom = stream;
        // The three draws must come in the order of the step: decay, mood, health. A draw of 7
        // gives 7 % 5 = 2 and a decay period of 3200, which minute 6400 meets. Decay periods range
        // from 3000 to 3400, mood from 7000 to 7400 and health from 7200 to 7600, drawn anew for
        // each step.
        const bool loss = minute % (3000 + 100 * std::uint32_t(twin.next() % 5)) == 0;
        const bool mood = minute % (7000 + 100 * std::uint32_t(twin.next() % 5)) == 0;
        const bool health = minute % (7200 + 100 * std::uint32_t(twin.next() % 5)) == 0;
        const double oilBefore = base.getCargoStore(CargoHold::LIQUID)->getAmount("Resources", "Oil");
        const float moodBefore = base.getMen().getMood();
        const std::int32_t menBefore = base.getMen().getTotal();
        world.setMinute(minute);
        base.update(world.ai->getPlayer(0)->getEconomist());
        EXPECT_EQ(loss, base.getCargoStore(CargoHold::LIQUID)->getAmount("Resources", "Oil") < oilBefore) << minute;
        EXPECT_EQ(mood, base.getMen().getMood() < moodBefore) << minute;
        EXPECT_EQ(health, base.getMen().getTotal() < menBefore) << minute;
        losses += loss ? 1 : 0;
        moods += mood ? 1 : 0;
        deaths += health ? 1 : 0;
    }
    // The seed must let each task run somewhere in the range.
    EXPECT_GT(losses, 0);
    EXPECT_GT(moods, 0);
    EXPECT_GT(deaths, 0);
}

TEST(SLBaseStep, aHomeCountryBaseRecruitsOnceAWeek)
{
    struct Case { std::uint32_t minute; bool home; bool recruited; };
    // 10080 minutes are seven days. Only soldiers are put into the base, so engineers found
    // afterwards must have been recruited.
    for (const Case c : {Case{10080, true, true}, Case{10079, true, false}, Case{10080, false, false}})
    {
        SCOPED_TRACE(c.minute);
        WorkWorld world;
        SLBase& base = world.base();
        base.setOption(-1, false);
        base.setMetropoly(c.home);
        base.getMen().addMen(2, 0, 100, 0.5f);
        world.setMinute(c.minute);
        base.update(world.ai->getPlayer(0)->getEconomist());
        EXPECT_EQ(c.recruited, base.getMen().getKindCount(3) > 0);
    }
}


TEST(SLBaseStep, theGeneralCommanderOnTheBaseCheersItsPeopleAndCrewsOnTheDaysMinute1340)
{
    struct Case
    {
        const char* what;
        std::uint32_t minute;
        bool appointed;
        bool onBase;
        float mood;
        // The mood expected after the step. The limit of 0.8 is tested before the gain is added,
        // so 0.799 rises to 0.802 and is not cut back, while 0.8 itself gets nothing.
        float cheered;
    };
    // Charisma 10 gives 0.003 a day to moods below 0.8.
    const Case cases[] = {
        {"minute 1340", 1340, true, true, 0.5f, 0.503f},
        {"the next day's 1340", 2780, true, true, 0.5f, 0.503f},
        {"minute 1339", 1339, true, true, 0.5f, 0.5f},
        {"midnight", 1440, true, true, 0.5f, 0.5f},
        {"a commander elsewhere", 1340, true, false, 0.5f, 0.5f},
        {"a person who is no general commander", 1340, false, true, 0.5f, 0.5f},
        {"a mood just below 0.8 passes it", 1340, true, true, 0.799f, 0.802f},
        {"a mood of 0.8", 1340, true, true, 0.8f, 0.8f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseStepWorld world;
        SLPersonManager persons(ObjectAttributeRef(QMCC::parseText(
            "<root><object name=\"Persons\"><object name=\"Halsey\"><integer name=\"Charisma\" value=\"10\"/>"
            "</object></object></root>")));
        SLPerson* halsey = persons.getPerson("Halsey");
        if (c.onBase)
            world.main.getPersons().link(halsey);
        if (c.appointed)
            world.ai->getPlayer(0)->appointGeneralCommander(halsey);
        world.main.getMen().addMen(0, 0, 100, c.mood);
        world.main.getMen().setMood(c.mood);
        SLFormation& ships = world.transporter(40.0f, 100.0f);
        // The ships enter the base so that their crew is there to be cheered; its mood is kept
        // apart from that of the base's people and is checked separately.
        ships.enterBase(world.main.getId(), false);
        SLMen& crew = world.get(ships.getAllUnits().front())->getMen();
        crew.setMood(c.mood);

        world.step(world.main, c.minute);

        EXPECT_FLOAT_EQ(c.cheered, world.main.getMen().getMood());
        EXPECT_FLOAT_EQ(c.cheered, crew.getMood());
    }
}

namespace
{
// How many draws of the strategic stream one step of the base takes.
int drawsOfStep(BaseStepWorld& world, SLBase& base, std::uint32_t minute)
{
    SLRandom& stream = *theSLRandom;
    const std::uint64_t before = stream.getState();
    world.step(base, minute);
    const std::uint64_t after = stream.getState();
    // The stream is rewound to its state before the step and advanced one draw at a time until it
    // meets the state after it; the number of advances is the number of draws.
    stream.seed(before);
    int draws = 0;
    // The limit of 100 ends the search if that state is never met, and 100 is then returned.
    while (stream.getState() != after && draws < 100)
    {
        stream.next();
        ++draws;
    }
    stream.seed(after);
    return draws;
}
}

// The commander's own periods draw from the stream only where the step
// reaches them: the strike period at war with the switch on, the patrols'
// and hunters' for a computer player's base.
TEST(SLBaseStep, theCommandersPeriodsAreDrawnOnlyWhereTheStepReachesThem)
{
    struct Case
    {
        const char* what;
        bool computer;
        bool atWar;
        bool strikes;
        int moreDraws;
    };
    // The last column counts draws beyond those of the local player at peace: one for strikes, two
    // for patrols and hunters, so a computer player at war takes 1 + 2 = 3.
    const Case cases[] = {
        {"the local player at war, the switch on", false, true, true, 1},
        {"the local player at war, the switch off", false, true, false, 0},
        {"a computer player at peace", true, false, true, 2},
        {"a computer player at war", true, true, true, 3},
    };
    // The baseline is measured instead of written as a number, so draws common to all these cases
    // can change without touching the table. Its world ends with the block, before the next one is
    // built.
    int localAtPeace = -1;
    {
        BaseStepWorld world;
        localAtPeace = drawsOfStep(world, world.island, 1);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseStepWorld world;
        // Making Japan the local player turns the island's owner into a computer player.
        if (c.computer)
            world.ai->setMyPlayer("Japan");
        if (c.atWar)
            world.ai->getPlayer(world.island.getPlayerId())->beginWar();
        world.island.getCommander().setBaseAirAttackEnable(c.strikes);
        EXPECT_EQ(localAtPeace + c.moreDraws, drawsOfStep(world, world.island, 1));
    }
}
