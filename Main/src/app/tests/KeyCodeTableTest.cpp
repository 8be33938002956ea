/*
 * Checks the key tables both as a whole and at picked entries: names with their codes, labels, the
 * lookups between label and code, and the virtual keys. The name list and the label list are
 * compared through their shared codes, so a key added to one needs its entry in the other, and the
 * counts here change with them.
 */
#include "KeyCodeTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

TEST(KeyCodeTable, keyNamesAreTheKeyboardCodesInPollingOrder)
{
    const auto& names = KeyCodeTable::keyNames();
    ASSERT_EQ(144u, names.size());
    struct Case { std::size_t index; const char* name; int code; };
    // Index and code drift apart where codes are left out: index 29 holds code 30, but index 83
    // holds 86. A position in this list therefore can't stand in for a code.
    const Case cases[] = {
        {0, "KC_ESCAPE", 1}, {10, "KC_0", 11}, {28, "KC_LCONTROL", 29}, {29, "KC_A", 30},
        {83, "KC_OEM_102", 86}, {105, "KC_NUMPADENTER", 156}, {106, "KC_RCONTROL", 157},
        {143, "KC_MEDIASELECT", 237},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.name, names[c.index].name);
        EXPECT_EQ(c.code, names[c.index].code);
    }
    std::set<int> codes;
    for (const auto& entry : names)
    {
        EXPECT_TRUE(codes.insert(entry.code).second) << entry.name;
        EXPECT_GE(entry.code, 1);
        EXPECT_LE(entry.code, 237);
    }
}

TEST(KeyCodeTable, everyKeyHasExactlyOneLabel)
{
    const auto& labels = KeyCodeTable::labels();
    ASSERT_EQ(144u, labels.size());
    std::map<int, int> uses;
    std::set<std::string> texts;
    int nameLabels = 0;
    for (const auto& entry : labels)
    {
        ++uses[entry.code];
        EXPECT_TRUE(texts.insert(entry.label).second) << entry.label;
        nameLabels += std::string(entry.label).rfind("<?KC_", 0) == 0 ? 1 : 0;
    }
    // For a code without a label, operator[] yields 0, so a missing label fails here just as a
    // doubled one does.
    for (const auto& entry : KeyCodeTable::keyNames())
        EXPECT_EQ(1, uses[entry.code]) << entry.name;
    EXPECT_EQ(41, nameLabels);
}

TEST(KeyCodeTable, labelsBothWays)
{
    struct Case { const char* label; int code; };
    const Case cases[] = {
        {"LCtrl", 29}, {"RAlt", 184}, {"A", 30}, {"`", 41}, {"\\", 43}, {"NumMinus", 74},
        {"<?KC_MULTIPLY>", 55}, {"PgDn", 209}, {"<?KC_MEDIASELECT>", 237}, {"Space", 57},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.code, KeyCodeTable::findCodeByLabel(c.label));
        EXPECT_STREQ(c.label, KeyCodeTable::findLabel(c.code));
    }
    // Labels match by whole text and exact case. 0 can mean "not found" because the key codes
    // start at 1.
    EXPECT_EQ(0, KeyCodeTable::findCodeByLabel("a"));
    EXPECT_EQ(0, KeyCodeTable::findCodeByLabel("Ctrl"));
    EXPECT_EQ(nullptr, KeyCodeTable::findLabel(VKC_FORWARD));
    EXPECT_EQ(nullptr, KeyCodeTable::findLabel(0));
}

TEST(KeyCodeTable, virtualKeysFollowOneAnother)
{
    const auto& keys = KeyCodeTable::virtualKeys();
    ASSERT_EQ(static_cast<std::size_t>(VIRTUAL_KEY_COUNT), keys.size());
    // The codes must run without gaps, so that code minus VIRTUAL_KEY_FIRST is the index in this
    // list.
    for (int i = 0; i < VIRTUAL_KEY_COUNT; ++i)
        EXPECT_EQ(VIRTUAL_KEY_FIRST + i, keys[i].code) << keys[i].name;
    EXPECT_STREQ("LCtrl+NumPlus  | RCtrl+NumPlus", keys[5].defaultKeys);
}
