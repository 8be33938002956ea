/*
 * Exercises KeySet, a set of key codes with a priority, along the ways it is made and used. Sets
 * come from text, from a script value or from makeSet, go back to text through the label table,
 * and are then compared with pressed keys, with a keyboard or with one another. The priority
 * counts in the text form and in matches(), but not in the ordering, so two bindings on the same
 * keys collide whatever their priorities.
 */
#include "KeySet.h"

#include "KeyCodeTable.h"
#include "KeyStateSource.h"
#include "tests/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
KeySet makeSet(std::initializer_list<int> codes, int priority = KeySet::DEFAULT_PRIORITY)
{
    KeySet keys;
    for (int code : codes)
        keys.addKey(code);
    keys.setPriority(priority);
    return keys;
}

// Stands in for the keyboard: a key is down exactly when its code is in the public set, which a
// test fills directly.
class FakeKeys : public KeyStateSource
{
public:
    bool isKeyDown(int keyCode) const override { return down.count(keyCode) != 0; }
    std::set<int> down;
};
}

TEST(KeySet, fromTextCases)
{
    struct Case { const char* text; std::set<int> keys; int priority; };
    // The part before the first blank names the keys, and the number after it is the priority, 10
    // if none is given. Unknown labels and empty pieces are dropped while the rest is kept:
    // "Ctrl+S" leaves just 31, and "LCtrl++S   -2" gives 29 and 31 with priority -2. In
    // "NumMinus+-" the last sign is the label of key 12, not a minus.
    const Case cases[] = {
        {"LCtrl+S", {29, 31}, 10},
        {"LCtrl+S 1", {29, 31}, 1},
        {"<?KC_MULTIPLY>", {55}, 10},
        {"Ctrl+S", {31}, 10},
        {"", {}, 10},
        {"Foo", {}, 10},
        {" 10", {}, 10},
        {"a", {}, 10},
        {"LCtrl+A 3 x", {29, 30}, 3},
        {"S+LCtrl", {29, 31}, 10},
        {"LCtrl++S   -2", {29, 31}, -2},
        {"NumMinus+-", {12, 74}, 10},
        // Priorities are decimal whatever their leading zeros or prefix.
        {"LCtrl+S 08", {29, 31}, 8},
        {"LCtrl+S 010", {29, 31}, 10},
        {"LCtrl+S 0x10", {29, 31}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        const KeySet keys = KeySet::fromText(c.text);
        EXPECT_EQ(c.keys, keys.getKeys());
        EXPECT_EQ(c.priority, keys.getPriority());
    }
}

TEST(KeySet, toTextWritesLabelsInTableOrder)
{
    struct Case { KeySet keys; const char* text; const char* withPriority; };
    // The order is that of the label table, not of the codes: 29, 30, 42 is written LCtrl+LShift+A
    // although A has the lower code. A virtual key has no label and so leaves no text.
    const Case cases[] = {
        {makeSet({31, 29}), "LCtrl+S", "LCtrl+S 10"},
        {makeSet({30, 29, 42}), "LCtrl+LShift+A", "LCtrl+LShift+A 10"},
        {makeSet({VKC_FORWARD}), "", " 10"},
        {makeSet({55, 57}, -3), "<?KC_MULTIPLY>+Space", "<?KC_MULTIPLY>+Space -3"},
        {makeSet({}), "", " 10"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, c.keys.toText(false));
        EXPECT_EQ(c.withPriority, c.keys.toText(true));
    }
}

TEST(KeySet, everyLabelledSetRoundTripsThroughText)
{
    // Each key alone, and each key with the two modifiers around it.
    for (const KeyCodeTable::KeyLabel& entry : KeyCodeTable::labels())
    {
        SCOPED_TRACE(entry.label);
        // 4 and -7 differ from the default 10, so a priority lost on the way would show. Where the
        // entry is itself 29 or 184, the second set simply has two keys.
        for (const KeySet& keys : {makeSet({entry.code}, 4), makeSet({29, entry.code, 184}, -7)})
        {
            const KeySet back = KeySet::fromText(keys.toText(true));
            EXPECT_EQ(keys.getKeys(), back.getKeys());
            EXPECT_EQ(keys.getPriority(), back.getPriority());
            EXPECT_EQ(keys.getKeys(), KeySet::fromText(keys.toText(false)).getKeys());
        }
    }
}

TEST(KeySet, parseAlternativesOfTheVirtualKeys)
{
    // The uneven blanks around the bar must not cost a key or be taken for a priority.
    const std::vector<KeySet> zoomIn = KeySet::parseAlternatives("LCtrl+NumPlus  | RCtrl+NumPlus");
    ASSERT_EQ(2u, zoomIn.size());
    EXPECT_EQ(std::set<int>({29, 78}), zoomIn[0].getKeys());
    EXPECT_EQ(std::set<int>({157, 78}), zoomIn[1].getKeys());
    EXPECT_EQ(10, zoomIn[1].getPriority());

    for (const KeyCodeTable::VirtualKey& key : KeyCodeTable::virtualKeys())
    {
        SCOPED_TRACE(key.name);
        // Unknown labels vanish silently in parsing, so a default made of one misspelt label would
        // turn up here as an empty set.
        for (const KeySet& keys : KeySet::parseAlternatives(key.defaultKeys))
            EXPECT_FALSE(keys.isEmpty());
    }
    // The engine's split gives one empty piece for an empty text.
    const std::vector<KeySet> none = KeySet::parseAlternatives("");
    // Callers get one empty set rather than no set. It does no harm as a binding, since matches()
    // refuses an empty set even when nothing is pressed.
    ASSERT_EQ(1u, none.size());
    EXPECT_TRUE(none[0].isEmpty());
}

TEST(KeySet, matchesOnlyExactlyThePressedKeysWithinTheLimit)
{
    struct Case { KeySet keys; std::vector<int> pressed; int limit; bool match; };
    // A match needs the same keys in any order and a priority not above the limit: 10 fails
    // against limit 1, while 1 passes. Pressing 29 twice has the right count for {29, 31} but must
    // not replace the missing 31.
    const Case cases[] = {
        {makeSet({29, 30}), {30, 29}, 10, true},
        {makeSet({29, 30}), {30, 29}, 1, false},
        {makeSet({29, 30}, 1), {30, 29}, 1, true},
        {makeSet({29, 30}), {}, 10, false},
        {makeSet({}), {}, 10, false},
        {makeSet({29, 31}), {29, 42, 31}, 10, false},
        {makeSet({29, 31}), {29}, 10, false},
        {makeSet({29, 31}), {29, 29}, 10, false},
        {makeSet({VKC_FORWARD}), {VKC_FORWARD}, 10, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keys.toText(true));
        EXPECT_EQ(c.match, c.keys.matches(c.pressed, c.limit));
    }
}

TEST(KeySet, allDownAsksTheKeyboard)
{
    FakeKeys input;
    input.down = {29, 31, 42};
    // Unlike matches(), allDown() accepts an empty set and ignores further pressed keys, here 42.
    EXPECT_TRUE(makeSet({}).allDown(input));
    EXPECT_TRUE(makeSet({29, 31}).allDown(input));
    EXPECT_FALSE(makeSet({29, 30}).allDown(input));
}

TEST(KeySet, orderIsLexicographicByKeysIgnoringPriority)
{
    EXPECT_TRUE(makeSet({29}) < makeSet({29, 30}));
    EXPECT_TRUE(makeSet({29, 30}) < makeSet({30}));
    EXPECT_FALSE(makeSet({30}) < makeSet({29, 30}));
    EXPECT_FALSE(makeSet({29, 30}, 1) < makeSet({29, 30}, 5));
    EXPECT_FALSE(makeSet({29, 30}, 5) < makeSet({29, 30}, 1));

    std::map<KeySet, int> bindings;
    bindings[makeSet({29, 30}, 1)] = 1;
    // Neither set is less than the other, so the map sees one key: the value becomes 2, while the
    // stored KeySet keeps priority 1 from the first insertion.
    bindings[makeSet({30, 29}, 7)] = 2;
    EXPECT_EQ(1u, bindings.size());
}

TEST(KeySet, fromScriptReadsNumbersAndTablesOfNumbers)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    struct Case { const char* value; std::set<int> keys; int priority; bool warns; };
    // Fractions are cut off, not rounded: 29.9 gives 29. A value that is neither number nor table
    // gives an empty set without a warning, but a wrong entry inside a table is skipped with one,
    // and the entries after it still count.
    const Case cases[] = {
        {"63", {63}, 10, false},
        {"29.9", {29}, 10, false},
        {"{29, 31}", {29, 31}, 10, false},
        {"{30, priority = 0}", {30}, 0, false},
        {"{priority = -2}", {}, -2, false},
        {"{}", {}, 10, false},
        {"'30'", {}, 10, false},
        {"true", {}, 10, false},
        {"nil", {}, 10, false},
        {"function() end", {}, 10, false},
        {"{29, 'x', {}, 31}", {29, 31}, 10, true},
        // A priority that is no number must not fall to 0, which fires even
        // while the binder is disabled.
        {"{30, priority = 'low'}", {30}, 10, true},
        {"{30, priority = '0'}", {30}, 10, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        // The log gathers lines across cases, so an earlier warning would otherwise be counted for
        // this one.
        env.log.lines.clear();
        ASSERT_EQ(0, context.doString(std::string("value = ") + c.value));
        const KeySet keys = KeySet::fromScript(context.getGlobal("value"));
        EXPECT_EQ(c.keys, keys.getKeys());
        EXPECT_EQ(c.priority, keys.getPriority());
        EXPECT_EQ(c.warns, env.log.contains("KeySet::fromScript"));
    }
}
