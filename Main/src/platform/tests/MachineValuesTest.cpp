/*
 * Checks the stored numbers through a real file in the temporary folder, using fresh MachineValues
 * objects so that values must come from disk. Covered are replacing a value, entries that hold no
 * number, and refused keys.
 */
#include "MachineValues.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
class MachineValuesFile : public ::testing::Test
{
protected:
    // The tests of one process share this path, so each must leave it empty for the next; removing
    // a missing file is no error.
    void TearDown() override { fs::remove(path); }
    fs::path path = fs::temp_directory_path() / ("qm-values-" + std::to_string(::getpid()));
};

const char* const PID_KEY = "SOFTWARE\\Orvenholt\\Corvane\\PID";
}

TEST_F(MachineValuesFile, valueSurvivesANewReaderAndReplacesTheOldOne)
{
    ASSERT_TRUE(MachineValues(path.string()).setValue(PID_KEY, 1234));
    ASSERT_TRUE(MachineValues(path.string()).setValue("Other", 7));
    // The largest value that fits, ten digits long, must pass the range check.
    ASSERT_TRUE(MachineValues(path.string()).setValue(PID_KEY, 4294967295u));

    std::uint32_t value = 0;
    const MachineValues reader(path.string());
    ASSERT_TRUE(reader.getValue(PID_KEY, value));
    EXPECT_EQ(4294967295u, value);
    ASSERT_TRUE(reader.getValue("Other", value));
    EXPECT_EQ(7u, value);
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

TEST_F(MachineValuesFile, unreadableEntriesAreNotValues)
{
    // "Huge" has eleven digits and fails on length alone.
    std::ofstream(path) << "Text=abc\nHuge=99999999999\nEmpty=\nno separator\n";
    const MachineValues values(path.string());
    std::uint32_t value = 5;
    for (const char* key : {"Text", "Huge", "Empty", "no separator", "Missing"})
    {
        SCOPED_TRACE(key);
        EXPECT_FALSE(values.getValue(key, value));
    }
    // The path runs through a regular file, so it cannot be opened.
    EXPECT_FALSE(MachineValues((path / "missing").string()).getValue("Text", value));
}

TEST_F(MachineValuesFile, keysThatWouldBreakTheFileAreRefused)
{
    MachineValues values(path.string());
    for (const char* key : {"", "a=b", "a\nb"})
    {
        SCOPED_TRACE(key);
        EXPECT_FALSE(values.setValue(key, 1));
    }
    // Keys are checked before any writing, so no file appears.
    EXPECT_FALSE(fs::exists(path));
}
