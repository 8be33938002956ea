// The entry as the player meets it: the program started in a test
// installation (see TestInstallation.h), its exit code, its message boxes
// (standard error under QM_NONINTERACTIVE) and its log.

#include "CommandLine.h"
#include "GameEntry.h"
#include "InstanceLock.h"
#include "TestInstallation.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Replaces the linked main archive by a sparse file of the given size.
void makeArchive(const TestInstallation& installation, unsigned long long size)
{
    const fs::path archive = installation.path("data/arch0000.qma");
    // The link has to go first: opening the path for writing would follow it and truncate the
    // archive it leads to.
    fs::remove(archive);
    // resize_file needs an existing file, so an empty one is made and closed before it is
    // stretched. No data is written, which lets a file system with sparse files store the size
    // without the blocks.
    std::ofstream(archive).close();
    fs::resize_file(archive, size);
}
}

TEST(GameEntry, secondCopyIsRefused)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    // Removed beforehand so that finding the file absent after the run shows that the refused copy
    // did not write it.
    fs::remove(installation.path("config/machine-values.txt"));
    // The test process plays the first copy by taking the lock file itself. If that failed, a
    // refusal by the started program would prove nothing, hence the ASSERT.
    InstanceLock firstCopy;
    ASSERT_EQ(InstanceLockResult::Acquired,
              firstCopy.acquire(installation.path("config/Corvane_DuplicateCheck.lock").string()));
    const auto outcome = installation.run({});
    EXPECT_EQ(-1, outcome.exitCode);
    EXPECT_NE(std::string::npos, outcome.errors.find("Quillmar: The game is already running.")) << outcome.errors;
    // Nothing else was touched: no log, no machine value.
    EXPECT_FALSE(fs::exists(installation.path("Quillmar.log")));
    EXPECT_FALSE(fs::exists(installation.path("config/machine-values.txt")));
}

TEST(GameEntry, mainArchiveIsCheckedBeforeTheCommandLine)
{
    SKIP_WITHOUT_DISPLAY();
    // The size is used only when present is true. The two wrong sizes lie one byte either side of
    // MAIN_ARCHIVE_SIZE, so a check that only sets a lower or an upper limit would fail one of
    // them.
    struct Case { const char* name; bool present; unsigned long long size; };
    const Case cases[] = {{"missing", false, 0},
                          {"one byte short", true, MAIN_ARCHIVE_SIZE - 1},
                          {"one byte long", true, MAIN_ARCHIVE_SIZE + 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestInstallation installation;
        if (c.present)
            makeArchive(installation, c.size);
        else
            fs::remove(installation.path("data/arch0000.qma"));
        // The option is wrong on purpose: with a good archive -x gives a usage box and exit code
        // 6. Getting -1 and the archive message as the whole error text shows that the archive is
        // checked first and that the command line adds no message of its own.
        const auto outcome = installation.run({"-x"});
        EXPECT_EQ(-1, outcome.exitCode);
        EXPECT_EQ("Error: Game archive is corrupted!\n", outcome.errors);
    }
}

TEST(GameEntry, wrongCommandLineShowsUsageAndExitsWithTheParseResult)
{
    SKIP_WITHOUT_DISPLAY();
    // The exit codes are the kinds of parse failure: 6 for an unknown option, 4 for an option
    // without its mandatory parameter, 8 for a value attached with an equals sign. Cases with a
    // valid switch in front show that it does not hide the later mistake.
    struct Case { std::vector<std::string> arguments; int exitCode; const char* firstLine; };
    const Case cases[] = {
        {{"-x"}, 6, "Usage info: Unknown option: -x\n\nUsage: qm [--activate module_name]"},
        {{"-f", "--activate"}, 4, "Usage info: Mandatory parameter omitted\n\nUsage: qm "},
        {{"--activate=TacticLevel"}, 8,
         "Usage info: Option not understood: --activate=TacticLevel (write it as --activate module_name)\n\n"
         "Usage: qm "},
        {{"-w", "-a=StrategLevel"}, 8,
         "Usage info: Option not understood: -a=StrategLevel (write it as --activate module_name)\n\nUsage: qm "}};
    TestInstallation installation;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.firstLine);
        const auto outcome = installation.run(c.arguments);
        EXPECT_EQ(c.exitCode, outcome.exitCode);
        // Position 0 means that the error text begins with the expected message; text in front of
        // it fails the check just as a missing message does.
        EXPECT_EQ(0u, outcome.errors.find(c.firstLine)) << outcome.errors;
        EXPECT_NE(std::string::npos, outcome.errors.find("Select the game module to be activated first."));
    }
}

