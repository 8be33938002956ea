/*
 * Runs the debugging calls of the script facade from Lua and checks what they leave behind: log
 * lines from the scene dump, captions in an overlay list box, and text and XML files from the
 * building counts. A test that counts buildings first calls buildingFixture, which writes the
 * maps, sets the configuration and changes the working folder, then runs generate_building_info
 * and reads the results back through output. The working folder, Ogre's overlay elements and
 * resource locations outlive a test, so they are put back at its end.
 */
#include "TLScriptFunctions.h"

#include "QMCC.h"
#include "QuillmarApplication.h"
#include "TextConvert.h"
#include "UnitScriptTestSupport.h"

#include <OgreOverlayManager.h>
#include <OgreResourceGroupManager.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>
#include <QMGuiCtrls/QuillmarGuiPlugin.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The dump logs under two prefixes: this one for the indented tree of nodes, the next one for the
// table of counts that follows it.
const std::string DUMP = "TLScriptFunctions::TestFunc::NodeDumper::_dump: ";
const std::string COUNT = "TLScriptFunctions::TestFunc::NodeDumper::dump: ";

// A file that can't be opened gives an empty list, the same as an empty file. The missing-option
// test relies on this to show that no line was written, whether or not the file was made.
std::vector<std::string> fileLines(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class TLScriptFunctionsDebugTest : public UnitScriptFixture
{
protected:
    // The elements go in the destructor's body, while the members and the base fixture still
    // exist.
    ~TLScriptFunctionsDebugTest() override
    {
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements();
        // The working folder belongs to the whole process, so later tests would inherit it. An
        // empty path means buildingFixture was not called and nothing has to be restored.
        if (!previousFolder.empty())
            std::filesystem::current_path(previousFolder);
    }
    // Copies the log from an index on. The caller takes the log's size just before the call it
    // tests, so that lines from the fixture's own setup don't enter the comparison.
    std::vector<std::string> logLinesFrom(std::size_t first) const
    {
        const auto& lines = level.env.log.lines;
        return std::vector<std::string>(lines.begin() + std::ptrdiff_t(first), lines.end());
    }
    // The fixture of the building counts: a map list with "Ocean" and two
    // maps, the first map's objects file, the prototype list; the test runs
    // in a folder whose "../data/maps/zones_zip/" lies inside the test's own.
    void buildingFixture(bool withSvgPath = true)
    {
        // The script's relative path is resolved from the "run" folder: "../data/maps/zones_zip/"
        // then means data/maps/zones_zip directly under this root, which is the path that output
        // builds.
        const std::filesystem::path root = level.env.folder;
        std::filesystem::create_directories(root / "run");
        std::filesystem::create_directories(root / "maps");
        std::filesystem::create_directories(root / "svg");
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(root / "run");
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // a script reads it. Beta names objects for which no file is written, which makes its load
        // fail; Ocean shares Alpha's objects, so counting it by mistake would double the totals.
        std::ofstream(root / "maps" / "tlmaps.xml")
            << "<?xml version=\"1.0\" ?><root><object name=\"Maps\">"
               "<object name=\"Alpha\"><string name=\"Objects\" value=\"alpha\"/></object>"
               "<object name=\"Beta\"><string name=\"Objects\" value=\"missing\"/></object>"
               "<object name=\"Ocean\"><string name=\"Objects\" value=\"alpha\"/></object>"
               "</object></root>";
        // Expected from this tree: h1, h2 and the nested s1 are houses, b1 is a bunker through its
        // original prototype alone, and x1 counts as "unlisted". The object n1 has no prototype,
        // and the last string lies on the map itself rather than on an object, so neither adds to
        // a count.
        std::ofstream(root / "svg" / "alpha.svg")
            << "<?xml version=\"1.0\" ?><root><object name=\"Map\">"
               "<object name=\"h1\"><string name=\"Prototype\" value=\"house\"/></object>"
               "<object name=\"h2\"><string name=\"Prototype\" value=\"house\"/>"
               "<string name=\"OriginalPrototype\" value=\"bunker\"/></object>"
               "<object name=\"b1\"><string name=\"OriginalPrototype\" value=\"bunker\"/></object>"
               "<object name=\"x1\"><string name=\"Prototype\" value=\"unlisted\"/></object>"
               "<object name=\"n1\"><string name=\"Name\" value=\"no prototype\"/></object>"
               "<string name=\"Prototype\" value=\"house\"/>"
               "<object name=\"StaticObjects\"><object name=\"s1\"><string name=\"Prototype\" value=\"house\"/>"
               "</object></object>"
               "</object></root>";
        const std::string prototypes = "<?xml version=\"1.0\" ?><root><object name=\"Prototypes\">"
                                       "<object name=\"house\"/><object name=\"bunker\"/></object></root>";
        for (const char* name : {"static_objectsFULL.xml", "static_objectsfull.xml"})
        {
            level.env.provider.resources[name] = prototypes;
            level.env.provider.resources[std::string("res://") + name] = prototypes;
        }
        std::string config = "<?xml version=\"1.0\" ?><root><object name=\"Config\"><object name=\"TLevel\">"
                             "<string name=\"PathToMaps\" value=\"" +
                             (root / "maps").string() + "/\"/>";
        // Leaving the option out is how a test provokes the error for a missing configuration
        // entry; the text stays well-formed because the closing tags are added afterwards in both
        // cases.
        if (withSvgPath)
            config += "<string name=\"PathToSVG\" value=\"" + (root / "svg").string() + "/\"/>";
        app.setConfig(QMCC::parseText(config + "</object></object></root>"));
    }
    // Gives the absolute path of a result, so the check itself does not depend on the working
    // folder.
    std::filesystem::path output(const std::string& name) const
    {
        return level.env.folder / "data" / "maps" / "zones_zip" / name;
    }

    QuillmarApplication app;
    std::filesystem::path previousFolder;
};
}

