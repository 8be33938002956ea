/*
 * Drives the end-of-war check through a world of two players whose Lua defeat functions return
 * whatever key a test has planted. Host and message doubles record music, pages and end texts in
 * vectors, and the tests compare those vectors together with the game-over flag and the calendar's
 * scale. The check is reached by a direct call, by a zone changing hands, and by updates that
 * cross the last minute of a day. A test plants its keys after the world is built and before it
 * triggers the check.
 */
#include "SLAITestSupport.h"
#include "SLMessageTestSupport.h"

#include "SLDateTime.h"
#include "SLMainAI.h"
#include "SLMessageManager.h"
#include "SLPlayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class EndHost : public SLAITestHost
{
public:
    void setMusicPlaylist(const std::string& path) override { music.push_back(path); }
    void requestMainMenuPage(const std::string& page) override { pages.push_back(page); }
    // The "long " prefix shows that a text went through this lookup: a key shown raw would lack it
    // and fail the comparison.
    StringW getLongText(const std::string& key) const override { return u"long " + utf8ToUtf16(key); }
    bool isMissionMode() const override { return mission; }

    std::vector<std::string> music;
    std::vector<std::string> pages;
    bool mission = false;
};

class EndMessages : public SLMessageManager
{
public:
    // The base needs two message lists, so it gets recording ones; the end texts don't pass
    // through them but land in `texts`.
    EndMessages()
        : SLMessageManager(std::make_unique<RecordingMessageList>(), std::make_unique<RecordingMessageList>())
    {
    }
    void showEndMessage(const StringW& text) override { texts.push_back(text); }

    std::vector<StringW> texts;
};

// Players "usa" (id 0) and "japan" (id 1); each answers the global Lua
// variable named after it.
struct EndWorld
{
    // Players must exist before their conditions are set, because getPlayer finds them by the id
    // that creation order gave them. With `start` false, init is left out and the world stands as
    // a campaign not yet begun.
    explicit EndWorld(const std::string& local = "usa", bool start = true)
    {
        // The functions read their key when they are called, not when they are defined, so a later
        // answer() takes effect without defining them again.
        context().doString("usa_key = 'NoDefeat' japan_key = 'NoDefeat' "
                           "function usa_defeat () return usa_key end "
                           "function japan_defeat () return japan_key end");
        ai.createPlayer("usa");
        ai.createPlayer("japan");
        ai.getPlayer(0)->setDefeatCondition("usa_defeat");
        ai.getPlayer(1)->setDefeatCondition("japan_defeat");
        ai.setMyPlayer(local);
        // A running scale of 2 makes the stop visible: a decided war must bring it to 0, an
        // undecided one must leave it at 2.
        calendar.setTimeScale(2);
        if (start)
            ai.init();
    }
    ScriptContext& context() { return *scripts.getCurrentContext(); }
    // Works for "usa" and "japan" only, since no function reads the key of another name. A failed
    // ASSERT leaves just this helper, so the calling test would still go on.
    void answer(const std::string& player, const std::string& key)
    {
        ASSERT_EQ(0, context().doString(player + "_key = '" + key + "'"));
    }

    // The order of these members matters: `ai` comes last, so it is built after the host, scripts,
    // calendar and messages and destroyed before them.
    ScriptTestEnvironment env;
    EndHost host;
    ScriptManager scripts;
    SLDateTime calendar{1, 12, 1941, 0, 0, 0};
    EndMessages messages;
    SLMainAI ai;
};

// Runs at scale 1 whatever the calendar says, so a paused calendar doesn't show in this clock.
struct EveryMinute : SLGameClock
{
    std::int32_t getScale() const override { return 1; }
    double getGameDuration() const override { return 1.0; }
};

// A minute a frame at the calendar's speed, so a script can pause it.
struct CalendarMinute : SLGameClock
{
    // Asks the global calendar on each call, so a scale that a script sets in the middle of an
    // update is seen by the next question.
    std::int32_t getScale() const override { return theSLDateTime->getScale(); }
    double getGameDuration() const override { return 1.0; }
};
}

