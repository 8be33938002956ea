/*
 * Binds C++ functions and member functions as Lua globals and checks what arrives in the
 * parameters and what comes back as Lua values. The fixture registers the members of one shared
 * Recorder; a test runs a Lua chunk through run and then reads the recorder's fields or the
 * globals the chunk has set. A field keeps its value from one chunk to the next, so the tables
 * that could be fooled by a leftover preset it before the call. The last test covers a callee that
 * ends before its binding does.
 */
#include "ScriptBinding.h"

#include "ScriptContext.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>

namespace
{
// Records what the bound functions received.
struct Recorder
{
    // Being optional, it keeps a null pointer apart from an empty string: takeText stores nullopt
    // for null.
    std::optional<std::string> text;
    // The start values of the four numbers occur in no expected row, so a call that never reaches
    // takeNumbers fails from the first row on.
    int i = -99;
    unsigned u = 99;
    float f = -99.0f;
    double d = -99.0;
    bool b = false;
    StringW wide;
    LuaObject object;

    void takeText(const char* value) { text = value ? std::optional<std::string>(value) : std::nullopt; }
    void takeString(const std::string& value) { text = value; }
    void takeNumbers(int a, unsigned b2, float c, double e)
    {
        i = a;
        u = b2;
        f = c;
        d = e;
    }
    void takeBool(bool value) { b = value; }
    void takeWide(StringW value) { wide = value; }
    void takeObject(LuaObject value) { object = value; }
    double add(double a, double b2) const { return a + b2; }
};

// Derives from ScriptTarget, unlike Recorder, so that a binding to it can notice that the object
// has ended.
struct Target : ScriptTarget
{
    int calls = 0;
    void touch() { ++calls; }
};

const char* nullText() { return nullptr; }
StringW wideText() { return u"\u00e9t\u00e9"; }
bool yes() { return true; }

class ScriptBindingTest : public testing::Test
{
protected:
    ScriptBindingTest() : context("Default")
    {
        // Alerts go into the Lua global "alerts", which run prints when a chunk fails.
        captureAlerts(context);
        context.registerFunction("text", &recorder, &Recorder::takeText);
        context.registerFunction("str", &recorder, &Recorder::takeString);
        context.registerFunction("numbers", &recorder, &Recorder::takeNumbers);
        context.registerFunction("flag", &recorder, &Recorder::takeBool);
        context.registerFunction("wide", &recorder, &Recorder::takeWide);
        context.registerFunction("object", &recorder, &Recorder::takeObject);
        context.registerFunction("add", &recorder, &Recorder::add);
    }
    // A failed ASSERT in a helper leaves just the helper, so the checks after run() in the test
    // are still carried out.
    void run(const std::string& code) { ASSERT_EQ(0, context.doString(code)) << globalText(context, "alerts"); }

    ScriptTestEnvironment env;
    // Declared before context and so destroyed after it: the bindings hold a plain pointer to the
    // recorder.
    Recorder recorder;
    ScriptContext context;
};
}

TEST_F(ScriptBindingTest, textParametersReceiveLuaToStringConversion)
{
    // Numbers turn into text as in Lua, while nil, a missing argument, a table and a boolean give
    // a null pointer.
    const struct { const char* call; std::optional<std::string> expected; } cases[] = {
        {"text('a')", std::string("a")}, {"text(12)", std::string("12")}, {"text(1.5)", std::string("1.5")},
        {"text(nil)", std::nullopt},     {"text()", std::nullopt},         {"text({})", std::nullopt},
        {"text(true)", std::nullopt}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Without this preset, a nullopt left by the case before could pass for the result of this
        // one.
        recorder.text = std::string("untouched");
        run(c.call);
        EXPECT_EQ(c.expected, recorder.text);
    }
}

TEST_F(ScriptBindingTest, stringParameterOfANonTextIsEmpty)
{
    run("str('abc')");
    EXPECT_EQ(std::string("abc"), recorder.text);
    // A std::string has no null state, so nil arrives as empty text. The "abc" stored just before
    // shows that this call did write the field.
    run("str(nil)");
    EXPECT_EQ(std::string(), recorder.text);
}

