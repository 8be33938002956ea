#include "StrategFiveDayCampaign.h"

#include "QMCC.h"
#include "SLEconomist.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLPlayer.h"
#include "SLProduction.h"
#include "SLProductionOrder.h"
#include "ValueText.h"

#include <algorithm>
#include <string>
#include <vector>

// The sample campaign for thirty days with nobody queueing orders by hand:
// Japan's computer player buys what its war profile lacks every 5000
// minutes.  The runs must agree hour by hour, also across a save and a load
// on the twelfth day.

namespace
{
using namespace fiveday;

constexpr int THIRTY_DAYS_HOURS = 30 * 24;
constexpr int TWELFTH_DAY = 11 * 24;
constexpr std::uint32_t PLAN_PERIOD = 5000;

SLEconomist& japan()
{
    return theSLMainAI->getPlayerByName("japan")->getEconomist();
}

bool isUnitProduct(const std::string& product)
{
    const std::string kind = product.substr(0, product.find('.'));
    return kind == "Ships" || kind == "Airplanes";
}

// The queue's ships and aircraft; the bases queue only guns and other items.
std::vector<std::string> queuedUnitOrders(const SLEconomist& economist)
{
    std::vector<std::string> orders;
    const SLProduction& production = economist.getProduction();
    for (std::size_t k = 0; k < production.getOrderCount(); ++k)
    {
        const SLProductionOrder& order = *production.getOrder(std::int64_t(k));
        if (isUnitProduct(order.getProductName()))
            orders.push_back(order.getProductName() + " " + std::to_string(order.getQuantity()));
    }
    return orders;
}

// The orders of `now` that `before` did not hold, counting repeats.
std::vector<std::string> addedOrders(std::vector<std::string> before, const std::vector<std::string>& now)
{
    std::vector<std::string> added;
    for (const std::string& order : now)
    {
        const auto found = std::find(before.begin(), before.end(), order);
        if (found != before.end())
            before.erase(found);
        else
            added.push_back(order);
    }
    return added;
}

// What a plan may have queued: ships or aircraft of a type a profile
// wants, in a batch of 1 to 5.
::testing::AssertionResult isPlannedOrder(const SLEconomist& economist, const SLProductionOrder& order)
{
    const std::string product = order.getProductName();
    const std::vector<std::string> parts = splitList(product, '.');
    if (parts.size() != 3 || (parts[0] != "Ships" && parts[0] != "Airplanes"))
        return ::testing::AssertionFailure() << product << " is no ship or aircraft";
    const ObjectAttributeRef prototype = getAttributeByPath<ObjectAttribute>(
        SLLevelHost::get()->getGameParams(), AttributePath(parts[0] + "." + parts[1]), false);
    const std::int32_t type = getIntAttribute(prototype, "Type", -1);
    // The strategy may have changed since.
    bool wanted = false;
    for (const char* strategy : {SLEconomist::OFFENSIVE, SLEconomist::DEFENCE})
    {
        const std::vector<std::int32_t>& profile = economist.getWarProfile(strategy);
        wanted = wanted || (type >= 0 && std::size_t(type) < profile.size() && profile[std::size_t(type)] > 0);
    }
    if (!wanted)
        return ::testing::AssertionFailure() << product << " is of a type no profile wants";
    if (order.getQuantity() < 1 || order.getQuantity() > 5)
        return ::testing::AssertionFailure() << product << " comes " << order.getQuantity() << " at once";
    return ::testing::AssertionSuccess();
}
}