TEST(SLMainAIEnd, theDefeatedSideDecidesTextMusicAndCredits)
{
    // `beaten` is the player whose function returns `key`; `text`, `music` and `credits` are what
    // the player named `local` must get. For usa against a japan answering
    // IDS_MainJapanDefeatCondition, that is the USA victory text, USA_Win and the Credits page.
    struct Case
    {
        const char* local;
        const char* beaten;
        const char* key;
        const char16_t* text;
        const char* music;   // empty: no music change
        bool credits;
    };
    const std::string path = "Loader.Media.BackgroundMusic.";
    // The default key turns into the default victory text when the other side returns it. The last
    // two rows are the odd ones: an unknown key is shown as it is, without music or credits, and a
    // victory key from the local player's own function changes the music but opens no page.
    const Case cases[] = {
        {"usa", "japan", "IDS_MainJapanDefeatCondition", u"long IDS_MainUSAVictoryCondition", "USA_Win", true},
        {"japan", "usa", "IDS_MainUSADefeatCondition", u"long IDS_MainJapanVictoryCondition", "JAP_Win", true},
        {"japan", "japan", "IDS_MainJapanDefeatCondition", u"long IDS_MainJapanDefeatCondition", "JAP_Lose", false},
        {"usa", "usa", "IDS_MainUSADefeatCondition", u"long IDS_MainUSADefeatCondition", "USA_Lose", false},
        {"usa", "usa", "IDS_DefaultDefeatCondition", u"long IDS_DefaultDefeatCondition", "USA_Lose", false},
        {"japan", "japan", "IDS_DefaultDefeatCondition", u"long IDS_DefaultDefeatCondition", "JAP_Lose", false},
        {"japan", "usa", "IDS_DefaultDefeatCondition", u"long IDS_DefaultVictoryCondition", "JAP_Win", true},
        {"usa", "japan", "IDS_DefaultDefeatCondition", u"long IDS_DefaultVictoryCondition", "USA_Win", true},
        {"usa", "japan", "IDS_SomethingElse", u"long IDS_SomethingElse", "", false},
        {"usa", "usa", "IDS_MainUSAVictoryCondition", u"long IDS_MainUSAVictoryCondition", "USA_Win", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.local) + " local, " + c.beaten + " answers " + c.key);
        // Each row gets its own world, so recorded texts and a war already over don't reach the
        // next row.
        EndWorld world(c.local);
        world.answer(c.beaten, c.key);
        world.ai.checkOnEnd();
        EXPECT_TRUE(world.ai.isGameOver());
        EXPECT_EQ(std::vector<StringW>{c.text}, world.messages.texts);
        // An empty `music` must mean that no call was made, so the expected value is an empty
        // vector and not one holding the bare path.
        EXPECT_EQ(std::string(c.music).empty() ? std::vector<std::string>{}
                                               : std::vector<std::string>{path + c.music},
                  world.host.music);
        EXPECT_EQ(c.credits ? std::vector<std::string>{"Credits"} : std::vector<std::string>{}, world.host.pages);
        EXPECT_EQ(0, world.calendar.getScale());
    }
}

// Both functions still return their first key, 'NoDefeat', so nothing may be shown or played and
// the calendar keeps its scale of 2.
TEST(SLMainAIEnd, noDefeatAnywhereChangesNothing)
{
    EndWorld world;
    world.ai.checkOnEnd();
    EXPECT_FALSE(world.ai.isGameOver());
    EXPECT_TRUE(world.messages.texts.empty());
    EXPECT_TRUE(world.host.music.empty());
    EXPECT_EQ(2, world.calendar.getScale());
}

TEST(SLMainAIEnd, aPausedCalendarStaysPausedAndLaterFramesRunNothing)
{
    EndWorld world;
    world.calendar.setTimeScale(0);
    ASSERT_EQ(0, world.calendar.getScale());
    world.answer("japan", "IDS_MainJapanDefeatCondition");
    world.ai.checkOnEnd();
    EXPECT_EQ(0, world.calendar.getScale());
    // The clock passed below runs at scale 1, so a count that stands still can't be put down to
    // that clock.
    const std::uint32_t count = world.ai.getUpdateCount();
    world.ai.update(EveryMinute());
    EXPECT_EQ(count, world.ai.getUpdateCount());
}

// The local player is usa, so player 0's answer gives its own defeat text and player 1's answer
// then gives the victory text. Both bring music, and the later USA_Win is the one that stays.
TEST(SLMainAIEnd, twoSidesBeatenOnOneDayShowBothTextsInIdOrderAndTheLastMusicStays)
{
    EndWorld world;
    world.answer("usa", "IDS_MainUSADefeatCondition");
    world.answer("japan", "IDS_MainJapanDefeatCondition");
    world.ai.checkOnEnd();
    EXPECT_EQ((std::vector<StringW>{u"long IDS_MainUSADefeatCondition", u"long IDS_MainUSAVictoryCondition"}),
              world.messages.texts);
    ASSERT_EQ(2u, world.host.music.size());
    EXPECT_EQ("Loader.Media.BackgroundMusic.USA_Win", world.host.music.back());
}

TEST(SLMainAIEnd, aMissionOrACampaignNotYetStartedChecksNothing)
{
    // The flag does two jobs: true gives a started world in mission mode, false a campaign whose
    // init was never called. Either must keep the planted defeat from being noticed.
    for (const bool mission : {true, false})
    {
        SCOPED_TRACE(mission ? "mission" : "before init");
        EndWorld world("usa", mission);
        world.host.mission = mission;
        world.answer("japan", "IDS_MainJapanDefeatCondition");
        world.ai.checkOnEnd();
        EXPECT_FALSE(world.ai.isGameOver());
        EXPECT_TRUE(world.messages.texts.empty());
    }
}

