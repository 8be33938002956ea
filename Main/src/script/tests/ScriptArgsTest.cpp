/*
 * Checks argument shapes, the short strings that say what a script function takes, on each way of
 * binding one: a receiver's member function, a plain C function, a script class method and an
 * owner's global. Most tests call from Lua with good and bad arguments, then compare the error
 * text and whether the function behind was reached. The shape reader is also tested by itself,
 * without a Lua state.
 */
#include "ScriptArgs.h"

#include "ScriptClass.h"
#include "ScriptContext.h"
#include "ScriptGlobalOwner.h"
#include "ScriptManager.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <stdexcept>

namespace
{
// Counts the calls that got through and keeps the arguments they received.
struct ShapedReceiver
{
    int calls = 0;
    std::string text;
    double number = 0.0;
    // Takes any three values and ignores them, so that the shape alone decides whether a call gets
    // through.
    void take(const LuaObject&, const LuaObject&, const LuaObject&) { ++calls; }
    void takeText(const std::string& value) { text = value, ++calls; }
    void takeNumber(double value) { number = value, ++calls; }
};

// A plain C function that checks its own arguments: it counts the calls that
// got through.
int plainCalls = 0;
// The shape travels as the closure's first upvalue, so one function can be tested with many
// shapes.
int plainFunction(lua_State* L)
{
    // When the check fails, the message is on top of the stack, where lua_error takes it. That
    // call does not return, so the count below is reached only by accepted calls.
    if (pushScriptArgumentError(L, "plain", lua_tostring(L, lua_upvalueindex(1))))
        return lua_error(L);
    ++plainCalls;
    return 0;
}

class ScriptArgsTest : public testing::Test
{
protected:
    ScriptArgsTest() : context("Default") {}

    // The error of the call, empty when it ran; the shape is bound afresh to "f".
    std::string refusal(const std::string& shape, const std::string& arguments)
    {
        context.registerFunction("f", &receiver, &ShapedReceiver::take, ScriptArgs{"f", shape, 1});
        // Without arguments the comma must go too, or the chunk would not compile. pcall(f) passes
        // nothing at all, which a shape tells apart from an explicit nil.
        const std::string call = arguments.empty() ? "pcall(f)" : "pcall(f, " + arguments + ")";
        // pcall catches the refusal, so the chunk itself succeeds either way. As f is called by
        // pcall and not by a line of Lua, the message carries no file and line.
        EXPECT_EQ(0, context.doString("ok, err = " + call));
        return context.getGlobal("ok").getBoolean() ? std::string() : globalText(context, "err");
    }

    // Members are destroyed in reverse order: the context goes first, while the receiver its
    // functions point to and the environment still exist.
    ScriptTestEnvironment env;
    ShapedReceiver receiver;
    ScriptContext context;
};

struct Raft : ScriptTarget
{
    double speed = 0.0;
};

class RaftScriptClass : public ScriptClass<Raft>
{
public:
    explicit RaftScriptClass(const ScriptContextRef& context) : ScriptClass(context)
    {
        // The shape covers only what follows the object; self is not counted. The method below is
        // registered without a shape.
        registerMethod("set_speed", "n", &RaftScriptClass::setSpeed);
        registerMethod("stop", &RaftScriptClass::stop);
    }

private:
    // A table without a live ship is no error: it changes nothing.
    void setSpeed(const LuaObject& self, double speed)
    {
        if (Raft* raft = findPtr(self))
            raft->speed = speed;
    }
    void stop(const LuaObject& self) { getPtr(self)->speed = 0; }
};

class TextTaker : public ScriptGlobalOwner
{
public:
    // Registration happens in the constructor, so a malformed shape makes the construction itself
    // throw.
    explicit TextTaker(const std::string& shape) { registerGlobalWithHelp("tl_take", "", shape, &TextTaker::take); }
    std::string taken;

private:
    void take(const std::string& text) { taken = text; }
};
}

