/*
 * Checks a player's technology tree: status and ancestors, the research queue, daily payment,
 * purchases by date, the computer's own choices, saving, and the answers given to modifications,
 * players and scripts. Most tests build a TechnologyWorld from sampleTree(), put money in an
 * account, queue records by name and call payResearch() once per day, then read the status or the
 * record's remaining `_cost`. Records are shared between the categories and the queue, so a value
 * written through one is seen through the other. The computer's choices draw from the global
 * random stream, and tests of them compare stream states before and after the call.
 */
#include "SLTechnologyTestSupport.h"

#include "SLHelpers.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// USA (country 1): A and E open; B waits for E, C for A and B; two dated
// technologies for sale; a spent-and-done Type 5; two that point at each
// other.  Japan (country 2): its own DVS1, Jet and Radar.
std::string sampleTree()
{
    // The arguments are name, country, type, ancestors, cost, days and extra fields. Type t is
    // listed in category t - 1, and a day of research costs cost / days: U_A takes 300 / 3 = 100 a
    // day, U_H 150 / 3 = 50.
    return technologyEntry("U_A", 1, 1, "None", 300, 3) + technologyEntry("U_E", 1, 2, "None", 100, 1)
           + technologyEntry("U_B", 1, 2, "U_E", 300, 3) + technologyEntry("U_C", 1, 1, "U_A, U_B", 100, 1)
           + technologyEntry("U_H", 1, 3, "None", 150, 3) + technologyEntry("U_DVS1", 1, 3, "None", 10, 1)
           + technologyEntry("U_P1", 1, 3, "U_A", 900, 9,
                             "<string name=\"DateBuy\" value=\"1.6.1943\"/><integer name=\"CostBuy\" value=\"500\"/>"
                             "<boolean name=\"CanBuy\" value=\"true\"/>")
           + technologyEntry("U_P2", 1, 4, "None", 400, 4,
                             "<string name=\"DateBuy\" value=\"20.1.1943\"/><integer name=\"CostBuy\" value=\"100\"/>")
           + technologyEntry("U_PBad", 1, 4, "None", 400, 4, "<string name=\"DateBuy\" value=\"soon\"/>")
           + technologyEntry("U_S", 1, 5, "None", 50, 1, "<integer name=\"Activation\" value=\"10\"/>")
           + technologyEntry("U_X1", 1, 4, "U_X2", 10, 1) + technologyEntry("U_X2", 1, 4, "U_X1", 10, 1)
           + technologyEntry("J_DVS1", 2, 3, "None", 10, 4) + technologyEntry("J_Jet", 2, 1, "None", 10, 1)
           + technologyEntry("J_Radar", 2, 1, "None", 50, 5);
}

// The codes used below are 0 for open to research, 1 for not open yet, 2 for researched, 3 for
// queued and -1 for a name the tree does not know.
std::int32_t statusOf(TechnologyWorld& world, const char* player, const std::string& name)
{
    return world.tree(player).getStatus(name);
}

// The index counts from 0, so index 4 is the category of Type 5, where technologies for sale are
// listed too. The category is tested before use because a player without a country has none.
bool inCategory(TechnologyWorld& world, const char* player, std::size_t index, const std::string& name)
{
    const ObjectAttributeRef category = world.tree(player).getCategory(index);
    return category && category->getChild(name);
}

std::vector<std::string> queueNames(const SLTechnology& tree)
{
    std::vector<std::string> names;
    for (const ObjectAttributeRef& record : tree.getQueue())
        names.push_back(record->getName());
    return names;
}

float recordFloat(const ObjectAttributeRef& record, const char* name)
{
    // The default of -1 cannot be mistaken for a cost the tests expect, so a missing field fails
    // the comparison.
    return getFloatAttribute(record, name, -1.0f);
}

// A second generator from a state of the game's stream; the game's stream
// stays the one the game draws from.
class StreamReplay
{
public:
    // `mGameStream` is declared before `mReplay` and thus saves the global pointer before the
    // second generator is built. The body then puts the pointer back, so whatever the construction
    // did to it, the game goes on drawing from its own stream.
    explicit StreamReplay(std::uint64_t state) : mGameStream(theSLRandom), mReplay(state) { theSLRandom = mGameStream; }
    // Restores the pointer again after the replay was used. Copying is deleted because a second
    // destructor would write an old pointer back at some later time.
    ~StreamReplay() { theSLRandom = mGameStream; }
    StreamReplay(const StreamReplay&) = delete;
    StreamReplay& operator=(const StreamReplay&) = delete;
    SLRandom& get() { return mReplay; }

private:
    SLRandom* mGameStream;
    SLRandom mReplay;
};

// The draws of the strategic stream between two of its states.
int drawsBetween(std::uint64_t before, std::uint64_t after)
{
    // Steps a replay from the first state until it meets the second and returns the number of
    // steps. Equal states give 0; if 63 draws do not reach it the result is -1, which also ends
    // the loop for a state that is not on this stream.
    StreamReplay replay(before);
    for (int draws = 0; draws < 64; ++draws, replay.get().next())
        if (replay.get().getState() == after)
            return draws;
    return -1;
}

// Goes through addToResearch, so its refusals apply and are not reported here. Where a refusal
// matters, the caller looks at the queue or the status afterwards.
void queue(TechnologyWorld& world, const char* player, const std::string& name)
{
    world.tree(player).addToResearch(world.record(player, name));
}
}

TEST(SLTechnology, statusesFollowTheAncestorsOnTheDayTheLastOneIsDone)
{
    TechnologyWorld world(sampleTree());
    EXPECT_EQ(0, statusOf(world, "usa", "U_A"));
    EXPECT_EQ(1, statusOf(world, "usa", "U_B"));
    EXPECT_EQ(1, statusOf(world, "usa", "U_C"));
    world.money("usa") = 10000.0f;
    SLTechnology& tree = world.tree("usa");
    queue(world, "usa", "U_A");
    queue(world, "usa", "U_E");
    // Day 1 pays 100 for each. E needs a single day and is done, which opens B at once, on the
    // same day and without a further call.
    tree.payResearch();
    EXPECT_EQ(2, statusOf(world, "usa", "U_E"));
    EXPECT_EQ(0, statusOf(world, "usa", "U_B"));
    queue(world, "usa", "U_B");
    // Days 2 and 3 finish A, while B has had two of its three days. C needs both and so stays at 1
    // until the fourth payment finishes B.
    tree.payResearch();
    tree.payResearch();
    EXPECT_EQ(2, statusOf(world, "usa", "U_A"));
    EXPECT_EQ(3, statusOf(world, "usa", "U_B"));
    EXPECT_EQ(1, statusOf(world, "usa", "U_C"));
    tree.payResearch();
    EXPECT_EQ(2, statusOf(world, "usa", "U_B"));
    EXPECT_EQ(0, statusOf(world, "usa", "U_C"));
    // The argument is a list separated by commas, and each name in it must be researched. An
    // unknown name makes the answer false; an empty list asks for nothing and gives true.
    EXPECT_TRUE(tree.isResearched("U_A, U_B"));
    EXPECT_FALSE(tree.isResearched("U_A, Nope"));
    EXPECT_TRUE(tree.isResearched(""));
}

