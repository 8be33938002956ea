// The mission script's globals in a battle save: what is written, and what a
// load makes of the globals a script holds at that moment.

#include "TLLuaGlobals.h"

#include "QMCC.h"
#include "ScriptContext.h"
#include "TextConvert.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Counts the entries of k with pairs, because # counts only a run of whole keys from 1 and would
// miss a key such as 2.5. The function is called on the spot, so the text fits inside a larger
// expression.
const std::string ENTRY_COUNT_OF_K = "(function() local c = 0 for _ in pairs(k) do c = c + 1 end return c end)()";

class LuaScript
{
public:
    void run(const std::string& code)
    {
        // A failed assertion leaves only this helper, so the calling test goes on with its next
        // line.
        ASSERT_EQ(0, context.doString(code)) << code << ": " << context.getLastError();
    }
    // A Lua expression that must hold.
    bool holds(const std::string& expression)
    {
        // The result travels through a global, since doString hands back only a status here.
        // Comparing with true makes nil or a number count as not held, and a Lua error, such as
        // indexing nil, gives false too.
        if (context.doString("__holds = (" + expression + ") == true") != 0)
            return false;
        const bool result = context.getGlobal("__holds").getBoolean();
        // Removed so the helper is not among the globals of a later save or load.
        context.removeGlobal("__holds");
        return result;
    }
    ObjectAttributeRef save()
    {
        const ObjectAttributeRef section = makeObjectAttribute("LuaGlobals");
        saveLuaGlobals(context, section);
        return section;
    }
    void load(const ObjectAttributeRef& section) { loadLuaGlobals(context, section); }

    ScriptContext context{"LuaGlobalsTest"};
};

// Gives the names in the node's own order, which the tests compare as well. The cast is unchecked,
// so the node must be non-null and of type ATTR_OBJECT.
std::vector<std::string> childNames(const AttributeRef& node)
{
    std::vector<std::string> names;
    const ObjectAttribute& object = static_cast<const ObjectAttribute&>(*node);
    for (auto child = object.childrenBegin(); child != object.childrenEnd(); ++child)
        names.push_back(child->first);
    return names;
}

// Saved in one script, changed there, then loaded back: each case's checks
// must hold after the load.
struct LoadCase
{
    const char* what;
    const char* before;   // the globals when the save is taken
    const char* after;    // what the script does between save and load
    std::vector<const char*> checks;
};
}

TEST(TLLuaGlobals, aTableOfNumbersAndAStringIsWrittenByKeyAndReadBackEqual)
{
    LuaScript script;
    script.run("t = {1, 2, x = 'a'}");
    const ObjectAttributeRef saved = script.save();
    ASSERT_TRUE(saved->getChild("t"));
    ASSERT_EQ(ATTR_OBJECT, saved->getChild("t")->typeCode());
    // Number keys are written in brackets and string keys bare: 1 becomes [1], x stays x.
    EXPECT_EQ((std::vector<std::string>{"[1]", "[2]", "x"}), childNames(saved->getChild("t")));

    script.run("t = nil");
    script.load(saved);
    EXPECT_TRUE(script.holds("t[1] == 1 and t[2] == 2 and t.x == 'a'"));
    // The length is 2 only if the keys return as the numbers 1 and 2; as strings they would give
    // 0.
    EXPECT_TRUE(script.holds("#t == 2"));
    EXPECT_TRUE(script.holds("type(next(t)) ~= 'nil'"));
}

TEST(TLLuaGlobals, numberKeysComeBackWhole)
{
    // Each pair is a Lua key and the name it is saved under. 1234567 has more than six digits, so
    // a form such as 1.23457e+06 would lose its end; 1e20 is expected with a three-digit exponent.
    const std::vector<std::pair<const char*, const char*>> keys{
        {"2.5", "[2.5]"}, {"1234567", "[1234567]"}, {"-3", "[-3]"}, {"0.1", "[0.1]"}, {"1e20", "[1e+020]"}};
    for (const auto& [key, name] : keys)
    {
        LuaScript script;
        script.run(std::string("k = {[") + key + "] = 'v'}");
        const ObjectAttributeRef saved = script.save();
        EXPECT_EQ(std::vector<std::string>{name}, childNames(saved->getChild("k"))) << key;
        script.run("k = nil");
        // Through the file's text form, as a save on disk gives it back.
        script.load(ObjectAttributeRef(QMCC::parseText(QMCC::saveTreeToText(saved))));
        // The key is read again from its literal, so the lookup succeeds only if the loaded number
        // is exactly equal.
        EXPECT_TRUE(script.holds(std::string("k[") + key + "] == 'v'")) << key;
        EXPECT_TRUE(script.holds(ENTRY_COUNT_OF_K + " == 1")) << key;
    }
}

