// Cache creation ("qm -m") on test installations made from the stage: the
// game program walks the map list and builds each map once in the tactical
// level, which ends its own loop in that mode.

#include "ListedSampleMaps.h"
#include "TestInstallation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Runs the game program with "-m" on test installations and judges it by its exit code and its log
// alone. The helpers build the expected log lines and the list file; the number of times a line
// occurs and its place in the log tell what was built and in which order. The first test takes the
// sample installation as it is. The second walks a table of cases, each with an installation of
// its own whose map setting is edited and whose list may be written anew before the run.
const std::string START = "QuillmarApplication::createCache: "
                          "--------------------------start create cache for all maps--------------------------";
const std::string FINISH = "QuillmarApplication::createCache: "
                           "--------------------------finish create cache for all maps--------------------------";
const std::string ACTIVATED = "GameModuleManager::start: Game module 'TacticLevel' activated";
// The terrain manager's line for a height-map piece it has made.
const std::string TERRAIN_BUILT = "Loading roamMesh: ";
// The text that editConfig replaces in gamecfg.xml, so it has to match that file character for
// character.
const char* const MAPS_SETTING = "<string name=\"PathToMaps\" value=\"res://\" />";

// Counts without overlap, since the search goes on behind each hit: "aa" occurs twice in "aaaa".
// The part must not be empty, or the search would find the same place for ever.
int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The stage is "start" or "finish". The dashes right behind the name keep a map from matching the
// line of another whose name merely begins alike.
std::string mapLine(const char* stage, const std::string& map)
{
    return std::string("QuillmarApplication::createCache: ------------") + stage + " load map " + map + "------------";
}

// The entries go in as they are, so they must be XML already, with a quote inside a value written
// as &quot;.
std::string mapList(const std::string& entries)
{
    return "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<root>\n<object name=\"Maps\">\n" + entries +
           "</object>\n</root>\n";
}
}

TEST(TacticLevelCacheCreation, sampleInstallationBuildsEveryListedMapOnceAndExitsCleanly)
{
    SKIP_WITHOUT_DISPLAY();
    const std::vector<std::string> maps = listedSampleMaps();
    ASSERT_FALSE(maps.empty()) << "the sample data lists its maps";
    TestInstallation installation;
    const TestInstallation::Outcome outcome = installation.run({"-m"}, "qm");
    EXPECT_EQ(0, outcome.exitCode) << outcome.errors;
    const std::string log = installation.log();
    EXPECT_EQ(1, count(log, START)) << log;
    // One activation per map: the level is started anew for every entry of the list.
    EXPECT_EQ(int(maps.size()), count(log, ACTIVATED));
    EXPECT_EQ(1, count(log, FINISH));
    for (const std::string& map : maps)
    {
        SCOPED_TRACE(map);
        EXPECT_EQ(1, count(log, mapLine("start", map)));
        EXPECT_EQ(1, count(log, mapLine("finish", map)));
        // In that order: the map's script builds its terrain between its
        // two lines, and the level is activated on it.
        const std::string loaded = "tl_load_map: " + map + "\n";
        // The line break at the end of the searched text keeps "isle" from being counted in the
        // line of "isle2".
        EXPECT_EQ(1, count(log, loaded));
        const std::size_t started = log.find(mapLine("start", map));
        // Each search starts where the one before ended, so the hits belong to this map and not to
        // an earlier one. A missing line gives npos, and a search from npos finds nothing, so a
        // gap carries on to the assertions.
        const std::size_t scripted = log.find(loaded, started);
        const std::size_t built = log.find(TERRAIN_BUILT, scripted);
        // Had this map built no terrain, the hit before would lie in the next map's part of the
        // log; this activation would then come after the finish line, and the order check would
        // fail.
        const std::size_t activated = log.find(ACTIVATED, built);
        const std::size_t finished = log.find(mapLine("finish", map));
        ASSERT_NE(std::string::npos, started);
        ASSERT_NE(std::string::npos, built) << "no terrain built after the map's script ran";
        EXPECT_LT(started, scripted);
        EXPECT_LT(scripted, built);
        EXPECT_LT(built, activated);
        EXPECT_LT(activated, finished);
        EXPECT_LT(finished, log.find(FINISH));
    }
}