TEST(SLTechnology, findTechnologyPrefixesANameWithThePlayersCountry)
{
    struct Case
    {
        const char* player;
        const char* name;
        const char* found;
    };
    // DVS1 and Radar are found under the player's prefix, so "DVS1" gives U_DVS1 or J_DVS1 by the
    // player who asks. Jet shows that the prefix is not added to every name: J_Jet must be asked
    // for in full. A full name of the other country finds nothing.
    const Case cases[] = {
        {"usa", "DVS1", "U_DVS1"},  {"japan", "DVS1", "J_DVS1"}, {"japan", "Jet", ""},
        {"japan", "J_Jet", "J_Jet"}, {"usa", "U_DVS1", "U_DVS1"}, {"usa", "J_DVS1", ""},
        {"usa", "", ""},            {"usa", "Radar", ""},        {"japan", "Radar", "J_Radar"},
    };
    TechnologyWorld world(sampleTree());
    for (const Case& c : cases)
    {
        const ObjectAttributeRef record = world.record(c.player, c.name);
        EXPECT_EQ(std::string(c.found), record ? record->getName() : std::string()) << c.player << " " << c.name;
    }
    // An unknown name is answered with a neutral value from each query, not with a failure.
    EXPECT_EQ(-1, statusOf(world, "usa", "Stranger"));
    EXPECT_FALSE(world.tree("usa").isAvailable("Stranger"));
    EXPECT_EQ(5, world.tree("japan").getMinTime("Radar"));
    EXPECT_EQ(0, world.tree("usa").getMinTime("Radar"));
}

TEST(SLTechnology, neededTechnologiesListTheMissingAncestorsByState)
{
    struct Case
    {
        const char* name;
        bool include;
        bool withCode;
        std::set<std::string> expected;
    };
    // The digit before the dot is not the status: 0 means open, 1 queued and 2 waiting for
    // ancestors. For U_C the walk finds U_A open, U_B waiting and, behind U_B, U_E open. `include`
    // adds the asked technology itself, and `withCode` adds the digit.
    const Case cases[] = {
        {"U_C", false, true, {"0.U_A", "2.U_B", "0.U_E"}},
        {"U_C", true, false, {"U_C", "U_A", "U_B", "U_E"}},
        {"U_B", true, true, {"2.U_B", "0.U_E"}},
        {"U_E", false, true, {}},
        {"Stranger", true, true, {}},
        // Ancestors that point at each other end the walk.
        {"U_X1", true, true, {"2.U_X1", "2.U_X2"}},
    };
    TechnologyWorld world(sampleTree());
    for (const Case& c : cases)
    {
        std::set<std::string> needed;
        world.tree("usa").collectNeededTechnologies(c.name, needed, c.include, c.withCode);
        EXPECT_EQ(c.expected, needed) << c.name;
    }
    // A queued one is coded 1, a researched one adds nothing.
    queue(world, "usa", "U_A");
    std::set<std::string> needed;
    world.tree("usa").collectNeededTechnologies("U_A", needed, true, true);
    EXPECT_EQ(std::set<std::string>{"1.U_A"}, needed);
}

TEST(SLTechnology, theQueueTakesOnlyAvailableRecordsAndKeepsWhatIsLeftToPay)
{
    TechnologyWorld world(sampleTree());
    SLTechnology& tree = world.tree("usa");
    // B waits for E, so it is refused: the queue stays empty and the status stays at 1.
    queue(world, "usa", "U_B");
    EXPECT_TRUE(tree.getQueue().empty());
    EXPECT_EQ(1, statusOf(world, "usa", "U_B"));

    queue(world, "usa", "U_A");
    const ObjectAttributeRef a = world.record("usa", "U_A");
    EXPECT_EQ(3, statusOf(world, "usa", "U_A"));
    // Queueing writes the working values: `_cost` is what is left to pay, `_dCost` the daily share
    // of 300 / 3 = 100.
    EXPECT_FLOAT_EQ(300.0f, recordFloat(a, "_cost"));
    EXPECT_FLOAT_EQ(100.0f, recordFloat(a, "_dCost"));
    // Queueing a record that is already in must not add it twice, or it would be paid twice a day.
    queue(world, "usa", "U_A");
    EXPECT_EQ(1u, tree.getQueue().size());

    world.money("usa") = 1000.0f;
    tree.payResearch();
    // With one entry, 0 is the sole valid index. Both sides of the range are refused and leave the
    // queue as it is.
    EXPECT_FALSE(tree.removeFromQueue(1));
    EXPECT_FALSE(tree.removeFromQueue(-1));
    EXPECT_TRUE(tree.removeFromQueue(0));
    EXPECT_EQ(0, statusOf(world, "usa", "U_A"));
    // One day was paid, so 200 of 300 remain. Taking a technology out of the queue keeps that
    // progress, and queueing it again goes on from there.
    EXPECT_FLOAT_EQ(200.0f, recordFloat(a, "_cost"));
    queue(world, "usa", "U_A");
    EXPECT_FLOAT_EQ(200.0f, recordFloat(a, "_cost"));

    queue(world, "usa", "U_E");
    queue(world, "usa", "U_H");
    // The second argument is the place the entry has after the move: A from 0 to 2 turns A, E, H
    // into E, H, A. With three entries, index 3 is out of range and nothing moves.
    EXPECT_TRUE(tree.moveInQueue(0, 2));
    EXPECT_EQ((std::vector<std::string>{"U_E", "U_H", "U_A"}), queueNames(tree));
    EXPECT_TRUE(tree.moveInQueue(2, 0));
    EXPECT_EQ((std::vector<std::string>{"U_A", "U_E", "U_H"}), queueNames(tree));
    EXPECT_FALSE(tree.moveInQueue(0, 3));
    EXPECT_FALSE(tree.moveInQueue(-1, 0));

    // dropFromQueue differs from removeFromQueue: it takes a name, clears the pause and leaves the
    // status at 3, where removeFromQueue sets it back to 0. A caller that drops an entry must
    // therefore set the status itself.
    writeChildValue<BooleanAttribute>(world.record("usa", "U_E"), "Paused", true);
    EXPECT_FALSE(tree.dropFromQueue("Stranger"));
    EXPECT_TRUE(tree.dropFromQueue("U_E"));
    EXPECT_EQ((std::vector<std::string>{"U_A", "U_H"}), queueNames(tree));
    EXPECT_EQ(3, statusOf(world, "usa", "U_E"));
    EXPECT_FALSE(getBoolAttribute(world.record("usa", "U_E"), "Paused", true));
}