TEST_F(ScriptBindingTest, numberParametersReceiveLuaToNumberConversion)
{
    // Fractions are cut towards zero (3.7 gives 3, -2.9 gives -2), values beyond the range stop at
    // its end (1e20 gives INT_MAX) and NaN gives 0, while -1 reaches the unsigned parameter as
    // UINT_MAX. The third row also leaves out its last argument, which counts as 0.
    const struct { const char* call; int i; unsigned u; float f; double d; } cases[] = {
        {"numbers(3.7, 4, 0.5, 0.25)", 3, 4u, 0.5f, 0.25},
        {"numbers('5', '6', '1.5', '2')", 5, 6u, 1.5f, 2.0},
        {"numbers('x', {}, nil)", 0, 0u, 0.0f, 0.0},
        {"numbers(-2.9, -1, 1, 1)", -2, UINT_MAX, 1.0f, 1.0},
        {"numbers(1e20, 1e20, 1, 1)", INT_MAX, UINT_MAX, 1.0f, 1.0},
        {"numbers(-1e20, 0, 1, 1)", INT_MIN, 0u, 1.0f, 1.0},
        {"numbers(0/0, 0/0, 1, 1)", 0, 0u, 1.0f, 1.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        run(c.call);
        EXPECT_EQ(c.i, recorder.i);
        EXPECT_EQ(c.u, recorder.u);
        EXPECT_EQ(c.f, recorder.f);
        EXPECT_EQ(c.d, recorder.d);
    }
}

TEST_F(ScriptBindingTest, boolParametersReceiveLuaTruth)
{
    // Lua treats just nil and false as false, so 0 and the empty string arrive as true, against
    // the C++ habit.
    const struct { const char* call; bool expected; } cases[] = {
        {"flag(true)", true}, {"flag(false)", false}, {"flag(nil)", false}, {"flag()", false},
        {"flag(0)", true},    {"flag('')", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Starts from the opposite value, so a call that writes nothing fails the check.
        recorder.b = !c.expected;
        run(c.call);
        EXPECT_EQ(c.expected, recorder.b);
    }
}

TEST_F(ScriptBindingTest, wideParametersAreConvertedFromUtf8)
{
    run("wide('\\195\\169t\\195\\169')");
    EXPECT_EQ(u"\u00e9t\u00e9", recorder.wide);
}

TEST_F(ScriptBindingTest, objectParametersReceiveTheValueItself)
{
    run("t = {n = 4} object(t)");
    // The stored object has to be the same table as the global t, not a copy with equal fields.
    EXPECT_TRUE(recorder.object.sameValue(context.getGlobal("t")));
    EXPECT_EQ(4, recorder.object.getField("n").getNumber());
}

TEST_F(ScriptBindingTest, resultsAreConvertedToLuaValues)
{
    context.registerFunction("null_text", &nullText);
    context.registerFunction("wide_text", &wideText);
    context.registerFunction("yes", &yes);
    run("sum = add(2, 0.5) n = null_text() w = wide_text() y = yes()");
    EXPECT_EQ(2.5, context.getGlobal("sum").getNumber());
    EXPECT_TRUE(context.getGlobal("n").isNil());
    EXPECT_EQ("\xc3\xa9t\xc3\xa9", globalText(context, "w"));
    EXPECT_TRUE(context.getGlobal("y").isBoolean());
}

TEST_F(ScriptBindingTest, registeringANameAgainReplacesTheGlobal)
{
    context.registerFunction("f", &yes);
    // Both functions take no argument and differ in their result, so nil instead of true proves
    // that the second one answers.
    context.registerFunction("f", &nullText);
    run("r = f()");
    EXPECT_TRUE(context.getGlobal("r").isNil());
}

TEST_F(ScriptBindingTest, callAfterTheCalleeEndedIsALuaError)
{
    auto target = std::make_unique<Target>();
    context.registerFunction("touch", target.get(), &Target::touch);
    run("touch()");
    EXPECT_EQ(1, target->calls);
    target.reset();
    // The global touch outlives its object. Calling it must end as a Lua runtime error that names
    // the function, without reaching the freed Target.
    EXPECT_EQ(LUA_ERRRUN, context.doString("touch()"));
    EXPECT_NE(std::string::npos, globalText(context, "alerts").find("touch: the object behind this function no longer exists"));
}
