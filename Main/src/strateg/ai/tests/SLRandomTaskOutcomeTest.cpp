/*
 * Runs random tasks through the Lua functions that scripts call and checks what a completion or a
 * failure leaves behind: message boxes, appended texts, message lines, pauses, money, zone
 * resources and units. A case builds its own OutcomeWorld, whose task() registers one task and
 * leaves its name in the Lua global t. Later scripts pass t to sl_rt_on_task_complete or
 * sl_rt_on_task_failed. Host flags, the local player and the colour setting have to be in place
 * before that call, and amounts are read before and after it, so the tests compare differences.
 */
#include "SLDeliveryTestSupport.h"

#include "SLDateTime.h"
#include "SLEconomicResources.h"
#include "SLRandomTaskManager.h"
#include "SLZone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The usa (local) and japan with real bases and units; a task register, a
// running calendar and a script pause that counts.  The host has no text
// tables, so every key is its own text.
struct OutcomeWorld : DeliveryWorld
{
    // The base world and both members are built before this body runs, so the script context is
    // there for run().
    OutcomeWorld()
    {
        // A scale other than 0 is a running calendar; the failure test sets 0 and then expects no
        // pause.
        calendar.setTimeScale(2);
        // The counter lives in the Lua global that pauses() reads back, so it starts at 0 with
        // each world.
        run("pauses = 0 function sl_main_pausebtn () pauses = pauses + 1 end");
    }
    // ASSERT_EQ needs a function returning void and leaves only this one: after a script error the
    // test is marked failed but its caller goes on.
    void run(const std::string& code) { ASSERT_EQ(0, context().doString(code)) << code; }
    // A task with the description "Sink them" and the Lua parameter calls
    // given, "t" standing for its name.
    std::string task(const std::string& params)
    {
        // The parameter calls join the same chunk behind the registration, so t already holds the
        // new name when they run.
        run("t = sl_rt_registry_task ('idle', '', '') " + params);
        const std::string name = context().getGlobal("t").getString();
        tasks.findTask(name)->TaskDesc = u"Sink them";
        return name;
    }
    double pauses() { return context().getGlobal("pauses").getNumber(); }
    // Player 0 is the usa and player 1 japan.
    float money(std::uint8_t id = 0) { return economist(id).getResources().getResource("Money"); }

    // Declared ahead of the manager, so it is built before it and destroyed after it.
    SLDateTime calendar{1, 12, 1941, 0, 0, 0};
    SLRandomTaskManager tasks;
};

const StringW MONEY_LINE = u"IDS_RANDOM_MESSAGE_MONEY";

TEST(SLRandomTaskOutcome, theTextsListRewardsAndPenaltiesInTheirFixedOrder)
{
    struct Case
    {
        const char* local;
        const char* params;
        // The whole text with its heading; without a reward line the heading is missing too, and
        // the text is empty.
        StringW bonus;
        StringW penalty;
    };
    // A reward of 100 is shown as +100 to the usa and as +400 to japan, while a penalty of 500 is
    // not multiplied for japan. The loop over seven keys sets each to the length of its own name,
    // 9 for PlusMoney and 17 for PlusOilOnMainBase, so a swapped value shows in the text.
    // Penalties are shown with one minus whatever the sign given: -20 becomes -20%. PlusUnits
    // gives a line without a number when set as an integer, and none when set as a string; unknown
    // keys are ignored.
    const std::vector<Case> cases = {
        {"usa", "sl_rt_add_task_param_int (t, 'PlusMoney', 100)",
         u"IDS_RANDOM_MESSAGE_ON_BONUS\n" + MONEY_LINE + u" +100;\n", u""},
        {"japan", "sl_rt_add_task_param_int (t, 'PlusMoney', 100)",
         u"IDS_RANDOM_MESSAGE_ON_BONUS\n" + MONEY_LINE + u" +400;\n", u""},
        // Set in the order their names sort, shown in the fixed one.
        {"usa",
         "for _, k in ipairs ({'PlusAllRes', 'PlusAllum', 'PlusIron', 'PlusMoney', 'PlusMorale', "
         "'PlusOilOnMainBase', 'PlusUnits'}) do sl_rt_add_task_param_int (t, k, #k) end",
         u"IDS_RANDOM_MESSAGE_ON_BONUS\n" + MONEY_LINE
             + u" +9;\nIDS_RANDOM_MESSAGE_OIL_ON_MAIN_BASE +17;\nIDS_RANDOM_MESSAGE_ALLUM +9;\n"
               u"IDS_RANDOM_MESSAGE_IRON +8;\nIDS_RANDOM_MESSAGE_MORAL +10%;\n"
               u"IDS_RANDOM_MESSAGE_MONEY_ON_ALL_BASES +10%;\nIDS_RANDOM_MESSAGE_PLUS_UNITS;\n",
         u""},
        {"usa",
         "sl_rt_add_task_param_int (t, 'MinusMorale', 5) sl_rt_add_task_param_int (t, 'MinusMoney', 500) "
         "sl_rt_add_task_param_int (t, 'MinusAllRes', -20)",
         u"",
         u"IDS_RANDOM_MESSAGE_ON_PENALTY\n" + MONEY_LINE
             + u" -500;\nIDS_RANDOM_MESSAGE_MORAL -5%;\nIDS_RANDOM_MESSAGE_MONEY_ON_ALL_BASES -20%;\n"},
        {"japan", "sl_rt_add_task_param_int (t, 'MinusMoney', -500)", u"",
         u"IDS_RANDOM_MESSAGE_ON_PENALTY\n" + MONEY_LINE + u" -500;\n"},
        {"usa",
         "sl_rt_add_task_param_string (t, 'PlusUnits', 'Ships.Cruiser.Prototype|3') "
         "sl_rt_add_task_param_int (t, 'Unrelated', 3)",
         u"", u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.params);
        OutcomeWorld w;
        // Set before the texts are asked for, because the money line depends on the local player.
        w.ai->setMyPlayer(c.local);
        const SLRandomTask& task = *w.tasks.findTask(w.task(c.params));
        EXPECT_EQ(c.bonus, task.getBonusText());
        EXPECT_EQ(c.penalty, task.getPenaltyText());
        // Without a reward line the message ends after the description.
        w.run("sl_rt_on_task_complete (t)");
        // Stops the case before boxes[0] is read from an empty list.
        ASSERT_EQ(1u, w.host.boxes.size());
        // The penalty text is no part of this message: in the cases with penalties alone it ends
        // after the description.
        EXPECT_EQ(u"IDS_RANDOM_MESSAGE_COMPLETE_MESSAGE\nSink them\n\n" + c.bonus, w.host.boxes[0].text);
    }
}

