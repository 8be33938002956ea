/*
 * Compares the replacement string functions with Lua's stock ones, then checks the limits that
 * only the replacements keep. For the comparison, each case goes through the same Lua probe in two
 * bare states, one stock and one with the replacements installed, and the two result texts must be
 * equal. The cases come from a written table and a seeded generator. The later tests run scripts
 * in a full ScriptContext, where a time limit, a close request or a bound on nesting must end a
 * call that would otherwise not return in any useful time.
 */
#include "ScriptStringFunctions.h"

#include "CloseRequest.h"
#include "ScriptContext.h"
#include "ScriptTestSupport.h"
#include "ScriptWatch.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Runs every string function over one subject, pattern, start and
// replacement, and describes what each gave or raised, as text.
const char* const PROBE = R"(
local function show(...)
    local parts = {}
    for i = 1, select('#', ...) do
        local v = select(i, ...)
        parts[#parts + 1] = type(v) .. ':' .. tostring(v)
    end
    return table.concat(parts, ',')
end
local function each(s, p)
    local parts = {}
    for a, b in string.gmatch(s, p) do
        parts[#parts + 1] = show(a, b)
        if #parts > 40 then break end
    end
    return table.concat(parts, ';')
end
function probe(s, p, init, r)
    local out = {}
    out[#out + 1] = show(pcall(string.find, s, p, init))
    out[#out + 1] = show(pcall(string.find, s, p, init, true))
    out[#out + 1] = show(pcall(string.find, s, p))
    out[#out + 1] = show(pcall(string.match, s, p, init))
    out[#out + 1] = show(pcall(each, s, p))
    out[#out + 1] = show(pcall(function()
        local parts = {}
        for a in (string.gfind or string.gmatch)(s, p) do
            parts[#parts + 1] = a
            if #parts > 40 then break end
        end
        return table.concat(parts, ';')
    end))
    out[#out + 1] = show(pcall(string.gsub, s, p, r))
    out[#out + 1] = show(pcall(string.gsub, s, p, r, 1))
    out[#out + 1] = show(pcall(string.gsub, s, p, function(...) return show(...) end))
    out[#out + 1] = show(pcall(string.gsub, s, p, {a = 'A', ab = 1, [''] = false}))
    out[#out + 1] = show(pcall(string.gsub, s, p, function(c) if c == 'b' then return {} end end))
    out[#out + 1] = show(pcall(string.rep, s, init))
    out[#out + 1] = show(pcall(function() return (s):find(p, init), (s):match(p) end))
    return table.concat(out, ' | ')
end
)";

// Owns one Lua state with the probe loaded, with or without the replacements. Copying is disabled
// because two owners would close the same state twice.
class ProbeState
{
public:
    explicit ProbeState(bool ours) : mState(luaL_newstate())
    {
        // Has to come before the install: opening the libraries afterwards would put the stock
        // string functions back.
        luaL_openlibs(mState);
        if (ours)
            ScriptStringFunctions::install(mState);
        // Both states name the chunk alike, so positions in errors agree.
        const bool loaded = luaL_loadbuffer(mState, PROBE, std::strlen(PROBE), "=probe") == 0 &&
                            lua_pcall(mState, 0, 0, 0) == 0;
        EXPECT_TRUE(loaded) << lua_tostring(mState, -1);
    }
    ~ProbeState() { lua_close(mState); }
    ProbeState(const ProbeState&) = delete;
    ProbeState& operator=(const ProbeState&) = delete;

    // Calls the Lua probe with one case and returns its single text. The probe wraps its calls in
    // pcall, so an error raised by a string function becomes part of the text and is compared like
    // any other result. Strings are passed with their lengths because subjects and patterns may
    // hold zero bytes.
    std::string probe(const std::string& subject, const std::string& pattern, int start,
                      const std::string& replacement)
    {
        lua_getglobal(mState, "probe");
        lua_pushlstring(mState, subject.data(), subject.size());
        lua_pushlstring(mState, pattern.data(), pattern.size());
        // Serves the probe both as the start position for find and match and as the repeat count
        // for string.rep, where zero and negative values count as cases too.
        lua_pushinteger(mState, start);
        lua_pushlstring(mState, replacement.data(), replacement.size());
        if (lua_pcall(mState, 4, 1, 0) != 0)
            ADD_FAILURE() << "the probe failed: " << lua_tostring(mState, -1);
        std::size_t length = 0;
        const char* text = lua_tolstring(mState, -1, &length);
        const std::string result = text != nullptr ? std::string(text, length) : std::string();
        // One value is on the stack either way, the result or the error message, so one pop leaves
        // the stack as it was for the next case.
        lua_pop(mState, 1);
        return result;
    }

private:
    lua_State* mState;
};

// One set of arguments for the probe. The start may be zero, negative or beyond either end of the
// subject, and the pattern and replacement may be malformed.
struct Case
{
    std::string subject;
    std::string pattern;
    int start;
    std::string replacement;
};

// Patterns that exercise each rule of the pattern language and its errors.
std::vector<Case> writtenCases()
{
    using namespace std::string_literals;
    // Malformed patterns are as useful here as valid ones, since the error texts must agree as
    // well. The s suffix keeps embedded zero bytes, at which a plain literal converted to a string
    // would end.
    const std::vector<std::string> patterns = {
        "", "a", "ab", ".", "a*", "a+", "a-", "a?", "a*b", ".-b", "^a", "^", "$", "a$", "^$", "$a", "a$b", "^*",
        "%a+", "%A+", "%d", "%D*", "%l%u", "%s", "%S+", "%w+", "%W", "%x+", "%p", "%c", "%z", "%Z+", "%.", "%%",
        "%", "a%", "[ab]+", "[^ab]+", "[a-c]+", "[c-a]", "[]]", "[^]]", "[]", "[^]", "[a-]", "[-a]", "[%a_]+",
        "[%]]", "[%", "[a", "[^", "(a)", "(a)(b)", "()a()", "(a*(.)%w(%s*))", "((a)", "(a))", "a)", "(()",
        "(a)%1", "(a*)b%1", "%1", "(a)%2", "%0", "(a%1)", "()%1", "%ba", "%b()", "%b", "%b(", "%bab", "%f[%w]%w+",
        "%f[%W]", "%f[%z]", "%fa", "%f[a", "%f[^a]", "a\0b"s, "\0"s, "[\0]"s, "%z+", "(%z)", "x*$", "(.-)%s*$",
        "^(%w+)=(%w+)$", "[%w_][%w_]*", "%[(.-)%]", "(h)(e)(l)(l)(o)(w)(o)(r)(l)(d)", "((((((((((a))))))))))",
        "[%d.]+", "a.-b", "a.*b", "(a+)(a+)", "b*", "a-b", "[+-]?%d+", "%-", "-", "+", "?", "*", "(", ")", "%(",
        "a?b?c?", "[%a-z]", "[a-%d]", "[%^]", "[^%^]", "a?$", "(.)%1", "^(%a)(.-)%1$",
    };
    const std::vector<std::string> subjects = {
        "", "a", "ab", "aab", "bba", "hello world", "key=value", "(a(b)c)d", "  x  ", "a.b-c%d", "x=1, y=22",
        "THE (quick) fox", "a\0b"s, "\0\0"s, "[x]", "aaaaab", "1.25e3", "b", "helloworld",
    };
    // Lua counts from 1, and negative starts count from the end. At 100 and -100 the start lies
    // outside every subject above.
    const std::vector<int> starts = {1, 0, -1, 2, -3, 100, -100};
    // Includes a capture number that many patterns lack, a lone percent at the end and a percent
    // before a letter.
    const std::vector<std::string> replacements = {"%0", "<%1>", "%2", "%%", "x%", "%a", "", "[%0|%1]"};
    std::vector<Case> cases;
    // Steps through starts and replacements together instead of trying the full product. With 7
    // starts and 8 replacements, which share no factor, 56 cases in a row cover every pair; k = 8,
    // for instance, takes start 0 with replacement "%0".
    std::size_t k = 0;
    for (const std::string& pattern : patterns)
        for (const std::string& subject : subjects)
        {
            cases.push_back({subject, pattern, starts[k % starts.size()], replacements[k % replacements.size()]});
            ++k;
        }
    return cases;
}

// Patterns put together from pieces at random (a fixed seed, so every run
// checks the same cases) over subjects of the same letters.
std::vector<Case> randomCases(int count)
{
    using namespace std::string_literals;
    // Pieces rather than whole patterns: joined at random they give unbalanced brackets, stray
    // repeats and references to captures that do not exist.
    const std::vector<std::string> pieces = {
        "a", "b", "c", ".", "%a", "%d", "%s", "%w", "%A", "[ab]", "[^a]", "[a-c]", "[%a_]", "[]]", "(", ")",
        "()", "%1", "%2", "%b()", "%bab", "%f[%w]", "%f[%W]", "*", "+", "-", "?", "^", "$", "%", "[", "%z", "%.",
        "1", " ", "\0"s, "%b"};
    const std::string letters = "aabbc(). 1_\0"s;
    const std::vector<std::string> replacements = {"%0", "%1", "<%2>", "%%", "x%", "-%9-"};
    // The standard fixes the sequence of this generator but not that of its distributions, so the
    // draws below use a plain remainder. Adding or moving a draw changes all the cases after it.
    std::mt19937 random(20261218);
    std::vector<Case> cases;
    for (int i = 0; i < count; ++i)
    {
        Case c;
        // Zero to six pieces, so the empty pattern occurs as well.
        const int pieceCount = static_cast<int>(random() % 7);
        for (int j = 0; j < pieceCount; ++j)
            c.pattern += pieces[random() % pieces.size()];
        const int length = static_cast<int>(random() % 12);
        for (int j = 0; j < length; ++j)
            c.subject += letters[random() % letters.size()];
        // Gives -3 to 5. The cast comes before the subtraction because the generator's values are
        // unsigned and a small one would wrap round instead of going negative.
        c.start = static_cast<int>(random() % 9) - 3;
        c.replacement = replacements[random() % replacements.size()];
        cases.push_back(c);
    }
    return cases;
}

// Writes each zero byte as a backslash and a 0, so that it can be seen in a failure message.
std::string printable(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\0' ? std::string("\\0") : std::string(1, c);
    return out;
}


// Backtracks for longer than the universe has existed, in one call.
const char* const STUCK_FIND = "string.find(string.rep('a', 60), string.rep('a*', 30) .. 'b')";
}

TEST(ScriptStringFunctions, giveWhatTheStockFunctionsGiveForEveryPatternSubjectAndReplacement)
{
    ProbeState stock(false);
    ProbeState ours(true);
    std::vector<Case> cases = writtenCases();
    const std::vector<Case> random = randomCases(6000);
    cases.insert(cases.end(), random.begin(), random.end());
    int failures = 0;
    for (const Case& c : cases)
    {
        // Both states get exactly the same arguments, so a difference in the texts can only come
        // from the string functions.
        const std::string expected = stock.probe(c.subject, c.pattern, c.start, c.replacement);
        const std::string actual = ours.probe(c.subject, c.pattern, c.start, c.replacement);
        if (expected == actual)
            continue;
        ADD_FAILURE() << "subject '" << printable(c.subject) << "' pattern '" << printable(c.pattern) << "' start "
                      << c.start << " replacement '" << c.replacement << "'\nstock: " << printable(expected)
                      << "\nours:  " << printable(actual);
        // Stops after ten reported differences, so one broad mismatch does not flood the output
        // with thousands of cases.
        if (++failures == 10)
            break;
    }
}

TEST(ScriptStringFunctions, aScriptStuckInsideOneCallIsStoppedAtTheLimitWithItsFileAndLine)
{
    struct StuckCase { const char* name; std::string text; };
    const StuckCase cases[] = {
        {"find.lua", std::string("local n = 1\n") + STUCK_FIND},
        {"match.lua", "\nstring.match(string.rep('a', 60), string.rep('a*', 30) .. 'b')"},
        {"gmatch.lua", "\nfor x in string.gmatch(string.rep('a', 60), string.rep('a-', 30) .. 'b') do end"},
        {"gsub.lua", "\nlocal s = string.rep('a', 60) s:gsub(string.rep('(a*)', 20) .. 'b', '%1')"},
        {"method.lua", "\n(string.rep('a', 60)):find(string.rep('.-', 30) .. '$x')"},
        // Caught, the stop comes back at the next look.
        {"caught.lua", "\nwhile true do pcall(string.find, string.rep('a', 60), string.rep('a*', 30) .. 'b') end"},
        // A replacement function that is itself stuck.
        {"callback.lua",
         "\nlocal s = ('x'):gsub('x', function() return (('a'):rep(60)):match(('a*'):rep(30) .. 'b') end)"},
    };
    for (const StuckCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptTestEnvironment env;
        env.provider.resources[c.name] = c.text;
        ScriptContext context("Default");
        captureAlerts(context);
        {
            // Lives only in this block, so the limit has ended before the script that checks the
            // state afterwards.
            const ScriptTimeLimit limit(context.getWatch(), 0.3);
            EXPECT_EQ(LUA_ERRRUN, context.execScript(std::string("res://") + c.name));
        }
        // Position 0 means the message begins with the file and line, with nothing put in front of
        // them.
        EXPECT_EQ(0u, context.getLastError().find(std::string("res://") + c.name + ":2: ")) << context.getLastError();
        EXPECT_NE(std::string::npos, context.getLastError().find("stopped: the script ran longer than its limit"))
            << context.getLastError();
        // The state must still work after the stop. find returns a start and an end, and the
        // assignment keeps the first: 'b+' is found at 2 in 'abc'.
        EXPECT_EQ(0, context.doString("ok = string.find('abc', 'b+')"));
        EXPECT_EQ(2.0, context.getGlobal("ok").getNumber());
    }
}

TEST(ScriptStringFunctions, aCloseRequestStopsAPatternStuckWithoutALimit)
{
    // Declared first and so destroyed last: it drops a request left over from before, and at the
    // end any that this test raised, which would otherwise stop scripts in later tests.
    ClearedCloseRequest cleared;
    ScriptTestEnvironment env;
    env.provider.resources["stuck.lua"] = STUCK_FIND;
    ScriptContext context("Default");
    captureAlerts(context);
    // Raised from another thread while the pattern backtracks, as a signal would.
    std::thread closer([] {
        // The delay gives the script time to get into the pattern, so the request has to be
        // noticed from within the one call.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        requestClose();
    });
    const int status = context.execScript("res://stuck.lua");
    // Joined before the thread object goes out of scope, since destroying a std::thread that is
    // still joinable ends the process.
    closer.join();
    EXPECT_EQ(LUA_ERRRUN, status);
    EXPECT_EQ("res://stuck.lua:1: stopped: the game is closing", context.getLastError());
}

TEST(ScriptStringFunctions, patternsTooDeepForTheStackAreAnErrorAndRepeatingNothingEndsAtOnce)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    captureAlerts(context);
    // One nested call per optional item: the stock matcher overflows the stack.
    EXPECT_EQ(LUA_ERRRUN, context.doString("string.find(string.rep('a', 200000), string.rep('a?', 200000))"));
    EXPECT_NE(std::string::npos, context.getLastError().find("pattern too complex")) << context.getLastError();
    // A thousand nested items must still match, so the bound on depth may not be set too low. Each
    // optional item takes one letter and the match starts at 1.
    EXPECT_EQ(0, context.doString("deep = string.find(string.rep('a', 1000), string.rep('a?', 1000) .. '$')"));
    EXPECT_EQ(1.0, context.getGlobal("deep").getNumber());
    // The stock function loops two thousand million times for it.
    const ScriptTimeLimit limit(context.getWatch(), 5.0);
    // The result is an empty string whatever the count, so it must come back without looping; a
    // loop would run into the 5 second limit and fail the call.
    EXPECT_EQ(0, context.doString("empty = string.rep('', 2147483647) .. '|'"));
    // The bar shows that the script went on after rep and that rep added nothing.
    EXPECT_EQ("|", globalText(context, "empty"));
}
