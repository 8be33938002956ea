#include "OgreResourceProvider.h"

#include "HeadlessEngine.h"
#include "OgreLogSink.h"
#include "QMArchive.h"
#include "QMArchiveWriter.h"
#include "QMCC.h"
#include "TempFolder.h"

#include <OgreArchiveManager.h>
#include <OgreExt/ResourceLookup.h>

#include <gtest/gtest.h>

namespace
{
std::string doc(const std::string& body)
{
    return "<?xml version=\"1.0\" standalone=\"yes\" ?><root>" + body + "</root>";
}

// Two archive folders registered as the game does, the base game first and a mod after it.
class OgreResourceProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both archives hold an object Tank with a Speed, 3 here and 5 in the mod, while Armour is
        // only here. The values therefore show which copy was read. This copy also sits under
        // Data/ and the mod's does not, so merging has to match them by bare file name.
        packFolder("base", {{"Data/Units.xml", doc("<object name=\"Units\"><object name=\"Tank\">"
                                                   "<integer name=\"Speed\" value=\"3\"/>"
                                                   "<integer name=\"Armour\" value=\"9\"/></object></object>")},
                            {"Config.xml", doc("<object name=\"Config\"><include file=\"res://Part.xml\"/>"
                                               "</object>")},
                            {"Part.xml", doc("<object name=\"Part\"><string name=\"S\" value=\"s\"/></object>")}});
        packFolder("mod", {{"Units.xml", doc("<object name=\"Units\"><object name=\"Tank\">"
                                             "<integer name=\"Speed\" value=\"5\"/></object></object>")}});
        // The factory has to be known before the next two calls, which ask for archives of type
        // QMA.
        Ogre::ArchiveManager::getSingleton().addArchiveFactory(&factory);
        ASSERT_TRUE(OgreExt::addCommonArchiveEx(folder.path("base"), "QMA"));
        ASSERT_TRUE(OgreExt::addCommonArchiveEx(folder.path("mod"), "QMA"));
        setResourceProvider(&provider);
        setLogSink(&sink);
        // Drops what was logged during setup, so that a test can count its own lines from zero.
        engine.lines.clear();
    }
    // Runs while the members are still alive, so the global pointers are cleared before provider
    // and sink are destroyed.
    void TearDown() override
    {
        setResourceProvider(nullptr);
        setLogSink(nullptr);
    }
    void packFolder(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries)
    {
        QMArchiveWriter writer;
        for (const auto& [entryName, bytes] : entries)
            writer.addData(entryName, bytes);
        std::filesystem::create_directories(folder.path(name));
        ASSERT_TRUE(writer.write(folder.path(name + "/arch0000.qma")));
    }

    TempFolder folder{"provider"};
    QMArchiveFactory factory;   // outlives the engine, whose archive manager destroys archives through it
    HeadlessEngine engine;
    OgreResourceProvider provider;
    OgreLogSink sink;
};
}

TEST_F(OgreResourceProviderTest, mergedResourceTakesEveryArchivesCopy)
{
    // The third argument asks for merging: Speed 3 from the base is overridden by 5 from the mod,
    // and Armour 9 survives.
    const ObjectAttributeRef units(QMCC::restoreObject("res://Units.xml", "", true));
    ASSERT_TRUE(units);
    EXPECT_EQ("5", units->findByPath("Tank.Speed")->toString());
    EXPECT_EQ("9", units->findByPath("Tank.Armour")->toString());
}

TEST_F(OgreResourceProviderTest, unmergedResourceIsTheLastArchivesCopy)
{
    // The odd spelling also shows that resource names are matched without regard to case.
    const ObjectAttributeRef units(QMCC::restoreObject("res://units.XML"));
    ASSERT_TRUE(units);
    EXPECT_EQ("5", units->findByPath("Tank.Speed")->toString());
    EXPECT_FALSE(units->findByPath("Tank.Armour"));
}

TEST_F(OgreResourceProviderTest, includesReadResourcesToo)
{
    const ObjectAttributeRef config(QMCC::restoreObject("res://Config.xml"));
    ASSERT_TRUE(config);
    EXPECT_EQ("s", config->findByPath("Part.S")->toString());
}

TEST_F(OgreResourceProviderTest, missingResourceIsWarnedInTheEngineLog)
{
    EXPECT_FALSE(QMCC::restoreObject("res://Nothing.xml"));
    ASSERT_EQ(1u, engine.lines.size());
    EXPECT_EQ("WARNING: In function QMCC::restoreObject: Resource Nothing.xml is not found!", engine.lines[0].first);
    EXPECT_EQ(Ogre::LML_NORMAL, engine.lines[0].second);
}

TEST(OgreLogSink, levelsMapToTheEnginesLevels)
{
    HeadlessEngine engine;
    OgreLogSink sink;
    setLogSink(&sink);
    engine.lines.clear();
    logInfo("A::b", "i");
    logWarning("A::b", "w");
    logError("A::b", "e");
    // Cleared before the assertions, since a failing ASSERT_EQ returns at once and would leave the
    // global pointer aimed at a dead local.
    setLogSink(nullptr);
    ASSERT_EQ(3u, engine.lines.size());
    EXPECT_EQ(Ogre::LML_TRIVIAL, engine.lines[0].second);
    EXPECT_EQ(Ogre::LML_NORMAL, engine.lines[1].second);
    EXPECT_EQ(Ogre::LML_CRITICAL, engine.lines[2].second);
    EXPECT_EQ("ERROR: In function A::b: e", engine.lines[2].first);
}

TEST(OgreLogSink, withoutAnEngineLinesAreDropped)
{
    OgreLogSink sink;
    EXPECT_NO_THROW(sink.write("nowhere", 3));
}