// A completion opens a box, or adds its text to the one already open, and in both cases pauses
// once and writes one message line. A mission silences all of that but not the reward.
TEST(SLRandomTaskOutcome, aCompletionTellsThePlayerUnlessAMissionRuns)
{
    struct Case
    {
        const char* what;
        bool mission;
        bool boxOpen;
        std::size_t boxes;
        std::size_t appended;
        // A double, since the counter comes back as a Lua number.
        double pauses;
        std::size_t lines;
    };
    const std::vector<Case> cases = {
        {"no box open", false, false, 1, 0, 1, 1},
        {"a box open", false, true, 0, 1, 1, 1},
        {"in a mission", true, false, 0, 0, 0, 0},
    };
    const StringW message = u"IDS_RANDOM_MESSAGE_COMPLETE_MESSAGE\nSink them\n\nIDS_RANDOM_MESSAGE_ON_BONUS\n"
                            + MONEY_LINE + u" +100;\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OutcomeWorld w;
        w.host.mission = c.mission;
        w.host.boxOpen = c.boxOpen;
        const std::string name = w.task("sl_rt_add_task_param_int (t, 'PlusMoney', 100)");
        // Read after the registration and before the completion, so the check below sees the
        // reward alone.
        const float before = w.money();
        w.run("sl_rt_on_task_complete (t)");
        ASSERT_EQ(c.boxes, w.host.boxes.size());
        if (c.boxes == 1)
        {
            EXPECT_EQ(message, w.host.boxes[0].text);
            // The task's name serves as the name of the box's picture.
            EXPECT_EQ(name, w.host.boxes[0].picture);
            EXPECT_EQ(Ogre::ColourValue(1, 1, 1, 1), w.host.boxes[0].colour);
            EXPECT_FALSE(w.host.boxes[0].centred);
        }
        ASSERT_EQ(c.appended, w.host.appended.size());
        if (c.appended == 1)
        {
            EXPECT_EQ(message, w.host.appended[0]);
        }
        EXPECT_EQ(c.pauses, w.pauses());
        ASSERT_EQ(c.lines, w.messageTexts().size());
        if (c.lines == 1)
        {
            EXPECT_EQ(message, w.messageTexts()[0]);
        }
        // Checked in every case, so the reward is also paid in a mission, where nothing is shown.
        EXPECT_FLOAT_EQ(before + 100.0f, w.money());
        // The task stays until its script removes it.
        EXPECT_NE(nullptr, w.tasks.findTask(name));
    }
}

