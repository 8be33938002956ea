/*
 * Checks the economist's bookkeeping over time: the monthly rows, the daily profit line, the
 * hourly fuel count and the recount of oil in the tanks. The tests drive it by calling update with
 * chosen minute counts, while a separate calendar supplies the date for the month's turn. In the
 * monthly statistics index 1 is the current month and 0 the one before. Several of these jobs run
 * for the local player alone, so a computer player is updated beside it as a control. The flag and
 * minute behind them must also survive saving and loading.
 */
#include "SLZoneTestSupport.h"

#include "SLCargoTestSupport.h"
#include "SLDateTime.h"
#include "SLEconomist.h"
#include "SLFormation.h"
#include "SLPlayer.h"
#include "SLStrategist.h"
#include "SLUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// The order is year, month, day, unlike the SLDateTime constructor used below, which takes the day
// first.
struct Date
{
    int year, month, day;
};

// A midnight on each of the days, a minute count of a day apart: the days
// ("m/d") on which the rows rolled over.
std::vector<std::string> rolloverDays(SLEconomist& economist, SLDateTime& calendar, const std::vector<Date>& days,
                                      std::uint32_t firstMidnight)
{
    // An EXPECT is used in the loop because a fatal assertion cannot be placed in a function that
    // returns a value.
    std::vector<std::string> rolled;
    std::uint32_t minute = firstMidnight;
    for (const Date& date : days)
    {
        // The calendar is moved before the update, so the economist handles this midnight under
        // the new date.
        EXPECT_TRUE(calendar.setDate(date.year, date.month, date.day));
        // A mark in the current rows shows where they went.
        economist.getMonthStatistics(1, 5)->getResource("Iron") = 1.0f;
        economist.update(minute);
        // Both halves are needed: the mark must have arrived in the previous month's row and the
        // current row must have been emptied. A plain copy would fail the second test.
        if (economist.getMonthStatistics(0, 5)->getResource("Iron") == 1.0f
            && economist.getMonthStatistics(1, 5)->getResource("Iron") == 0.0f)
            rolled.push_back(std::to_string(date.month) + "/" + std::to_string(date.day));
        // Without this the mark of an earlier rollover would still lie in the old row on later
        // days.
        economist.getMonthStatistics(0, 5)->getResource("Iron") = 0.0f;
        minute += 1440;
    }
    return rolled;
}

// Takes its start by value and advances that copy. February has 28 days and the year is never
// raised, so a range must stay within one common year.
std::vector<Date> daysFrom(Date first, int count)
{
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::vector<Date> days;
    for (int k = 0; k < count; ++k)
    {
        days.push_back(first);
        // From 31 January the raised day is 32, beyond 31, so the next entry is 1 February. The
        // modulo turns month 12 into 1.
        if (++first.day > lengths[first.month - 1])
        {
            first.day = 1;
            first.month = first.month % 12 + 1;
        }
    }
    return days;
}
}

