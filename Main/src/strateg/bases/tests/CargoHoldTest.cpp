/*
 * Checks the cargo hold and its records: adding, taking, transfers, losses, queries, and saving
 * and loading with intact and damaged trees. The tests install a small set of game parameters
 * through a host object, because unit weights are read from there, and some catch the log to see
 * whether a request was refused with a warning. Many compare the saved text of a hold before and
 * after, which covers its saved state in one step. The rules that recur are that a negative limit
 * means no limit, that bulk and piece records do not mix, and that an emptied record stays.
 */
#include "CargoHold.h"

#include "Log.h"
#include "QMCC.h"
#include "SLLevelHost.h"
#include "TreeValues.h"

#include <OgreExt/Math.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Game parameters with a few goods, lent to the holds while the test runs.
class CargoParamsHost : public SLLevelHost
{
public:
    // `params` is built by its initializer before this body runs, so the weights can be written at
    // once. Installing comes last, when the goods are complete. The destructor uninstalls the
    // host, so it must outlive the holds' use of the parameters.
    CargoParamsHost()
    {
        setWeight("Ammos", "Ammo", 1.0);
        setWeight("Ammos", "Torpedo", 1.5);
        // A weight of 0 is kept on purpose: the tests below expect such a good to weigh 1.
        setWeight("Ammos", "Bomb", 0.0);
        setWeight("Resources", "Oil", 1.0);
        setWeight("Resources", "Iron", 1.0);
        setWeight("Resources", "Aluminium", 1.0);
        install(this);
    }
    ~CargoParamsHost() override { install(nullptr); }

    ObjectAttributeRef getGameParams() const override { return params; }

    void setWeight(const std::string& kind, const std::string& name, double weight)
    {
        const ObjectAttributeRef good = getChildObject(getChildObject(params, kind, true), name, true);
        writeChildValue<FloatAttribute>(good, "Weight", weight);
    }
    void removeGood(const std::string& kind, const std::string& name)
    {
        getChildObject(params, kind, false)->removeChild(name);
    }

    ObjectAttributeRef params = makeObjectAttribute();
};

class CargoLogLines : public LogSink
{
public:
    // The former sink is remembered and put back on destruction, so nested collectors have to end
    // in the reverse order of their creation.
    CargoLogLines() : mPrevious(getLogSink()) { setLogSink(this); }
    ~CargoLogLines() override { setLogSink(mPrevious); }
    void write(const std::string& line, int level) override
    {
        // Lines below level 2 are ignored, so the tests can take an empty list to mean that
        // nothing was complained about.
        if (level >= 2)
            warnings.push_back(line);
    }
    bool mentions(const std::string& text) const
    {
        for (const std::string& line : warnings)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> warnings;

private:
    LogSink* mPrevious;
};

// Saves into a fresh tree each time, so two texts are equal exactly when the saved trees read the
// same, including records that have been emptied.
std::string cargoHoldText(const CargoHold& hold)
{
    const ObjectAttributeRef parent = makeObjectAttribute();
    hold.save(parent, "Hold");
    return QMCC::saveTreeToText(parent);
}

// Follows the path Hold, Cargos, kind, name without creating anything on the way. The hold has to
// have been saved under "Hold" before.
ObjectAttributeRef cargoRecordNode(const ObjectAttributeRef& parent, const std::string& kind, const std::string& name)
{
    const ObjectAttributeRef cargos = getChildObject(getChildObject(parent, "Hold", false), "Cargos", false);
    return getChildObject(getChildObject(cargos, kind, false), name, false);
}
}

TEST(CargoHold, addIsCutToTheFreeWeightOfALimitedHoldOnly)
{
    CargoParamsHost host;
    struct Case { float capacity; double held; double added; double stored; double free; float total; };
    // A limited hold of 100 with 30 in it takes 70 of 80. Without a limit the free figure goes on
    // falling from -1: after 30 and 80 it is -1 - 110 = -111, still negative and so still
    // unlimited.
    const Case cases[] = {
        {100.0f, 30.0, 80.0, 70.0, 0.0, 100.0f},
        {100.0f, 30.0, 50.0, 50.0, 20.0, 80.0f},
        {0.0f, 0.0, 5.0, 0.0, 0.0, 0.0f},
        {-1.0f, 30.0, 80.0, 80.0, -111.0, 110.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.capacity);
        CargoHold hold(CargoHold::LIQUID, c.capacity);
        hold.add("Resources", "Oil", c.held);
        // The result is the amount stored, not the amount asked for, which lets callers see what
        // was cut off.
        EXPECT_DOUBLE_EQ(c.stored, hold.add("Resources", "Oil", c.added));
        EXPECT_DOUBLE_EQ(c.free, hold.getCapacity());
        EXPECT_FLOAT_EQ(c.total, hold.getAmount("Resources", "Oil"));
    }
}

