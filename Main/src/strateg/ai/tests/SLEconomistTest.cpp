/*
 * Checks the economist's stocks, income, strategy, zones, oil queries and saved form, each from a
 * small world built for the case. Configured amounts scaled by difficulty are the starting stock;
 * addStatistics then changes stock, income and the current month's row together, and
 * updateStrategy compares the income with the last one before starting a new count. Host settings
 * have to be in place before the players are made or init runs. Save tests usually load into
 * another player or a fresh world, so that values left over from the saving side cannot hide a
 * loss.
 */
#include "SLZoneTestSupport.h"

#include "SLCargoTestSupport.h"
#include "SLEconomist.h"
#include "SLPlayer.h"
#include "SLStrategist.h"
#include "SLZone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(SLEconomist, startsWithTheConfiguredAmountsScaledByTheProfilesDifficulty)
{
    struct Case
    {
        const char* what;
        bool profile;
        std::int32_t difficulty, nation;
        float usa, japan;   // factor of the configured amounts
    };
    // Nation 1 is usa and 2 is japan. On easy the chosen side gets five times the amounts and the
    // other a fifth; on hard it is half against double. Nation 3 matches neither player, so both
    // are treated as the other side and get 0.2.
    const Case cases[] = {
        {"no profile", false, 0, 1, 1.0f, 1.0f},
        {"easy, USA", true, 0, 1, 5.0f, 0.2f},
        {"easy, Japan", true, 0, 2, 0.2f, 5.0f},
        {"hard, USA", true, 2, 1, 0.5f, 2.0f},
        {"normal", true, 1, 1, 1.0f, 1.0f},
        {"no nation", true, 0, 3, 0.2f, 0.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ZoneTestWorld world;
        // The profile is filled in before makePlayers, because the starting amounts are fixed
        // while the players are made.
        world.host.profile = c.profile;
        world.host.difficulty = c.difficulty;
        world.host.nation = c.nation;
        world.makePlayers();
        const SLEconomicResources& usa = world.ai->getPlayer(0)->getEconomist().getResources();
        const SLEconomicResources& japan = world.ai->getPlayer(1)->getEconomist().getResources();
        EXPECT_FLOAT_EQ(1000.0f * c.usa, usa.getResource("Money"));
        EXPECT_FLOAT_EQ(200.0f * c.usa, usa.getResource("Iron"));
        EXPECT_FLOAT_EQ(100.0f * c.usa, usa.getResource("Aluminium"));
        EXPECT_FLOAT_EQ(50.0f * c.usa, usa.getResource("Oil"));
        EXPECT_FLOAT_EQ(1000.0f * c.japan, japan.getResource("Money"));
        EXPECT_EQ("Defence", world.ai->getPlayer(0)->getStrategy());
    }
}

TEST(SLEconomist, statisticsRaiseTheStockAndTheTruncatedIncome)
{
    ZoneTestWorld world;
    world.makePlayers();
    SLEconomist& economist = world.ai->getPlayer(0)->getEconomist();
    economist.addStatistics("Money", 10.7f);
    EXPECT_FLOAT_EQ(1010.7f, economist.getResources().getResource("Money"));
    // The income is a whole number cut after each addition: 10.7 gives 10, then 10 - 3.5 = 6.5
    // gives 6. Summing first and cutting once would give 7.
    EXPECT_EQ(10, economist.getCurrentIncome());
    EXPECT_FLOAT_EQ(10.7f, economist.getMonthStatistics(1, 0)->getResource("Money"));
    economist.addStatistics("Oil", -3.5f);
    EXPECT_EQ(6, economist.getCurrentIncome());
    // There are two months, 0 and 1, and ten rows, 0 to 9. An index just past either end yields
    // null, so callers with a computed index must check.
    EXPECT_EQ(nullptr, economist.getMonthStatistics(2, 0));
    EXPECT_EQ(nullptr, economist.getMonthStatistics(1, 10));
    EXPECT_NE(nullptr, economist.getMonthStatistics(0, 9));
}

TEST(SLEconomist, theStrategyTurnsOnlyBeyondTheThreshold)
{
    struct Case
    {
        std::int32_t last, current;
        const char* before;
        const char* after;
    };
    // The argument 5 is a percentage of the last income: for 1000 the band is 50 either way, and
    // its edges 1050 and 950 still keep the strategy. After an income of 0 the band has no width,
    // so a change of 1 turns it. Equal incomes change nothing.
    const Case cases[] = {
        {1000, 1050, "Defence", "Defence"},
        {1000, 1051, "Defence", "Offensive"},
        {1000, 949, "Offensive", "Defence"},
        {1000, 950, "Offensive", "Offensive"},
        {0, 1, "Defence", "Offensive"},
        {0, -1, "Offensive", "Defence"},
        {7, 7, "Offensive", "Offensive"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.last) + " -> " + std::to_string(c.current));
        ZoneTestWorld world;
        world.makePlayers();
        SLEconomist& economist = world.ai->getPlayer(0)->getEconomist();
        if (std::string(c.before) == "Offensive")
        {
            // A new economist starts on Defence, so Offensive is reached through a real turn, from
            // 0 to 1.
            economist.setIncomes(0, 1);
            economist.updateStrategy(5.0f);
        }
        ASSERT_EQ(c.before, economist.getStrategy());
        economist.setIncomes(c.last, c.current);
        economist.updateStrategy(5.0f);
        EXPECT_EQ(c.after, economist.getStrategy());
        // The call closes the period whether or not the strategy turned: the current income
        // becomes the last one and counting restarts at 0.
        EXPECT_EQ(c.current, economist.getLastIncome());
        EXPECT_EQ(0, economist.getCurrentIncome());
    }
}