TEST(GameEntry, helpPrintsTheUsageAndEndsWithoutStartingTheGame)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    for (const char* asked : {"--help", "-h"})
    {
        SCOPED_TRACE(asked);
        // The help text is expected on standard output, so it is read from output, while errors
        // must stay empty below.
        const auto outcome = installation.run({asked}, "qm");
        EXPECT_EQ(0, outcome.exitCode);
        EXPECT_EQ(0u, outcome.output.find("Usage: qm [--activate module_name]")) << outcome.output;
        for (const char* line : {"-a, --activate", "-h, --help", "Print this text and end.", "-m, --makeCache"})
            EXPECT_NE(std::string::npos, outcome.output.find(line)) << line;
        EXPECT_EQ(std::string::npos, outcome.output.find("qm.exe"));
        // No box, and no game: nothing was logged.
        EXPECT_EQ("", outcome.errors);
        EXPECT_FALSE(fs::exists(installation.path("Quillmar.log")));
    }
}

TEST(GameEntry, anEngineErrorBoxShowsNoSourcePathOfTheBuildWhichTheLogKeeps)
{
    SKIP_WITHOUT_DISPLAY();
    // This file's folder holds the source the program was built from.
    const std::string sourceRoot = fs::path(__FILE__).parent_path().parent_path().parent_path().string();
    TestInstallation installation;
    const auto outcome = installation.run({"-a", "NoSuchModule"});
    EXPECT_EQ(-1, outcome.exitCode);
    EXPECT_NE(std::string::npos,
              outcome.errors.find("An exception has occured!: Game module 'NoSuchModule' is not found! "
                                  "(in GameModuleManager::activate)"))
        << outcome.errors;
    // sourceRoot is three levels above this source file: from src/app/tests/GameEntryTest.cpp the
    // steps lead to tests, app and then src. The two checks after this one also catch a bare file
    // name or a line number that is left without its folder.
    EXPECT_EQ(std::string::npos, outcome.errors.find(sourceRoot)) << outcome.errors;
    EXPECT_EQ(std::string::npos, outcome.errors.find(".cpp")) << outcome.errors;
    EXPECT_EQ(std::string::npos, outcome.errors.find("line ")) << outcome.errors;
    // The place of the error is not lost, only kept out of the box: the log must still name the
    // source file.
    EXPECT_NE(std::string::npos, installation.log().find("GameModuleManager.cpp"));
}

TEST(GameEntry, argumentsAreJoinedSoThatTheParserSeesEachWhole)
{
    // Describes the joining rules by example. The program name is dropped, an argument with white
    // space or no characters is put in quotes, and others stay bare. Quotes inside an argument are
    // left out, so say "hi" becomes "say hi" and cannot end the quoted value early.
    struct Case { std::vector<const char*> argv; const char* line; };
    const Case cases[] = {{{"qm"}, ""},
                          {{"qm", "-w", "-c"}, "-w -c"},
                          {{"qm", "-a", "Main Menu"}, "-a \"Main Menu\""},
                          {{"qm", "--environment", "tab\there"}, "--environment \"tab\there\""},
                          {{"qm", "-a", ""}, "-a \"\""},
                          {{"qm", "-a", "say \"hi\""}, "-a \"say hi\""},
                          {{"qm", "-a", "two\nlines"}, "-a \"two\nlines\""},
                          {{"qm", "-a", "cr\rvt\vff\f"}, "-a \"cr\rvt\vff\f\""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.line, joinArguments(static_cast<int>(c.argv.size()), c.argv.data()));
    }
}

