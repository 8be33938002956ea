/*
 * Checks how resources are found by name when several locations hold files. The fixture writes two
 * small folders with one file name in common, and the tests that need files add the folders as
 * locations before they ask for names. The engine is a local of the test body, so it is gone
 * before TearDown deletes the folders it was reading.
 */
#include "OgreExt/ResourceLookup.h"

#include "HeadlessEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
class ResourceLookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test runs going on at the same time apart. Tests in one process
        // share the path, which works because TearDown removes it after each of them.
        base = fs::temp_directory_path() / ("lookup_" + std::to_string(::getpid()));
        write("first/Shared.xml", "one");
        write("first/OnlyFirst.mis", "f");
        write("second/Shared.xml", "two");
        write("second/Other.MIS", "o");
        write("second/notmis.txt", "x");
    }
    void TearDown() override { fs::remove_all(base); }
    void write(const std::string& relative, const std::string& text)
    {
        // An ofstream does not create missing folders, so they have to exist first. The temporary
        // stream closes at the end of its statement, which puts the text on disk before a lookup.
        fs::create_directories((base / relative).parent_path());
        std::ofstream(base / relative) << text;
    }
    std::string folder(const char* name) const { return (base / name).string(); }
    fs::path base;
};
}

TEST_F(ResourceLookupTest, lastLocationWinsAndCopiesComeInLocationOrder)
{
    HeadlessEngine engine;
    ASSERT_TRUE(OgreExt::addCommonArchiveEx(folder("first"), "FileSystem"));
    ASSERT_TRUE(OgreExt::addCommonArchiveEx(folder("second"), "FileSystem"));

    Ogre::DataStreamPtr winner = OgreExt::findCommonResourceData("Shared.xml");
    ASSERT_TRUE(winner);
    EXPECT_EQ("two", winner->getAsString());

    const std::vector<Ogre::DataStreamPtr> copies = OgreExt::findCommonResourceCopies("Shared.xml");
    ASSERT_EQ(2u, copies.size());
    EXPECT_EQ("one", copies[0]->getAsString());
    EXPECT_EQ("two", copies[1]->getAsString());

    ASSERT_TRUE(OgreExt::findCommonResourceData("OnlyFirst.mis"));
    EXPECT_FALSE(OgreExt::findCommonResourceData("Missing.xml"));
    EXPECT_TRUE(OgreExt::findCommonResourceCopies("Missing.xml").empty());
}

TEST_F(ResourceLookupTest, namesLikeAreSortedAndCaseBlind)
{
    HeadlessEngine engine;
    OgreExt::addCommonArchiveEx(folder("first"), "FileSystem");
    OgreExt::addCommonArchiveEx(folder("second"), "FileSystem");
    // The extension is compared without case, so "mis" finds "Other.MIS", while "notmis.txt" stays
    // out although "mis" is part of its name.
    EXPECT_EQ((Ogre::StringVector{"OnlyFirst.mis", "Other.MIS"}), OgreExt::getAllCommonNamesLike("", "mis"));
    // Shared.xml lies in both folders but is listed once.
    EXPECT_EQ((Ogre::StringVector{"Shared.xml"}), OgreExt::getAllCommonNamesLike("sh", ""));
}

TEST_F(ResourceLookupTest, refusedLocationIsReportedNotThrown)
{
    HeadlessEngine engine;
    EXPECT_FALSE(OgreExt::addCommonArchiveEx(folder("nowhere"), "NoSuchType"));
    EXPECT_FALSE(OgreExt::findCommonResourceData("Shared.xml"));
}

TEST(ResourceLookup, withoutAnEngineNothingIsFound)
{
    // No HeadlessEngine is created here, so the lookups have to give empty results without one.
    EXPECT_FALSE(OgreExt::findCommonResourceData("x"));
    EXPECT_TRUE(OgreExt::getAllCommonNamesLike("", "").empty());
}