TEST(SLTechnology, aTechnologyResearchedAgainStartsFromItsFullCost)
{
    TechnologyWorld world(sampleTree());
    SLTechnology& tree = world.tree("usa");
    world.money("usa") = 1000.0f;
    queue(world, "usa", "U_S");
    tree.payResearch();
    // U_S carries an Activation value and ends at status 1 after its research, not at 2.
    EXPECT_EQ(1, statusOf(world, "usa", "U_S"));
    EXPECT_TRUE(inCategory(world, "usa", 4, "U_S"));
    // Reopened by hand, it must cost the full 50 again. The 0 left over from the finished research
    // must not be taken for progress, as the 200 of an interrupted one is.
    writeChildValue<IntegerAttribute>(world.record("usa", "U_S"), "Status", 0);
    queue(world, "usa", "U_S");
    EXPECT_FLOAT_EQ(50.0f, recordFloat(world.record("usa", "U_S"), "_cost"));
}

TEST(SLTechnology, purchaseDatesComeByYearMonthAndDay)
{
    struct Case
    {
        const char* name;
        std::uint8_t day;
        std::uint8_t month;
        std::int32_t year;
        bool forSale;
    };
    // The dates are chosen so that comparing the parts one by one would fail: 31.5.1943 has the
    // larger day but lies before 1.6.1943, and 1.1.1944 has the smaller month but lies after it. A
    // date that cannot be read, as in U_PBad, never puts the technology up for sale here, even in
    // 1950.
    const Case cases[] = {
        {"U_P1", 31, 5, 1943, false}, {"U_P1", 1, 6, 1943, true},  {"U_P1", 1, 1, 1944, true},
        {"U_P1", 1, 6, 1942, false},  {"U_P2", 19, 1, 1943, false}, {"U_P2", 20, 1, 1943, true},
        {"U_P2", 2, 2, 1943, true},   {"U_P2", 2, 12, 1942, false}, {"U_PBad", 1, 1, 1950, false},
    };
    for (const Case& c : cases)
    {
        TechnologyWorld world(sampleTree());
        world.setDate(c.day, c.month, c.year);
        world.tree("usa").checkPurchaseDates();
        EXPECT_EQ(c.forSale, inCategory(world, "usa", 4, c.name))
            << c.name << " on " << int(c.day) << "." << int(c.month) << "." << c.year;
        // A technology put up for sale is added to the shop and also stays in the category of its
        // own type, Type - 1.
        const std::size_t own = std::size_t(getIntAttribute(world.record("usa", c.name), "Type", 0) - 1);
        EXPECT_TRUE(inCategory(world, "usa", own, c.name)) << c.name;
    }
}

TEST(SLTechnology, aDatedTechnologyIsListedInBothItsCategories)
{
    TechnologyWorld world(sampleTree());
    world.setDate(2, 2, 1943);
    world.tree("usa").checkPurchaseDates();
    // The second check meets a technology that is already for sale and must not list it again.
    world.tree("usa").checkPurchaseDates();
    std::vector<ObjectAttributeRef> available;
    world.tree("usa").collectAvailable(available);
    std::vector<std::string> names;
    for (const ObjectAttributeRef& record : available)
        names.push_back(record->getName());
    // U_P2 is counted once for its own category 3 and once for the shop, 4. collectAvailable does
    // not merge the two, so a caller that needs distinct records has to do so.
    EXPECT_EQ(2, std::count(names.begin(), names.end(), "U_P2"));
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "U_A"));
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "U_S"));
}

TEST(SLTechnology, buyingChargesTheTreesOwnPlayerAndRefusesWhatItCannotPay)
{
    TechnologyWorld world(sampleTree());
    world.setDate(1, 6, 1943);
    SLTechnology& tree = world.tree("usa");
    tree.checkPurchaseDates();
    // The page of the other side buys nothing for this one; the price is
    // this player's to pay.
    world.ai->setMyPlayer("japan");
    world.money("usa") = 550.0f;
    world.money("japan") = 7.0f;
    // Queued first to show that a purchase also takes the technology out of the research queue.
    queue(world, "usa", "U_P2");
    EXPECT_TRUE(tree.buyTechnology("U_P2"));
    EXPECT_EQ(2, statusOf(world, "usa", "U_P2"));
    // After the purchase it leaves the shop but stays in its own category, and 550 - 100 = 450
    // remain.
    EXPECT_FALSE(inCategory(world, "usa", 4, "U_P2"));
    EXPECT_TRUE(inCategory(world, "usa", 3, "U_P2"));
    EXPECT_TRUE(tree.getQueue().empty());
    EXPECT_FLOAT_EQ(450.0f, world.money("usa"));
    EXPECT_FLOAT_EQ(7.0f, world.money("japan"));

    // The price of 500 exceeds the 450 left: status and money stay as they were, and the refusal
    // is logged by name.
    EXPECT_FALSE(tree.buyTechnology("U_P1"));
    EXPECT_EQ(1, statusOf(world, "usa", "U_P1"));
    EXPECT_FLOAT_EQ(450.0f, world.money("usa"));
    EXPECT_TRUE(world.world.env.log.contains("U_P1"));

    // U_A has no purchase date and was never put up for sale, so money does not help.
    EXPECT_FALSE(tree.buyTechnology("U_A"));
    EXPECT_EQ(0, statusOf(world, "usa", "U_A"));
    // The debug mode lifts the limit but still charges the price: 450 - 500 = -50.
    world.host.debug = true;
    EXPECT_TRUE(tree.buyTechnology("U_P1"));
    EXPECT_FLOAT_EQ(-50.0f, world.money("usa"));
}