TEST(GameEntry, anArgumentWithALineBreakIsOneValueToTheParser)
{
    // Follows joinArguments with a real parse, because the quoting is only of use if the parser
    // honours it. The switch after the value shows that parsing goes on correctly behind the line
    // break.
    const char* const argv[] = {"qm", "-a", "Main\nMenu", "-w"};
    CommandLine line;
    const CommandLine::ParamOptionRef activate = line.addParamOption("a", "activate", "module", false);
    const CommandLine::ParameterRef name = activate->addParameter("module_name", true);
    line.addSwitch("w", "windowed", "window", false);
    // The count of 4 includes the program name, which joinArguments skips. Kind 0 is the
    // successful result, in contrast to the failure kinds that become exit codes above.
    ASSERT_EQ(0, line.parse(joinArguments(4, argv))->kind);
    // If the line break separated words, Main and Menu would not arrive as one value. The ASSERT
    // also guards the access to value 0 that follows.
    ASSERT_EQ(1u, name->getValueCount());
    EXPECT_EQ("Main\nMenu", name->getValue(0));
}

TEST(GameEntry, moduleNameWithABlankReachesTheModuleManagerWhole)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    // No module has this name, so the run is meant to fail; the error is used to read back the
    // name as the module manager received it, with the blank still inside.
    const auto outcome = installation.run({"-a", "Main Menu"});
    EXPECT_EQ(-1, outcome.exitCode);
    EXPECT_EQ(std::string::npos, outcome.errors.find("Too many parameters")) << outcome.errors;
    EXPECT_NE(std::string::npos, outcome.errors.find("Game module 'Main Menu' is not found!")) << outcome.errors;
}

TEST(GameEntry, testModuleRendersFramesAndTheProgramEndsNormally)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    // The script both starts the module and ends the program: it calls shutdown when n is 5, and
    // the log must then report 5 rendered frames. Without that call nothing in the script would
    // end the run.
    installation.setInitScript("activate_game_module ('TestModule')\n"
                               "function on_test_frame (n) if n == 5 then shutdown () end end\n");
    const auto outcome = installation.run({"-w"});
    EXPECT_EQ(0, outcome.exitCode) << outcome.errors;
    const std::string log = installation.log();
    // Each entry is searched for on its own, so this proves that the steps were logged but not
    // their order.
    for (const char* line : {"RootPtr", "currentcfg", "setupResources", "gameparams", "initRenderSystem",
                             "eventProcessor", "GameModuleManager", "QuillmarApplication::setup end: ",
                             "Windowed mode was chosen by command line option.",
                             "Game module 'TestModule' activated", "TestModule::activate: scene ready",
                             "TestModule::deactivate: frames rendered: 5",
                             "Game module 'TestModule' deactivated", "shutdown.lua: main loop ended"})
        EXPECT_NE(std::string::npos, log.find(line)) << line;
}

TEST(GameEntry, moduleNamedOnTheCommandLineStartsFirst)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    // Unlike the other scripts this one does not activate a module, so frames can only come from
    // the module named by -a.
    installation.setInitScript("function on_test_frame (n) if n == 2 then shutdown () end end\n");
    const auto outcome = installation.run({"-a", "TestModule"});
    EXPECT_EQ(0, outcome.exitCode) << outcome.errors;
    EXPECT_NE(std::string::npos, installation.log().find("TestModule::deactivate: frames rendered: 2"));
}

TEST(GameEntry, gameWithoutSoundDeviceRunsSilent)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    installation.setInitScript("activate_game_module ('TestModule')\n"
                               "function on_test_frame (n) if n == 2 then shutdown () end end\n");
    // ALSOFT_DRIVERS tells OpenAL Soft which back ends to try; a name that does not exist leaves
    // it without a device even on a machine that has sound. The program name is spelled out
    // because the environment is the third argument.
    const auto outcome = installation.run({}, "qm_testmodule", {"ALSOFT_DRIVERS=no-such-driver"});
    EXPECT_EQ(0, outcome.exitCode) << outcome.errors;
    const std::string log = installation.log();
    EXPECT_NE(std::string::npos, log.find("the game runs silent"));
    EXPECT_NE(std::string::npos, log.find("TestModule::deactivate: frames rendered: 2"));
}