TEST(SLMainAIEnd, anEmptyOrFailingConditionIsLoggedAndCountsAsNoDefeat)
{
    struct Case
    {
        const char* condition;
        const char* logged;
    };
    // In order: no name at all, a function that doesn't exist, one that raises an error, one that
    // returns a table and one that returns nothing.
    const Case cases[] = {
        {"", "no defeat condition"},
        {"no_such_function", "no_such_function"},
        {"failing_defeat", "failing_defeat"},
        {"table_defeat", "table_defeat"},
        {"nothing_defeat", "nothing_defeat"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.condition);
        EndWorld world;
        ASSERT_EQ(0, world.context().doString("function failing_defeat () error('broken') end "
                                              "function table_defeat () return {} end "
                                              "function nothing_defeat () end"));
        world.ai.getPlayer(0)->setDefeatCondition(c.condition);
        world.ai.checkOnEnd();
        EXPECT_FALSE(world.ai.isGameOver());
        // The log has to name both the condition and the player, or a broken campaign script would
        // be hard to trace.
        EXPECT_TRUE(world.env.log.contains(c.logged));
        EXPECT_TRUE(world.env.log.contains("usa"));
    }
}

TEST(SLMainAIEnd, theDailyCheckRunsOnTheDaysLastMinuteNotBeforeAndTheTasksFollowIt)
{
    EndWorld world;
    world.answer("japan", "IDS_MainJapanDefeatCondition");
    // Whether the war was already decided each time the tasks stepped.
    std::vector<bool> tasksSawTheEnd;
    world.ai.setTasksDailyStep([&world, &tasksSawTheEnd]() { tasksSawTheEnd.push_back(world.ai.isGameOver()); });
    // From 1438 the first update reaches 1439 and must not check. The second reaches 1440, where
    // the check comes first, so the daily tasks already see the war as over.
    world.ai.setUpdateCount(1438);
    world.ai.update(EveryMinute());
    EXPECT_EQ(1439u, world.ai.getUpdateCount());
    EXPECT_FALSE(world.ai.isGameOver());
    EXPECT_TRUE(tasksSawTheEnd.empty());
    world.ai.update(EveryMinute());
    EXPECT_TRUE(world.ai.isGameOver());
    EXPECT_EQ(1u, world.messages.texts.size());
    EXPECT_EQ(std::vector<bool>{true}, tasksSawTheEnd);
}

TEST(SLMainAIEnd, aZoneChangingHandsChecksAtOnceAndTheEndShowsOnce)
{
    EndWorld world;
    world.answer("usa", "IDS_MainUSADefeatCondition");
    // No update runs here, so the end can only come from this call. The single text shows that the
    // change of hands doesn't report it twice.
    world.ai.onZoneOwnerChanged(5, 1);
    EXPECT_TRUE(world.ai.isGameOver());
    EXPECT_EQ(1u, world.messages.texts.size());
}

TEST(SLMainAIEnd, theMoneyRateFollowsTheLocalPlayersNation)
{
    for (const auto& [local, rate] : {std::make_pair("usa", 1.0f), std::make_pair("japan", 4.0f)})
    {
        EndWorld world(local);
        EXPECT_FLOAT_EQ(rate, world.ai.getMoneyRate()) << local;
    }
}

TEST(SLMainAIEnd, aPauseInTheDaysLastMinuteLeavesItsCheckAndTasksToTheResumeNeverSkipped)
{
    // A daily script that pauses the calendar, as a government task's
    // message box does on the day it is set.
    for (const char* pausing : {"usa", "japan"})
    {
        SCOPED_TRACE(pausing);
        EndWorld world;
        world.answer("japan", "IDS_MainJapanDefeatCondition");
        ASSERT_EQ(0, world.context().doString("function pause_daily () sl_set_time_scale (0) end"));
        world.ai.getPlayerByName(pausing)->setGameScript("pause_daily");
        std::vector<std::uint32_t> tasksStepped;
        world.ai.setTasksDailyStep([&world, &tasksStepped]() { tasksStepped.push_back(world.ai.getUpdateCount()); });
        // One minute short of a full day, so the next update opens the day's last minute and runs
        // the pausing script in it.
        world.ai.setUpdateCount(SLMinuteLoop::MINUTES_PER_DAY - 1);
        world.ai.update(CalendarMinute());
        EXPECT_EQ(0, world.calendar.getScale());
        EXPECT_FALSE(world.ai.isGameOver());
        EXPECT_TRUE(tasksStepped.empty());

        // Lifting the pause lets the next update finish the minute that was held open.
        world.calendar.setTimeScale(2);
        world.ai.update(CalendarMinute());
        EXPECT_TRUE(world.ai.isGameOver());
        EXPECT_EQ(1u, world.messages.texts.size());
        // One entry with exactly this count shows that the tasks ran once and in the held minute;
        // had the loop moved on first, the count would be one higher.
        EXPECT_EQ(std::vector<std::uint32_t>{SLMinuteLoop::MINUTES_PER_DAY}, tasksStepped);
    }
}