TEST(SLTechnologyResearch, aTechnologyIsDoneOnItsLastFundedDay)
{
    TechnologyWorld world(sampleTree());
    SLTechnology& tree = world.tree("usa");
    queue(world, "usa", "U_A");
    // A day costs 100, so the 50 of day 3 buy nothing and the day does not count. A is done on day
    // 4, its third paid day.
    const float funded[] = {1000.0f, 1000.0f, 50.0f, 1000.0f};
    const std::int32_t statusAfter[] = {3, 3, 3, 2};
    for (std::size_t day = 0; day < 4; ++day)
    {
        world.money("usa") = funded[day];
        tree.payResearch();
        EXPECT_EQ(statusAfter[day], statusOf(world, "usa", "U_A")) << "day " << day + 1;
    }
    EXPECT_FLOAT_EQ(900.0f, world.money("usa"));
    // The month's statistics hold the three paid days, 3 * 100; the unpaid day adds nothing.
    EXPECT_FLOAT_EQ(300.0f, world.economist("usa").getMonthStatistics(1, 6)->getResource("Money"));
    EXPECT_TRUE(tree.getQueue().empty());
}

TEST(SLTechnologyResearch, theQueueIsPaidInOrderWhileTheMoneyLasts)
{
    struct Case
    {
        float money;
        float left;
        float costOfA;
        float costOfH;
    };
    // A pays 100 a day, H 50.
    const Case cases[] = {{120.0f, 20.0f, 200.0f, 150.0f}, {60.0f, 10.0f, 300.0f, 100.0f},
                          {40.0f, 40.0f, 300.0f, 150.0f}, {150.0f, 0.0f, 200.0f, 100.0f}};
    for (const Case& c : cases)
    {
        TechnologyWorld world(sampleTree());
        queue(world, "usa", "U_A");
        queue(world, "usa", "U_H");
        world.money("usa") = c.money;
        world.tree("usa").payResearch();
        EXPECT_FLOAT_EQ(c.left, world.money("usa")) << c.money;
        EXPECT_FLOAT_EQ(c.costOfA, recordFloat(world.record("usa", "U_A"), "_cost")) << c.money;
        EXPECT_FLOAT_EQ(c.costOfH, recordFloat(world.record("usa", "U_H"), "_cost")) << c.money;
        EXPECT_FLOAT_EQ(c.money - c.left, world.economist("usa").getMonthStatistics(1, 6)->getResource("Money"));
    }
}

TEST(SLTechnologyResearch, aPausedEntryKeepsItsPlaceUnpaid)
{
    TechnologyWorld world(sampleTree());
    SLTechnology& tree = world.tree("usa");
    queue(world, "usa", "U_A");
    queue(world, "usa", "U_H");
    // The pause is a flag on the record, so A can be paused without touching the queue. H behind
    // it is paid in the meantime.
    writeChildValue<BooleanAttribute>(world.record("usa", "U_A"), "Paused", true);
    world.money("usa") = 1000.0f;
    tree.payResearch();
    tree.payResearch();
    EXPECT_FLOAT_EQ(300.0f, recordFloat(world.record("usa", "U_A"), "_cost"));
    EXPECT_EQ((std::vector<std::string>{"U_A", "U_H"}), queueNames(tree));
    writeChildValue<BooleanAttribute>(world.record("usa", "U_A"), "Paused", false);
    // Once the flag is off, A goes on at the next payment from the 300 it had.
    tree.payResearch();
    EXPECT_FLOAT_EQ(200.0f, recordFloat(world.record("usa", "U_A"), "_cost"));
}

TEST(SLTechnologyResearch, debugModeFinishesOnTheFirstFundedDayForAWholeDay)
{
    TechnologyWorld world(sampleTree());
    world.host.debug = true;
    queue(world, "usa", "U_A");
    world.money("usa") = 1000.0f;
    world.tree("usa").payResearch();
    EXPECT_EQ(2, statusOf(world, "usa", "U_A"));
    // The research ends at once, but just one daily share of 100 is charged and not the whole 300.
    EXPECT_FLOAT_EQ(900.0f, world.money("usa"));
}

TEST(SLTechnologyResearch, theLocalPlayerIsToldOfEachFinishedTechnology)
{
    struct Case
    {
        const char* player;
        const char* name;
        bool important;
        bool logged;
        bool shown;
    };
    const Case cases[] = {
        {"usa", "U_E", true, true, true},
        {"usa", "U_E", false, true, false},
        {"japan", "J_Jet", true, false, false},
    };
    for (const Case& c : cases)
    {
        TechnologyWorld world(sampleTree());
        world.host.texts["IDS_" + std::string(c.name)] = u"Radar sets";
        auto log = std::make_unique<RecordingMessageList>();
        auto important = std::make_unique<RecordingMessageList>();
        // Taken before the move: the list then belongs to the manager, but the object stays where
        // it is, so the reference holds as long as `messages` lives.
        const RecordingMessageList& logLines = *log;
        SLMessageManager messages(std::move(log), std::move(important));
        queue(world, c.player, c.name);
        writeChildValue<BooleanAttribute>(world.record(c.player, c.name), "Importand", c.important);
        world.money(c.player) = 1000.0f;
        world.tree(c.player).payResearch();
        ASSERT_EQ(2, statusOf(world, c.player, c.name));
        const std::vector<StringW> logged = logLines.texts();
        // The log tells the local player of each finished technology here; the list of important
        // messages also needs the record's "Importand" flag. The other player's research reaches
        // neither.
        EXPECT_EQ(c.logged, std::find(logged.begin(), logged.end(), StringW(u"done: Radar sets")) != logged.end())
            << c.player << " " << c.important;
        EXPECT_EQ(c.shown, messages.getImportantMessages().count(u"done: Radar sets") == 1) << c.player;
        if (c.shown)
        {
            EXPECT_EQ(SLMessageHandler(SLMessageHandler::KIND_METROPOLY_UPGRADE, -1000.0f, -1000.0f, -1, -1),
                      messages.getImportantMessages().at(u"done: Radar sets"));
        }
        // The page is refreshed once in each case, even when no message is given.
        EXPECT_EQ(1, world.host.pageRefreshes);
    }
}

