// Map scripts that fail or never end, and the game asked to close by a
// signal, on the staged game program in test installations (see
// TestInstallation.h).  The sample map's script is replaced through the
// sample mod's folder, whose files come before the archives'.

#include "ListedSampleMaps.h"
#include "TestInstallation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace
{
const char* const LIMIT_SETTING = "<float name=\"ScriptTimeLimit\" value=\"30\" />";
const char* const SHORT_LIMIT_SETTING = "<float name=\"ScriptTimeLimit\" value=\"2\" />";
const std::string MAP_FAILED = "ERROR: In function TacticLevelModule::loadMap: tl_load_map failed for the map "
                               "'sample_isle': res://tl_init.lua:";
const std::string OVER_LIMIT = "stopped: the script ran longer than its limit of 2 seconds";
const std::string ACTIVATED = "GameModuleManager::start: Game module 'TacticLevel' activated";
const char* const NO_LIMIT_SETTING = "<float name=\"ScriptTimeLimit\" value=\"0\" />";
const char* const BUDGET_SETTING = "<float name=\"ScriptMemoryLimit\" value=\"256\" />";
const char* const SMALL_BUDGET_SETTING = "<float name=\"ScriptMemoryLimit\" value=\"64\" />";
// Backtracks for longer than the universe has existed, inside one call.
const char* const STUCK_PATTERN = "string.find (string.rep ('a', 60), string.rep ('a*', 30) .. 'b')";
// How long the game may take to reach a point of its start on a loaded machine.
const auto START_WAIT = std::chrono::seconds(90);

void replaceMapScript(const TestInstallation& installation, const std::string& lua)
{
    const fs::path mods = installation.path("data/mods");
    fs::remove(mods);   // the link to the stage's folder
    fs::create_directories(mods / "SampleMod");
    TestInstallation::write(mods / "SampleMod" / "sample_isle.lua", lua);
}

// True once the log holds `text`; false when the program ended or the wait
// ran out first.
bool waitForLog(const TestInstallation& installation, pid_t child, const std::string& text)
{
    const auto end = std::chrono::steady_clock::now() + START_WAIT;
    while (std::chrono::steady_clock::now() < end)
    {
        if (installation.log().find(text) != std::string::npos)
            return true;
        if (TestInstallation::hasEnded(child))
            return installation.log().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Waits for the program's end; one that is still there after the wait (it
// hangs, as the game once did in a map script that never ended) is killed so
// that the test can report it.
TestInstallation::Outcome finishOrKill(const TestInstallation& installation, pid_t child)
{
    return installation.finishWithin(child, START_WAIT);
}

TestInstallation::Outcome signalAndFinish(const TestInstallation& installation, pid_t child, int signal)
{
    ::kill(child, signal);
    return finishOrKill(installation, child);
}

// Where the log reports the map's failure with `error`, whichever line of
// tl_init.lua the require stands on; npos when it does not.
std::size_t findMapFailure(const std::string& log, const std::string& error)
{
    for (std::size_t at = log.find(MAP_FAILED); at != std::string::npos; at = log.find(MAP_FAILED, at + 1))
    {
        const std::string line = log.substr(at, log.find('\n', at) - at);
        if (line.find(": require: " + error) != std::string::npos)
            return at;
    }
    return std::string::npos;
}

// Starts the battle on the sample map with its script replaced, and waits
// until the battle is activated or the game has ended.
pid_t startBattle(const TestInstallation& installation, const std::string& lua, bool& activated)
{
    replaceMapScript(installation, lua);
    const pid_t game = installation.start({"-w", "-a", "TacticLevel"}, "qm");
    activated = game > 0 && waitForLog(installation, game, ACTIVATED);
    return game;
}

int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}
}

TEST(StagedScriptStop, cacheCreationCountsAMapWhoseScriptFailsAsFailedAndNamesItsFile)
{
    SKIP_WITHOUT_DISPLAY();
    struct Case { const char* what; const char* script; std::string error; };
    const Case cases[] = {
        {"run-time error", "-- the sample map, broken\nerror ('no island today')",
         "res://sample_isle.lua:2: no island today"},
        {"syntax error", "x = = 1", "res://sample_isle.lua:1: unexpected symbol near '='"},
        {"call of nothing", "\n\nbuild_island ()", "res://sample_isle.lua:3: attempt to call global 'build_island'"},
        {"never ends", "local n = 0\nwhile true do n = n + 1 end", "res://sample_isle.lua:2: " + OVER_LIMIT},
        {"never ends, catching", "while true do\npcall (function () while true do end end)\nend",
         "res://sample_isle.lua:"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestInstallation installation;
        replaceMapScript(installation, c.script);
        installation.editConfig("gamecfg.xml", LIMIT_SETTING, SHORT_LIMIT_SETTING);
        const TestInstallation::Outcome outcome = finishOrKill(installation, installation.start({"-m"}, "qm"));
        EXPECT_EQ(1, outcome.exitCode) << outcome.errors;
        const std::string log = installation.log();
        EXPECT_NE(std::string::npos, findMapFailure(log, c.error)) << log;
        EXPECT_NE(std::string::npos, log.find("the map sample_isle could not be built; its cache is not made"));
        // The other listed maps stand on the island's ground, not on the
        // sample map's script: they are built.
        EXPECT_NE(std::string::npos,
                  log.find("cache creation failed for 1 of " + std::to_string(listedSampleMaps().size()) + " maps"));
        EXPECT_EQ(1, count(log, "could not be built; its cache is not made"));
        EXPECT_EQ(std::string::npos, log.find("finish create cache for all maps"));
    }
}

TEST(StagedScriptStop, aMapScriptThatNeverEndsIsStoppedAndTheBattleGoesOnUntilSigterm)
{
    SKIP_WITHOUT_DISPLAY();
    struct Case { const char* what; std::string script; };
    const Case cases[] = {
        {"a loop", "-- a map that never ends\nwhile true do end\n"},
        {"one pattern", std::string("-- a map stuck in one call\n") + STUCK_PATTERN},
        {"a pattern in a replacement function",
         "-- a map stuck in one call\nlocal s = ('x'):gsub ('x', function () return " + std::string(STUCK_PATTERN) +
             " end)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestInstallation installation;
        installation.editConfig("gamecfg.xml", LIMIT_SETTING, SHORT_LIMIT_SETTING);
        bool running = false;
        const pid_t game = startBattle(installation, c.script, running);
        // Some frames of the battle, then the signal.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const TestInstallation::Outcome outcome = signalAndFinish(installation, game, SIGTERM);
        const std::string log = installation.log();
        ASSERT_TRUE(running) << log;
        EXPECT_EQ(0, outcome.exitCode) << outcome.errors;
        EXPECT_NE(std::string::npos, findMapFailure(log, "res://sample_isle.lua:2: " + OVER_LIMIT)) << log;
        EXPECT_LT(log.find(MAP_FAILED), log.find(ACTIVATED));
        // Closed as closing the window closes it: the battle ends and the
        // shutdown script runs.
        EXPECT_EQ(1, count(log, "QuillmarApplication::captureInput: a close signal ends the game")) << log;
        EXPECT_NE(std::string::npos, log.find("Game module 'TacticLevel' deactivated"));
        EXPECT_NE(std::string::npos, log.find("shutdown.lua: main loop ended"));
    }
}

TEST(StagedScriptStop, aSignalWhileAMapScriptHangsTheLoadingScreenEndsTheGameCleanly)
{
    SKIP_WITHOUT_DISPLAY();
    // A loop of instructions, and one call that never returns.
    for (const std::string& script : {std::string("while true do end\n"), std::string(STUCK_PATTERN) + "\n"})
        for (int signal : {SIGTERM, SIGINT})
        {
            SCOPED_TRACE(script);
            SCOPED_TRACE(signal);
            TestInstallation installation;
            // The default limit is far longer than the test waits.
            replaceMapScript(installation, script);
            const pid_t game = installation.start({"-w", "-a", "TacticLevel"}, "qm");
            ASSERT_GT(game, 0);
            const bool loading = waitForLog(installation, game, "tl_load_map: sample_isle");
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const TestInstallation::Outcome outcome = signalAndFinish(installation, game, signal);
            const std::string log = installation.log();
            ASSERT_TRUE(loading) << log;
            EXPECT_EQ(0, outcome.exitCode) << outcome.errors;
            EXPECT_NE(std::string::npos,
                      findMapFailure(log, "res://sample_isle.lua:1: stopped: the game is closing"))
                << log;
            EXPECT_EQ(std::string::npos, log.find("ran longer than its limit"));
            EXPECT_EQ(1, count(log, "a close signal ends the game"));
            EXPECT_NE(std::string::npos, log.find("Game module 'TacticLevel' deactivated"));
            EXPECT_NE(std::string::npos, log.find("shutdown.lua: main loop ended"));
        }
}

TEST(StagedScriptStop, whereNothingLooksTheGraceEndsTheGameAndASecondSignalEndsItAtOnce)
{
    SKIP_WITHOUT_DISPLAY();
    struct Case { const char* what; int signals; int exitCode; const char* said; };
    const Case cases[] = {
        {"one signal", 1, 128 + SIGALRM, "the game did not close in time after a close signal"},
        {"two signals", 2, 128 + SIGTERM, "a second close signal ends the game at once"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestInstallation installation;
        installation.editConfig("gamecfg.xml", LIMIT_SETTING, NO_LIMIT_SETTING);
        // Opening a pipe that no one writes to blocks in the system, where no
        // watch looks.
        const std::string pipe = installation.path("blocks.fifo").string();
        ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
        replaceMapScript(installation, "io.open ('" + pipe + "', 'r')\n");
        const pid_t game = installation.start({"-w", "-a", "TacticLevel"}, "qm");
        ASSERT_GT(game, 0);
        const bool loading = waitForLog(installation, game, "tl_load_map: sample_isle");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        for (int i = 0; i < c.signals; ++i)
        {
            ::kill(game, SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        // Generous beside the grace; the blocked open never ends by itself.
        const TestInstallation::Outcome outcome = installation.finishWithin(game, std::chrono::seconds(45));
        ASSERT_TRUE(loading) << installation.log();
        // The outcome reads the exit status as a signed byte.
        EXPECT_EQ(static_cast<signed char>(c.exitCode), outcome.exitCode) << outcome.errors;
        EXPECT_NE(std::string::npos, outcome.errors.find(c.said)) << outcome.errors;
    }
}

TEST(StagedScriptStop, aMapScriptOverTheMemoryBudgetIsStoppedNamingItsFileAndTheBattleGoesOn)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    installation.editConfig("gamecfg.xml", BUDGET_SETTING, SMALL_BUDGET_SETTING);
    // Four hundred megabytes kept, where the budget is 64.
    bool activated = false;
    const pid_t game = startBattle(installation,
                                   "local mb = string.rep ('x', 1024 * 1024)\nlocal kept = {}\n"
                                   "for i = 1, 400 do kept[i] = mb .. i end\n",
                                   activated);
    const TestInstallation::Outcome outcome = signalAndFinish(installation, game, SIGTERM);
    const std::string log = installation.log();
    ASSERT_TRUE(activated) << log;
    EXPECT_EQ(0, outcome.exitCode) << outcome.errors;
    const std::size_t failure = log.find(MAP_FAILED);
    ASSERT_NE(std::string::npos, failure) << log;
    const std::string line = log.substr(failure, log.find('\n', failure) - failure);
    EXPECT_NE(std::string::npos, line.find("res://sample_isle.lua")) << line;
    EXPECT_NE(std::string::npos, line.find("stopped: the script went over its memory budget of 64 MB")) << line;
    EXPECT_EQ(1, count(log, "a close signal ends the game"));
    EXPECT_NE(std::string::npos, log.find("shutdown.lua: main loop ended"));
}

TEST(StagedScriptStop, aTimerThatNeverEndsIsStoppedAtTheLimitAndTheBattleGoesOn)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    installation.editConfig("gamecfg.xml", LIMIT_SETTING, SHORT_LIMIT_SETTING);
    bool activated = false;
    const pid_t game = startBattle(
        installation, "-- a map leaves a timer behind\nadd_timer ('while true do end', 2, false)\n", activated);
    // Two seconds of battle, two of the timer's loop, and room for a loaded machine.
    const bool stopped = activated && waitForLog(installation, game, OVER_LIMIT);
    const TestInstallation::Outcome outcome = signalAndFinish(installation, game, SIGTERM);
    const std::string log = installation.log();
    ASSERT_TRUE(activated) << log;
    EXPECT_TRUE(stopped) << log;
    EXPECT_NE(std::string::npos, log.find("res://sample_isle.lua:2 (timer):1: " + OVER_LIMIT)) << log;
    // The frame loop went on: it took the signal and ended the battle.
    EXPECT_EQ(0, outcome.exitCode) << outcome.errors;
    EXPECT_EQ(1, count(log, "a close signal ends the game"));
    EXPECT_NE(std::string::npos, log.find("Game module 'TacticLevel' deactivated"));
}
