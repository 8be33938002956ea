#include "StrategCampaignRun.h"
#include "StrategFiveDayCampaign.h"

#include "QMCC.h"
#include "SLEconomicResources.h"
#include "SLEconomist.h"
#include "SLPlayer.h"
#include "SLProduction.h"
#include "SLProductionOrder.h"

#include <algorithm>
#include <string>
#include <vector>

// The sample campaign for ten days with production orders of both sides:
// the calendar ticks as frames tick it, so the orders draw for the game
// time that passed, and the runs must agree hour by hour.

namespace
{
using namespace fiveday;

constexpr int TEN_DAYS_HOURS = 10 * 24;
const char* const USA_CRUISERS = "Ships.SampleCruiser.Prototype";
const char* const JAPAN_FIGHTERS = "Airplanes.SampleFighter.Prototype";

::testing::AssertionResult queueSampleOrders()
{
    if (!economistOf("usa").addToProduction(USA_CRUISERS, 2, 0.0f))
        return ::testing::AssertionFailure() << "the cruisers were not queued";
    if (!economistOf("japan").addToProduction(JAPAN_FIGHTERS, 3, 0.0f))
        return ::testing::AssertionFailure() << "the fighters were not queued";
    return ::testing::AssertionSuccess();
}

// Starts the campaign at the top speed with the sample orders queued.
::testing::AssertionResult startProductionCampaign(StrategStagedGame& game)
{
    const ::testing::AssertionResult started = startFiveDayCampaign(game, {7, 11});
    if (!started)
        return started;
    if (!StrategCampaignRun::setSpeed(4))
        return ::testing::AssertionFailure() << "no speed 4";
    return queueSampleOrders();
}

float moneySpent(const char* player, std::size_t row)
{
    return economistOf(player).getMonthStatistics(1, row)->getResource("Money");
}
}

TEST(StrategLevelModuleProduction, tenDaysOfProductionRunAlikeTwiceAndAfterASaveOnTheFourthDay)
{
    const int fourthDay = 3 * 24;
    std::vector<std::uint64_t> first;
    std::vector<std::uint64_t> unsaved;
    std::vector<std::uint64_t> loaded;
    {
        FIVE_DAY_CAMPAIGN(game);
        ASSERT_TRUE(startProductionCampaign(game));
        first = runTickedHours(0, fourthDay);
        // Paused and resumed where the other run saves: a save must change
        // nothing else.
        const std::int32_t speed = theSLDateTime->getScale();
        theSLDateTime->setTimeScale(0);
        theSLDateTime->setTimeScale(speed);
        const std::vector<std::uint64_t> rest = runTickedHours(fourthDay, TEN_DAYS_HOURS);
        first.insert(first.end(), rest.begin(), rest.end());
        // The orders drew from the stocks into the months' rows, every step.
        EXPECT_LT(0.0f, moneySpent("usa", 2));
        EXPECT_LT(0.0f, moneySpent("japan", 3));
        ASSERT_EQ(1, economistOf("usa").getProduction().countOrders(USA_CRUISERS));
        const SLProductionOrder& cruisers = *economistOf("usa").getProduction().getOrder(0);
        EXPECT_LT(0.0f, cruisers.totalExpenses);
        EXPECT_LT(cruisers.totalExpenses, cruisers.totalCost);
        EXPECT_EQ(std::string::npos, game.log().find("SLProduction")) << game.log();
        game.deactivate();
    }
    {
        FIVE_DAY_CAMPAIGN(game);
        ASSERT_TRUE(startProductionCampaign(game));
        const std::vector<std::uint64_t> head = runTickedHours(0, fourthDay);
        const std::int32_t speed = theSLDateTime->getScale();
        theSLDateTime->setTimeScale(0);
        const ObjectAttributeRef saved = game.campaign->saveAll();
        theSLDateTime->setTimeScale(speed);
        unsaved = runTickedHours(fourthDay, TEN_DAYS_HOURS);

        game.campaign->loadAll(saved);
        EXPECT_EQ(QMCC::saveTreeToText(AttributeRef(saved)), QMCC::saveTreeToText(AttributeRef(game.campaign->saveAll())));
        EXPECT_EQ(1, economistOf("usa").getProduction().countOrders(USA_CRUISERS));
        theSLDateTime->setTimeScale(speed);
        loaded = runTickedHours(fourthDay, TEN_DAYS_HOURS);
        EXPECT_EQ(std::vector<std::uint64_t>(first.begin(), first.begin() + fourthDay), head);
        game.deactivate();
    }
    ASSERT_EQ(std::size_t(TEN_DAYS_HOURS), first.size());
    const std::vector<std::uint64_t> firstTail(first.begin() + fourthDay, first.end());
    EXPECT_EQ(-1, firstDifferingHour(firstTail, unsaved, fourthDay));
    EXPECT_EQ(-1, firstDifferingHour(unsaved, loaded, fourthDay));
}