TEST(SLTechnologyResearch, theComputersQueueGrowsToItsDifficultysLength)
{
    struct Case
    {
        bool profile;
        std::int32_t difficulty;
        int queued;
        int draws;
    };
    // The wanted length is 4, 6 or 10 for difficulty 0, 1 or 2 and 10 without a profile, and each
    // missing entry costs one draw: 3 queued of 4 gives one draw, 5 of 4 gives none. Draws are
    // counted and not entries, because a draw may name a category with nothing to offer.
    const Case cases[] = {{true, 0, 3, 1}, {true, 0, 4, 0}, {true, 0, 5, 0}, {true, 0, 0, 4},
                          {true, 1, 0, 6}, {true, 2, 0, 10}, {false, 0, 0, 10}, {false, 0, 3, 7}};
    const char* const open[] = {"J_DVS1", "J_Jet", "J_Radar", "J_T1", "J_T2"};
    std::string entries = sampleTree();
    // The sample tree opens three technologies to Japan; two more allow a queue of five, longer
    // than the wanted 4.
    for (int k = 1; k <= 2; ++k)
        entries += technologyEntry("J_T" + std::to_string(k), 2, 2, "None", 10, 2);
    for (const Case& c : cases)
    {
        TechnologyWorld world(entries);
        world.host.profile = c.profile;
        world.host.difficulty = c.difficulty;
        for (int k = 0; k < c.queued; ++k)
            queue(world, "japan", open[k]);
        const std::size_t before = world.tree("japan").getQueue().size();
        // Makes sure the start is as planned, since queue() does not report a refusal.
        ASSERT_EQ(std::size_t(c.queued), before);
        const std::uint64_t state = world.random.getState();
        world.tree("japan").update(2000);
        EXPECT_EQ(c.draws, drawsBetween(state, world.random.getState()))
            << c.profile << " " << c.difficulty << " " << c.queued;
    }
}

TEST(SLTechnologyResearch, theComputerTakesTheThirdShortestOfACategory)
{
    struct Case
    {
        std::vector<std::int32_t> days;
        std::int32_t chosen;
    };
    // The order is by days, not by position in the configuration: 12, 9, 7, 5 gives 9 as well.
    // With fewer than three candidates the longest is taken, so 5, 7 gives 7 and a single one is
    // its own choice.
    const Case cases[] = {{{5, 7, 9, 12}, 9}, {{12, 9, 7, 5}, 9}, {{5, 7}, 7}, {{4}, 4}};
    for (const Case& c : cases)
    {
        // The same times in every category, whichever the draw names.
        std::string entries;
        for (std::int32_t type = 1; type <= 5; ++type)
            for (std::int32_t days : c.days)
                entries += technologyEntry("J_" + std::to_string(type) + "_" + std::to_string(days), 2, type, "None",
                                           10, days);
        TechnologyWorld world(entries);
        world.host.profile = true;
        world.host.difficulty = 0;
        world.tree("japan").chooseResearch();
        ASSERT_FALSE(world.tree("japan").getQueue().empty());
        // The front is the first pick, made while the category was still whole; later picks choose
        // among what is left.
        EXPECT_EQ(c.chosen, getIntAttribute(world.tree("japan").getQueue().front(), "MinTime", 0));
    }
}

TEST(SLTechnologyResearch, theLocalPlayerChoosesOnlyUnderTheHomeCountryAI)
{
    for (bool homeAI : {false, true})
    {
        TechnologyWorld world(sampleTree());
        world.host.homeCountryAI = homeAI;
        const std::uint64_t state = world.random.getState();
        world.tree("usa").update(2000);
        // Starting from an empty queue, the home country AI makes the ten draws of a full queue.
        // Without it not one number is drawn, so the local player's setting does not shift the
        // stream for the others.
        EXPECT_EQ(homeAI ? 10 : 0, drawsBetween(state, world.random.getState()));
    }
}

TEST(SLTechnologyResearch, aMinuteOfEveryCadenceRunsDatesChoiceAndPaymentInThatOrder)
{
    // Every category holds one technology for sale from a date the calendar
    // has passed; a stream whose next four draws all name the shop queues
    // them only when the dates came first, and each is paid in the same
    // minute.
    std::string entries;
    for (std::int32_t type = 1; type <= 4; ++type)
        entries += technologyEntry("J_Dated" + std::to_string(type), 2, type, "None", 50, 5,
                                   "<string name=\"DateBuy\" value=\"1.1.1943\"/>");
    TechnologyWorld world(entries);
    world.setDate(1, 2, 1943);
    world.host.profile = true;
    world.money("japan") = 1000.0f;
    // Confirms that the shop does not hold it before the update; otherwise the test would pass
    // whatever the order of the steps.
    ASSERT_FALSE(inCategory(world, "japan", 4, "J_Dated1"));
    std::uint64_t seed = 1;
    // Looks for a seed whose first four draws each leave 4 when divided by 5, the index of the
    // shop. That happens about once in 5 * 5 * 5 * 5 = 625 seeds, so the bound only stops an
    // endless search if the generator changes.
    for (;; ++seed)
    {
        ASSERT_LT(seed, 1000000u);
        // A replay is used so that the search does not advance the stream that the game draws
        // from.
        StreamReplay draws(seed);
        int shop = 0;
        while (shop < 4 && draws.get().next() % 5 == 4)
            ++shop;
        if (shop == 4)
            break;
    }
    world.random.seed(seed);
    world.tree("japan").update(36000);
    EXPECT_TRUE(inCategory(world, "japan", 4, "J_Dated1"));
    ASSERT_EQ(4u, world.tree("japan").getQueue().size());
    // Each costs 50 over 5 days, so one payment of 10 leaves 40, and the four together take 40 of
    // the 1000. A payment made before the choice would have left 50.
    for (const ObjectAttributeRef& record : world.tree("japan").getQueue())
        EXPECT_FLOAT_EQ(40.0f, recordFloat(record, "_cost")) << record->getName();
    EXPECT_FLOAT_EQ(960.0f, world.money("japan"));
    EXPECT_EQ(1, world.host.queueRefills);
    // One minute later nothing is due, so the queue is not refilled again.
    world.tree("japan").update(36001);
    EXPECT_EQ(1, world.host.queueRefills);
}