TEST(StrategLevelModulePurchases, thirtyDaysOfComputerPurchasesRunAlikeTwiceAndAfterASaveOnTheTwelfthDay)
{
    std::vector<std::uint64_t> first;
    std::vector<std::uint64_t> head;
    std::vector<std::uint64_t> unsaved;
    std::vector<std::uint64_t> loaded;
    std::vector<std::string> firstOrders;
    {
        FIVE_DAY_CAMPAIGN(game);
        ASSERT_TRUE(startFiveDayCampaign(game, {7, 11}));
        ASSERT_TRUE(japan().getProduction().getOrderCount() == 0);
        // Only the plans order Japan's ships and aircraft, and only in the
        // plan's minutes.
        std::vector<std::string> before;
        std::vector<std::string> planned;
        std::vector<std::string> unplanned;
        const auto watchPlans = [&before, &planned, &unplanned]() {
            const std::vector<std::string> now = queuedUnitOrders(japan());
            const std::vector<std::string> added = addedOrders(before, now);
            std::vector<std::string>& into = theSLMainAI->getUpdateCount() % PLAN_PERIOD == 0 ? planned : unplanned;
            into.insert(into.end(), added.begin(), added.end());
            before = now;
        };
        first = runFiveDayHours(0, TWELFTH_DAY, watchPlans);
        // Paused and resumed where the other run saves: the save must change
        // nothing else.
        const std::int32_t speed = theSLDateTime->getScale();
        theSLDateTime->setTimeScale(0);
        theSLDateTime->setTimeScale(speed);
        const std::vector<std::uint64_t> rest = runFiveDayHours(TWELFTH_DAY, THIRTY_DAYS_HOURS, watchPlans);
        first.insert(first.end(), rest.begin(), rest.end());
        ASSERT_EQ(std::size_t(THIRTY_DAYS_HOURS), first.size());
        firstOrders = queuedUnitOrders(japan());
        EXPECT_FALSE(planned.empty()) << "Japan bought nothing";
        EXPECT_TRUE(unplanned.empty()) << unplanned.front();
        // The queue still holds orders the plans made.
        EXPECT_FALSE(firstOrders.empty());
        EXPECT_TRUE(addedOrders(planned, firstOrders).empty());
        for (std::size_t k = 0; k < japan().getProduction().getOrderCount(); ++k)
        {
            const SLProductionOrder& order = *japan().getProduction().getOrder(std::int64_t(k));
            if (isUnitProduct(order.getProductName()))
            {
                EXPECT_TRUE(isPlannedOrder(japan(), order));
            }
        }
        // The local player buys nothing by itself.
        EXPECT_TRUE(queuedUnitOrders(theSLMainAI->getMyPlayer()->getEconomist()).empty());
        game.deactivate();
    }
    {
        FIVE_DAY_CAMPAIGN(game);
        ASSERT_TRUE(startFiveDayCampaign(game, {7, 11}));
        head = runFiveDayHours(0, TWELFTH_DAY);
        const std::int32_t speed = theSLDateTime->getScale();
        theSLDateTime->setTimeScale(0);
        const ObjectAttributeRef saved = game.campaign->saveAll();
        theSLDateTime->setTimeScale(speed);
        unsaved = runFiveDayHours(TWELFTH_DAY, THIRTY_DAYS_HOURS);
        EXPECT_EQ(firstOrders, queuedUnitOrders(japan()));

        game.campaign->loadAll(saved);
        EXPECT_EQ(QMCC::saveTreeToText(AttributeRef(saved)),
                  QMCC::saveTreeToText(AttributeRef(game.campaign->saveAll())));
        theSLDateTime->setTimeScale(speed);
        loaded = runFiveDayHours(TWELFTH_DAY, THIRTY_DAYS_HOURS);
        EXPECT_EQ(firstOrders, queuedUnitOrders(japan()));
        game.deactivate();
    }
    EXPECT_EQ(-1, firstDifferingHour(std::vector<std::uint64_t>(first.begin(), first.begin() + TWELFTH_DAY), head, 0));
    EXPECT_EQ(-1, firstDifferingHour(std::vector<std::uint64_t>(first.begin() + TWELFTH_DAY, first.end()), unsaved,
                                     TWELFTH_DAY));
    EXPECT_EQ(-1, firstDifferingHour(unsaved, loaded, TWELFTH_DAY));
}
