#include "StrategCampaignRun.h"
#include "StrategFiveDayCampaign.h"

#include "QMCC.h"
#include "SLEconomicResources.h"
#include "SLEconomist.h"
#include "SLPlayer.h"
#include "SLProduction.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

#include <OgreRoot.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The sample campaign begun three days before the end of a month and saved
// on its third day, shortly before the month's end: the loaded game must
// close its days, roll its month over, count its fuel, produce and choose
// its strategy exactly as the game that was never saved.  And the oil the
// user holds must not depend on whether frames are drawn.

namespace
{
using namespace fiveday;

// Day 3, minute 700.
constexpr std::uint32_t SAVE_MINUTE = 2 * 1440 + 700;
constexpr int SAVE_HOUR = int(SAVE_MINUTE / 60);
// The first midnight after the save, and the end of day 6.
constexpr int MIDNIGHT_HOUR = 3 * 24;
constexpr int LAST_HOUR = 6 * 24;
// The end of the first 30-day period: the economists weigh their incomes.
constexpr std::uint32_t STRATEGY_MINUTE = 43200;

std::vector<float> fuelCounters()
{
    std::vector<SLUnitManager::UnitRef> units;
    theSLUnitManager->getAllUnits(units);
    std::vector<float> used;
    for (const SLUnitManager::UnitRef& unit : units)
        if (unit)
            used.push_back(unit->getFuelUsed());
    return used;
}

// The calendar's midnights fall on the 30th and 31st before the save and on
// the 1st after it; production counts from the moved date on.
::testing::AssertionResult startAtTheMonthsEnd(StrategStagedGame& game)
{
    const ::testing::AssertionResult started = startFiveDayCampaign(game, {7, 11});
    if (!started)
        return started;
    if (!StrategCampaignRun::setSpeed(4) || !theSLDateTime->setDate(1940, 12, 29))
        return ::testing::AssertionFailure() << "no speed 4 on the 29th";
    for (const char* player : {"usa", "japan"})
        economistOf(player).getProduction().setLastUpdate(theSLDateTime->getGameMinutes());
    if (!economistOf("usa").addToProduction("Ships.SampleCruiser.Prototype", 2, 0.0f)
        || !economistOf("japan").addToProduction("Airplanes.SampleFighter.Prototype", 3, 0.0f))
        return ::testing::AssertionFailure() << "the sample orders were not queued";
    return ::testing::AssertionSuccess();
}

void runTickedTo(std::uint32_t minute)
{
    const std::int32_t speed = theSLDateTime->getScale();
    while (theSLMainAI != nullptr && theSLMainAI->getUpdateCount() < minute)
    {
        theSLDateTime->tick();
        theSLMainAI->update();
        readPausingNews(speed);
    }
}

struct EconomyRun
{
    std::vector<std::uint64_t> digests;
    std::string usaBalanceAfterMidnight;
    std::string japanBalanceAfterMidnight;
    std::string usaPreviousMonth;
    std::string strategiesAfterThePeriod;
    // What the run logged from its start to the end of day 6.
    std::string logToTheLastHour;
};

// Each player's strategy and the income it was weighed on.
std::string strategies()
{
    std::string text;
    for (const char* player : {"usa", "japan"})
        text += std::string(player) + " " + economistOf(player).getStrategy() + " "
                + std::to_string(economistOf(player).getLastIncome()) + "|";
    return text;
}

EconomyRun runOnFromTheSave(const StrategStagedGame& game, std::size_t logFrom)
{
    EconomyRun run;
    run.digests = runTickedHours(SAVE_HOUR, MIDNIGHT_HOUR);
    run.usaBalanceAfterMidnight = economistOf("usa").getDailyBalance().toText();
    run.japanBalanceAfterMidnight = economistOf("japan").getDailyBalance().toText();
    const std::vector<std::uint64_t> rest = runTickedHours(MIDNIGHT_HOUR, LAST_HOUR);
    run.digests.insert(run.digests.end(), rest.begin(), rest.end());
    for (std::size_t row = 0; row < SLEconomist::STATISTICS_ROWS; ++row)
        run.usaPreviousMonth += economistOf("usa").getMonthStatistics(0, row)->toText() + "|";
    run.logToTheLastHour = game.log().substr(logFrom);
    // Digests are not needed on the way: any parting shows in the incomes.
    runTickedTo(STRATEGY_MINUTE);
    run.strategiesAfterThePeriod = strategies();
    return run;
}
}