TEST(SLTechnologyAvailability, modificationsFollowTheResearchOfTheirPrototypeAndDevices)
{
    // A ship or device names the technology it needs: TechShip needs U_A and radar_gun needs U_E,
    // while PlainShip and plain_gun need none.
    const std::string params =
        "<object name=\"Ships\">"
        "<object name=\"TechShip\"><integer name=\"Country\" value=\"1\"/><string name=\"Technology\" value=\"U_A\"/>"
        "</object><object name=\"PlainShip\"><integer name=\"Country\" value=\"1\"/></object></object>"
        "<object name=\"Guns\"><object name=\"radar_gun\"><string name=\"Technology\" value=\"U_E\"/></object>"
        "<object name=\"plain_gun\"/></object>";
    // PlainShip's Prototype depends on U_E through the gun in slot B. Basic has two slots that
    // lead nowhere, an unknown table and an unknown device, which must not block it.
    const char* const editor =
        "<root><object name=\"OEModifications\"><object name=\"Ships\">"
        "<object name=\"TechShip\"><object name=\"Prototype\"/></object>"
        "<object name=\"PlainShip\">"
        "<object name=\"Prototype\"><object name=\"Slots\"><object name=\"A\"><string name=\"Table\" value=\"Guns\"/>"
        "<string name=\"Device\" value=\"plain_gun\"/></object><object name=\"B\"><string name=\"Table\" "
        "value=\"Guns\"/><string name=\"Device\" value=\"radar_gun\"/></object></object></object>"
        "<object name=\"Basic\"><object name=\"Slots\"><object name=\"A\"><string name=\"Table\" value=\"Nope\"/>"
        "<string name=\"Device\" value=\"radar_gun\"/></object><object name=\"B\"><string name=\"Table\" "
        "value=\"Guns\"/><string name=\"Device\" value=\"missing\"/></object></object></object>"
        "<object name=\"ai_43\"/></object></object></object></root>";
    TechnologyWorld world(sampleTree(), params);
    SLEconomist& usa = world.economist("usa");
    usa.buildModifications(ObjectAttributeRef(QMCC::parseText(editor)));
    // A modification that is missing or has no flag reads as false, so a true result proves that
    // the flag was written.
    const auto flag = [&usa](const std::string& path) {
        return getBoolAttribute(
            getAttributeByPath<ObjectAttribute>(usa.getModifications(), AttributePath(path), false), "IsAvailable",
            false);
    };
    EXPECT_FALSE(flag("Ships.TechShip.Prototype"));
    EXPECT_FALSE(flag("Ships.PlainShip.Prototype"));
    EXPECT_TRUE(flag("Ships.PlainShip.Basic"));
    std::set<std::string> needed;
    // The last argument chooses between names with the state digit, here 0 for open, and bare
    // names. The set is added to, so it is cleared between calls.
    usa.collectRequiredTechnologies("Ships.PlainShip.Prototype", needed, true);
    EXPECT_EQ(std::set<std::string>{"0.U_E"}, needed);
    needed.clear();
    usa.collectRequiredTechnologies("Ships.TechShip.Prototype", needed, false);
    EXPECT_EQ(std::set<std::string>{"U_A"}, needed);

    world.money("usa") = 1000.0f;
    queue(world, "usa", "U_E");
    // Finishing U_E updates the flags that depend on it without a separate refresh. TechShip still
    // waits for U_A.
    world.tree("usa").payResearch();
    EXPECT_TRUE(flag("Ships.PlainShip.Prototype"));
    EXPECT_FALSE(flag("Ships.TechShip.Prototype"));
    EXPECT_FALSE(flag("Ships.PlainShip.ai_43"));
    needed.clear();
    usa.collectRequiredTechnologies("Ships.PlainShip.Prototype", needed, true);
    EXPECT_TRUE(needed.empty());

    world.host.debug = true;
    // In debug mode the query says yes even to a modification that does not exist. The stored
    // flags are brought in line by refreshAllAvailability(), and "ai_43" still reads false after
    // it.
    EXPECT_TRUE(usa.isModificationAvailable("Ships.TechShip.Prototype"));
    EXPECT_TRUE(usa.isModificationAvailable("Ships.TechShip.Missing"));
    usa.refreshAllAvailability();
    EXPECT_TRUE(flag("Ships.TechShip.Prototype"));
    EXPECT_FALSE(flag("Ships.PlainShip.ai_43"));
}

TEST(SLTechnology, playersAskForTheirOwnVariantOfATechnology)
{
    TechnologyWorld world(sampleTree());
    SLPlayer& japan = *world.ai->getPlayerByName("japan");
    EXPECT_FALSE(japan.hasTechnology("Radar"));
    queue(world, "japan", "J_Radar");
    world.money("japan") = 1000.0f;
    // J_Radar takes five days, so five payments are needed.
    for (int day = 0; day < 5; ++day)
        world.tree("japan").payResearch();
    EXPECT_TRUE(japan.hasTechnology("Radar"));
    // The other player has no Radar of its own and gains nothing from Japan's.
    EXPECT_FALSE(world.ai->getPlayerByName("usa")->hasTechnology("Radar"));
    // An empty name counts as not owned here, unlike isResearched(""), which gives true for an
    // empty list.
    EXPECT_FALSE(japan.hasTechnology(""));
    // The longest time among the players' own variants counts: DVS1 takes 1 day for the USA and 4
    // for Japan, so the result is 4.
    EXPECT_EQ(4, world.ai->getMaxResearchDays("DVS1"));
    EXPECT_EQ(5, world.ai->getMaxResearchDays("Radar"));
    EXPECT_EQ(0, world.ai->getMaxResearchDays("Stranger"));
}

TEST(SLTechnology, noPlayersNoResearchDays)
{
    SLAITestWorld world;
    SLMainAI ai;
    // Without players the maximum is taken over nothing and has to come out as 0.
    EXPECT_EQ(0, ai.getMaxResearchDays("DVS1"));
}

TEST(SLTechnologySave, aSavedTreeComesBackWithItsQueueOrderAndItsOwnFlags)
{
    TechnologyWorld world(sampleTree());
    SLTechnology& tree = world.tree("usa");
    world.money("usa") = 1000.0f;
    queue(world, "usa", "U_S");
    tree.payResearch();
    ASSERT_EQ(1, statusOf(world, "usa", "U_S"));
    // E sits in category 1, A in category 0: only the saved order puts E first.
    queue(world, "usa", "U_E");
    queue(world, "usa", "U_A");
    writeChildValue<BooleanAttribute>(world.record("usa", "U_E"), "Paused", true);
    writeChildValue<BooleanAttribute>(world.record("usa", "U_A"), "Importand", false);
    // E is paused, so this pays for A alone and leaves it at 200. The save then holds a pause, a
    // changed flag and a half-paid cost.
    tree.payResearch();

    const ObjectAttributeRef first = makeObjectAttribute("Economist");
    ASSERT_TRUE(tree.save(first));
    // Loaded into a separate world, so what is found afterwards can only come from the save or the
    // configuration, not from the first tree.
    TechnologyWorld other(sampleTree());
    ASSERT_TRUE(other.tree("usa").load(first));
    EXPECT_EQ(1, other.host.pageHides);
    EXPECT_EQ((std::vector<std::string>{"U_E", "U_A"}), queueNames(other.tree("usa")));
    EXPECT_TRUE(inCategory(other, "usa", 4, "U_S"));
    EXPECT_EQ(1, statusOf(other, "usa", "U_S"));
    EXPECT_TRUE(getBoolAttribute(other.record("usa", "U_E"), "Paused", false));
    EXPECT_FALSE(getBoolAttribute(other.record("usa", "U_A"), "Importand", true));
    EXPECT_FLOAT_EQ(200.0f, recordFloat(other.record("usa", "U_A"), "_cost"));
    const ObjectAttributeRef second = makeObjectAttribute("Economist");
    ASSERT_TRUE(other.tree("usa").save(second));
    // Saving the loaded tree must give the same text, which also catches fields that the single
    // checks above do not name.
    EXPECT_EQ(QMCC::saveTreeToText(AttributeRef(first)), QMCC::saveTreeToText(AttributeRef(second)));

    // The loaded queue is the one that is paid.
    other.money("usa") = 1000.0f;
    other.tree("usa").payResearch();
    // Two days pay the remaining 200 of A, while E is still paused and stays queued. If payment
    // worked on the old records, A would not be done.
    other.tree("usa").payResearch();
    EXPECT_EQ(2, statusOf(other, "usa", "U_A"));
    EXPECT_EQ(3, statusOf(other, "usa", "U_E"));
    // A section without a "Technology" child is refused.
    EXPECT_FALSE(other.tree("usa").load(makeObjectAttribute("Economist")));
}

