#include "CWaveManager.h"

#include "CaptureLog.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

TEST(CWaveManager, mixedCaseNameFindsLowerCaseFileAndIsCachedAsGiven)
{
    testmedia::TempFolder folder;
    testmedia::writeFile(folder.file("bigboom.wav"), testmedia::makeWave(10));
    CWaveManager manager(folder.path());
    const CWaveRef first = manager.get("BigBoom");
    ASSERT_TRUE(first);
    std::filesystem::remove(folder.file("bigboom.wav"));
    EXPECT_EQ(first, manager.get("BigBoom"));   // read once, kept
    CaptureLog log;
    EXPECT_FALSE(manager.get("bigboom"));        // another key: sought on disk again
    EXPECT_TRUE(log.contains("Sound file " + folder.path() + "bigboom.wav is not found!"));
}

TEST(CWaveManager, failedLoadIsNotCachedAndLogsEveryTime)
{
    testmedia::TempFolder folder;
    testmedia::writeFile(folder.file("bad.wav"), {'R', 'I', 'F', 'F'});
    CWaveManager manager(folder.path());
    CaptureLog log;
    EXPECT_FALSE(manager.get("bad"));
    EXPECT_FALSE(manager.get("bad"));
    EXPECT_EQ(2, log.count(3));
    testmedia::writeFile(folder.file("bad.wav"), testmedia::makeWave(10));
    EXPECT_TRUE(manager.get("bad"));
}