TEST_F(ScriptArgsTest, callsAreTakenOrRefusedByTheirShape)
{
    // n takes a number or a numeric string, s a string or a number, t a table; b and v take any
    // value, even nil, but something must be passed. After ? an argument may be nil or left out:
    // "?n t" accepts (nil, {}), while (nil) alone lacks argument 2. The empty shape checks
    // nothing, whereas "-" allows no argument, not even nil.
    const struct
    {
        const char* shape;
        const char* arguments;
        const char* error;   // empty: the call runs
    } cases[] = {
        {"n", "1", ""},
        {"n", "'2.5'", ""},
        {"n", "'x'", "f: argument 1: number expected, got string"},
        {"n", "{}", "f: argument 1: number expected, got table"},
        {"n", "nil", "f: argument 1: number expected, got nil"},
        {"n", "", "f: argument 1 missing (number expected)"},
        {"n", "1, 2", "f: 2 arguments, at most 1 taken"},
        {"s", "3", ""},
        {"s", "'a'", ""},
        {"s", "true", "f: argument 1: text expected, got boolean"},
        {"s", "print", "f: argument 1: text expected, got function"},
        {"t", "{}", ""},
        {"t", "1", "f: argument 1: table expected, got number"},
        {"t", "'{}'", "f: argument 1: table expected, got string"},
        {"b", "0", ""},
        {"b", "nil", ""},
        {"b", "{}", ""},
        {"b", "", "f: argument 1 missing (value expected)"},
        {"v", "print", ""},
        {"v", "", "f: argument 1 missing (value expected)"},
        {"s n", "'f'", "f: argument 2 missing (number expected)"},
        {"s n", "'f', '1'", ""},
        {"s n", "{}, 1", "f: argument 1: text expected, got table"},
        {"s ?n", "'a'", ""},
        {"s ?n", "'a', nil", ""},
        {"s ?n", "'a', {}", "f: argument 2: number expected, got table"},
        {"?s", "", ""},
        {"?s", "nil", ""},
        {"?s", "1, 2", "f: 2 arguments, at most 1 taken"},
        {"s s ?s", "'a', 'b', 'c', 'd'", "f: 4 arguments, at most 3 taken"},
        {"ss?s", "'a', 'b'", ""},
        {"?n t", "nil, {}", ""},
        {"?n t", "nil", "f: argument 2 missing (table expected)"},
        {"", "{}, print, nil", ""},
        {"-", "", ""},
        {" - ", "", ""},
        {"-", "nil", "f: 1 arguments, at most 0 taken"},
        {"-", "1, 2", "f: 2 arguments, at most 0 taken"},
    };
    for (const auto& c : cases)
    {
        // The receiver serves all cases, so only the difference in its count tells whether this
        // call arrived.
        const int before = receiver.calls;
        EXPECT_EQ(c.error, refusal(c.shape, c.arguments)) << c.shape << " with (" << c.arguments << ")";
        // A refused call never reaches the function.
        EXPECT_EQ(before + (*c.error == '\0' ? 1 : 0), receiver.calls) << c.shape << " with (" << c.arguments << ")";
    }
}

TEST_F(ScriptArgsTest, presentArgumentsKeepTheirConversions)
{
    context.registerFunction("text", &receiver, &ShapedReceiver::takeText, ScriptArgs{"text", "s", 1});
    context.registerFunction("number", &receiver, &ShapedReceiver::takeNumber, ScriptArgs{"number", "n", 1});
    // Passing the check does not change a value: the number 12 still arrives as the text "12", and
    // ' 0x10 ' is read by Lua's own rules, blanks and hexadecimal included, as 16.
    ASSERT_EQ(0, context.doString("text(12) number(' 0x10 ')"));
    EXPECT_EQ("12", receiver.text);
    EXPECT_EQ(16.0, receiver.number);
}

TEST_F(ScriptArgsTest, aRefusalFromAChunkNamesItsLineAndTheFunctionOnce)
{
    captureAlerts(context);
    context.registerFunction("f", &receiver, &ShapedReceiver::take, ScriptArgs{"f", "n", 1});
    // No pcall here, so the error ends the chunk and reaches the captured alerts; the call stands
    // on the second line, hence ":2:" below.
    EXPECT_EQ(LUA_ERRRUN, context.doString("x = 1\nf()"));
    const std::string alerts = globalText(context, "alerts");
    EXPECT_NE(std::string::npos, alerts.find(":2: f: argument 1 missing (number expected)")) << alerts;
    // The function's name must not be put in front of a message that already begins with it.
    EXPECT_EQ(std::string::npos, alerts.find("f: f:")) << alerts;
}

TEST_F(ScriptArgsTest, aPlainFunctionRaisesTheRefusalWithTheCallersPlace)
{
    // The last case has a malformed shape: a plain function has no registration to refuse it, so
    // the error comes at the call.
    const struct
    {
        const char* shape;
        const char* call;
        const char* error;   // empty: the call runs
    } cases[] = {
        {"-", "plain()", ""},
        {"-", "plain(nil)", ":1: plain: 1 arguments, at most 0 taken"},
        {"s", "x = 1\nplain({})", ":2: plain: argument 1: text expected, got table"},
        {"s", "plain('a')", ""},
        {"s?", "plain('a')", "plain: the argument shape 's?' is malformed"},
    };
    captureAlerts(context);
    lua_State* L = context.getState();
    for (const auto& c : cases)
    {
        lua_pushstring(L, c.shape);
        // Takes the shape off the stack as the closure's single upvalue; lua_setglobal then takes
        // the closure, leaving the stack as it was.
        lua_pushcclosure(L, plainFunction, 1);
        lua_setglobal(L, "plain");
        // Clears the alerts of earlier cases, which could otherwise satisfy the search below.
        context.doString("alerts = ''");
        const int before = plainCalls;
        const bool refused = *c.error != '\0';
        EXPECT_EQ(refused ? LUA_ERRRUN : 0, context.doString(c.call)) << c.call;
        EXPECT_EQ(before + (refused ? 0 : 1), plainCalls) << c.call;
        const std::string alerts = refused ? globalText(context, "alerts") : std::string();
        // For an accepted call both strings are empty, and an empty text is found at position 0,
        // so the same check passes.
        EXPECT_NE(std::string::npos, alerts.find(c.error)) << c.call << ": " << alerts;
    }
}