TEST(GameEntry, fullScreenWinsOverWindowed)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    installation.setInitScript("activate_game_module ('TestModule')\n"
                               "function on_test_frame (n) if n == 2 then shutdown () end end\n");
    // Windowed mode is named last, so a rule by which the last option wins would choose it and
    // fail the test.
    const auto outcome = installation.run({"-f", "-w"});
    EXPECT_EQ(0, outcome.exitCode) << outcome.errors;
    const std::string log = installation.log();
    EXPECT_NE(std::string::npos, log.find("Full screen mode was chosen by command line option."));
    EXPECT_EQ(std::string::npos, log.find("Windowed mode was chosen"));
}

TEST(GameEntry, failingSetUpEndsWithMinusOneAndTheLogNamesTheStep)
{
    SKIP_WITHOUT_DISPLAY();
    // Each case replaces one piece of text in gamecfg.xml, from by to, so that one step of the
    // set-up no longer finds what it needs. The box is the same for all three; only the log line
    // tells the steps apart.
    struct Case { const char* name; std::string from; std::string to; const char* logLine; };
    const Case cases[] = {
        {"no render-system settings", "name=\"Direct3D9\"", "name=\"Direct3D8\"",
         "Rendering system config is not found: Direct3D9"},
        {"no game parameters", "res://GameParams.xml", "res://NoGameParams.xml", "Can't read game parameters!!!"},
        {"no resources", "name=\"Resources\"", "name=\"NoResources\"",
         "There are no resources defined in config file."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new installation for each case, since the edit stays in the file and an earlier fault
        // could otherwise stop the set-up before the one under test.
        TestInstallation installation;
        installation.editConfig("gamecfg.xml", c.from, c.to);
        const auto outcome = installation.run({});
        EXPECT_EQ(-1, outcome.exitCode);
        EXPECT_NE(std::string::npos,
                  outcome.errors.find("Ouch!: An error has encountered while setting up the application.\n"
                                      "See log for details."))
            << outcome.errors;
        EXPECT_NE(std::string::npos, installation.log().find(c.logLine)) << c.logLine;
    }
}

TEST(GameEntry, startWithoutADisplayEndsWithTheSetUpFailureBox)
{
    // Needs no display: it is about having none.
    for (const char* program : {"qm", "qm_testmodule"})
    {
        SCOPED_TRACE(program);
        TestInstallation installation;
        // DISPLAY is given without an equals sign and value, unlike the ALSOFT_DRIVERS entry
        // above: here the variable is to be absent from the program's environment.
        const auto outcome = installation.run({"-w"}, program, {"DISPLAY"});
        EXPECT_EQ(-1, outcome.exitCode);
        EXPECT_NE(std::string::npos,
                  outcome.errors.find("Ouch!: An error has encountered while setting up the application.\n"
                                      "See log for details."))
            << outcome.errors;
        EXPECT_NE(std::string::npos, installation.log().find("set-up stopped: ")) << installation.log();
    }
}

TEST(GameEntry, missingConfigurationFailsTheSetUp)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    fs::remove(installation.path("config/gamecfg.xml"));
    const auto outcome = installation.run({});
    EXPECT_EQ(-1, outcome.exitCode);
    EXPECT_NE(std::string::npos, installation.log().find("Can't read config!!!"));
}

TEST(GameEntry, unknownModuleEndsTheProgramWithMinusOne)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    // Here the init script asks for the unknown module, not the command line, so the error has to
    // travel out of a script call and still end the program with -1.
    installation.setInitScript("activate_game_module ('Nowhere')\n");
    const auto outcome = installation.run({});
    EXPECT_EQ(-1, outcome.exitCode);
    EXPECT_NE(std::string::npos, outcome.errors.find("An exception has occured!: "));
    EXPECT_NE(std::string::npos, outcome.errors.find("Game module 'Nowhere' is not found!"));
}