TEST(SLEconomist, theDailyBalanceIsTheStocksChangeSinceTheLastDay)
{
    ZoneTestWorld world;
    world.makePlayers();
    SLEconomist& economist = world.ai->getPlayer(0)->getEconomist();
    economist.addStatistics("Money", 40.0f);
    // One minute short of the day's end the balance is still untouched; at 1440 it becomes the 40
    // added since the start. No zones exist here that could add money of their own.
    economist.update(1439);
    EXPECT_EQ(0.0f, economist.getDailyBalance().getResource("Money"));
    economist.update(1440);
    EXPECT_EQ(40.0f, economist.getDailyBalance().getResource("Money"));
    EXPECT_EQ(0.0f, economist.getDailyBalance().getResource("Oil"));
}

TEST(SLEconomist, initEstimatesTheIncomeOfTheHomeCountryZones)
{
    ZoneTestWorld world;
    world.makeAll();
    world.ai->init();
    // Zone1 yields 0.5 money a minute at rate 0 and no oil; Money and Oil count.
    EXPECT_EQ(1296000, world.ai->getPlayer(0)->getEconomist().getLastIncome());
    EXPECT_EQ(0, world.ai->getPlayer(1)->getEconomist().getLastIncome());
}

TEST(SLEconomist, onlyAPlayerWithAMainZoneRunsItsZones)
{
    ZoneTestWorld world;
    world.makeAll();
    world.ai->init();
    SLPlayer& usa = *world.ai->getPlayer(0);
    ASSERT_EQ(0, usa.getMainZoneId());
    const float money = usa.getEconomist().getResources().getResource("Money");
    usa.update(10);   // both zones yield 0.5 money a minute
    // Two zones at 0.5 for 10 minutes give 10.
    EXPECT_FLOAT_EQ(money + 10.0f, usa.getEconomist().getResources().getResource("Money"));
    EXPECT_EQ(1, world.bases.bases.at(0).updates);
    EXPECT_EQ(1, world.bases.bases.at(1).updates);

    // The player keeps zone 1, but without a home-country zone its main zone is -1. The next
    // update then neither runs that zone's base nor adds its money, so both figures stay where
    // minute 10 left them.
    world.zones->getZone(0)->setPlayer(1);   // the last home-country zone is lost
    EXPECT_EQ(-1, usa.getMainZoneId());
    ASSERT_EQ((std::set<std::int32_t>{1}), usa.getZones());
    usa.update(20);
    EXPECT_EQ(1, world.bases.bases.at(1).updates);
    EXPECT_FLOAT_EQ(money + 10.0f, usa.getEconomist().getResources().getResource("Money"));
}

TEST(SLEconomist, theEconomistSectionRoundTrips)
{
    ZoneTestWorld world;
    world.makePlayers();
    SLEconomist& economist = world.ai->getPlayer(0)->getEconomist();
    economist.addStatistics("Iron", 12.5f);
    economist.getMonthStatistics(0, 3)->getResource("Oil") = 4.0f;
    // Going from 0 to 5 turns the strategy to Offensive and leaves 5 as last income with a current
    // income of 0. The 12 counted for the iron is overwritten here, so the 7 added afterwards is
    // the entire current income.
    economist.setIncomes(0, 5);
    economist.updateStrategy(5.0f);
    economist.addStatistics("Money", 7.0f);
    const ObjectAttributeRef section = makeObjectAttribute("0");
    ASSERT_TRUE(economist.saveAll(section));

    SLEconomist& other = world.ai->getPlayer(1)->getEconomist();
    ASSERT_TRUE(other.loadAll(section));
    EXPECT_EQ("Offensive", other.getStrategy());
    EXPECT_EQ(5, other.getLastIncome());
    EXPECT_EQ(7, other.getCurrentIncome());
    EXPECT_EQ(economist.getResources().getAmounts(), other.getResources().getAmounts());
    EXPECT_EQ(4.0f, other.getMonthStatistics(0, 3)->getResource("Oil"));
    EXPECT_EQ(12.5f, other.getMonthStatistics(1, 0)->getResource("Iron"));
    const ObjectAttributeRef again = makeObjectAttribute("0");
    other.saveAll(again);
    // Saving again and comparing the text also covers fields that have no check of their own
    // above.
    EXPECT_EQ(QMCC::saveTreeToText(AttributeRef(section)), QMCC::saveTreeToText(AttributeRef(again)));
}