TEST(TacticLevelCacheCreation, listProblemsAndUnbuiltMapsAreLoggedAndFailTheRun)
{
    SKIP_WITHOUT_DISPLAY();
    // One row is one run of the program. A map can be activated without its script running: the
    // level starts for it, finds the script missing or refused, and the run ends unfinished.
    struct Case
    {
        const char* what;
        const char* mapsSetting;   // replaces the sample's; empty: the key is removed
        const char* entries;       // the list written to ../config/maps/; null: none
        const char* expected;
        const char* map;           // the one map activated, null: none
        bool mapScriptRuns;
        int terrains;              // terrain pieces the map's script made
        bool finished;             // reported finished, and the program ends with 0
    };
    // The first row shows that an entry without a file is passed over with a warning and the next
    // map is still built, with exit code 0. An empty file name with no other entry gives the same
    // warning, but nothing is built and the run fails.
    const Case cases[] = {
        {"entry without a file", "../config/maps/",
         "<object name=\"a_nofile\"><integer name=\"Size\" value=\"1\" /></object>"
         "<object name=\"b_isle\"><string name=\"File\" value=\"sample_isle\" /></object>",
         "WARNING: In function QuillmarApplication::createCache: Map name is empty!!!", "sample_isle", true, 1, true},
        {"map without a script", "../config/maps/",
         "<object name=\"lost\"><string name=\"File\" value=\"no_such_map\" /></object>",
         "ERROR: In function TacticLevelModule::loadMap: the map script res://no_such_map.lua is not found",
         "no_such_map", false, 0, false},
        // The name reaches no script when its file would lie outside the data.
        {"file name of quotes and dots", "../config/maps/",
         "<object name=\"odd\"><string name=\"File\" value=\"../../a&quot;); os.exit (3) --\" /></object>",
         "ERROR: In function TacticLevelModule::loadMap: the map '../../a\"); os.exit (3) --' names a script "
         "outside the game's data; it is not run",
         "../../a\"); os.exit (3) --", false, 0, false},
        {"a map outside the data", "../config/maps/",
         "<object name=\"evil\"><string name=\"File\" value=\"../../../../../../tmp/evil\" /></object>",
         "ERROR: In function TacticLevelModule::loadMap: the map '../../../../../../tmp/evil' names a script "
         "outside the game's data; it is not run",
         "../../../../../../tmp/evil", false, 0, false},
        {"only an empty file name", "../config/maps/",
         "<object name=\"a_empty\"><string name=\"File\" value=\"\" /></object>",
         "WARNING: In function QuillmarApplication::createCache: Map name is empty!!!", nullptr, false, 0, false},
        {"no list in the folder", "../config/nomaps/", nullptr,
         "ERROR: In function QuillmarApplication::createCache: File is not found ../config/nomaps/tlmaps.xml",
         nullptr, false, 0, false},
        {"no folder setting", "", nullptr,
         "ERROR: In function QuillmarApplication::createCache: Can't find attribute TLevel.PathToMaps", nullptr,
         false, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new installation for each case, so that neither the edited setting nor the log of one
        // run reaches the next.
        TestInstallation installation;
        // An empty setting replaces the whole element with nothing, which removes the key; this
        // differs from a key that names a folder without a list.
        const std::string setting =
            *c.mapsSetting != 0 ? std::string("<string name=\"PathToMaps\" value=\"") + c.mapsSetting + "\" />" : "";
        installation.editConfig("gamecfg.xml", MAPS_SETTING, setting);
        if (c.entries != nullptr)
        {
            // The setting is relative to where the program runs and this path to the
            // installation's root: "../config/maps/" and "config/maps" are one folder.
            fs::create_directories(installation.path("config/maps"));
            TestInstallation::write(installation.path("config/maps/tlmaps.xml"), mapList(c.entries));
        }
        const TestInstallation::Outcome outcome = installation.run({"-m"}, "qm");
        EXPECT_EQ(c.finished ? 0 : 1, outcome.exitCode) << outcome.errors;
        const std::string log = installation.log();
        EXPECT_NE(std::string::npos, log.find(c.expected)) << log;
        EXPECT_EQ(c.map != nullptr ? 1 : 0, count(log, ACTIVATED));
        // Counted for any map first and for the expected one below, so together they show that no
        // other map's script ran.
        EXPECT_EQ(c.mapScriptRuns ? 1 : 0, count(log, "tl_load_map: "));
        if (c.map != nullptr)
        {
            // The start line is written before the level tries to load, so it is there even when
            // the script is missing or refused.
            EXPECT_EQ(1, count(log, mapLine("start", c.map)));
            EXPECT_EQ(c.mapScriptRuns ? 1 : 0, count(log, std::string("tl_load_map: ") + c.map));
        }
        EXPECT_EQ(c.terrains, count(log, TERRAIN_BUILT));
        // A list that cannot be read and a map that cannot be loaded both end the run without the
        // finish line, in step with exit code 1.
        EXPECT_EQ(c.finished ? 1 : 0, count(log, FINISH));
        // Cache mode never falls back to a module of its own choice; the
        // menu is only registered.
        EXPECT_EQ(std::string::npos, log.find("Game module 'MainMenu' activation"));
        EXPECT_EQ(std::string::npos, log.find("Activating game module 'MainMenu'"));
    }
}