TEST(CargoHold, settingNoLimitRefusesTheNextAddOnly)
{
    CargoParamsHost host;
    CargoHold hold(CargoHold::DRY, 100.0f);
    hold.add("Resources", "Iron", 30.0);
    // Lifting the limit of a hold with 30 in it leaves the free weight at 0 at first, so the next
    // add stores nothing. After that add the figure is negative and the hold takes 500 in full,
    // giving 30 + 500 = 530.
    hold.setCapacity(-1.0f);
    EXPECT_DOUBLE_EQ(0.0, hold.getCapacity());
    EXPECT_DOUBLE_EQ(0.0, hold.add("Resources", "Iron", 10.0));
    EXPECT_LT(hold.getCapacity(), 0.0);
    EXPECT_DOUBLE_EQ(500.0, hold.add("Resources", "Iron", 500.0));
    EXPECT_FLOAT_EQ(530.0f, hold.getAmount("Resources", "Iron"));
}

TEST(CargoHold, addCountStoresOnlyWholePiecesThatFit)
{
    CargoParamsHost host;
    struct Case { const char* label; float capacity; const char* name; int count; int stored; double free; bool made; };
    // Room for pieces is rounded down: 3.9 / 1.5 = 2.6 stores 2 and leaves 0.9. A request for 0
    // pieces, or one where none fits, still creates the record, but a good without a weight in the
    // parameters creates none. In the case without limit the free figure stays at -1 after adding
    // pieces.
    const Case cases[] = {
        {"room for 2.6 pieces", 3.9f, "Torpedo", 5, 2, 0.9, true},
        {"room for 0.67 pieces", 1.0f, "Torpedo", 1, 0, 1.0, true},
        {"an exact fit", 4.5f, "Torpedo", 3, 3, 0.0, true},
        {"room to spare", 10.0f, "Torpedo", 2, 2, 7.0, true},
        {"no limit", -1.0f, "Torpedo", 5, 5, -1.0, true},
        {"weight 0 weighs 1", 10.0f, "Bomb", 4, 4, 6.0, true},
        {"none asked", 10.0f, "Torpedo", 0, 0, 10.0, true},
        {"a good the parameters lack", 10.0f, "Mine", 4, 0, 10.0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        CargoHold hold(CargoHold::DRY, c.capacity);
        EXPECT_EQ(c.stored, hold.addCount("Ammos", c.name, c.count));
        // The tolerance is needed because a limit such as 3.9 has no exact float value.
        EXPECT_NEAR(c.free, hold.getCapacity(), 1e-6);
        // Has to be an ASSERT, since the block below uses the record that was found.
        ASSERT_EQ(c.made, hold.find("Ammos", c.name) != nullptr);
        if (c.made)
        {
            const CargoRecord& record = *hold.find("Ammos", c.name);
            EXPECT_TRUE(record.mIsInt);
            EXPECT_EQ(c.stored, record.mAmount);
            // The weight of a piece record follows from its count, so both must have been updated
            // together.
            EXPECT_FLOAT_EQ(float(c.stored) * record.mOneWeight, record.mWeight);
        }
    }
}

TEST(CargoHold, recomputeFreeKeepsAnOverfilledLimitedHoldFull)
{
    CargoParamsHost host;
    struct Case { float lowered; double free; };
    // Each hold has 120 in it. A limit of 100 would give -20, which is raised to 0 because a
    // negative figure would read as no limit. A limit of 150 leaves 30, and -1 gives -1 - 120 =
    // -121.
    const Case cases[] = {{100.0f, 0.0}, {150.0f, 30.0}, {-1.0f, -121.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lowered);
        CargoHold hold(CargoHold::DRY, 200.0f);
        hold.add("Resources", "Iron", 120.0);
        hold.setCapacity(c.lowered);
        // Called explicitly so that the result comes from the records and the new limit, not from
        // the running figure.
        hold.recomputeFree();
        EXPECT_DOUBLE_EQ(c.free, hold.getCapacity());
    }
}

TEST(CargoHold, bulkAndPieceOperationsLeaveRecordsOfTheOtherFormAlone)
{
    CargoParamsHost host;
    CargoHold hold(CargoHold::DRY, 100.0f);
    hold.add("Ammos", "Ammo", 10.0);
    hold.addCount("Ammos", "Torpedo", 4);
    const std::string before = cargoHoldText(hold);

    // Torpedo is kept in pieces and Ammo in bulk, so each call here uses the wrong form for its
    // record. Shell has no record at all, and taking it must not create one, which the text
    // comparison would show.
    EXPECT_DOUBLE_EQ(0.0, hold.take("Ammos", "Torpedo", 3.0));
    EXPECT_EQ(0, hold.takeCount("Ammos", "Ammo", 3));
    EXPECT_DOUBLE_EQ(0.0, hold.add("Ammos", "Torpedo", 3.0));
    EXPECT_EQ(0, hold.addCount("Ammos", "Ammo", 3));
    EXPECT_DOUBLE_EQ(0.0, hold.take("Ammos", "Shell", 3.0));
    EXPECT_EQ(0, hold.takeCount("Ammos", "Shell", 3));
    EXPECT_EQ(before, cargoHoldText(hold));
}

TEST(CargoHold, takingIsCutToTheRecordAndFreesItsWeight)
{
    CargoParamsHost host;
    CargoHold hold(CargoHold::DRY, 100.0f);
    hold.add("Ammos", "Ammo", 10.0);
    hold.addCount("Ammos", "Torpedo", 4);
    // 100 - 10 of bulk - 4 pieces of 1.5 = 84.
    EXPECT_DOUBLE_EQ(84.0, hold.getCapacity());

    // Asking for more than the record holds gives what is there: 10 of 15 and 4 of 6. The freed
    // weight is that of the goods really taken, so the hold returns to exactly 100.
    EXPECT_DOUBLE_EQ(10.0, hold.take("Ammos", "Ammo", 15.0));
    EXPECT_EQ(4, hold.takeCount("Ammos", "Torpedo", 6));
    EXPECT_DOUBLE_EQ(100.0, hold.getCapacity());
    EXPECT_FLOAT_EQ(0.0f, hold.find("Ammos", "Torpedo")->mWeight);
}

TEST(CargoHold, anEmptiedRecordIsStillFoundAndSaved)
{
    CargoParamsHost host;
    CargoHold hold(CargoHold::LIQUID, 100.0f);
    hold.add("Resources", "Oil", 10.0);
    hold.take("Resources", "Oil", 10.0);

    // Taking the last unit leaves a record of weight 0 behind, and saving writes it out too.
    ASSERT_NE(nullptr, hold.find("Resources", "Oil"));
    EXPECT_FLOAT_EQ(0.0f, hold.getAmount("Resources", "Oil"));
    const ObjectAttributeRef parent = makeObjectAttribute();
    hold.save(parent, "Hold");
    const ObjectAttributeRef node = cargoRecordNode(parent, "Resources", "Oil");
    ASSERT_TRUE(node);
    // The default of -1 tells a stored 0 from a missing value.
    EXPECT_DOUBLE_EQ(0.0, readChildValue<FloatAttribute>(node, "Weight", -1.0, false, "test"));
}

TEST(CargoHold, negativeOrNonNumericRequestsChangeNothing)
{
    CargoParamsHost host;
    CargoHold hold(CargoHold::DRY, 100.0f);
    hold.add("Ammos", "Ammo", 10.0);
    hold.addCount("Ammos", "Torpedo", 4);
    // The receiver has no limit, so a refused transfer cannot be put down to lack of room.
    CargoHold other(CargoHold::DRY, -1.0f);
    const std::string before = cargoHoldText(hold);
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case { const char* label; std::function<double()> request; };
    // One hold serves all cases, which works because each request must leave it as it was. The
    // loss and the capacity call return nothing, so their lambdas supply the expected 0
    // themselves.
    const Case cases[] = {
        {"add -5", [&] { return hold.add("Ammos", "Ammo", -5.0); }},
        {"add NaN", [&] { return hold.add("Ammos", "Ammo", nan); }},
        {"addCount -2", [&] { return double(hold.addCount("Ammos", "Torpedo", -2)); }},
        {"take -5", [&] { return hold.take("Ammos", "Ammo", -5.0); }},
        {"takeCount -2", [&] { return double(hold.takeCount("Ammos", "Torpedo", -2)); }},
        {"transfer -5", [&] { return hold.transfer(other, "Ammos", "Ammo", -5.0); }},
        {"transferCount -2", [&] { return double(hold.transferCount(other, "Ammos", "Torpedo", -2)); }},
        {"loss 1.5", [&] { hold.applyLoss(1.5f, false); return 0.0; }},
        {"capacity NaN", [&] { hold.setCapacity(float(nan)); return 0.0; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A new collector for each case makes sure that each bad request produces its own warning.
        CargoLogLines log;
        EXPECT_DOUBLE_EQ(0.0, c.request());
        EXPECT_EQ(before, cargoHoldText(hold));
        EXPECT_FALSE(log.warnings.empty());
    }
    // After both refused transfers the receiver must not even have an empty kind left over.
    EXPECT_EQ(nullptr, other.findKind("Ammos"));
}

TEST(CargoHold, getUnitWeightReadsTheGameParameters)
{
    CargoParamsHost host;
    struct Case { const char* kind; const char* name; float weight; };
    // A stored weight of 0 is answered as 1, while an unknown good or an unknown kind gives -1.
    // The last case asks for a known name under a kind that does not exist.
    const Case cases[] = {
        {"Ammos", "Torpedo", 1.5f},
        {"Ammos", "Bomb", 1.0f},
        {"Ammos", "Mine", -1.0f},
        {"Men", "Torpedo", -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(c.weight, CargoHold::getUnitWeight(c.kind, c.name));
    }
    // Without an installed host there are no parameters to read, and the answer is the same -1 as
    // for an unknown good.
    SLLevelHost::install(nullptr);
    EXPECT_FLOAT_EQ(-1.0f, CargoHold::getUnitWeight("Ammos", "Torpedo"));
}

TEST(CargoHold, transferIsCutToTheDestinationsFreeWeight)
{
    CargoParamsHost host;
    struct Case { const char* label; float destinationCapacity; double asked; double arrived; float left; };
    // The amount moved is the smallest of what is asked, what is held and what fits: 20 for a
    // receiver with room for 20, 30 without limit, and 50 when 80 are asked of a hold with 50.
    const Case cases[] = {
        {"room for 20", 20.0f, 30.0, 20.0, 30.0f},
        {"no limit", -1.0f, 30.0, 30.0, 20.0f},
        {"more asked than held", 100.0f, 80.0, 50.0, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        CargoHold source(CargoHold::LIQUID, 100.0f);
        source.add("Resources", "Oil", 50.0);
        CargoHold destination(CargoHold::LIQUID, c.destinationCapacity);
        EXPECT_DOUBLE_EQ(c.arrived, source.transfer(destination, "Resources", "Oil", c.asked));
        EXPECT_FLOAT_EQ(float(c.arrived), destination.getAmount("Resources", "Oil"));
        EXPECT_FLOAT_EQ(c.left, source.getAmount("Resources", "Oil"));
        // The source must regain the weight of the goods that arrived, not of the goods asked for;
        // with 30 left its free weight is 70.
        EXPECT_DOUBLE_EQ(100.0 - c.left, source.getCapacity());
    }
}

TEST(CargoHold, transferCountGivesWhatTheDestinationRefusesBackToTheSource)
{
    CargoParamsHost host;
    CargoHold source(CargoHold::DRY, 10.0f);
    source.addCount("Ammos", "Torpedo", 5);
    CargoHold destination(CargoHold::DRY, 4.5f);

    // A room of 4.5 takes 3 pieces of 1.5. The other 2 end up in the source, which then holds 3.0
    // and has 7.0 of its 10 free.
    EXPECT_EQ(3, source.transferCount(destination, "Ammos", "Torpedo", 5));
    EXPECT_EQ(3, destination.getCount("Ammos", "Torpedo"));
    EXPECT_EQ(2, source.getCount("Ammos", "Torpedo"));
    EXPECT_FLOAT_EQ(3.0f, source.getAmount("Ammos", "Torpedo"));
    EXPECT_DOUBLE_EQ(7.0, source.getCapacity());
}

TEST(CargoHold, transferIntoARecordOfTheOtherFormLeavesTheGoodsInTheSource)
{
    CargoParamsHost host;
    CargoHold source(CargoHold::DRY, -1.0f);
    // Torpedo goes into the source as bulk and into the destination as a piece, so the destination
    // has to refuse although it has plenty of room.
    source.add("Ammos", "Torpedo", 6.0);
    const double free = source.getCapacity();
    CargoHold destination(CargoHold::DRY, 100.0f);
    destination.addCount("Ammos", "Torpedo", 1);

    EXPECT_DOUBLE_EQ(0.0, source.transfer(destination, "Ammos", "Torpedo", 6.0));
    EXPECT_FLOAT_EQ(6.0f, source.getAmount("Ammos", "Torpedo"));
    // The free weight must come back to the same value; otherwise a refused transfer would slowly
    // shift the figure of the source.
    EXPECT_DOUBLE_EQ(free, source.getCapacity());
    EXPECT_EQ(1, destination.getCount("Ammos", "Torpedo"));
}

TEST(CargoHold, addAllAndTakeAllWalkTheOtherHoldAndLeaveItUnchanged)
{
    CargoParamsHost host;
    CargoHold other(CargoHold::TEMPORARY, -1.0f);
    other.add("Resources", "Oil", 10.0);
    other.addCount("Ammos", "Torpedo", 4);
    const std::string otherBefore = cargoHoldText(other);

    CargoHold hold(CargoHold::DRY, 100.0f);
    hold.add("Resources", "Oil", 5.0);
    // Both forms of record are added in their own way: oil grows from 5 to 15 and 4 pieces weigh
    // 6, so 100 - 21 = 79 is left.
    hold.addAll(other);
    EXPECT_FLOAT_EQ(15.0f, hold.getAmount("Resources", "Oil"));
    EXPECT_EQ(4, hold.getCount("Ammos", "Torpedo"));
    EXPECT_DOUBLE_EQ(79.0, hold.getCapacity());

    // Takes away the same amounts that were added, which leaves the 5 of oil that were there
    // before and a count of 0 for the pieces.
    hold.takeAll(other);
    EXPECT_FLOAT_EQ(5.0f, hold.getAmount("Resources", "Oil"));
    EXPECT_EQ(0, hold.getCount("Ammos", "Torpedo"));
    EXPECT_DOUBLE_EQ(95.0, hold.getCapacity());
    EXPECT_EQ(otherBefore, cargoHoldText(other));
}

TEST(CargoHold, queriesAnswerByKindAndName)
{
    CargoParamsHost host;
    CargoHold hold(CargoHold::DRY, -1.0f);
    hold.add("Resources", "Oil", 7.5);
    hold.add("Resources", "Iron", 2.0);
    hold.add("Resources", "Aluminium", 1.0);
    hold.addCount("Ammos", "Torpedo", 3);

    EXPECT_FLOAT_EQ(7.5f, hold.getAmount("Resources", "Oil"));
    // For a piece record the amount is its weight, 3 * 1.5 = 4.5, while the count is 3. A bulk
    // record answers a count with 0, as does a good that is missing.
    EXPECT_FLOAT_EQ(4.5f, hold.getAmount("Ammos", "Torpedo"));
    EXPECT_FLOAT_EQ(0.0f, hold.getAmount("Resources", "Copper"));
    EXPECT_EQ(3, hold.getCount("Ammos", "Torpedo"));
    EXPECT_EQ(0, hold.getCount("Resources", "Oil"));
    EXPECT_EQ(0, hold.getCount("Men", "Pilots"));
    // The names come back sorted, although Oil was added first.
    EXPECT_EQ((std::vector<std::string>{"Aluminium", "Iron", "Oil"}), hold.getCargoIds("Resources"));
    EXPECT_TRUE(hold.getCargoIds("Men").empty());
    ASSERT_NE(nullptr, hold.findKind("Resources"));
    EXPECT_EQ(3u, hold.findKind("Resources")->size());
    EXPECT_EQ(nullptr, hold.findKind("Men"));
    EXPECT_EQ(nullptr, hold.find("Resources", "Copper"));
}

TEST(CargoHold, isEmptyAtHalfAUnitOfWeightOrLess)
{
    CargoParamsHost host;
    struct Case { float capacity; double held; float lowered; bool empty; };
    // The border itself counts as empty: 0.5 is empty and 0.6 is not. The last case holds 20 under
    // a limit of 0 and must not count as empty just because the limit is gone.
    const Case cases[] = {
        {100.0f, 0.0, 100.0f, true},
        {100.0f, 0.5, 100.0f, true},
        {100.0f, 0.6, 100.0f, false},
        {-1.0f, 0.6, -1.0f, false},
        {100.0f, 20.0, 0.0f, false},   // overfilled after its capacity was taken away
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.held << " in " << c.lowered);
        CargoHold hold(CargoHold::DRY, c.capacity);
        hold.add("Resources", "Iron", c.held);
        hold.setCapacity(c.lowered);
        EXPECT_EQ(c.empty, hold.isEmpty());
    }
}

TEST(CargoHold, applyLossCutsBulkWeightsAndTruncatesPieceCounts)
{
    CargoParamsHost host;
    CargoHold hold(CargoHold::DRY, 100.0f);
    hold.add("Resources", "Iron", 10.0);
    hold.add("Ammos", "Ammo", 3.0);
    hold.addCount("Ammos", "Torpedo", 5);

    // Half of 5 pieces is 2.5, which is cut to 2 pieces weighing 3.0. With 5 of iron and 1.5 of
    // ammunition left, 9.5 are in use and 90.5 are free.
    hold.applyLoss(0.5f, false);
    EXPECT_FLOAT_EQ(5.0f, hold.getAmount("Resources", "Iron"));
    EXPECT_FLOAT_EQ(1.5f, hold.getAmount("Ammos", "Ammo"));
    EXPECT_EQ(2, hold.getCount("Ammos", "Torpedo"));
    EXPECT_FLOAT_EQ(3.0f, hold.getAmount("Ammos", "Torpedo"));
    EXPECT_DOUBLE_EQ(90.5, hold.getCapacity());
}

TEST(CargoHold, applyLossByChanceDropsOnePieceExactlyWhenTheDrawIsBelowTheFraction)
{
    CargoParamsHost host;
    CargoHold hold(CargoHold::DRY, 1000.0f);
    hold.add("Ammos", "Ammo", 10.0);   // bulk: sorts among the pieces and must draw nothing
    std::vector<std::pair<std::string, int>> pieces;
    for (int i = 0; i < 24; ++i)
    {
        // Starting at 10 keeps the names at two digits, so their sorted order is the order of the
        // `pieces` list. The draws are matched by position, so a different order would pair them
        // with the wrong records.
        const std::string name = "Shell" + std::to_string(10 + i);
        host.setWeight("Ammos", name, 2.0);
        hold.addCount("Ammos", name, i % 3);   // every third record empty: it still draws
        pieces.emplace_back(name, i % 3);
    }

    const float fraction = 0.5f;
    // The table is seeded here and again before the loss with the same value, so the test sees in
    // advance the draws that the hold will use.
    OgreExt::Math::buildRandTable(4711);
    int lowered = 0;
    // Begins at 5 because the 10 of bulk ammunition lose the fraction of one half directly,
    // without a draw.
    double expectedUsed = 5.0;
    for (auto& [name, count] : pieces)
    {
        // The draw is taken before the count is looked at, since an empty record uses one up as
        // well. Skipping it would shift the draws of the records that follow.
        const float draw = OgreExt::Math::UnitRandom();
        if (fraction > draw && count > 0)
        {
            --count;
            ++lowered;
        }
        expectedUsed += 2.0 * count;
    }
    const float nextDraw = OgreExt::Math::UnitRandom();
    // Of the 24 records 16 have pieces. Requiring more than 0 and fewer than 16 hits makes sure
    // that the seed exercises both outcomes.
    ASSERT_GT(lowered, 0);
    ASSERT_LT(lowered, 16);

    OgreExt::Math::buildRandTable(4711);
    hold.applyLoss(fraction, true);
    for (const auto& [name, count] : pieces)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(count, hold.getCount("Ammos", name));
        EXPECT_FLOAT_EQ(2.0f * float(count), hold.getAmount("Ammos", name));
    }
    EXPECT_FLOAT_EQ(5.0f, hold.getAmount("Ammos", "Ammo"));
    EXPECT_DOUBLE_EQ(1000.0 - expectedUsed, hold.getCapacity());
    // The next draw matches the one noted earlier just when the loss used exactly one draw for
    // each piece record and none for the bulk one.
    EXPECT_FLOAT_EQ(nextDraw, OgreExt::Math::UnitRandom());
}

TEST(CargoHold, saveLoadSaveGivesEqualTrees)
{
    CargoParamsHost host;
    CargoHold hold(CargoHold::LIQUID, 100.0f);
    hold.setDockerDalay(3.5f);
    hold.add("Resources", "Oil", 12.5);
    hold.addCount("Ammos", "Torpedo", 3);
    hold.add("Ammos", "Ammo", 2.0);
    // Leaves an emptied bulk record in the hold, which the round trip has to preserve.
    hold.take("Ammos", "Ammo", 2.0);
    const ObjectAttributeRef first = makeObjectAttribute();
    ASSERT_TRUE(hold.save(first, "LiquidStore"));

    const ObjectAttributeRef node = getChildObject(first, "LiquidStore", false);
    ASSERT_TRUE(node);
    EXPECT_EQ(1, readChildValue<IntegerAttribute>(node, "Type", -1, false, "test"));
    EXPECT_DOUBLE_EQ(100.0, readChildValue<FloatAttribute>(node, "CapacityLimit", -1, false, "test"));
    // 100 - 12.5 of oil - 3 pieces of 1.5 = 83; the emptied ammunition adds nothing.
    EXPECT_DOUBLE_EQ(83.0, readChildValue<FloatAttribute>(node, "Capacity", -1, false, "test"));
    EXPECT_DOUBLE_EQ(3.5, readChildValue<FloatAttribute>(node, "DockerDalay", -1, false, "test"));
    const ObjectAttributeRef torpedo =
        getChildObject(getChildObject(getChildObject(node, "Cargos", false), "Ammos", false), "Torpedo", false);
    ASSERT_TRUE(torpedo);
    std::vector<std::string> keys;
    for (auto it = torpedo->childrenBegin(); it != torpedo->childrenEnd(); ++it)
        keys.push_back(it->first + ":" + it->second->typeName() + "=" + it->second->toString());
    // Fixes the names, types and text forms of the six values, listed in the sorted order in which
    // the node gives its children. A change here means that existing saves are read differently.
    EXPECT_EQ((std::vector<std::string>{"Amount:integer=3", "Id:string=Torpedo", "IsInt:boolean=true",
                                        "OneWeight:float=1.5", "Type:string=Ammos", "Weight:float=4.5"}),
              keys);

    // Built with another type and limit on purpose, so that the values checked below can have come
    // only from the tree.
    CargoHold loaded(CargoHold::DRY, 0.0f);
    ASSERT_TRUE(loaded.load(first, "LiquidStore"));
    EXPECT_EQ(1, loaded.getType());
    EXPECT_FLOAT_EQ(100.0f, loaded.getCapacityLimit());
    EXPECT_FLOAT_EQ(3.5f, loaded.getDockerDalay());
    EXPECT_NE(nullptr, loaded.find("Ammos", "Ammo"));
    const ObjectAttributeRef second = makeObjectAttribute();
    ASSERT_TRUE(loaded.save(second, "LiquidStore"));
    EXPECT_EQ(QMCC::saveTreeToText(first), QMCC::saveTreeToText(second));
}

TEST(CargoHold, loadingRecomputesTheFreeWeightAndKeepsNoLinkToTheTree)
{
    CargoParamsHost host;
    CargoHold hold(CargoHold::DRY, 100.0f);
    hold.add("Resources", "Iron", 30.0);
    const ObjectAttributeRef parent = makeObjectAttribute();
    hold.save(parent, "Hold");
    const ObjectAttributeRef node = getChildObject(parent, "Hold", false);
    // The false free weight of 999 does not fit a limit of 100 with 30 in use, so loading has to
    // replace it by 70.
    writeChildValue<FloatAttribute>(node, "Capacity", 999.0);

    CargoHold loaded(CargoHold::DRY, 0.0f);
    ASSERT_TRUE(loaded.load(parent, "Hold"));
    EXPECT_DOUBLE_EQ(70.0, loaded.getCapacity());

    // Both holds and the tree are changed after loading. The node still shows 999 and the loaded
    // hold 30 + 5 = 35, so neither hold writes into the tree and the tree does not reach into the
    // loaded hold.
    hold.add("Resources", "Iron", 5.0);
    loaded.add("Resources", "Iron", 5.0);
    writeChildValue<FloatAttribute>(cargoRecordNode(parent, "Resources", "Iron"), "Weight", 1.0);
    EXPECT_DOUBLE_EQ(999.0, readChildValue<FloatAttribute>(node, "Capacity", 0.0, false, "test"));
    EXPECT_FLOAT_EQ(35.0f, loaded.getAmount("Resources", "Iron"));
}

TEST(CargoHold, loadingWeighsPiecesAnewAndDropsGoodsTheParametersLost)
{
    CargoParamsHost host;
    // Mine needs a weight while the hold is filled, otherwise no record would be created that
    // loading could drop later.
    host.setWeight("Ammos", "Mine", 1.0);
    CargoHold hold(CargoHold::DRY, 100.0f);
    hold.addCount("Ammos", "Torpedo", 3);
    hold.addCount("Ammos", "Mine", 2);
    hold.add("Resources", "Oil", 4.0);
    const ObjectAttributeRef parent = makeObjectAttribute();
    hold.save(parent, "Hold");

    // The parameters change between saving and loading: Mine disappears and Torpedo goes from 1.5
    // to 2.0.
    host.removeGood("Ammos", "Mine");
    host.setWeight("Ammos", "Torpedo", 2.0);
    CargoLogLines log;
    CargoHold loaded(CargoHold::DRY, 0.0f);
    ASSERT_TRUE(loaded.load(parent, "Hold"));
    EXPECT_EQ(nullptr, loaded.find("Ammos", "Mine"));
    EXPECT_TRUE(log.mentions("Ammos/Mine"));
    EXPECT_EQ(3, loaded.getCount("Ammos", "Torpedo"));
    // The count is kept and the weight is worked out again: 3 * 2.0 = 6. With 4 of oil this leaves
    // 90 of 100 free, while Mine no longer takes up room.
    EXPECT_FLOAT_EQ(6.0f, loaded.getAmount("Ammos", "Torpedo"));
    EXPECT_FLOAT_EQ(4.0f, loaded.getAmount("Resources", "Oil"));
    EXPECT_DOUBLE_EQ(90.0, loaded.getCapacity());
}

TEST(CargoHold, anOverfilledHoldLoadsBackWholeAndFull)
{
    CargoParamsHost host;
    CargoHold hold(CargoHold::DRY, 200.0f);
    hold.add("Resources", "Iron", 100.0);
    hold.addCount("Ammos", "Torpedo", 10);
    // The goods weigh 100 + 10 * 1.5 = 115, so the new limit is already exceeded when the hold is
    // saved.
    hold.setCapacity(100.0f);
    const ObjectAttributeRef parent = makeObjectAttribute();
    hold.save(parent, "Hold");

    CargoHold loaded(CargoHold::DRY, 0.0f);
    ASSERT_TRUE(loaded.load(parent, "Hold"));
    // Loading must not pass the goods through the limit, which would cut them. They come back
    // whole, the free weight is 0, and further adds store nothing.
    EXPECT_FLOAT_EQ(100.0f, loaded.getAmount("Resources", "Iron"));
    EXPECT_EQ(10, loaded.getCount("Ammos", "Torpedo"));
    EXPECT_DOUBLE_EQ(0.0, loaded.getCapacity());
    EXPECT_DOUBLE_EQ(0.0, loaded.add("Resources", "Iron", 1.0));
    EXPECT_EQ(0, loaded.addCount("Ammos", "Torpedo", 1));
}

TEST(CargoHold, loadingWithoutItsSectionFailsAndLeavesTheHoldEmpty)
{
    CargoParamsHost host;
    const ObjectAttributeRef parent = makeObjectAttribute();
    writeChildValue<StringAttribute>(parent, "Text", "not a hold");
    // One name has no node at all and the other has a node of the wrong type; both must fail in
    // the same way.
    for (const char* name : {"Missing", "Text"})
    {
        SCOPED_TRACE(name);
        CargoHold hold(CargoHold::DRY, 50.0f);
        hold.add("Resources", "Iron", 20.0);
        EXPECT_FALSE(hold.load(parent, name));
        // A failed load still removes the old goods but keeps the limit, so the 50 are free again.
        EXPECT_EQ(nullptr, hold.findKind("Resources"));
        EXPECT_DOUBLE_EQ(50.0, hold.getCapacity());
    }
}

TEST(CargoHold, loadingSkipsHostileRecordsWithAWarningAndKeepsTheRest)
{
    CargoParamsHost host;
    CargoHold hold(CargoHold::DRY, 100.0f);
    hold.addCount("Ammos", "Torpedo", 2);
    hold.add("Resources", "Oil", 4.0);
    hold.add("Resources", "Iron", 6.0);

    using Mutation = std::function<void(const ObjectAttributeRef& parent)>;
    // `spoil` damages a freshly saved tree in one place, and `lost` names the goods that must then
    // be missing; the others have to load.
    struct Case { const char* label; Mutation spoil; std::vector<std::string> lost; };
    const auto oil = [](const ObjectAttributeRef& p) { return cargoRecordNode(p, "Resources", "Oil"); };
    const Case cases[] = {
        {"negative Amount",
         [](const ObjectAttributeRef& p) {
             writeChildValue<IntegerAttribute>(cargoRecordNode(p, "Ammos", "Torpedo"), "Amount", -3);
         },
         {"Ammos/Torpedo"}},
        {"negative bulk Weight",
         [&](const ObjectAttributeRef& p) { writeChildValue<FloatAttribute>(oil(p), "Weight", -5.0); },
         {"Resources/Oil"}},
        {"Weight of NaN text", [&](const ObjectAttributeRef& p) { oil(p)->getChild("Weight")->fromString("NaN"); },
         {"Resources/Oil"}},
        {"Weight as a string",
         [&](const ObjectAttributeRef& p) { writeChildValue<StringAttribute>(oil(p), "Weight", "NaN"); },
         {"Resources/Oil"}},
        {"a kind holding a string",
         [](const ObjectAttributeRef& p) {
             const ObjectAttributeRef cargos = getChildObject(getChildObject(p, "Hold", false), "Cargos", false);
             // Replacing the node of the kind costs each record below it, here the single Torpedo
             // record.
             writeChildValue<StringAttribute>(cargos, "Ammos", "Torpedo");
         },
         {"Ammos/Torpedo"}},
        {"a record holding an integer",
         [](const ObjectAttributeRef& p) {
             const ObjectAttributeRef cargos = getChildObject(getChildObject(p, "Hold", false), "Cargos", false);
             writeChildValue<IntegerAttribute>(getChildObject(cargos, "Resources", false), "Oil", 4);
         },
         {"Resources/Oil"}},
        {"a record naming a good loaded already",
         [&](const ObjectAttributeRef& p) { writeChildValue<StringAttribute>(oil(p), "Id", "Iron"); },
         {"Resources/Oil"}},
    };
    const std::vector<std::string> all = {"Ammos/Torpedo", "Resources/Iron", "Resources/Oil"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const ObjectAttributeRef parent = makeObjectAttribute();
        // Saved anew for each case, so the damage of one case does not carry over into the next.
        hold.save(parent, "Hold");
        c.spoil(parent);
        CargoLogLines log;
        CargoHold loaded(CargoHold::DRY, 100.0f);
        ASSERT_TRUE(loaded.load(parent, "Hold"));
        EXPECT_FALSE(log.warnings.empty());
        for (const std::string& good : all)
        {
            const std::size_t slash = good.find('/');
            const bool lost = std::find(c.lost.begin(), c.lost.end(), good) != c.lost.end();
            EXPECT_EQ(!lost, loaded.find(good.substr(0, slash), good.substr(slash + 1)) != nullptr) << good;
        }
        for (const char* kind : {"Ammos", "Resources"})
            if (const CargoHold::KindRecords* records = loaded.findKind(kind))
                for (const auto& entry : *records)
                {
                    // Whatever survives must be free of negative values, as these would make free
                    // weight out of nothing.
                    EXPECT_GE(entry.second.mAmount, 0);
                    EXPECT_GE(entry.second.mWeight, 0.0f);
                }
        // The free weight has to match the records that were kept, so a skipped record must not
        // have taken up any room.
        EXPECT_DOUBLE_EQ(100.0 - loaded.getUsedWeight(), loaded.getCapacity());
    }
}

TEST(CargoRecord, bindAttributesCopiesTheSixKeysOneWayOnly)
{
    CargoRecord record = CargoRecord::makePieces("Ammos", "Torpedo", 4, 1.5f);
    const ObjectAttributeRef node = makeObjectAttribute();
    ASSERT_TRUE(record.bindAttributes(node, false));
    EXPECT_EQ(6u, node->childCount());
    // The node was written before this change and must still show 4, so it holds a copy and no
    // reference to the record.
    record.mAmount = 9;
    EXPECT_EQ(4, readChildValue<IntegerAttribute>(node, "Amount", -1, false, "test"));

    CargoRecord copy;
    ASSERT_TRUE(copy.bindAttributes(node, true));
    writeChildValue<FloatAttribute>(node, "Weight", 100.0);
    EXPECT_EQ("Ammos", copy.mType);
    EXPECT_EQ("Torpedo", copy.mId);
    // 4 pieces of 1.5, as bound before the node was set to 100.
    EXPECT_FLOAT_EQ(6.0f, copy.mWeight);
    EXPECT_FLOAT_EQ(1.5f, copy.mOneWeight);
    EXPECT_EQ(4, copy.mAmount);
    EXPECT_TRUE(copy.mIsInt);
}

TEST(CargoRecord, bindAttributesReportsAKeyOfAnotherType)
{
    CargoLogLines log;
    const ObjectAttributeRef node = makeObjectAttribute();
    writeChildValue<StringAttribute>(node, "Amount", "many");
    CargoRecord record;
    // The stored text is not converted: the call reports failure, the field keeps its default of 0
    // and the log names the key.
    EXPECT_FALSE(record.bindAttributes(node, true));
    EXPECT_EQ(0, record.mAmount);
    EXPECT_TRUE(log.mentions("Amount"));
}

// A game loaded from a save goes on from the free weight it was saved with,
// the running figure after many takings, not the sum of the rounded weights.
TEST(CargoHold, loadingKeepsTheSavedFreeWeightThatRoundingExplains)
{
    CargoParamsHost host;
    CargoHold hold(CargoHold::LIQUID, -1.0f);
    hold.add("Resources", "Oil", 10000.0);
    // 7 / 3 has no exact binary value, so each taking leaves a small rounding error, and over 500
    // of them the running free weight drifts from the sum of the records.
    for (int i = 0; i < 500; ++i)
        hold.take("Resources", "Oil", 7.0 / 3.0);
    // Guards the test itself: without a drift, a recomputed figure and the saved one would be
    // equal and the checks below would prove nothing.
    ASSERT_NE(-1.0 - hold.getUsedWeight(), hold.getCapacity()) << "the takings left no drift to keep";
    const ObjectAttributeRef first = makeObjectAttribute();
    ASSERT_TRUE(hold.save(first, "Hold"));

    CargoHold loaded(CargoHold::DRY, 0.0f);
    CargoLogLines log;
    ASSERT_TRUE(loaded.load(first, "Hold"));
    // Compared exactly and not with a tolerance, since the drift could be small enough for a
    // tolerant comparison to accept a recomputed value.
    EXPECT_EQ(hold.getCapacity(), loaded.getCapacity());
    // A difference that rounding explains is no damage, so loading must not warn about it.
    EXPECT_TRUE(log.warnings.empty());
    const ObjectAttributeRef second = makeObjectAttribute();
    ASSERT_TRUE(loaded.save(second, "Hold"));
    EXPECT_EQ(QMCC::saveTreeToText(first), QMCC::saveTreeToText(second));
}