TEST(SLEconomist, aMissingOrShortSectionFails)
{
    ZoneTestWorld world;
    world.makePlayers();
    SLEconomist& economist = world.ai->getPlayer(0)->getEconomist();
    const std::size_t logged = world.env.log.lines.size();
    EXPECT_FALSE(economist.loadAll(makeObjectAttribute("0")));
    // A section without an Economist node fails without a log line, unlike the damaged one below.
    EXPECT_EQ(logged, world.env.log.lines.size());

    const ObjectAttributeRef section = makeObjectAttribute("0");
    const ObjectAttributeRef node = getChildObject(section, "Economist", true);
    // The text is a chain of names and values, and here Iron has no value. The pair before it has
    // already been stored when the load fails, so Aluminium is 3 while Money keeps its 1000: a
    // failed load is not rolled back.
    node->addChild(AttributeRef(new StringAttribute("Resources", "Aluminium_3_Iron")));
    EXPECT_FALSE(economist.loadAll(section));
    EXPECT_EQ(3.0f, economist.getResources().getResource("Aluminium"));
    EXPECT_EQ(1000.0f, economist.getResources().getResource("Money"));
    EXPECT_TRUE(world.env.log.has("SLEconomist::loadAll () - can't load SLEconomicResources"));
}

TEST(SLEconomist, thePlayersSaveCarriesTheEconomist)
{
    ZoneTestWorld world;
    world.makePlayers();
    world.ai->getPlayer(0)->getEconomist().addStatistics("Money", 1.0f);
    const ObjectAttributeRef players = makeObjectAttribute("Players");
    world.ai->getPlayer(0)->save(players);
    // The player's save puts its data under its own number, hence the key "0", though player 1
    // loads it. The result, 1000 + 1, differs from what player 1 started with.
    ASSERT_TRUE(world.ai->getPlayer(1)->load(getChildObject(players, "0", false)));
    EXPECT_FLOAT_EQ(1001.0f, world.ai->getPlayer(1)->getEconomist().getResources().getResource("Money"));
}

namespace
{
// One base to be built for a case. A base counts as home here when it is marked as metropoly.
struct OilBase
{
    std::uint8_t owner;
    bool home;
    float oil;
    float reserve;   // kept back with the fuel-level option; below 0 without it
};
}