TEST(SLEconomistStatistics, theMonthRollsOverOnTheFirstOnlyAfterAMidnightOfAnotherDay)
{
    struct Case
    {
        const char* what;
        std::uint8_t player;
        Date start;
        bool olderSaveLoaded;   // loaded before the flag was kept
        std::vector<std::string> rolled;
    };
    // A midnight on another day arms the rollover, and the next first of a month uses it. From the
    // 15th, the 16th arms it and 1 February rolls. From the 31st, the first midnight is already 1
    // February with the flag clear, so nothing rolls until 1 March.
    const Case cases[] = {
        {"started on the 15th", 0, {1942, 1, 15}, false, {"2/1", "3/1"}},
        {"started on the 31st", 0, {1942, 1, 31}, false, {"3/1"}},
        {"an older save loaded on the 31st", 0, {1942, 1, 31}, true, {"3/1"}},
        {"a computer player", 1, {1942, 1, 15}, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ZoneTestWorld world;
        world.makeAll();
        // Makes player 0 the local one; player 1 is then the computer player whose rows never
        // roll.
        world.ai->setMyPlayer("usa");
        SLDateTime calendar(std::uint8_t(c.start.day), std::uint8_t(c.start.month), c.start.year, 0, 0, 0);
        SLEconomist& economist = world.ai->getPlayer(c.player)->getEconomist();
        std::uint32_t firstMidnight = 1440;
        if (c.olderSaveLoaded)
        {
            // Saved armed, by a midnight of the 30th.
            ASSERT_TRUE(calendar.setDate(1942, 1, 30));
            economist.update(firstMidnight);
            firstMidnight += 1440;
            // Shows that the flag was really set when saved, so that removing its key below is
            // what clears it.
            ASSERT_TRUE(economist.isMonthRolloverArmed());
            const ObjectAttributeRef section = makeObjectAttribute("0");
            ASSERT_TRUE(economist.saveAll(section));
            // With the key gone the load must clear the armed flag. Were it left set, 1 February
            // would roll over and the case would fail.
            getChildObject(section, "Economist", false)->removeChild("MonthRolloverArmed");
            ASSERT_TRUE(economist.loadAll(section));
        }
        // The first midnight is the day after the start.
        std::vector<Date> days = daysFrom(c.start, 48);
        days.erase(days.begin());
        EXPECT_EQ(c.rolled, rolloverDays(economist, calendar, days, firstMidnight));
    }
}

TEST(SLEconomistStatistics, theRolloverFlagAndTheOilRecountTravelWithTheSave)
{
    ZoneTestWorld world;
    world.makeAll();
    world.ai->setMyPlayer("usa");
    SLDateTime calendar(20, 1, 1942, 0, 0, 0);
    SLEconomist& saved = world.ai->getPlayer(0)->getEconomist();
    // One midnight on the 20th does both jobs: it is not a first, so it arms the rollover, and it
    // recounts the local player's oil.
    saved.update(1440);
    ASSERT_TRUE(saved.isMonthRolloverArmed());
    ASSERT_EQ(1440u, saved.getLastOilUpdate());
    const ObjectAttributeRef section = makeObjectAttribute("0");
    ASSERT_TRUE(saved.saveAll(section));
    // Loading into the other player proves the values come from the section, since that economist
    // was never updated.
    SLEconomist& loaded = world.ai->getPlayer(1)->getEconomist();
    ASSERT_TRUE(loaded.loadAll(section));
    EXPECT_TRUE(loaded.isMonthRolloverArmed());
    EXPECT_EQ(1440u, loaded.getLastOilUpdate());

    // A save made before both were kept: the flag clear, the oil not yet
    // recounted.
    for (const char* key : {"MonthRolloverArmed", "LastOilUpdate"})
        getChildObject(section, "Economist", false)->removeChild(key);
    // The same economist still holds the set flag and 1440 from the first load, so absent keys
    // have to reset the fields and not merely leave them.
    ASSERT_TRUE(loaded.loadAll(section));
    EXPECT_FALSE(loaded.isMonthRolloverArmed());
    EXPECT_EQ(0u, loaded.getLastOilUpdate());
}

TEST(SLEconomistStatistics, theDailyProfitIsOneLineOfTheBalanceInNameOrder)
{
    ZoneTestWorld world;
    world.makeAll();
    SLEconomist& economist = world.ai->getPlayer(0)->getEconomist();
    economist.updateBalance();
    economist.addStatistics("Money", 40.5f);
    economist.addStatistics("Oil", -3.0f);
    // The two balance calls enclose the changes, so the line shows 40.5 and -3 and not the stocks.
    // Resources without a change are still printed, as 0.
    economist.updateBalance();
    economist.showDailyProfit();
    ASSERT_FALSE(world.host.logged.empty());
    EXPECT_EQ("Daily profit:   Aluminium: 0   Iron: 0   Money: 40.5   Oil: -3", world.host.logged.back());
}

namespace
{
// The user's division of a cruiser and a fighter group, and one cruiser of
// japan's, each with full tanks; ships burn 12.5 an hour, fighters 3.
struct FuelWorld : CargoWorld
{
    FuelWorld()
    {
        // The rates are written to the parameter nodes before any unit is created from them.
        writeChildValue<FloatAttribute>(node("Ships.Cruiser.Prototype"), "FuelConsumption", 12.5f);
        writeChildValue<FloatAttribute>(node("Airplanes.Fighter"), "Fuel", 100.0f);
        writeChildValue<FloatAttribute>(node("Airplanes.Fighter.Prototype"), "FuelConsumption", 3.0f);
        for (std::uint8_t owner : {0, 1})
        {
            SLFormation& division = placed(40.0f, 100.0f, owner);
            division.setPlayerId(owner);
            division.addUnit(fuelledUnit("Ships.Cruiser"), false);
            // The formation is linked to its player's armed forces, through which the economist
            // reaches the units whose fuel it counts.
            ai->getPlayer(owner)->getArmedForces().getFormations().link(&division);
            if (owner != 0)
                continue;
            SLFormation& fighters = child(division, {}, "Fighter_Group");
            const std::int32_t fighter = unit("Airplanes.Fighter");
            get(fighter)->setFuel(100.0f);
            fighters.addUnit(fighter, false);
            ai->getPlayer(owner)->getArmedForces().getFormations().link(&fighters);
        }
    }
    // An hour at cruising speed for every unit.
    void burnAnHour()
    {
        std::vector<SLUnitManager::UnitRef> all;
        units->getAllUnits(all);
        // Each unit burns at its own speed for 60 minutes, so its counter grows by exactly its
        // hourly rate.
        for (const SLUnitManager::UnitRef& unit : all)
            if (unit)
                unit->expendFuel(60.0, unit->getSpeed());
    }
    float oilRow(std::uint8_t player, std::size_t row)
    {
        return ai->getPlayer(player)->getEconomist().getMonthStatistics(1, row)->getResource("Oil");
    }
    // The values follow the order of creation: the user's cruiser, the user's fighter, then
    // japan's cruiser. The tests rely on these positions.
    std::vector<float> counters()
    {
        std::vector<SLUnitManager::UnitRef> all;
        units->getAllUnits(all);
        std::vector<float> used;
        for (const SLUnitManager::UnitRef& unit : all)
            if (unit)
                used.push_back(unit->getFuelUsed());
        return used;
    }
};
}

TEST(SLEconomistStatistics, everyHourTheLocalPlayersBurntFuelGoesIntoTheShipsAndAircraftRows)
{
    FuelWorld world;
    world.burnAnHour();
    const std::vector<float> burnt = world.counters();
    // Guards the indexing below; the third unit is japan's cruiser.
    ASSERT_EQ(3u, burnt.size());
    EXPECT_FLOAT_EQ(12.5f, burnt[0]);
    EXPECT_FLOAT_EQ(3.0f, burnt[1]);
    // Saving leaves counters and rows alone: the counters travel with the
    // units.
    const ObjectAttributeRef section = makeObjectAttribute("0");
    ASSERT_TRUE(world.ai->getPlayer(0)->getEconomist().saveAll(section));
    ASSERT_TRUE(world.ai->getPlayer(1)->getEconomist().saveAll(section));
    EXPECT_EQ(burnt, world.counters());

    for (std::uint32_t minute : {59u, 60u})
        for (std::uint8_t player : {0, 1})
            world.ai->getPlayer(player)->getEconomist().update(minute);
    // Collecting moves fuel: 12.5 goes to row 2 for ships, 3 to row 3 for aircraft, and the two
    // counters return to zero so that the next hour cannot count them again.
    EXPECT_FLOAT_EQ(burnt[0], world.oilRow(0, 2));
    EXPECT_FLOAT_EQ(burnt[1], world.oilRow(0, 3));
    EXPECT_EQ((std::vector<float>{0.0f, 0.0f, burnt[2]}), world.counters());
    // The computer player's fuel is not counted by the hour.
    EXPECT_EQ(0.0f, world.oilRow(1, 2));
    // japan's 12.5 is still waiting on its unit, and an explicit collection returns it as ships
    // first, aircraft second.
    EXPECT_EQ(std::make_pair(burnt[2], 0.0f), world.ai->getPlayer(1)->getEconomist().collectFuelUsed());
}

TEST(SLEconomistStatistics, theLocalPlayersOilIsRecountedFromItsTanksAtMostOnceAnHour)
{
    CargoWorld world;
    CargoHold& tank = *world.baseAt("Home", 40.0f, 100.0f, 0, 1000.0f).getCargoStore(CargoHold::LIQUID);
    tank.add("Resources", "Oil", 600.0);
    world.baseAt("Foreign", 80.0f, 100.0f, 1, 1000.0f).getCargoStore(CargoHold::LIQUID)->add("Resources", "Oil", 500.0);
    SLEconomist& usa = world.ai->getPlayer(0)->getEconomist();
    SLEconomist& japan = world.ai->getPlayer(1)->getEconomist();
    const float japansOil = japan.getResources().getResource("Oil");
    struct Step
    {
        std::uint32_t minute;
        double added;   // to the tank before the minute
        float oil;
    };
    // A recount needs more than 60 minutes since the last one. Minute 1 counts 600; at 61 exactly
    // 60 have passed and the added 50 stays unseen; at 62 it appears as 650. The 25 added at 100
    // waits until 123, which is 61 after 62.
    const Step steps[] = {{1, 0.0, 600.0f}, {2, 50.0, 600.0f}, {61, 0.0, 600.0f}, {62, 0.0, 650.0f},
                          {100, 25.0, 650.0f}, {123, 0.0, 675.0f}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.minute);
        tank.add("Resources", "Oil", step.added);
        usa.update(step.minute);
        japan.update(step.minute);
        EXPECT_FLOAT_EQ(step.oil, usa.getResources().getResource("Oil"));
        // japan's stock keeps its starting value and ignores the 500 in its own tank, because it
        // is not recounted.
        EXPECT_EQ(japansOil, japan.getResources().getResource("Oil"));
    }
    EXPECT_EQ(123u, usa.getLastOilUpdate());
    EXPECT_EQ(0u, japan.getLastOilUpdate());
}
