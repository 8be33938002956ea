/*
 * Exercises the production queue from the place an order takes to the money a step spends on it.
 * The cases build a fresh ProductionTestWorld, queue nodes made by productionOrderNode, set the
 * player's stock and pass absolute game minutes to update, one step being 180 minutes. Results are
 * read back from three sides that must agree: the stock left, the expenses and units on the order,
 * and the rows booked by the economist. The last two tests drive the same step through
 * SLEconomist::update instead of calling production directly.
 */
#include "SLProductionTestSupport.h"
#include "SLDateTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Queue = std::vector<std::string>;

// Orders A, B, C, D (each last when queued).
void queueFour(SLProduction& production)
{
    for (const char* name : {"A", "B", "C", "D"})
        ASSERT_TRUE(production.addOrder(productionOrderNode(name)));
}

// Both texts must stand on the same line, so an unrelated error beside a harmless mention of the
// product does not count as a match.
bool loggedError(const RecordingSink& log, const std::string& part)
{
    for (const std::string& line : log.lines)
        if (line.find("ERROR") != std::string::npos && line.find(part) != std::string::npos)
            return true;
    return false;
}

// The index must lie inside the queue: getOrder answers null outside it, and the result is
// dereferenced here unchecked.
float moneySpentOn(const SLProduction& production, std::int64_t index)
{
    return production.getOrder(index)->getExpenses().getResource("Money");
}
}

TEST(SLProduction, anOrderTakesThePlaceItsPriorityNamesInTheQueue)
{
    ProductionTestWorld world;
    SLProduction& production = world.production();
    // The steps run in sequence on one production, so each expected queue is the whole queue built
    // so far. Inserting a row in the middle changes the expectations of the rows after it.
    struct Step
    {
        const char* name;
        float priority;
        Queue queue;
    };
    // The place is the current count times the priority, plus 0.5, rounded down. C meets two
    // orders: 2 × 50% + 0.5 = 1.5 gives place 1, between B and A. D meets three: 3 × 100% + 0.5 =
    // 3.5 gives place 3, the end.
    const Step steps[] = {
        {"A", 100.0f, {"A"}},
        {"B", 0.0f, {"B", "A"}},
        {"C", 50.0f, {"B", "C", "A"}},
        {"D", 100.0f, {"B", "C", "A", "D"}},
        // 4 × 50% + 0.5 sits just below 2.5: the place rounds down.
        {"E", 50.0f, {"B", "C", "E", "A", "D"}},
        // So does 5 × 50% + 0.5, just below 3.
        {"F", 50.0f, {"B", "C", "F", "E", "A", "D"}},
        // Outside 0..100 the nearer end.
        {"G", 150.0f, {"B", "C", "F", "E", "A", "D", "G"}},
        {"H", -20.0f, {"H", "B", "C", "F", "E", "A", "D", "G"}},
    };
    for (const Step& step : steps)
    {
        const ObjectAttributeRef node = productionOrderNode(step.name, step.priority);
        EXPECT_TRUE(production.addOrder(node)) << step.name;
        EXPECT_EQ(step.queue, productionQueueNames(production)) << step.name;
        // addOrder writes the clamped priority back into the caller's node: G's 150 reads 100
        // afterwards and H's -20 reads 0. The default of -1 lies outside the range, so a missing
        // attribute cannot pass for a clamped one.
        EXPECT_EQ(std::clamp(step.priority, 0.0f, 100.0f), getFloatAttribute(node, "Priority", -1.0f)) << step.name;
    }
}