TEST(StrategLevelModuleEconomy, aCampaignSavedBeforeTheMonthsEndGoesOnAsTheUnsavedOne)
{
    FIVE_DAY_CAMPAIGN(game);
    ASSERT_TRUE(startAtTheMonthsEnd(game));
    runTickedTo(SAVE_MINUTE);
    const std::int32_t speed = theSLDateTime->getScale();
    theSLDateTime->setTimeScale(0);
    const std::vector<float> counters = fuelCounters();
    const ObjectAttributeRef saved = game.campaign->saveAll();
    // A save changes nothing: the next one is the same, the fuel counts on.
    EXPECT_EQ(treeText(saved), treeText(game.campaign->saveAll()));
    EXPECT_EQ(counters, fuelCounters());
    theSLDateTime->setTimeScale(speed);
    const EconomyRun unsaved = runOnFromTheSave(game, 0);

    const std::size_t loadedLogFrom = game.log().size();
    game.campaign->loadAll(saved);
    EXPECT_EQ(treeText(saved), treeText(game.campaign->saveAll()));
    theSLDateTime->setTimeScale(speed);
    const EconomyRun loaded = runOnFromTheSave(game, loadedLogFrom);

    // The month rolled over after the save, with the fuel the user's
    // units burnt in its last days.
    const SLEconomicResources& previousFuel = *economistOf("usa").getMonthStatistics(0, 2);
    EXPECT_LT(0.0f, previousFuel.getResource("Oil"));
    EXPECT_LT(0.0f, economistOf("usa").getMonthStatistics(0, 0)->getResource("Money"));
    EXPECT_EQ(unsaved.usaPreviousMonth, loaded.usaPreviousMonth);
    EXPECT_EQ(unsaved.usaBalanceAfterMidnight, loaded.usaBalanceAfterMidnight);
    EXPECT_EQ(unsaved.japanBalanceAfterMidnight, loaded.japanBalanceAfterMidnight);
    ASSERT_EQ(std::size_t(LAST_HOUR - SAVE_HOUR), loaded.digests.size());
    EXPECT_EQ(-1, firstDifferingHour(unsaved.digests, loaded.digests, SAVE_HOUR));
    // The period's strategy step ran, and ran alike.
    ASSERT_LE(STRATEGY_MINUTE, theSLMainAI->getUpdateCount());
    EXPECT_EQ(unsaved.strategiesAfterThePeriod, loaded.strategiesAfterThePeriod);
    EXPECT_EQ(std::string::npos, unsaved.logToTheLastHour.find("ERROR")) << unsaved.logToTheLastHour;
    EXPECT_EQ(std::string::npos, loaded.logToTheLastHour.find("ERROR")) << loaded.logToTheLastHour;
    game.deactivate();
}

namespace
{
constexpr std::uint32_t THREE_DAYS = 3 * 1440;

// The user's oil after each frame, with the minute counter it was read at.
using OilReadings = std::vector<std::pair<std::uint32_t, float>>;

// Three days of the sample campaign at the highest speed, each frame either
// drawn as the game's loop draws it (the module manager's timers and media,
// the campaign's overlays, map state, hint and indicators besides the
// minutes) or the calendar's tick and the minutes alone.
OilReadings threeDaysOfOil(bool windowed)
{
    OilReadings oil;
    StrategStagedGame game;
    if (!game.ready() || !startFiveDayCampaign(game, {7, 11}) || !StrategCampaignRun::setSpeed(4))
        return oil;
    const std::int32_t speed = theSLDateTime->getScale();
    SLEconomist& user = theSLMainAI->getMyPlayer()->getEconomist();
    // A frame that runs no minute (the window gone) must not hang the run.
    for (std::uint32_t frame = 0; frame < THREE_DAYS && theSLMainAI != nullptr
                                  && theSLMainAI->getUpdateCount() < THREE_DAYS;
         ++frame)
    {
        if (windowed)
            Ogre::Root::getSingleton().renderOneFrame();
        else
        {
            theSLDateTime->tick();
            theSLMainAI->update();
        }
        readPausingNews(speed);
        if (theSLMainAI == nullptr)
            break;
        oil.emplace_back(theSLMainAI->getUpdateCount(), user.getResources().getResource("Oil"));
    }
    game.deactivate();
    return oil;
}
}

TEST(StrategLevelModuleEconomy, theUsersOilIsTheSameWithAndWithoutTheWindowsFrames)
{
    SKIP_WITHOUT_DISPLAY();
    const OilReadings windowed = threeDaysOfOil(true);
    const OilReadings headless = threeDaysOfOil(false);
    ASSERT_FALSE(windowed.empty()) << "the windowed campaign did not run";
    EXPECT_LE(THREE_DAYS, windowed.back().first);
    // The stock followed the tanks: it changed during the run.
    const auto [least, most] = std::minmax_element(
        windowed.begin(), windowed.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_LT(least->second, most->second);
    EXPECT_EQ(windowed, headless);
}