TEST(GameEntry, stagedGameStartsAndEndsOnTheSampleData)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    // The sample opens on the main menu, which stays until the player
    // leaves: a close request ends it as closing the window does.
    const pid_t game = installation.start({"-w"}, "qm");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Waits for the menu, looking every 100 ms. An early end of the program or the limit of 120
    // seconds also stops the loop, so a broken start cannot hang the test; the checks below then
    // report what went wrong.
    while (installation.log().find("Game module 'MainMenu' activated") == std::string::npos &&
           !TestInstallation::hasEnded(game) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(game, SIGTERM);
    // Exit code 0 and the shutdown.lua line need an orderly end. The default action of SIGTERM
    // would kill the process with neither, so the program has to turn the signal into a close
    // request.
    const auto outcome = installation.finishWithin(game, std::chrono::seconds(60));
    EXPECT_EQ(0, outcome.exitCode) << outcome.errors;
    const std::string log = installation.log();
    EXPECT_NE(std::string::npos, log.find("init.lua: application set up"));
    EXPECT_NE(std::string::npos, log.find("Game module 'MainMenu' activation has been requested.")) << log;
    EXPECT_NE(std::string::npos, log.find("shutdown.lua: main loop ended"));
    // The configuration tool's display options reach the window.
    EXPECT_NE(std::string::npos, log.find("VSync = No"));
    EXPECT_NE(std::string::npos, log.find("Anti aliasing = None"));
    // A first run has no console history yet and says nothing about it; the
    // history's folder is made when it is saved.
    EXPECT_EQ(std::string::npos, log.find("console history...")) << log;
    EXPECT_EQ(std::string::npos, log.find("Cannot open XML file '../data/modules/common/ConsoleHistory")) << log;
    EXPECT_TRUE(fs::exists(installation.path("data/modules/common/ConsoleHistory.xgz")));
}

TEST(GameEntry, chosenProfileAndScriptKeyBindingsLastAcrossTwoRuns)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    // The profile is logged before Pilot is chosen, so the first run shows an empty name and the
    // second can show Pilot only if the choice was saved. The key goes down at n 3 and up at n 8,
    // and shutdown waits until n 12, which leaves frames in between for the binding to fire.
    installation.setInitScript("activate_game_module ('TestModule')\n"
                               "bind_key (KC_F5, \"log_message ('F5 binding fired')\", 0)\n"
                               "function on_test_frame (n)\n"
                               "  if n == 1 then\n"
                               "    log_message ('profile at start: [' .. test_current_profile () .. ']')\n"
                               "    test_choose_profile ('Pilot')\n"
                               "  end\n"
                               "  if n == 3 then test_key (KC_F5, true) end\n"
                               "  if n == 8 then test_key (KC_F5, false) end\n"
                               "  if n == 12 then shutdown () end\n"
                               "end\n");
    const auto first = installation.run({"-w"});
    ASSERT_EQ(0, first.exitCode) << first.errors;
    std::string log = installation.log();
    EXPECT_NE(std::string::npos, log.find("profile at start: []")) << log;
    EXPECT_NE(std::string::npos, log.find("F5 binding fired"));

    // Runs in the same installation without resetting it, since the files left by the first run
    // are what carries the profile over.
    const auto second = installation.run({"-w"});
    ASSERT_EQ(0, second.exitCode) << second.errors;
    log = installation.log();
    EXPECT_NE(std::string::npos, log.find("profile at start: [Pilot]")) << log;
    EXPECT_NE(std::string::npos, log.find("F5 binding fired"));
}

TEST(GameEntry, stagedMainArchiveTakesAlmostNoDiskSpace)
{
    struct stat info;
    // stat follows a link, so the archive itself is measured. QM_STAGE_DIR has to be a string
    // literal, because it is joined to the path at compile time.
    ASSERT_EQ(0, ::stat(QM_STAGE_DIR "/data/arch0000.qma", &info));
    EXPECT_EQ(MAIN_ARCHIVE_SIZE, static_cast<unsigned long long>(info.st_size));
    // st_size is the apparent length, while st_blocks counts the space really allocated, here in
    // units of 512 bytes. The limit of 16 MiB equals 32768 such blocks; an archive stored without
    // holes would exceed it if its full size is larger than that.
    EXPECT_LT(static_cast<long long>(info.st_blocks) * 512, 16LL * 1024 * 1024);
}