TEST(SLTechnologySave, aSaveWithoutOrderOrShopQueuesByCategoryAndName)
{
    TechnologyWorld world(sampleTree());
    queue(world, "usa", "U_E");
    queue(world, "usa", "U_A");
    const ObjectAttributeRef saved = makeObjectAttribute("Economist");
    ASSERT_TRUE(world.tree("usa").save(saved));
    const ObjectAttributeRef section = getChildObject(saved, "Technology", false);
    // Without the saved order the queue is rebuilt from the records with status 3, going through
    // the categories: A in category 0 comes before E in category 1, although E was queued first.
    section->removeChild("Queue");
    // TechType_4 is the category at index 4. After a load without it, U_S is not listed there, so
    // the configured content is not put back in its place.
    section->removeChild("TechType_4");
    TechnologyWorld other(sampleTree());
    ASSERT_TRUE(other.tree("usa").load(saved));
    EXPECT_EQ((std::vector<std::string>{"U_A", "U_E"}), queueNames(other.tree("usa")));
    EXPECT_FALSE(inCategory(other, "usa", 4, "U_S"));
}

TEST(SLTechnologySave, aHostileSectionIsToldAndLosesNothingElse)
{
    struct Case
    {
        const char* what;
        const char* section;
        const char* logged;
    };
    // Category 0 saved with A queued; each case spoils one part.
    const Case cases[] = {
        {"a queue naming strangers", "<string name=\"Queue\" value=\"Nope;U_E;U_A;U_A;\"/>", "Nope"},
        {"a category that is no object", "<string name=\"TechType_1\" value=\"x\"/>", "TechType_1"},
        {"a record that is no object", "<object name=\"TechType_1\"><integer name=\"U_E\" value=\"3\"/>"
                                       "</object>", "U_E"},
        {"a status out of range", "<object name=\"TechType_1\"><object name=\"U_E\"><integer name=\"Status\" "
                                  "value=\"99999\"/><string name=\"Ancestor\" value=\"None\"/></object></object>",
         "U_E"},
        {"a queued record without its cost", "<object name=\"TechType_1\"><object name=\"U_E\"><integer "
                                             "name=\"Status\" value=\"3\"/><string name=\"_cost\" "
                                             "value=\"nan\"/></object></object>", "U_E"},
    };
    for (const Case& c : cases)
    {
        TechnologyWorld world(sampleTree());
        queue(world, "usa", "U_A");
        const ObjectAttributeRef saved = makeObjectAttribute("Economist");
        ASSERT_TRUE(world.tree("usa").save(saved));
        const ObjectAttributeRef section = getChildObject(saved, "Technology", false);
        const ObjectAttributeRef spoil(QMCC::parseText(std::string("<root><object name=\"Technology\">") + c.section
                                                       + "</object></root>"));
        ASSERT_TRUE(spoil) << c.what;
        for (auto it = spoil->childrenBegin(); it != spoil->childrenEnd(); ++it)
        {
            // The old child goes first, so that the spoiled one takes its place and does not stand
            // beside it.
            section->removeChild(it->first);
            section->addChild(it->second);
        }
        TechnologyWorld other(sampleTree());
        // Building the world may write lines of its own; after this, a match must come from
        // load().
        other.world.env.log.lines.clear();
        EXPECT_TRUE(other.tree("usa").load(saved)) << c.what;
        EXPECT_TRUE(other.world.env.log.contains(c.logged)) << c.what;
        EXPECT_EQ(3, statusOf(other, "usa", "U_A")) << c.what;
        ASSERT_FALSE(other.tree("usa").getQueue().empty()) << c.what;
        EXPECT_EQ("U_A", other.tree("usa").getQueue().front()->getName()) << c.what;
        // U_E keeps a known status whatever the save said of it, so a spoiled record does not
        // vanish from the tree.
        EXPECT_LE(0, statusOf(other, "usa", "U_E")) << c.what;
        other.money("usa") = 1000.0f;
        // Three paid days finish A, which shows that its cost came through and that the queue
        // still works.
        for (int day = 0; day < 3; ++day)
            other.tree("usa").payResearch();
        EXPECT_EQ(2, statusOf(other, "usa", "U_A")) << c.what;
    }
}

