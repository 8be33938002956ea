/*
 * Feeds small tables to TextTable as strings or through a fake resource provider, and compares
 * both kinds of lookup and the logged warnings. A record starts at a marker line, names its key on
 * the next line, and then holds either one line of text or a block between markers. One-line texts
 * and blocks are kept apart under the same key: getString answers the first, getText the second.
 */
#include "TextTable.h"

#include "TableTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// What a key should answer from both lookups; an empty string stands for a text the record did not
// give.
struct Expect
{
    const char* key;
    const char* oneLine;
    const char* block;
};
}

TEST(TextTable, parsesOneLineAndBlockRecords)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<Expect> entries;
        std::size_t warnings;
    };
    // The first line of the data is skipped, hence the "h" that opens the tables. Block lines are
    // joined with a newline after each, so two lines give "line one\nline two\n" even when the
    // file uses none after the last. A closing marker straight after the key means an empty
    // one-line text, not an error, while data that stops in the middle of a record costs one
    // warning.
    const Case cases[] = {
        {"one-line record", "h\r\n##NEW_REC##\r\nIDS_A\r\nAlpha\r\n##TEXT_END##\r\n",
         {{"IDS_A", "Alpha", ""}}, 0},
        {"block of two lines", "h\n##NEW_REC##\nIDS_B\n##TEXT_BEGIN##\nline one\nline two\n##TEXT_END##",
         {{"IDS_B", "", "line one\nline two\n"}}, 0},
        {"begin markers inside a block are dropped",
         "h\n##NEW_REC##\nIDS_B\n##TEXT_BEGIN##\nx\n##TEXT_BEGIN##\ny\n##TEXT_END##",
         {{"IDS_B", "", "x\ny\n"}}, 0},
        {"lines between records are ignored",
         "h\ncomment\n##NEW_REC##\nIDS_A\nAlpha\n##TEXT_END##\nnote\n##NEW_REC##\nIDS_C\nCee\n##TEXT_END##",
         {{"IDS_A", "Alpha", ""}, {"IDS_C", "Cee", ""}}, 0},
        {"markers match whole lines only", "h\n ##NEW_REC##\nIDS_A\nAlpha\n##TEXT_END##", {}, 0},
        {"first line is never data", "##NEW_REC##\nIDS_A\nAlpha\n##TEXT_END##", {}, 0},
        {"same key twice: one-line first wins, block last wins",
         "h\n##NEW_REC##\nK\nfirst\n##TEXT_END##\n##NEW_REC##\nK\nsecond\n##TEXT_END##\n"
         "##NEW_REC##\nK\n##TEXT_BEGIN##\nblock\n##TEXT_END##",
         {{"K", "first", "block\n"}}, 0},
        {"key with an empty one-line text", "h\n##NEW_REC##\nK\n##TEXT_END##", {{"K", "", ""}}, 0},
        // An unclosed record is kept and logged, and the marker that cut it
        // short still starts the next record.
        {"one-line record followed directly by the next record",
         "h\n##NEW_REC##\nIDS_A\nAlpha\n##NEW_REC##\nIDS_B\nBeta\n##TEXT_END##",
         {{"IDS_A", "Alpha", ""}, {"IDS_B", "Beta", ""}}, 1},
        {"block ended by the next record",
         "h\n##NEW_REC##\nIDS_A\n##TEXT_BEGIN##\nx\n##NEW_REC##\nIDS_B\nBeta\n##TEXT_END##",
         {{"IDS_A", "", "x\n"}, {"IDS_B", "Beta", ""}}, 1},
        {"record cut off by the end of the data",
         "h\n##NEW_REC##\nIDS_A\n##TEXT_BEGIN##\nx", {{"IDS_A", "", "x\n"}}, 1},
        {"marker at the end of the data", "h\n##NEW_REC##", {}, 1},
        {"key at the end of the data", "h\n##NEW_REC##\nIDS_A", {}, 1},
        {"record marker as the first text line", "h\n##NEW_REC##\nIDS_A\n##NEW_REC##\nIDS_B\nB\n##TEXT_END##",
         {{"IDS_A", "", ""}, {"IDS_B", "B", ""}}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new log and table for each case, so warnings and entries do not carry over from the
        // one before.
        RecordingLog log;
        TextTable table;
        table.parseData(utf8ToUtf16(c.text));
        for (const Expect& e : c.entries)
        {
            EXPECT_EQ(utf8ToUtf16(e.oneLine), table.getString(e.key)) << e.key;
            EXPECT_EQ(utf8ToUtf16(e.block), table.getText(e.key)) << e.key;
        }
        // Where a case lists no entries, this count is what it checks.
        EXPECT_EQ(c.warnings, log.lines.size());
        for (const std::string& line : log.lines)
            EXPECT_EQ(0u, line.find("WARNING: In function TextTable::parseData: ")) << line;
    }
}

TEST(TextTable, absentKeysGiveEmptyTexts)
{
    TextTable table;
    table.parseData(u"h\n##NEW_REC##\nIDS_A\nAlpha\n##TEXT_END##");
    // A missing key and a key with an empty text give the same answer, so callers cannot tell them
    // apart by the result.
    EXPECT_TRUE(table.getString("IDS_MISSING").empty());
    EXPECT_TRUE(table.getText("IDS_MISSING").empty());
    table.clear();
    EXPECT_TRUE(table.getString("IDS_A").empty());
}

TEST(TextTable, mergedCopiesOneLineFirstWinsBlockLastWins)
{
    FakeResourceProvider provider;
    // Two copies of one resource, read in this order. The one-line text K keeps its value from the
    // first copy, while the block B is replaced by the second, the same rule as for a key repeated
    // inside one table.
    provider.copies["MissionsText.tt"] = {
        tableBytes("h\n##NEW_REC##\nK\nold\n##TEXT_END##\n##NEW_REC##\nB\n##TEXT_BEGIN##\nold\n##TEXT_END##"),
        tableBytes("h\n##NEW_REC##\nK\nnew\n##TEXT_END##\n##NEW_REC##\nB\n##TEXT_BEGIN##\nnew\n##TEXT_END##"),
    };
    TextTable table("res://MissionsText.tt", true);
    EXPECT_EQ(u"old", table.getString("K"));
    EXPECT_EQ(u"new\n", table.getText("B"));
}

TEST(TextTable, missingResourceIsLogged)
{
    FakeResourceProvider provider;
    RecordingLog log;
    TextTable table;
    // A missing resource is reported by the return value and by one warning, not by an exception.
    EXPECT_FALSE(table.readFile("res://StrategLevel.tt", true));
    EXPECT_EQ(std::vector<std::string>(
                  {"WARNING: In function TextTable::readFile: Resource StrategLevel.tt is not found!"}),
              log.lines);
}
