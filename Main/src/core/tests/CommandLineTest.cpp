/*
 * Checks how one line of text becomes set options, parameter values and a numbered result, and how
 * the usage and error texts are built. Most tests make a fresh GameOptions, parse a string with
 * its line, and then question that same line, or the references stored beside it, about the
 * outcome. The parse has to come first, because isSet and getValue answer from it. Other tests
 * build a bare CommandLine, to try what the game's set lacks: mandatory options, positional
 * parameters, a key registered twice and an option without a long name.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
// The game's own options, as the program entry declares them.
struct GameOptions
{
    // The references stored here are the handles which the tests later pass to isSet or read
    // values from. The last argument of each option is false, so an empty line parses with kind 0.
    // The true given to the two parameters binds only once their option is typed: "-a" alone
    // fails, while a line without -a is fine.
    GameOptions()
    {
        nocheck = line.addSwitch("n", "nocheck", "Disable system checking.", false);
        fullscreen = line.addSwitch(
            "f", "fullscreen", "Run in fullscreen mode regardless of configuration settings.", false);
        windowed = line.addSwitch(
            "w", "windowed", "Run in windowed mode regardless of configuration settings.", false);
        console = line.addSwitch("c", "console", "Run with console support.", false);
        activate = line.addParamOption("a", "activate",
                                       "Select the game module to be activated first.", false);
        moduleName = activate->addParameter("module_name", true);
        editor = line.addSwitch("e", "editor",
                                "Run in editor mode. Now working for tactic level only. Sorry.", false);
        makeCache = line.addSwitch("m", "makeCache", "Create cache for all the tactic maps.", false);
        // With an empty short key this option can be reached by its long name only, and the usage
        // text starts its row with "--environment".
        environment = line.addParamOption(
            "", "environment", "Select the environment to be loaded when tactic level starts.", false);
        environmentName = environment->addParameter("environment_name", true);
    }

    // Each GameOptions has its own line, so nothing parsed in one case can show up in the next.
    CommandLine line;
    CommandLine::OptionRef nocheck, fullscreen, windowed, console, editor, makeCache;
    CommandLine::ParamOptionRef activate, environment;
    CommandLine::ParameterRef moduleName, environmentName;
};
}

TEST(CommandLine, resultKindsAndTexts)
{
    // The kinds met here are 0 for success, 4 for a missing value, 5 for a bare dash, 6 for an
    // unknown key, 7 for a word with no place to go and 8 for a value glued on with a sign. In
    // this table resultText holds the offending piece for kinds 6 and 8 and is empty otherwise.
    struct Case { const char* text; int kind; const char* resultText; const char* message; };
    // "-fw" is not two switches: letters after a short key count as its value, as in
    // "-aTacticLevel", and a switch takes none, hence kind 7. For kind 8 the reported piece ends
    // at the first blank even inside quotes, so --environment="Arctic night" is reported as
    // --environment="Arctic. The hint names the option by its long name even when the short key
    // was typed.
    const Case cases[] = {
        {"", 0, "", ""},
        {"   \t ", 0, "", ""},
        {"-f -w --console", 0, "", ""},
        {"-a MainMenu", 0, "", ""},
        {"-", 5, "", "Incomplete option"},
        {"--", 5, "", "Incomplete option"},
        {"-f -", 5, "", "Incomplete option"},
        {"-=x", 5, "", "Incomplete option"},
        {"--=x", 5, "", "Incomplete option"},
        {"-x", 6, "-x", "Unknown option: -x"},
        {"--Fullscreen", 6, "--Fullscreen", "Unknown option: --Fullscreen"},
        {"-fw", 7, "", "Too many parameters"},
        {"stray", 7, "", "Too many parameters"},
        {"-a", 4, "", "Mandatory parameter omitted"},
        {"--activate", 4, "", "Mandatory parameter omitted"},
        {"-a TacticLevel -a MainMenu", 7, "", "Too many parameters"},
        // A value due but another option in its place: the value is missing.
        {"-a -c", 4, "", "Mandatory parameter omitted"},
        // A value glued to its option is no value beginning with "=".
        {"--activate=TacticLevel", 8, "--activate=TacticLevel",
         "Option not understood: --activate=TacticLevel (write it as --activate module_name)"},
        {"-w --activate=TacticLevel -c", 8, "--activate=TacticLevel",
         "Option not understood: --activate=TacticLevel (write it as --activate module_name)"},
        {"-a=TacticLevel", 8, "-a=TacticLevel",
         "Option not understood: -a=TacticLevel (write it as --activate module_name)"},
        {"--activate:TacticLevel", 8, "--activate:TacticLevel",
         "Option not understood: --activate:TacticLevel (write it as --activate module_name)"},
        {"--environment=\"Arctic night\"", 8, "--environment=\"Arctic",
         "Option not understood: --environment=\"Arctic (write it as --environment environment_name)"},
        {"--fullscreen=yes", 8, "--fullscreen=yes", "Option not understood: --fullscreen=yes (write it as --fullscreen)"},
        {"-f=1", 8, "-f=1", "Option not understood: -f=1 (write it as --fullscreen)"},
        {"--activate= TacticLevel", 8, "--activate=", "Option not understood: --activate= (write it as --activate module_name)"},
        // An unknown key stays unknown, whatever follows it.
        {"--nothing=x", 6, "--nothing", "Unknown option: --nothing"},
        // A short key's letters may still run on into its value.
        {"-aTacticLevel", 0, "", ""},
        {"-a TacticLevel=1", 0, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        GameOptions options;
        CommandLine::ResultRef result = options.line.parse(c.text);
        EXPECT_EQ(c.kind, result->kind);
        EXPECT_EQ(c.resultText, result->text);
        // describe gets nothing but the result, so the hint about the right spelling must travel
        // in it beside kind and text.
        EXPECT_EQ(c.message, CommandLine::describe(*result));
    }
}

TEST(CommandLine, anErrorLeavesNothingSet)
{
    // The two good switches stand before the bad one. If options were marked while the text was
    // still being read, both would remain set after the error with kind 6.
    GameOptions options;
    ASSERT_EQ(6, options.line.parse("-f -c -x")->kind);
    EXPECT_FALSE(options.line.isSet(options.fullscreen));
    EXPECT_FALSE(options.line.isSet(options.console));
}

TEST(CommandLine, switchesAreSetByEitherName)
{
    // One switch is typed by its short key and the other by its long name. The two left out are
    // checked as well, so marking too much would also fail.
    GameOptions options;
    ASSERT_EQ(0, options.line.parse("-f --console")->kind);
    EXPECT_TRUE(options.line.isSet(options.fullscreen));
    EXPECT_TRUE(options.line.isSet(options.console));
    EXPECT_FALSE(options.line.isSet(options.windowed));
    EXPECT_FALSE(options.line.isSet(options.nocheck));
}

TEST(CommandLine, parameterValuesAndQuoting)
{
    // A quote has meaning only at the start of a value: ab"cd keeps its quote as an ordinary
    // character. An opening quote without a partner runs to the end of the text, and a pair with
    // nothing between them still counts as one value, an empty one.
    struct Case { const char* text; const char* value; };
    const Case cases[] = {
        {"-a MainMenu", "MainMenu"},
        {"-aMainMenu", "MainMenu"},
        {"--activate   StrategLevel  -c", "StrategLevel"},
        {"-a \"Main Menu\"", "Main Menu"},
        {"-a \"\"", ""},
        {"-a \"unterminated value", "unterminated value"},
        {"-a ab\"cd", "ab\"cd"},
        {"--environment Night", "Night"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        GameOptions options;
        ASSERT_EQ(0, options.line.parse(c.text)->kind);
        // The text of the case decides which parameter to look at: just the row with --environment
        // contains that word, and the rest go through the activate option.
        const bool isEnvironment = std::string(c.text).find("environment") != std::string::npos;
        const CommandLine::ParameterRef& parameter =
            isEnvironment ? options.environmentName : options.moduleName;
        EXPECT_TRUE(options.line.isSet(isEnvironment ? CommandLine::OptionRef(options.environment)
                                                     : CommandLine::OptionRef(options.activate)));
        // This must hold before the value is read, since getValue(0) throws when there is no
        // value.
        ASSERT_EQ(1u, parameter->getValueCount());
        EXPECT_EQ(c.value, parameter->getValue(0));
    }
}

TEST(CommandLine, readingAMissingValueThrowsOutOfRange)
{
    // The parse succeeds because -a was not typed, which leaves its parameter without a value.
    // Reading it then must throw rather than give an empty string, which is a legal value.
    GameOptions options;
    ASSERT_EQ(0, options.line.parse("-c")->kind);
    EXPECT_THROW(options.moduleName->getValue(0), std::out_of_range);
}

TEST(CommandLine, mandatoryOptionIsReportedByLongName)
{
    // Both mandatory switches are missing after "-q", yet one name is reported, and it is not the
    // one registered first.
    CommandLine line;
    line.addSwitch("q", "quiet", "Quiet.", false);
    line.addSwitch("", "zone", "Zone.", true);
    line.addSwitch("b", "beta", "Beta.", true);
    // The short table is searched first: "beta" has a short key, "zone" has none.
    CommandLine::ResultRef result = line.parse("-q");
    EXPECT_EQ(2, result->kind);
    EXPECT_EQ("beta", result->text);
    EXPECT_EQ("Mandatory option omitted: beta", CommandLine::describe(*result));
    // The same line is parsed again. With beta now given, zone is the one still missing, and
    // supplying both gives 0.
    EXPECT_EQ("zone", line.parse("-b")->text);
    EXPECT_EQ(0, line.parse("-b --zone")->kind);
}

TEST(CommandLine, positionalParameters)
{
    CommandLine line;
    CommandLine::OptionRef verbose = line.addSwitch("v", "verbose", "Verbose.", false);
    CommandLine::ParameterRef input = makeShared<CommandLine::Parameter>("input", true);
    CommandLine::ParameterRef output = makeShared<CommandLine::Parameter>("output", false);
    // Bare words are handed out in the order of registration: in.txt goes to input and out.txt to
    // output. The switch typed between them does not disturb the count.
    line.registerItem(input);
    line.registerItem(output);

    ASSERT_EQ(0, line.parse("in.txt -v out.txt")->kind);
    EXPECT_TRUE(line.isSet(input));
    EXPECT_TRUE(line.isSet(output));
    EXPECT_TRUE(line.isSet(verbose));
    EXPECT_EQ("in.txt", input->getValue(0));
    EXPECT_EQ("out.txt", output->getValue(0));

    // Blanks alone count as no words, so the mandatory input is missing. Here the text names the
    // parameter, whereas a missing value after an option leaves the text empty.
    CommandLine empty;
    empty.registerItem(makeShared<CommandLine::Parameter>("input", true));
    CommandLine::ResultRef result = empty.parse("  ");
    EXPECT_EQ(4, result->kind);
    EXPECT_EQ("input", result->text);
}

TEST(CommandLine, reregisteredKeyPointsToTheNewOption)
{
    // The second registration takes over the short key x, but the first option is still found by
    // its long name.
    CommandLine line;
    CommandLine::OptionRef first = line.addSwitch("x", "first", "First.", false);
    CommandLine::OptionRef second = line.addSwitch("x", "second", "Second.", false);
    ASSERT_EQ(0, line.parse("-x")->kind);
    // Both options answer through the key as typed.
    EXPECT_TRUE(line.isSet(second));
    // The previous parse had set the second switch, so its being unset below also shows that a new
    // parse drops the earlier marks.
    ASSERT_EQ(0, line.parse("--first")->kind);
    EXPECT_TRUE(line.isSet(first));
    EXPECT_FALSE(line.isSet(second));
}

TEST(CommandLine, usageOfTheGameOptions)
{
    GameOptions options;
    // Rows follow the long names and not the order of registration: nocheck is declared first but
    // listed next to last. The descriptions start three blanks after the widest row head, "-f,
    // --fullscreen", which is 16 characters long, so the shorter "-a, --activate" gets five
    // blanks.
    const std::string expected =
        " [--activate module_name] [--console] [--editor] [--environment environment_name]"
        " [--fullscreen] [--makeCache] [--nocheck] [--windowed]\n"
        "\n"
        "-a, --activate     Select the game module to be activated first.\n"
        "-c, --console      Run with console support.\n"
        "-e, --editor       Run in editor mode. Now working for tactic level only. Sorry.\n"
        "--environment      Select the environment to be loaded when tactic level starts.\n"
        "-f, --fullscreen   Run in fullscreen mode regardless of configuration settings.\n"
        "-m, --makeCache    Create cache for all the tactic maps.\n"
        "-n, --nocheck      Disable system checking.\n"
        "-w, --windowed     Run in windowed mode regardless of configuration settings.\n";
    EXPECT_EQ(expected, options.line.usage());
}

TEST(CommandLine, usageFragmentsOfMandatoryItems)
{
    // Square brackets mark what may be left out, so --copy, from and target stand bare and only to
    // is bracketed. The switch without a long name is missing from both parts, and the positional
    // target appears in the first line but has no row of its own.
    CommandLine line;
    CommandLine::ParamOptionRef copy = line.addParamOption("c", "copy", "Copy.", true);
    copy->addParameter("from", true);
    copy->addParameter("to", false);
    line.addSwitch("s", "", "Not listed without a long name.", false);
    line.registerItem(makeShared<CommandLine::Parameter>("target", true));
    EXPECT_EQ(" --copy from [to] target\n\n-c, --copy   Copy.\n", line.usage());
}