TEST(SLEconomist, theOilSupplyBaseIsTheLastHomeBaseToBeatTheStockOfTheOneBefore)
{
    struct Case
    {
        const char* what;
        std::vector<OilBase> bases;
        int chosen;
    };
    // A base is taken when its spare oil, the stock less the reserve, exceeds the full stock of
    // the base taken before, or 0 at first. A stock of 1000 with 900 reserved still sets the bar
    // at 1000, so 800 loses. A stock of 1500 with 600 reserved offers 900 and loses as well. In
    // the fifth case 1500 beats 1000, and 1200 then fails against 1500.
    const Case cases[] = {
        {"no home-country base", {{0, false, 9000, -1}}, -1},
        {"only its own player's home bases", {{0, true, 1000, -1}, {1, true, 9000, -1}, {0, false, 9000, -1}}, 0},
        {"the bar is the stock, not the spare", {{0, true, 1000, 900}, {0, true, 800, -1}}, 0},
        {"a reserve keeps a base back", {{0, true, 1000, -1}, {0, true, 1500, 600}}, 0},
        {"the last base to beat it", {{0, true, 1000, -1}, {0, true, 1500, -1}, {0, true, 1200, -1}}, 1},
        {"nothing to spare", {{0, true, 500, 500}}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CargoWorld world;
        std::vector<SLBase*> made;
        for (const OilBase& given : c.bases)
        {
            SLBase& base = world.baseAt("Base" + std::to_string(made.size()), 40.0f, 100.0f, given.owner);
            base.setMetropoly(given.home);
            base.getCargoStore(CargoHold::LIQUID)->recomputeFree();
            base.getCargoStore(CargoHold::LIQUID)->add("Resources", "Oil", given.oil);
            // A reserve of 0 would still switch the option on; only a negative one leaves it off.
            base.setOption(SLBase::FUEL_LEVEL_OPT, given.reserve >= 0.0f);
            base.setFuelLevel(given.reserve);
            made.push_back(&base);
        }
        const SLBase* found = world.ai->getPlayer(0)->getEconomist().findOilSupplyBase();
        // Compared by address, so the very base made at that position must be returned, or null
        // for -1.
        EXPECT_EQ(c.chosen < 0 ? nullptr : made[std::size_t(c.chosen)], found);
    }
}

// A tank of 1000 holding 600 on the player's base, a tanker's hold of 200
// holding 150 in one of its formations; the other side's oil and a dry
// store's goods never count.
TEST(SLEconomist, theTotalOilIsTheLiquidHeldInThePlayersTanksAndTankers)
{
    CargoWorld world;
    SLBase& home = world.baseAt("Home", 40.0f, 100.0f, 0, 1000.0f);
    home.getCargoStore(CargoHold::LIQUID)->add("Resources", "Oil", 600.0);
    home.getCargoStore(CargoHold::DRY)->add("Resources", "Iron", 300.0);
    world.baseAt("Foreign", 80.0f, 100.0f, 1, 1000.0f).getCargoStore(CargoHold::LIQUID)->add("Resources", "Oil", 500.0);
    SLFormation& tankers = world.transporter(40.0f, 100.0f, {"Ships.Tanker", "Ships.Cruiser"});
    // The tanker is named first for the transporter, so it is the front unit; the two assertions
    // that follow confirm that it carries a liquid hold.
    SLUnit& tanker = *world.get(tankers.getAllUnits().front());
    ASSERT_NE(nullptr, tanker.getCargoHold());
    ASSERT_EQ(CargoHold::LIQUID, tanker.getCargoHold()->getType());
    tanker.getCargoHold()->setCapacity(200.0f);
    tanker.getCargoHold()->add("Resources", "Oil", 150.0);
    // Until the formation is linked to the armed forces, the tanker is not among the units the
    // total is drawn from.
    world.ai->getPlayer(0)->getArmedForces().getFormations().link(&tankers);
    // 600 in the tank and 150 in the hold make 750; the 300 of iron lies in a dry store and does
    // not count.
    EXPECT_FLOAT_EQ(750.0f, world.ai->getPlayer(0)->getEconomist().getTotalOil());
    EXPECT_FLOAT_EQ(500.0f, world.ai->getPlayer(1)->getEconomist().getTotalOil());
}

// Saved with an income estimate, a day start and a day's balance of 40; the
// day went on with the zones' 10 of that midnight and 5 more before the save.
TEST(SLEconomist, aLoadedEconomyKeepsItsSavedIncomeDayStartAndBalance)
{
    struct Case
    {
        const char* what;
        bool olderSave;   // without the day start and the balance
        float balanceNow, balanceAtMidnight;
    };
    // As saved, the day began before the zones' 10 came in, so the next midnight shows 10 + 5 =
    // 15. Without the two keys the day starts at the loaded stock, nothing is added before
    // midnight, and both balances are 0.
    const Case cases[] = {{"as saved", false, 40.0f, 15.0f}, {"an older save", true, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ObjectAttributeRef section = makeObjectAttribute("0");
        std::int32_t estimate = 0;
        {
            ZoneTestWorld world;
            world.makeAll();
            world.ai->init();
            SLEconomist& economist = world.ai->getPlayer(0)->getEconomist();
            estimate = economist.getLastIncome();
            economist.addStatistics("Money", 40.0f);
            economist.update(1440);
            // Added after the midnight, so it belongs to the next day's balance and not to the 40.
            economist.addStatistics("Money", 5.0f);
            ASSERT_TRUE(economist.saveAll(section));
        }
        if (c.olderSave)
            for (const char* key : {"DayStart", "DailyBalance"})
                getChildObject(section, "Economist", false)->removeChild(key);
        ZoneTestWorld world;
        // Marks the world as a loaded game before init, which must then keep the saved income
        // instead of putting a new estimate over it.
        world.host.loaded = true;
        world.makeAll();
        SLEconomist& economist = world.ai->getPlayer(0)->getEconomist();
        // The load runs in both cases, as it stands left of the operator; its result is required
        // only for the complete save.
        ASSERT_TRUE(economist.loadAll(section) || c.olderSave);
        world.ai->init();
        // A positive estimate keeps the next comparison from passing merely because both sides are
        // 0.
        EXPECT_LT(0, estimate);
        EXPECT_EQ(estimate, economist.getLastIncome());
        EXPECT_EQ(c.balanceNow, economist.getDailyBalance().getResource("Money"));
        economist.update(2880);
        EXPECT_EQ(c.balanceAtMidnight, economist.getDailyBalance().getResource("Money"));
    }
}