TEST(ScriptArgs, shapesAreReadLetterByLetter)
{
    // Blanks are skipped, ? must stand directly before a letter, and "-" must stand alone. In "s s
    // ?s" two arguments are required and three taken. The empty shape and "-" both count 0 and 0,
    // so the counts alone do not tell an unchecked function from one that takes nothing.
    const struct
    {
        const char* shape;
        bool valid;
        int required;
        int taken;
    } cases[] = {
        {"", true, 0, 0},         {"n", true, 1, 1},     {"s s ?s", true, 2, 3}, {"?n?t", true, 0, 2},
        {"nstbv", true, 5, 5},    {"?", false, 0, 0},    {"n?", false, 0, 0},    {"??n", false, 0, 0},
        {"x", false, 0, 0},       {"N", false, 0, 0},    {"n,s", false, 0, 0},
        {"-", true, 0, 0},        {" - ", true, 0, 0},   {"--", false, 0, 0},    {"n -", false, 0, 0},
        {"-n", false, 0, 0},      {"?-", false, 0, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.valid, isValidScriptShape(c.shape)) << c.shape;
        // The counts in the rows of invalid shapes are only fillers and are not compared.
        if (!c.valid)
            continue;
        EXPECT_EQ(c.required, requiredScriptArguments(c.shape)) << c.shape;
        EXPECT_EQ(c.taken, maxScriptArguments(c.shape)) << c.shape;
    }
}

TEST(ScriptArgs, aMethodsShapeLeavesOutTheObject)
{
    ScriptTestEnvironment env;
    ScriptManager manager;
    const ScriptContextRef context = manager.getCurrentContext();
    RaftScriptClass rafts(context);
    Raft raft;
    context->setGlobal("ship", rafts.makeScriptObject(&raft));
    // The colon call passes the ship as a hidden first argument, and the pcalls pass it by hand.
    // Either way the numbering starts after it: (ship, 1, 2) is reported as 2 arguments, and the
    // table in (ship, {}) as argument 1.
    ASSERT_EQ(0, context->doString("ship:set_speed('12') "
                                   "ok1, e1 = pcall(ship.set_speed, ship) "
                                   "ok2, e2 = pcall(ship.set_speed, ship, 1, 2) "
                                   "ok3, e3 = pcall(ship.set_speed, ship, {}) "
                                   "ok4 = pcall(ship.set_speed, {}, 3)"));
    EXPECT_EQ(12.0, raft.speed);
    EXPECT_EQ("set_speed: argument 1 missing (number expected)", globalText(*context, "e1"));
    EXPECT_EQ("set_speed: 2 arguments, at most 1 taken", globalText(*context, "e2"));
    EXPECT_EQ("set_speed: argument 1: number expected, got table", globalText(*context, "e3"));
    // The shape does not check the object: {} with 3 passes, findPtr finds no raft, and the speed
    // stays at the 12 set by the first call.
    EXPECT_TRUE(context->getGlobal("ok4").getBoolean());
    EXPECT_EQ(12.0, raft.speed);
    // Only set_speed is listed, since stop was registered without a shape.
    ASSERT_EQ(1u, rafts.getMethodShapes().size());
    EXPECT_EQ("set_speed", rafts.getMethodShapes()[0].first);
    EXPECT_EQ("n", rafts.getMethodShapes()[0].second);
}

TEST(ScriptArgs, aShapedGlobalIsCheckedAndAMalformedShapeIsRefusedAtRegistration)
{
    ScriptTestEnvironment env;
    ScriptManager manager;
    const ScriptContextRef context = manager.getCurrentContext();
    TextTaker registrar("s");
    // The context was obtained before the registrar was made, yet the new global is callable in
    // it. The number 5 passes the shape "s" and arrives as text.
    ASSERT_EQ(0, context->doString("tl_take(5) ok, err = pcall(tl_take, {})"));
    EXPECT_EQ("5", registrar.taken);
    EXPECT_EQ("tl_take: argument 1: text expected, got table", globalText(*context, "err"));
    // Unlike the plain C function, an owner's global is refused before any script can call it.
    EXPECT_THROW(TextTaker("s?"), std::invalid_argument);
}