// The dump must follow the scene that the host names, here one built by hand. "right" is moved off
// the origin, so it lacks the "identity transform" line that the root and "left" have. In the
// table, the row "2 1" is the one node with two children, the root; the leaves get no row, and the
// total of 2 equals the root's two children.
TEST_F(TLScriptFunctionsDebugTest, theSceneDumpCountsNodesByTheirChildren)
{
    CountingSceneManager other;
    other.getRootSceneNode()->createChildSceneNode("left");
    other.getRootSceneNode()->createChildSceneNode("right")->setPosition(1, 0, 0);
    host.scene = &other;
    const std::size_t before = level.env.log.lines.size();
    run("tl_test ()");
    const std::vector<std::string> expected = {
        DUMP + "Node \"" + other.getRootSceneNode()->getName() + "\"{",
        DUMP + "\tidentity transform",
        DUMP + "\tChild nodes:",
        DUMP + "\t\tNode \"left\"{",
        DUMP + "\t\t\tidentity transform",
        DUMP + "\t\t}",
        DUMP + "\t\tNode \"right\"{",
        DUMP + "\t\t}",
        DUMP + "}",
        COUNT + "Dumping node count:",
        COUNT + "\t2\t1",
        COUNT + "Total nodes:2",
    };
    EXPECT_EQ(expected, logLinesFrom(before));
    // The scene manager is a local of this test, so the host must let go of it before it is
    // destroyed. The second call then covers a dump with no scene set.
    host.scene = nullptr;
    run("tl_test ()");
}