TEST(TLLuaGlobals, aLoadMakesTheGlobalsWhatTheSaveHolds)
{
    // A live function or userdata outlasts a save that lacks it, while a number, string, boolean
    // or table goes. In the alias case both names hold one table: alias becomes nil, but t is
    // still a table and its a goes from 5 back to 1.
    const std::vector<LoadCase> cases{
        {"a function and user data survive untouched",
         "",
         "f = function() return 7 end; u = io.stdout",
         {"f() == 7", "type(u) == 'userdata'"}},
        {"a number, string or table the save lacks becomes nil",
         "",
         "n = 1; s = 'x'; t = {}; b = false",
         {"n == nil", "s == nil", "t == nil", "b == nil"}},
        {"a live table entry the save lacks goes, a saved one it lacks comes",
         "t = {a = 1, nested = {p = true}}",
         "t.a = nil; t.extra = 2; t.nested.q = 'gone'; t.nested.p = nil",
         {"t.a == 1", "t.extra == nil", "t.nested.p == true", "t.nested.q == nil"}},
        {"a global made after the save goes though it shares a saved table",
         "t = {a = 1}",
         "alias = t; t.a = 5",
         {"alias == nil", "t.a == 1"}},
        {"a saved table replacing a live number becomes a table",
         "v = {1, 'two', w = {deep = 3}}",
         "v = 42",
         {"type(v) == 'table'", "v[1] == 1", "v[2] == 'two'", "v.w.deep == 3"}},
        {"values of every kind come back with their kind",
         "b = true; n = -0.125; s = 'text'; e = ''",
         "b = 1; n = 'x'; s = false; e = nil",
         {"b == true", "n == -0.125", "s == 'text'", "e == ''"}},
    };
    for (const LoadCase& test : cases)
    {
        LuaScript script;
        script.run(test.before);
        const ObjectAttributeRef saved = script.save();
        script.run(test.after);
        script.load(saved);
        for (const char* check : test.checks)
            EXPECT_TRUE(script.holds(check)) << test.what << ": " << check;
    }
}

TEST(TLLuaGlobals, theStandardTablesAreNeitherWrittenNorChanged)
{
    LuaScript script;
    const ObjectAttributeRef saved = script.save();
    for (const char* name : {"string", "math", "_G", "package", "table", "os", "io", "coroutine", "debug"})
        EXPECT_FALSE(saved->getChild(name)) << name;

    // A save that holds them anyway (a hand-made file) changes none.
    script.run("string.extra = 1; math.pi2 = 6");
    // Loaded as ordinary globals, these children would put a number in place of string.upper and
    // of the tables math, _G and package.
    const ObjectAttributeRef forged = makeObjectAttribute("LuaGlobals");
    ObjectAttributeRef(forged->createChild(ATTR_OBJECT, "string"))->createChild(ATTR_FLOAT, "upper");
    forged->createChild(ATTR_FLOAT, "math");
    forged->createChild(ATTR_FLOAT, "_G");
    forged->createChild(ATTR_FLOAT, "package");
    script.load(forged);
    // string.extra also shows that entries the save lacks are not cleared here, as they are in a
    // script's own tables.
    EXPECT_TRUE(script.holds("type(string.upper) == 'function' and string.extra == 1"));
    EXPECT_TRUE(script.holds("type(math) == 'table' and math.pi2 == 6"));
    EXPECT_TRUE(script.holds("_G._G == _G and type(package) == 'table'"));
}

TEST(TLLuaGlobals, aTableHoldingItselfSavesAndLoadsOnce)
{
    LuaScript script;
    script.run("t = {a = 1}; t.self = t; t.inner = {back = t}");
    const ObjectAttributeRef saved = script.save();
    const ObjectAttributeRef table(saved->getChild("t"));
    ASSERT_TRUE(table);
    // self is left out because it leads back to t, and following it would never end. inner is
    // kept, without its own link back.
    EXPECT_EQ((std::vector<std::string>{"a", "inner"}), childNames(table));
    EXPECT_FALSE(ObjectAttributeRef(table->getChild("inner"))->getChild("back"));

    script.run("t.a = 2");
    script.load(saved);
    EXPECT_TRUE(script.holds("t.a == 1"));
    // The save has no trace of either link, so they hold only if the load fills the live tables in
    // place and leaves the links alone.
    EXPECT_TRUE(script.holds("t.self == t"));
    EXPECT_TRUE(script.holds("t.inner.back == t"));
}

TEST(TLLuaGlobals, savedTextsAndMalformedChildrenLoadSafely)
{
    LuaScript script;
    const ObjectAttributeRef saved = makeObjectAttribute("LuaGlobals");
    WideStringAttribute& wide = static_cast<WideStringAttribute&>(*saved->createChild(ATTR_WIDESTRING, "w"));
    wide.setValue(utf8ToUtf16("Gr\xC3\xBC\xC3\x9F"));
    static_cast<IntegerAttribute&>(*saved->createChild(ATTR_INTEGER, "i")).setValue(5);
    saved->createChild(ATTR_BINARY, "bin");
    // No value is set on these float children, so the checks expect 0. The first name starts like
    // a number but has a trailing x; the second has nothing between its brackets.
    ObjectAttributeRef(saved->createChild(ATTR_OBJECT, "k"))->createChild(ATTR_FLOAT, "[1.5x]");
    ObjectAttributeRef(saved->getChild("k"))->createChild(ATTR_FLOAT, "[]");
    script.load(saved);
    // The wide text reaches Lua as UTF-8: the bytes C3 BC and C3 9F are 195 188 and 195 159 in
    // Lua's decimal escapes.
    EXPECT_TRUE(script.holds("w == 'Gr\\195\\188\\195\\159'"));
    EXPECT_TRUE(script.holds("i == nil and bin == nil"));
    // Names that are no whole number stay strings.
    EXPECT_TRUE(script.holds("k['[1.5x]'] == 0 and k['[]'] == 0"));
}