// A failure heeds neither a mission nor an open box, unlike a completion: it opens a new box,
// appends nothing and writes its message line each time. Only the pause depends on the state,
// being left out when the calendar stands still.
TEST(SLRandomTaskOutcome, aFailureAlwaysOpensItsOwnBoxInTheFailureColour)
{
    struct Case
    {
        const char* what;
        // Three numbers for red, green and blue; alpha comes out as 1. With nullptr the setting is
        // not made and the default colour applies.
        const char* colour;
        bool mission;
        bool boxOpen;
        bool running;
        Ogre::ColourValue shown;
    };
    const std::vector<Case> cases = {
        {"default colour", nullptr, false, false, true, Ogre::ColourValue(1.0f, 0.8f, 0.8f, 1.0f)},
        {"configured colour", "0.5 0.25 1", false, true, true, Ogre::ColourValue(0.5f, 0.25f, 1.0f, 1.0f)},
        {"in a mission, paused", nullptr, true, true, false, Ogre::ColourValue(1.0f, 0.8f, 0.8f, 1.0f)},
    };
    const StringW message = u"IDS_RANDOM_MESSAGE_FAILED_MESSAGE\nSink them\n\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OutcomeWorld w;
        w.host.mission = c.mission;
        w.host.boxOpen = c.boxOpen;
        w.calendar.setTimeScale(c.running ? 2 : 0);
        // Configured after the manager was built, so the colour has to be looked up later than its
        // construction.
        if (c.colour != nullptr)
            w.host.config->getOrCreateByPath(AttributePath("StrategLevel.GUI.Colours.OnTaskFailed"), ATTR_STRING)
                ->fromString(c.colour);
        const std::string name = w.task("");
        w.run("sl_rt_on_task_failed (t)");
        ASSERT_EQ(1u, w.host.boxes.size());
        EXPECT_EQ(message, w.host.boxes[0].text);
        EXPECT_EQ(name, w.host.boxes[0].picture);
        EXPECT_EQ(c.shown, w.host.boxes[0].colour);
        EXPECT_FALSE(w.host.boxes[0].centred);
        EXPECT_TRUE(w.host.appended.empty());
        EXPECT_EQ(c.running ? 1.0 : 0.0, w.pauses());
        // Comparing the whole list also proves that there is no second line.
        EXPECT_EQ(std::vector<StringW>{message}, w.messageTexts());
    }
}

TEST(SLRandomTaskOutcome, rewardsAndPenaltiesFallOnTheLocalPlayer)
{
    OutcomeWorld w;
    w.ai->setMyPlayer("japan");
    // Gives japan a single zone, so that the zones split into owned and foreign ones for the check
    // at the end.
    w.ai->onZoneOwnerChanged(w.zones->getZones().back()->getId(), 1);
    ASSERT_EQ(1u, w.player(1).getZones().size());
    // The same round amount everywhere makes the 10 percent visible: 40 becomes 44 in an owned
    // zone.
    for (const std::shared_ptr<SLZone>& zone : w.zones->getZones())
        zone->getResources().getResource("Money") = 40.0f;
    w.task("sl_rt_add_task_param_int (t, 'PlusMoney', 100) sl_rt_add_task_param_int (t, 'PlusIron', 7) "
           "sl_rt_add_task_param_int (t, 'PlusAllum', 3) sl_rt_add_task_param_int (t, 'PlusAllRes', 10)");
    const float usaMoney = w.money(0);
    const float money = w.money(1);
    const float iron = w.economist(1).getResources().getResource("Iron");
    const float aluminium = w.economist(1).getResources().getResource("Aluminium");
    w.run("sl_rt_on_task_complete (t)");
    // The account gets the plain 100: the factor of four for japan is in the text alone, and the
    // percentage of PlusAllRes goes to the zones and not to this account.
    EXPECT_FLOAT_EQ(money + 100.0f, w.money(1));
    EXPECT_FLOAT_EQ(iron + 7.0f, w.economist(1).getResources().getResource("Iron"));
    // The parameter is called PlusAllum, the resource it raises Aluminium.
    EXPECT_FLOAT_EQ(aluminium + 3.0f, w.economist(1).getResources().getResource("Aluminium"));
    EXPECT_FLOAT_EQ(usaMoney, w.money(0));
    for (const std::shared_ptr<SLZone>& zone : w.zones->getZones())
    {
        // Ownership is asked per zone, so a raise that reached the foreign zones would fail here.
        const bool owned = w.player(1).getZones().count(zone->getId()) != 0;
        EXPECT_FLOAT_EQ(owned ? 44.0f : 40.0f, zone->getResource("Money")) << zone->getId();
    }
}

