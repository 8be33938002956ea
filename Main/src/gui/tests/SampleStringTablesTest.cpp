#include "StringTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A table whose lines slip out of step (a value lost, an entry written twice
// by a merge) still reads: every later key then names the text before it and
// the player sees key names or the wrong words.  Each sample table is read
// here as the game reads it and held against its own lines.
namespace
{
std::vector<std::filesystem::path> sampleTables()
{
    std::vector<std::filesystem::path> tables;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QM_DATA_DIR))
        if (entry.path().extension() == ".st")
            tables.push_back(entry.path());
    return tables;
}

// The file's lines after the first, without the last empty one.
std::vector<std::string> entryLines(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::string line;
    // Keys are ASCII; the low byte of each UTF-16LE unit is enough to split
    // and compare them.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    {
        const char c = bytes[i];
        if (c == '\n' && bytes[i + 1] == 0)
        {
            lines.push_back(line);
            line.clear();
        }
        else if (c != '\r' || bytes[i + 1] != 0)
            line += c;
    }
    if (!line.empty())
        lines.push_back(line);
    if (!lines.empty())
        lines.erase(lines.begin());
    return lines;
}
}

TEST(SampleStringTables, everyKeyHasOneValueAndNoValueIsAnotherKey)
{
    const std::vector<std::filesystem::path> tables = sampleTables();
    ASSERT_FALSE(tables.empty());
    for (const std::filesystem::path& path : tables)
    {
        SCOPED_TRACE(path.string());
        const std::vector<std::string> lines = entryLines(path);
        EXPECT_EQ(0u, lines.size() % 2) << "a key without its value";
        StringTable table;
        ASSERT_TRUE(table.readFile(path.string(), false));
        EXPECT_EQ(lines.size() / 2, table.size()) << "a key written twice";
        for (std::size_t i = 1; i < lines.size(); i += 2)
            // Some keys are their own text ("OK").
            EXPECT_FALSE(lines[i] != lines[i - 1] && table.has(lines[i]))
                << "the text of " << lines[i - 1] << " is the key " << lines[i];
    }
}