// Strings added to the list are looked up as text keys first and shown as they stand when no text
// is found.
TEST_F(TLScriptFunctionsDebugTest, theTestListTakesMissionTextsElseInterfaceTextsAndNilEmptiesIt)
{
    // At this point no list element exists, and the call has to go through all the same.
    run("add_to_test ('before the list')");
    // Ogre refuses to create an element whose type has no registered factory, so the plugin is
    // initialised before a "ListBox" is asked for.
    QM::QuillmarGuiPlugin().initialise();
    auto* list = dynamic_cast<QM::CListBoxGuiElementNew*>(
        Ogre::OverlayManager::getSingleton().createOverlayElement("ListBox", "TestList"));
    ASSERT_NE(nullptr, list);
    // Gives the first case something to remove; on an empty list, clearing would prove nothing.
    list->addItem(utf8ToUtf16("old"));
    host.missionTexts["MSG_A"] = utf8ToUtf16("Mission text A");
    // A key that exists but has an empty text: the list is expected to show the key instead of a
    // blank row.
    host.missionTexts["MSG_EMPTY"] = StringW();
    struct Case
    {
        const char* call;
        std::vector<std::string> items;
    };
    // The cases share one list and build on each other, so their order matters. After nil has
    // emptied it, the empty string adds no row, the next three calls append one row apiece, and
    // the call without an argument clears the list just as nil does.
    const Case cases[] = {
        {"add_to_test (nil)", {}},
        {"add_to_test ('')", {}},
        {"add_to_test ('NO_SUCH_KEY')", {"NO_SUCH_KEY"}},
        {"add_to_test ('MSG_A')", {"NO_SUCH_KEY", "Mission text A"}},
        {"add_to_test ('MSG_EMPTY')", {"NO_SUCH_KEY", "Mission text A", "MSG_EMPTY"}},
        {"add_to_test ()", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        run(c.call);
        std::vector<std::string> items;
        for (int i = 0; i < list->getItemCount(); ++i)
            items.push_back(utf16ToUtf8(list->getItemCaption(i)));
        EXPECT_EQ(c.items, items);
    }
}

// This test supplies no unit templates, so the columns by kind stay at 0, while the counts by
// prototype come from the maps' objects alone.
TEST_F(TLScriptFunctionsDebugTest, buildingCountsWriteOneLinePerMapButTheOcean)
{
    buildingFixture();
    run("generate_building_info ()");
    // The header starts with a separator because its first column, the map's name, has no title.
    const std::string kinds = " , AAGun , AAMissile , Airport , Artillery , Bunker , Church , Defence , Hospital , "
                              "House , Mine , Port , Radar , RadioStation , ShootingRange , Store , Tank";
    std::string zeros;
    // One zero for each of the sixteen kinds in the header.
    for (int i = 0; i < 16; ++i)
        zeros += " , 0";
    EXPECT_EQ((std::vector<std::string>{kinds, "Alpha" + zeros, "Beta" + zeros}), fileLines(output("AAAAAAA.txt")));
    // The second house names a prototype and an original one: the prototype
    // counts.  The unlisted prototype is left out of the line.
    EXPECT_EQ((std::vector<std::string>{" , bunker , house", "Alpha , 1 , 3", "Beta , 0 , 0"}),
              fileLines(output("AAAAAAABBBBBBBB.txt")));
    // The file by type is written for Beta too, although its objects could not be loaded; the
    // Ocean gets none.
    EXPECT_TRUE(std::filesystem::exists(output("Alpha_AllObjectsByType.xml")));
    EXPECT_TRUE(std::filesystem::exists(output("Beta_AllObjectsByType.xml")));
    EXPECT_FALSE(std::filesystem::exists(output("Ocean_AllObjectsByType.xml")));
    // The overall count keeps the unlisted prototype that the text table leaves out. It also shows
    // that the Ocean is skipped: with its copy of Alpha's objects there would be 6 houses instead
    // of 3.
    const auto all = ObjectAttributeRef(loadTree(output("CountAllObjects.xml").string()));
    ASSERT_TRUE(all);
    std::map<std::string, std::string> counts;
    // Collected into a map so that the comparison does not depend on the order of the children in
    // the file.
    for (auto it = all->childrenBegin(); it != all->childrenEnd(); ++it)
        counts[it->first] = it->second->toString();
    EXPECT_EQ((std::map<std::string, std::string>{{"bunker", "1"}, {"house", "3"}, {"unlisted", "1"}}), counts);
    EXPECT_TRUE(level.env.log.contains("Failed to load objects from " + (level.env.folder / "svg").string() +
                                       "/missing.svg"));
}

// The kind columns count each object by its prototype's unit template,
// whose "HouseTemplate" names the column, whether or not the prototype list
// holds the prototype.
TEST_F(TLScriptFunctionsDebugTest, buildingKindsCountByThePrototypesHouseTemplate)
{
    struct Template
    {
        const char* prototype;
        const char* houseTemplate;
    };
    const Template templates[] = {
        {"house", "House"},
        {"bunker", "Bunker"},
        {"unlisted", "Radar"},
    };
    // The template trees come through the resource provider, the template
    // information beside them from the engine's resource folders.
    const std::filesystem::path folder = level.env.folder / "templates";
    std::filesystem::create_directories(folder);
    for (const Template& t : templates)
    {
        const std::string prototype = t.prototype;
        const std::string tree = "<?xml version=\"1.0\" ?><root><object name=\"All\"/></root>";
        level.env.provider.resources[prototype + ".qmu"] = tree;
        level.env.provider.resources["res://" + prototype + ".qmu"] = tree;
        // The information file carries the prototype's own name, "house.xml" for "house", and
        // holds nothing but the kind that the count needs.
        std::ofstream(folder / (prototype + ".xml"))
            << "<?xml version=\"1.0\" ?><All><HouseTemplate value=\"" << t.houseTemplate << "\"/></All>";
    }
    Ogre::ResourceGroupManager& resources = Ogre::ResourceGroupManager::getSingleton();
    // Ogre's resource manager is shared by the whole process, so the location is removed again
    // after the run.
    resources.addResourceLocation(folder.string(), "FileSystem", Ogre::RGN_DEFAULT);
    // The template data is held statically. It is dropped before the run so that nothing loaded
    // earlier stands in for these files, and again afterwards so that these do not reach later
    // tests.
    TLUnitManager::forgetTemplates();
    buildingFixture();
    run("generate_building_info ()");
    TLUnitManager::forgetTemplates();
    resources.removeResourceLocation(folder.string(), Ogre::RGN_DEFAULT);
    // Alpha: three houses, one bunker, one unlisted prototype (a radar).
    std::map<std::string, std::string> expected;
    // The whole map is compared, so the file must also name the kinds that count nothing, each
    // with a 0.
    for (const char* kind : {"AAGun", "AAMissile", "Airport", "Artillery", "Bunker", "Church", "Defence", "Hospital",
                             "House", "Mine", "Port", "Radar", "RadioStation", "ShootingRange", "Store", "Tank"})
        expected[kind] = "0";
    expected["House"] = "3";
    expected["Bunker"] = "1";
    expected["Radar"] = "1";
    const auto alpha = ObjectAttributeRef(loadTree(output("Alpha_AllObjectsByType.xml").string()));
    ASSERT_TRUE(alpha);
    std::map<std::string, std::string> counted;
    for (auto it = alpha->childrenBegin(); it != alpha->childrenEnd(); ++it)
        counted[it->first] = it->second->toString();
    EXPECT_EQ(expected, counted);
    const std::vector<std::string> lines = fileLines(output("AAAAAAA.txt"));
    // The header, then Alpha and Beta; checking the size first keeps the index below within range.
    ASSERT_EQ(3u, lines.size());
    // The columns follow the header's order: Bunker is the fifth, House the ninth and Radar the
    // twelfth.
    EXPECT_EQ("Alpha , 0 , 0 , 0 , 0 , 1 , 0 , 0 , 0 , 3 , 0 , 0 , 1 , 0 , 0 , 0 , 0", lines[1]);
}

// Covers two ways for the count to end early: a missing option raises a script error, while a file
// that can't be opened only logs a warning.
TEST_F(TLScriptFunctionsDebugTest, aMissingObjectsFolderEndsTheScriptAndAnUnwritableFolderStopsTheCount)
{
    buildingFixture(false);
    // The call goes through pcall so that the error ends up in the globals read below instead of
    // ending the chunk.
    run("ok, message = pcall (generate_building_info) after = true");
    EXPECT_EQ("false", eval("ok"));
    EXPECT_NE(std::string::npos, eval("message").find("Can't find config option TLevel.PathToSVG")) << eval("message");
    EXPECT_EQ(std::vector<std::string>{}, fileLines(output("AAAAAAA.txt")));

    // Whatever the first call left there is cleared, then a plain file takes the folder's name, so
    // no file can be opened beneath it.
    std::filesystem::remove_all(level.env.folder / "data" / "maps" / "zones_zip");
    std::ofstream(level.env.folder / "data" / "maps" / "zones_zip") << "a file where the folder should be";
    // The option is still missing, yet no pcall is needed: the count is expected to stop at the
    // output file before it looks for the objects' folder.
    run("generate_building_info ()");
    EXPECT_TRUE(level.env.log.has(
        "WARNING: In function TLScriptFunctions::generateBuildingInfo: Cannot open file "
        "../data/maps/zones_zip/AAAAAAA.txt"));
}