// Both signs take 500 from the account. The statistics entry rises by the same 500, so an expense
// is booked there as a positive amount.
TEST(SLRandomTaskOutcome, aMoneyPenaltyTakesItsSizeWhateverTheSignAndBooksIt)
{
    for (const std::int32_t value : {500, -500})
    {
        SCOPED_TRACE(value);
        OutcomeWorld w;
        w.task("sl_rt_add_task_param_int (t, 'MinusMoney', " + std::to_string(value) + ")");
        const float before = w.money();
        // The entry may already hold something, so only its growth is compared.
        const float booked = w.economist().getMonthStatistics(1, 9)->getResource("Money");
        w.run("sl_rt_on_task_failed (t)");
        EXPECT_FLOAT_EQ(before - 500.0f, w.money());
        EXPECT_FLOAT_EQ(booked + 500.0f, w.economist().getMonthStatistics(1, 9)->getResource("Money"));
    }
}

// The list is made of pairs, name|number, joined by the same bar. The number is not a count of
// units: 3 still makes one unit, while 0 makes none and logs nothing.
TEST(SLRandomTaskOutcome, unitRewardsMakeOneUnformedUnitPerGoodPair)
{
    struct Case
    {
        const char* list;
        std::size_t units;
        const char* logged;
    };
    // An odd number of parts spoils the whole list, so the good first pair of the fourth case
    // makes no unit either. A bad name spoils only its own pair, and the pair after it still makes
    // its unit.
    const std::vector<Case> cases = {
        {"Ships.Cruiser.Prototype|3", 1, nullptr},
        {"Ships.Cruiser.Prototype|1|Ships.Cruiser.Prototype|2", 2, nullptr},
        {"Ships.Cruiser.Prototype|0", 0, nullptr},
        {"Ships.Cruiser.Prototype|3|Ships.Cruiser", 0,
         "Ships.Cruiser.Prototype|3|Ships.Cruiser --- in SLRandomTaskManager error params for PlusUnits"},
        {"Ships.Cruiser.Missing|1|Ships.Cruiser.Prototype|1", 1, "Invalid fullModName Ships.Cruiser.Missing"},
        {"Cruiser|1|Ships.Cruiser.Prototype|1", 1, "Invalid fullModName Cruiser"},
        {"Ships.Nothing.Prototype|1", 0, "Ships.Nothing.Prototype - in SLRandomTaskManager error params"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.list);
        OutcomeWorld w;
        w.modification("Ships.Cruiser.Prototype");
        // This name has a modification as well, yet no unit comes of it, and the log line differs
        // from the one for an invalid name.
        w.modification("Ships.Nothing.Prototype");
        w.task(std::string("sl_rt_add_task_param_string (t, 'PlusUnits', '") + c.list + "')");
        // The new unit must appear twice, unformed at the main base and in the player's list, so
        // both are counted beforehand.
        const std::size_t before = w.mainBase().getUnformedUnits().size();
        const std::size_t owned = w.playersUnits().size();
        w.run("sl_rt_on_task_complete (t)");
        EXPECT_EQ(before + c.units, w.mainBase().getUnformedUnits().size());
        EXPECT_EQ(owned + c.units, w.playersUnits().size());
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(w.env.log.contains(c.logged));
            // The check for a silent log below is for the cases that expect no message.
            continue;
        }
        for (const char* part : {" --- in SLRandomTaskManager", "Invalid fullModName", "- in SLRandomTaskManager"})
        {
            EXPECT_FALSE(w.env.log.contains(part)) << part;
        }
    }
}

TEST(SLRandomTaskOutcome, unknownTasksAndAMissingLocalPlayerChangeNothing)
{
    OutcomeWorld w;
    const std::string name =
        w.task("sl_rt_add_task_param_int (t, 'PlusMoney', 100) sl_rt_add_task_param_int (t, 'MinusMoney', 100)");
    const float usa = w.money(0);
    const float japan = w.money(1);
    // An unknown name ends the call early: no box and no pause.
    w.run("sl_rt_on_task_complete ('Task_stranger') sl_rt_on_task_failed ('Task_stranger')");
    EXPECT_TRUE(w.host.boxes.empty());
    EXPECT_EQ(0.0, w.pauses());
    // With a local player that matches no country the messages still appear, one box for each
    // outcome, but no account changes.
    w.ai->setMyPlayer("nobody");
    w.run("sl_rt_on_task_complete (t) sl_rt_on_task_failed (t)");
    EXPECT_EQ(2u, w.host.boxes.size());
    EXPECT_FLOAT_EQ(usa, w.money(0));
    EXPECT_FLOAT_EQ(japan, w.money(1));
    // Each outcome warns once under its own function name, with the task's name in the text.
    for (const char* outcome : {"onTaskComplete", "onTaskFailed"})
        EXPECT_EQ(1, w.env.log.count(std::string("WARNING: In function SLRandomTaskManager::") + outcome
                                     + ": no local player: task '" + name + "' grants and takes nothing"))
            << outcome;
}
}
