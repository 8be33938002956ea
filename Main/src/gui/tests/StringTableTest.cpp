/*
 * Runs StringTable on text held in memory, on resources served by a fake provider and on real
 * files in a scratch folder. Test text is written as UTF-8 and converted, either to UTF-16 units
 * for parseData or to UTF-16LE bytes for what readFile and the constructor load. The provider and
 * the log act by registering themselves, so a test constructs them before the read they are to
 * serve or record. Warnings are checked against the recorded lines, and an empty record means the
 * read was silent.
 */
#include "StringTable.h"

#include "ScratchFolder.h"
#include "TableTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{
// Skips readFile, so a case depends only on how units are split into lines and paired.
StringTable parse(const std::string& utf8)
{
    StringTable table;
    table.parseData(utf8ToUtf16(utf8));
    return table;
}
}

TEST(StringTable, parsesKeyAndValueLines)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::map<std::string, std::string> entries;
    };
    // The first line is dropped, then lines alternate key and value. A carriage return ends a line
    // and takes the next unit with it unseen: in "IDS_A\rXAlpha" that unit is the X, so the value
    // is Alpha. As the last unit it has nothing left to skip, and the key still gets an empty
    // value.
    const Case cases[] = {
        {"only the first line", "\xEF\xBB\xBFIDS_HEADER\r\n", {}},
        {"empty data", "", {}},
        {"pairs with CR LF", "header\r\nIDS_A\r\nAlpha\r\nIDS_B\r\nBeta two\r\n",
         {{"IDS_A", "Alpha"}, {"IDS_B", "Beta two"}}},
        {"line feeds alone, no final line end", "header\nIDS_A\nAlpha\nIDS_B\nBeta",
         {{"IDS_A", "Alpha"}, {"IDS_B", "Beta"}}},
        {"odd number of lines: the last key gets an empty value", "h\nIDS_A\nAlpha\nIDS_B",
         {{"IDS_A", "Alpha"}, {"IDS_B", ""}}},
        {"trailing blank is part of the key", "h\nIDS_A \nSpaced\nIDS_A\nPlain",
         {{"IDS_A ", "Spaced"}, {"IDS_A", "Plain"}}},
        {"a lone carriage return loses the next unit", "h\r\nIDS_A\rXAlpha\r\n",
         {{"IDS_A", "Alpha"}}},
        {"carriage return as the last unit", "h\r\nIDS_A\r", {{"IDS_A", ""}}},
        {"a later value replaces an earlier one", "h\nIDS_A\nOld\nIDS_A\nNew", {{"IDS_A", "New"}}},
        {"wide texts", "h\nIDS_\xC3\x84\n\xE6\x88\xA6\xE8\x89\xA6", {{"IDS_\xC3\x84", "\xE6\x88\xA6\xE8\x89\xA6"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const StringTable table = parse(c.text);
        // The size catches surplus entries, which the lookups below would miss.
        EXPECT_EQ(c.entries.size(), table.size());
        for (const auto& [key, value] : c.entries)
        {
            // An absent key also gives empty text, so only has() proves that a key with an empty
            // value was stored.
            EXPECT_TRUE(table.has(key)) << key;
            EXPECT_EQ(utf8ToUtf16(value), table.get(key)) << key;
        }
    }
}

TEST(StringTable, absentKeyGivesTheSharedEmptyText)
{
    const StringTable table = parse("h\nIDS_A\nAlpha");
    EXPECT_TRUE(table.get("IDS_MISSING").empty());
    // Equal addresses show that get returns a reference to one object for all absent keys, not a
    // text made for each call.
    EXPECT_EQ(&table.get("IDS_MISSING"), &table.get("IDS_OTHER"));
    EXPECT_TRUE(table.get(static_cast<const char*>(nullptr)).empty());
    EXPECT_EQ(u"Alpha", table.get("IDS_A"));
}

TEST(StringTable, mergedResourceCopiesLastCopyWins)
{
    FakeResourceProvider provider;
    // IDS_A is in both copies and the other keys in one each, so the lookups show both which copy
    // wins and that neither is left out.
    provider.copies["GUI.st"] = {tableBytes("h\nIDS_A\nFirst\nIDS_ONLY1\nOne"),
                                 tableBytes("h\nIDS_A\nSecond\nIDS_ONLY2\nTwo")};
    StringTable merged("res://GUI.st", true);
    EXPECT_EQ(u"Second", merged.get("IDS_A"));
    EXPECT_EQ(u"One", merged.get("IDS_ONLY1"));
    EXPECT_EQ(u"Two", merged.get("IDS_ONLY2"));

    // Without merging, only the last copy is read, so a key found just in the first is absent.
    StringTable single("res://GUI.st", false);
    EXPECT_EQ(u"Second", single.get("IDS_A"));
    EXPECT_FALSE(single.has("IDS_ONLY1"));
}

TEST(StringTable, missingOrFailingResourceIsLoggedAndLeavesTheTableAlone)
{
    struct Case { const char* path; bool installProvider; const char* warning; };
    const Case cases[] = {
        {"res://Missing.st", true,
         "WARNING: In function StringTable::readFile: Resource Missing.st is not found!"},
        {"res://GUI.st", false,
         "WARNING: In function StringTable::readFile: Resource GUI.st is not found!"},
        {"res://Broken.st", true,
         "WARNING: In function StringTable::readFile: An error has occured while loading "
         "resource Broken.st!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Merging and single reads use different provider calls, readAllCopies and readResource,
        // and both must fail alike.
        for (bool merge : {true, false})
        {
            // Held by pointer so that a case can run with no provider installed.
            std::unique_ptr<FakeResourceProvider> provider;
            if (c.installProvider)
            {
                provider = std::make_unique<FakeResourceProvider>();
                provider->throwingName = "Broken.st";
            }
            RecordingLog log;
            StringTable table;
            table.parseData(u"h\nIDS_KEEP\nKept");
            EXPECT_FALSE(table.readFile(c.path, merge));
            EXPECT_EQ(std::vector<std::string>({c.warning}), log.lines);
            EXPECT_EQ(1u, table.size());
        }
    }
}

TEST(StringTable, oddByteCountIsReportedAndTheWholeUnitsParsed)
{
    FakeResourceProvider provider;
    // 13 units make 26 bytes and the extra one makes 27; the stray byte must not spoil the last
    // value.
    provider.copies["Odd.st"] = {tableBytes("h\nIDS_A\nAlpha") + "\x41"};
    RecordingLog log;
    StringTable table("res://Odd.st", true);
    EXPECT_EQ(u"Alpha", table.get("IDS_A"));
    ASSERT_EQ(1u, log.lines.size());
    EXPECT_NE(std::string::npos, log.lines[0].find("'res://Odd.st' has an odd number of bytes (27)"));
}

TEST(StringTable, plainFilesAndEmptyPaths)
{
    const ScratchFolder folder;
    const std::filesystem::path path = folder.path() / "table.st";
    std::ofstream(path, std::ios::binary) << tableBytes("\xEF\xBB\xBFh\r\nIDS_A\r\nAlpha\r\n");

    RecordingLog log;
    StringTable table;
    EXPECT_TRUE(table.readFile(path.string(), false));
    EXPECT_EQ(u"Alpha", table.get("IDS_A"));
    // A plain path that cannot be opened fails without a log line, unlike a missing resource.
    EXPECT_FALSE(table.readFile("/nonexistent/CommonMessages.st", false));
    EXPECT_FALSE(table.readFile("", true));
    EXPECT_TRUE(log.lines.empty());
}

TEST(StringTable, folderInsteadOfAFileGivesAWarningAndAnEmptyTable)
{
    const ScratchFolder folder;
    RecordingLog log;
    StringTable table;
    // The outer macro catches an exception, the inner one checks the result: a folder may open as
    // a stream and fail only when read.
    EXPECT_NO_THROW(EXPECT_FALSE(table.readFile(folder.path().string(), false)));
    EXPECT_EQ(0u, table.size());
    ASSERT_EQ(1u, log.lines.size());
    EXPECT_NE(std::string::npos, log.lines[0].find(folder.path().string()));
}

TEST(StringTable, tableInAnotherEncodingIsNamedInAWarning)
{
    const std::string text = "h\r\nIDS_A\r\nAlpha\r\n";
    std::string bigEndian;
    for (char16_t unit : utf8ToUtf16(text))
    {
        // High byte first, the reverse of tableBytes.
        bigEndian.push_back(static_cast<char>(unit >> 8));
        bigEndian.push_back(static_cast<char>(unit & 0xFF));
    }
    struct Case { const char* what; std::string bytes; const char* named; };
    // A null name means that no warning is expected. The wide texts hold units such as 0x6226,
    // stored as 26 62, so UTF-16LE must be accepted even where characters have no zero byte.
    const Case cases[] = {
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + text, "UTF-8"},
        {"UTF-8 without one", text, "UTF-8"},
        {"UTF-16BE with a byte-order mark", "\xFE\xFF" + bigEndian, "UTF-16BE"},
        {"UTF-16BE without one", bigEndian, "UTF-16BE"},
        {"UTF-16LE", tableBytes("\xEF\xBB\xBF" + text), nullptr},
        {"UTF-16LE, one line", tableBytes("header"), nullptr},
        {"UTF-16LE of wide texts", tableBytes("h\n\xE6\x88\xA6\n\xE8\x89\xA6"), nullptr},
    };
    const ScratchFolder folder;
    const std::string path = (folder.path() / "messages.st").string();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before readFile opens the path.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        RecordingLog log;
        StringTable table;
        table.readFile(path, false);
        if (!c.named)
        {
            EXPECT_TRUE(log.lines.empty());
            continue;
        }
        // The unmarked UTF-8 text is 17 bytes long, yet the odd count must not add a second
        // warning.
        ASSERT_EQ(1u, log.lines.size());
        EXPECT_NE(std::string::npos, log.lines[0].find(path));
        EXPECT_NE(std::string::npos, log.lines[0].find(c.named));
    }
}