TEST(SLProduction, ordersMoveAndLeaveOnlyFromPlacesInsideTheQueue)
{
    struct Case
    {
        const char* what;
        std::int32_t from, to;   // to < 0: remove `from`
        bool done;
        Queue queue;
    };
    // Valid places in the queue of four are 0 to 3. The target of a move is the place in the
    // finished queue: taking A out leaves B, C, D, and putting it at 2 gives B, C, A, D. A refused
    // call must leave the order untouched.
    const Case cases[] = {
        {"move head to 2", 0, 2, true, {"B", "C", "A", "D"}},
        {"move last to head", 3, 0, true, {"D", "A", "B", "C"}},
        {"move past the end", 1, 4, false, {"A", "B", "C", "D"}},
        {"move from before the head", -1, 0, false, {"A", "B", "C", "D"}},
        {"remove the second", 1, -1, true, {"A", "C", "D"}},
        {"remove before the head", -1, -1, false, {"A", "B", "C", "D"}},
        {"remove past the end", 4, -1, false, {"A", "B", "C", "D"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProductionTestWorld world;
        SLProduction& production = world.production();
        queueFour(production);
        // A target of -1 selects removal and any other value a move, so this table cannot express
        // a move to -1. Both removal branches pass the value of `from`.
        const bool done = c.to == -1 && c.from != -1 ? production.removeOrder(c.from)
                          : c.to == -1               ? production.removeOrder(-1)
                                                     : production.moveOrder(c.from, c.to);
        EXPECT_EQ(c.done, done);
        EXPECT_EQ(c.queue, productionQueueNames(production));
    }
}

TEST(SLProduction, ordersAreCountedByTheirExactProductAndClearedTogether)
{
    ProductionTestWorld world;
    SLProduction& production = world.production();
    // Two equal names, one that merely begins with the same text and one that differs in case: the
    // count must be 2, which rules out prefix matching and case folding.
    for (const char* name : {"Ships.A.B", "Ships.A.B", "Ships.A.Bc", "ships.A.B"})
        production.addOrder(productionOrderNode(name));
    EXPECT_EQ(2, production.countOrders("Ships.A.B"));
    EXPECT_EQ(0, production.countOrders("Ships.A"));
    // Four orders occupy indices 0 to 3, so 4 is the first index past the end. Both sides answer
    // null rather than a neighbouring order.
    EXPECT_EQ(nullptr, production.getOrder(4));
    EXPECT_EQ(nullptr, production.getOrder(-1));
    production.clearOrders();
    EXPECT_EQ(0u, production.getOrderCount());
    EXPECT_EQ(0, production.countOrders("Ships.A.B"));
}

TEST(SLProduction, anOrderTheStepCouldNotFundIsRefusedWithItsProductNamed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::int32_t quantity;
        float totalCost, minTime;
        const char* resources;
        float priority;
    };
    // A row spoils one input and keeps the others fundable, so the refusal can be traced to that
    // input. NaN needs its own rows because it fails every ordered comparison, and a plain `cost
    // <= 0` test would let it through. 1e39 exceeds the largest float, about 3.4e38. In the last
    // row the cost itself fits, but 0.001 days are 0.008 steps, and 1e38 / 0.008 = 1.25e40 does
    // not.
    const Case cases[] = {
        {"no units", 0, 100, 1, "", 50},
        {"negative units", -3, 100, 1, "", 50},
        {"no time", 1, 100, 0, "", 50},
        {"no money", 1, 0, 1, "", 50},
        {"a cost that is no number", 1, nan, 1, "", 50},
        {"a priority that is no number", 1, 100, 1, "", nan},
        {"an odd resource list", 1, 100, 1, "Iron_5_Aluminium", 50},
        {"a resource outside the four", 1, 100, 1, "Gold_5_", 50},
        {"a negative raw material", 1, 100, 1, "Iron_-5_", 50},
        {"a raw material past any float", 1, 100, 1, "Iron_1e39_", 50},
        {"a share per step past any float", 1, 1e38f, 0.001f, "", 50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProductionTestWorld world;
        SLProduction& production = world.production();
        // A sound order is queued first, so the check below also shows that a refusal leaves the
        // existing queue alone.
        production.addOrder(productionOrderNode("Ships.A.Head"));
        const ObjectAttributeRef node =
            productionOrderNode("Ships.Bad.Order", c.priority, c.quantity, c.totalCost, c.minTime, c.resources);
        EXPECT_FALSE(production.addOrder(node));
        EXPECT_EQ(Queue{"Ships.A.Head"}, productionQueueNames(production));
        EXPECT_TRUE(loggedError(world.world.env.log, "'Ships.Bad.Order' is refused"));
    }
    ProductionTestWorld world;
    // An empty reference has no product to name, so here the refusal alone is checked.
    EXPECT_FALSE(world.production().addOrder(ObjectAttributeRef()));
}

TEST(SLProductionOrder, anOrderIsPricedFromItsNode)
{
    struct Case
    {
        const char* resources;
        float progress;
        float cost[2];    // money, iron
        float daily[2];   // per step of 180 minutes at full rate
        float totalCost, totalExpenses;
    };
    // 240 money over 2 days: 16 steps.
    const Case cases[] = {
        {"", 0.0f, {240, 0}, {15, 0}, 240, 0},
        {"Iron_80_", 0.25f, {240, 80}, {15, 5}, 320, 80},
        {"Iron_80_Money_160_", 0.5f, {160, 80}, {10, 5}, 240, 120},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.resources);
        const SLProductionOrder order(productionOrderNode("Ships.A.B", 0.0f, 2, 240.0f, 2.0f, c.resources, c.progress));
        EXPECT_FLOAT_EQ(c.cost[0], order.getCost().getResource("Money"));
        EXPECT_FLOAT_EQ(c.cost[1], order.getCost().getResource("Iron"));
        EXPECT_FLOAT_EQ(c.daily[0], order.getDailyExpenses().getResource("Money"));
        EXPECT_FLOAT_EQ(c.daily[1], order.getDailyExpenses().getResource("Iron"));
        EXPECT_FLOAT_EQ(c.totalCost, order.totalCost);
        EXPECT_FLOAT_EQ(c.totalExpenses, order.totalExpenses);
        EXPECT_FLOAT_EQ(c.progress * c.cost[1], order.getExpenses().getResource("Iron"));
        // The days left shrink with progress: at 0.25, 1.5 of the 2 days remain.
        EXPECT_FLOAT_EQ(2.0f * (1.0f - c.progress), order.getDaysLeft());
    }
}

// Three units for 300 over one day: 37.5 a step, 100 a unit.
TEST(SLProduction, theStepFundsAnOrderAndReportsEachUnitItsSpendingCovers)
{
    ProductionTestWorld world;
    SLProduction& production = world.production();
    world.stock("Money") = 1000.0f;
    ASSERT_TRUE(production.addOrder(productionOrderNode("Ships.A.B", 100.0f, 3, 300.0f, 1.0f)));
    // Units are the spending divided by 100, rounded down: 112.5 after step 3 makes one, 225 after
    // step 6 makes two, and 300 after step 8 makes three.
    const std::int32_t producedAfter[] = {0, 0, 1, 1, 1, 2, 2, 3};
    for (int step = 1; step <= 8; ++step)
    {
        SCOPED_TRACE(step);
        // update takes the absolute time, not the time since the last call, hence the product with
        // the step number.
        production.update(180.0 * step);
        EXPECT_FLOAT_EQ(1000.0f - 37.5f * float(step), world.stock("Money"));
        EXPECT_EQ(producedAfter[step - 1], production.getProducedQuantity("Ships.A.B"));
        // The eighth step pays the order off and takes it out of the queue, while
        // getProducedQuantity must still answer 3 for it.
        EXPECT_EQ(step < 8 ? 1u : 0u, production.getOrderCount());
        // Four of eight steps are paid: 150 of 300, so half of the one day remains.
        if (step == 4)
        {
            EXPECT_FLOAT_EQ(0.5f, production.getOrder(0)->getDaysLeft());
        }
        // After the last step the queue is empty and getOrder(0) is null, so the order may be read
        // only before that.
        if (step < 8)
        {
            EXPECT_EQ(producedAfter[step - 1], production.getOrder(0)->produced);
        }
    }
    EXPECT_DOUBLE_EQ(180.0 * 8, production.getLastUpdate());
    // A further step finds no order, so the stock stays at 1000 - 300 = 700.
    production.update(180.0 * 9);
    EXPECT_FLOAT_EQ(700.0f, world.stock("Money"));
}

TEST(SLProduction, theHeadOfTheQueueIsFundedFirstAndAPausedOrderWaits)
{
    struct Case
    {
        const char* what;
        float money;
        bool headPaused;
        double elapsed;
        float spent[3];   // on A, B, C
        float moneyAfter;
    };
    // A step's share is 37.5 per order and grows with the elapsed time. With 47.5 in stock the
    // head takes 37.5, the second order the remaining 10 and the third nothing. A skipped step
    // doubles the share to 75, so 100 splits into 75 and 25. A negative stock funds nothing and
    // must not change.
    const Case cases[] = {
        {"enough for all", 1000.0f, false, 180.0, {37.5f, 37.5f, 37.5f}, 887.5f},
        {"the head paused", 1000.0f, true, 180.0, {0.0f, 37.5f, 37.5f}, 925.0f},
        {"enough for one and a bit", 47.5f, false, 180.0, {37.5f, 10.0f, 0.0f}, 0.0f},
        {"a skipped step", 1000.0f, false, 360.0, {75.0f, 75.0f, 75.0f}, 775.0f},
        {"a skipped step, short of money", 100.0f, false, 360.0, {75.0f, 25.0f, 0.0f}, 0.0f},
        {"in debt", -50.0f, false, 180.0, {0.0f, 0.0f, 0.0f}, -50.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProductionTestWorld world;
        SLProduction& production = world.production();
        for (const char* name : {"Ships.A.A", "Ships.B.B", "Ships.C.C"})
            production.addOrder(productionOrderNode(name, 100.0f, 3, 300.0f, 1.0f));
        production.getOrder(0)->paused = c.headPaused;
        world.stock("Money") = c.money;
        production.update(c.elapsed);
        // None of the orders can be complete here, the largest spending being 75 of 300, so
        // indices 0 to 2 stay valid. The paused head also has to keep its place while the others
        // are funded.
        ASSERT_EQ(3u, production.getOrderCount());
        EXPECT_EQ("Ships.A.A", production.getOrder(0)->getProductName());
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(c.spent[k], moneySpentOn(production, k)) << k;
        EXPECT_FLOAT_EQ(c.moneyAfter, world.stock("Money"));
    }
}

TEST(SLProduction, spendingIsBookedInTheMonthRowOfTheProductsKind)
{
    struct Case
    {
        const char* product;
        std::size_t row;
    };
    // Turrets and probes share row 4; the other kinds shown have a row of their own.
    const Case cases[] = {{"Ships.A.B", 2}, {"Airplanes.A.B", 3}, {"Turrets.A.A", 4}, {"Probes.A.A", 4}, {"Ammos.A.A", 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.product);
        ProductionTestWorld world;
        world.stock("Money") = 1000.0f;
        // Iron's share is 40 / 8 = 5 a step, but the stock holds 3. The row must show the 3
        // actually spent, not the share; money has enough for its 80 / 8 = 10.
        world.stock("Iron") = 3.0f;
        world.production().addOrder(productionOrderNode(c.product, 100.0f, 1, 80.0f, 1.0f, "Iron_40_"));
        world.production().update(180.0);
        for (std::size_t row = 0; row < SLEconomist::STATISTICS_ROWS; ++row)
        {
            // Walking the other rows as well catches spending booked twice or in the wrong row.
            // The table read with a first argument of 0 must stay without money.
            const SLEconomicResources& booked = *world.economist().getMonthStatistics(1, row);
            EXPECT_FLOAT_EQ(row == c.row ? 10.0f : 0.0f, booked.getResource("Money")) << row;
            EXPECT_FLOAT_EQ(row == c.row ? 3.0f : 0.0f, booked.getResource("Iron")) << row;
            EXPECT_FLOAT_EQ(0.0f, world.economist().getMonthStatistics(0, row)->getResource("Money")) << row;
        }
    }
}

// One step's share is the whole cost, so a doubled step pays an order
// twice over; it still makes only the units ordered, however many.
TEST(SLProduction, aStepThatOverpaysAnOrderReportsOnlyTheUnitsOrdered)
{
    // A float cannot hold 2147483647 or the number below it: both round to 2147483648, which no
    // longer fits the integer. Units computed through a float must therefore be capped before they
    // are converted back.
    const std::int32_t most = std::numeric_limits<std::int32_t>::max();
    struct Case
    {
        std::int32_t quantity;
        double elapsed;
    };
    // 0.125 days are 180 minutes, one step. For the first case 360 minutes pay 200 against a cost
    // of 100, which would make four units where two were ordered.
    for (const Case& c : {Case{2, 360.0}, Case{1, 180.0}, Case{most, 360.0}, Case{most - 1, 180.0}})
    {
        SCOPED_TRACE(c.quantity);
        ProductionTestWorld world;
        world.stock("Money") = 1000.0f;
        ASSERT_TRUE(world.production().addOrder(productionOrderNode("Ammos.A.A", 100.0f, c.quantity, 100.0f, 0.125f)));
        world.production().update(c.elapsed);
        EXPECT_EQ(c.quantity, world.production().getProducedQuantity("Ammos.A.A"));
        EXPECT_EQ(0u, world.production().getOrderCount());
    }
}

TEST(SLEconomist, runsTheProductionStepOnEvery180thMinute)
{
    ProductionTestWorld world;
    SLEconomist& economist = world.economist();
    world.stock("Money") = 1000.0f;
    economist.getProduction().addOrder(productionOrderNode("Ships.A.B", 100.0f, 3, 300.0f, 1.0f));
    // The first 179 minutes must leave the stock untouched, so the 37.5 spent afterwards belongs
    // to minute 180 alone.
    for (std::uint32_t minute = 1; minute < 180; ++minute)
        economist.update(minute);
    EXPECT_FLOAT_EQ(1000.0f, world.stock("Money"));
    economist.update(180);
    EXPECT_FLOAT_EQ(962.5f, world.stock("Money"));
    economist.update(181);
    EXPECT_FLOAT_EQ(962.5f, world.stock("Money"));
    // The minutes from 182 to 359 are not run. The step still pays a single share, because it
    // covers the 180 minutes since the previous one.
    economist.update(360);
    EXPECT_FLOAT_EQ(925.0f, world.stock("Money"));
}

// The speed buttons tick the calendar once at the old speed, minutes the
// loop never runs: a pause at the top speed (28.8 minutes) between two steps
// buys no production, and the second step still pays for its 180 minutes.
TEST(SLEconomist, aPauseAtTheTopSpeedBetweenTwoStepsChangesNoProduction)
{
    ProductionTestWorld world;
    SLDateTime calendar(1, 6, 1943, 0, 0, 0);
    SLEconomist& economist = world.economist();
    world.stock("Money") = 1000.0f;
    economist.getProduction().addOrder(productionOrderNode("Ships.A.B", 100.0f, 3, 300.0f, 1.0f));
    economist.update(180);
    EXPECT_FLOAT_EQ(962.5f, world.stock("Money"));
    calendar.setTimeScale(4);
    calendar.setTimeScale(0);
    // Makes sure the two speed changes really moved the calendar; if they had not, the checks
    // below would pass without testing anything.
    ASSERT_LT(28.0, calendar.getGameMinutes());

    // Still one share of 37.5, from 962.5 to 925: the calendar's extra minutes neither add to the
    // step nor shorten it.
    economist.update(360);
    EXPECT_FLOAT_EQ(925.0f, world.stock("Money"));
}
