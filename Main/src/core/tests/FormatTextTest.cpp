/*
 * Checks how numbered placeholders are filled from a list of arguments, and which mistakes are
 * logged instead of filled. One table drives formatTextArgs while a sink collects the log lines,
 * so each row tests both the text and whether there was a warning. The variadic formatText is
 * tried separately with mixed argument types.
 */
#include "FormatText.h"

#include "LogLinesSink.h"

#include <gtest/gtest.h>

namespace
{
struct Case
{
    const char* name;
    std::string format;
    std::vector<FormatArg> args;
    std::string expected;
    // True when at least one log line is expected; how many and what they say is not checked.
    bool warns;
};
}

TEST(FormatText, fillsPlaceholdersByNumber)
{
    // The type of a number is settled over the whole format before text is produced: in
    // "{0:x}{0:d}" with 4 the later d also applies to the first placeholder, giving "44". An
    // argument that is missing or of the wrong type leaves its placeholder as written, while the
    // rest is still filled.
    const Case cases[] = {
        {"no braces", "plain text, 100%", {}, "plain text, 100%", false},
        {"integer", "{0:d} - syntax error.", {12}, "12 - syntax error.", false},
        {"capital D, negative", "{0:D}", {-7}, "-7", false},
        {"by number", "{1:d} {0}", {"a", 5}, "5 a", false},
        {"repeated number", "{0:d}{0:d}", {7}, "77", false},
        {"unknown type shows itself", "[{0:x}]", {}, "[x]", false},
        {"unknown type reads nothing", "{0:hex} {1:d}", {"unused", 3}, "hex 3", false},
        {"float", "{0:f}|{1:F}", {2.5, 0.1f}, "2.5|0.1", false},
        {"float narrowed to 32 bits", "{0:f}", {1.0000001}, "1", false},
        {"float exponent", "{0:f}", {1e6}, "1e+006", false},
        {"double brace", "{{0}", {}, "{0}", false},
        {"brace then letter", "a{xb", {}, "axb", false},
        {"lone closing brace", "a}b", {}, "a}b", false},
        {"trailing brace dropped", "abc{", {}, "abc", false},
        {"unclosed placeholder dropped", "abc{3", {}, "abc", false},
        {"separator is any character", "{0d}", {"t"}, "t", false},
        {"later type wins", "{0:x}{0:d}", {4}, "44", false},
        {"unused numbers read nothing", "{1:d}", {"skipped", 9}, "9", false},
        {"std::string text", "<{0}>", {std::string("s")}, "<s>", false},
        {"missing argument", "{0:d} and {2}", {1}, "1 and {2}", true},
        {"text for integer", "{0:d}!", {"x"}, "{0:d}!", true},
        {"integer for text", "{0}", {5}, "{0}", true},
        {"integer for float", "{0:f}", {5}, "{0:f}", true},
        {"null text", "{0}", {static_cast<const char*>(nullptr)}, "{0}", true},
        {"huge number", "{99999999999999:d}", {1}, "{99999999999999:d}", true},
    };
    LogLinesSink sink;
    setLogSink(&sink);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The sink serves the whole table, so lines from the row before must go first.
        sink.lines.clear();
        EXPECT_EQ(c.expected, formatTextArgs(c.format, c.args));
        EXPECT_EQ(c.warns, !sink.lines.empty());
    }
    // The sink is a local variable, so the log must let go of it before the test returns.
    setLogSink(nullptr);
}

TEST(FormatText, variadicFormTakesAnyMix)
{
    EXPECT_EQ("3 - x - 1.5", formatText("{0:d} - {1} - {2:f}", 3, std::string("x"), 1.5f));
    EXPECT_EQ("none", formatText("none"));
}