TEST(SLTechnology, badEntriesAndStrangePlayersAreToldAndAnsweredAsNoTechnology)
{
    const std::string entries = sampleTree() + technologyEntry("U_Seven", 1, 7, "None", 10, 1)
                                + "<object name=\"U_Orphan\"><integer name=\"Country\" value=\"1\"/>"
                                  "<integer name=\"Type\" value=\"1\"/></object>"
                                + technologyEntry("U_Zero", 1, 1, "None", 10, 0)
                                + technologyEntry("U_Huge", 1, 1, "None", 2000000000, 1)
                                + technologyEntry("U_Stated", 1, 1, "None", 10, 1,
                                                  "<integer name=\"Status\" value=\"7\"/>"
                                                  "<float name=\"_cost\" value=\"-5\"/>");
    TechnologyWorld world(entries, std::string(), true);
    const RecordingSink& log = world.world.env.log;
    EXPECT_TRUE(log.contains("U_Seven"));
    EXPECT_TRUE(log.contains("U_Orphan"));
    // Type 7 has no category, and U_Orphan has nothing but a country and a type. Both are logged
    // and left out, so they answer like names that do not exist.
    EXPECT_EQ(-1, statusOf(world, "usa", "U_Seven"));
    EXPECT_EQ(-1, statusOf(world, "usa", "U_Orphan"));
    // A technology of no research time is never queued.
    queue(world, "usa", "U_Zero");
    EXPECT_TRUE(world.tree("usa").getQueue().empty());
    EXPECT_TRUE(log.contains("U_Zero"));
    // One the player cannot afford waits.
    queue(world, "usa", "U_Huge");
    world.money("usa") = 1000.0f;
    world.tree("usa").payResearch();
    EXPECT_EQ(3, statusOf(world, "usa", "U_Huge"));
    EXPECT_FLOAT_EQ(1000.0f, world.money("usa"));

    // State written into the configuration is no state of the record, and
    // the record's research never writes back into it.
    EXPECT_EQ(0, statusOf(world, "usa", "U_Stated"));
    queue(world, "usa", "U_Stated");
    EXPECT_FLOAT_EQ(10.0f, recordFloat(world.record("usa", "U_Stated"), "_cost"));
    world.tree("usa").payResearch();
    EXPECT_EQ(2, statusOf(world, "usa", "U_Stated"));
    // Reads the configuration itself, not the tree's record: its 7 and -5 are still there after
    // the research, while the record went from 0 to 2.
    const ObjectAttributeRef configured =
        getAttributeByPath<ObjectAttribute>(world.world.host.params, AttributePath("Technology.U_Stated"), false);
    EXPECT_EQ(7, getIntAttribute(configured, "Status", -1));
    EXPECT_FLOAT_EQ(-5.0f, recordFloat(configured, "_cost"));

    int pirateLines = 0;
    for (const std::string& line : log.lines)
        pirateLines += line.find("'pirates' is no country") != std::string::npos ? 1 : 0;
    // The player is reported once, although the queries below find no tree for it.
    EXPECT_EQ(1, pirateLines);
    SLTechnology& pirates = world.tree("pirates");
    EXPECT_FALSE(pirates.getCategory(0));
    EXPECT_FALSE(pirates.findTechnology("U_A"));
    EXPECT_EQ(-1, pirates.getStatus("U_A"));
    EXPECT_FALSE(pirates.isResearched("U_A"));
    EXPECT_EQ(0, pirates.getMinTime("U_A"));
    std::vector<ObjectAttributeRef> available;
    pirates.collectAvailable(available);
    EXPECT_TRUE(available.empty());
    EXPECT_FALSE(pirates.buyTechnology("U_A"));
    EXPECT_FALSE(world.ai->getPlayerByName("pirates")->hasTechnology("A"));
    // Without a profile the wanted queue length is ten, the longest, and still nothing is queued
    // for a player that has no categories.
    world.host.profile = false;
    pirates.update(36000);
    EXPECT_TRUE(pirates.getQueue().empty());
}

TEST(SLTechnologySave, theEconomistsSectionCarriesTheTreeAndLoadsTheRestWithoutIt)
{
    TechnologyWorld world(sampleTree());
    world.money("usa") = 1234.0f;
    queue(world, "usa", "U_E");
    const ObjectAttributeRef player = makeObjectAttribute("0");
    // The economist saves the tree inside its own section, next to the money and the production.
    ASSERT_TRUE(world.economist("usa").saveAll(player));
    const ObjectAttributeRef section = getChildObject(player, "Economist", false);
    ASSERT_TRUE(getChildObject(section, "Technology", false));

    TechnologyWorld whole(sampleTree());
    EXPECT_TRUE(whole.economist("usa").loadAll(player));
    EXPECT_EQ((std::vector<std::string>{"U_E"}), queueNames(whole.tree("usa")));

    // Losing the tree makes loadAll() return false, but the money is still loaded and production
    // reports no trouble. A false result therefore means partly loaded, not untouched.
    section->removeChild("Technology");
    TechnologyWorld partial(sampleTree());
    EXPECT_FALSE(partial.economist("usa").loadAll(player));
    EXPECT_FLOAT_EQ(1234.0f, partial.money("usa"));
    EXPECT_TRUE(partial.world.env.log.contains("can't load SLTechnology"));
    EXPECT_FALSE(partial.world.env.log.contains("can't load SLProduction"));
}

TEST(SLTechnology, theScriptsAskTheLocalPlayersTreeAndTheLongestResearchOfAnyPlayer)
{
    struct Case
    {
        const char* name;
        bool developed;
        bool available;
    };
    // U_E is researched and so no longer available, which in turn opens U_B; U_C still waits. A
    // list of two names is not developed when one of them is not, and is not available either.
    // J_Jet belongs to the other country and is unknown to the local player's tree.
    const Case cases[] = {
        {"U_E", true, false},  {"U_A", false, true},       {"U_B", false, true},   {"U_C", false, false},
        {"Nope", false, false}, {"U_E, U_A", false, false}, {"J_Jet", false, false},
    };
    TechnologyWorld world(sampleTree());
    ScriptContext& lua = world.world.context();
    world.money("usa") = 10000.0f;
    queue(world, "usa", "U_E");
    world.tree("usa").payResearch();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        // Both globals are written anew in each round, so no result is left over from the case
        // before.
        ASSERT_EQ(0, lua.doString("developed = sl_is_developed ('" + name + "') available = sl_is_available_technology ('"
                                  + name + "')"));
        EXPECT_EQ(c.developed, lua.getGlobal("developed").getBoolean());
        EXPECT_EQ(c.available, lua.getGlobal("available").getBoolean());
    }

    ASSERT_EQ(0, lua.doString("days = sl_get_days_to_make_technology ('DVS1') none = "
                              "sl_get_days_to_make_technology ('Stranger')"));
    // The answer covers the players together: 4 days come from Japan's variant, though the local
    // player needs 1.
    EXPECT_EQ(4, lua.getGlobal("days").getNumber());
    EXPECT_EQ(0, lua.getGlobal("none").getNumber());

    // No player has this name, so there is no local player. The scripts then get false even for
    // U_E, which was developed a moment ago, and do not fail.
    world.ai->setMyPlayer("nobody");
    ASSERT_EQ(0, lua.doString("developed = sl_is_developed ('U_E') available = sl_is_available_technology ('U_A')"));
    EXPECT_FALSE(lua.getGlobal("developed").getBoolean());
    EXPECT_FALSE(lua.getGlobal("available").getBoolean());
}
