/*
 * Checks Profile against real files in a temporary folder: its default tree, typed user values,
 * named saves and the missions won per side. Several tests change one Profile and then build a
 * second on the same folder, so that what the second returns can come only from proData.xml. Tests
 * of loading write that file by hand before they build the Profile. Saved games go to numbered
 * files of their own, written by addSave from a small gameTree and read back with marker. Messages
 * logged on the way are looked up in env.log.
 */
#include "Profile.h"

#include "ObjectAttribute.h"
#include "QMCC.h"
#include "tests/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
// A profile folder "Pilot" in a fresh temporary folder.
class ProfileTest : public ::testing::Test
{
protected:
    ProfileTest() : dir(env.path("Pilot")) { fs::create_directories(dir); }

    // Binary mode keeps the bytes as they are on disk, which the whole-file comparisons and the
    // gzip check need. A file that cannot be opened reads as an empty string.
    static std::string readBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool isGzip(const std::string& path)
    {
        // A gzip stream starts with the bytes 1f 8b. Where char is signed, 0x8b is held as -117
        // and would never compare equal without the cast. The size is tested first, so an empty or
        // missing file gives false without being indexed.
        const std::string bytes = readBytes(path);
        return bytes.size() > 2 && static_cast<unsigned char>(bytes[0]) == 0x1f
               && static_cast<unsigned char>(bytes[1]) == 0x8b;
    }
    // The marker text is the tree's only content, so a test can tell which of several addSave
    // calls a file on disk came from.
    static AttributeRef gameTree(const std::string& marker)
    {
        const ObjectAttributeRef tree = makeObjectAttribute("Game");
        tree->createChild(ATTR_STRING, "Marker")->fromString(marker);
        return tree;
    }
    // Gives an empty string when the file does not load as a tree. It serves compressed and plain
    // saves alike, since loadTree takes both.
    static std::string marker(const std::string& path)
    {
        const AttributeRef tree = loadTree(path);
        if (!tree)
            return std::string();
        return getChildAttribute<StringAttribute>(ObjectAttributeRef(tree), "Marker", false)->readValue();
    }

    // Must stay declared before dir: members are initialised in declaration order, and dir is made
    // from env.path().
    ScriptTestEnvironment env;
    std::string dir;
};
}

TEST_F(ProfileTest, newProfileHasItsDefaultsAndWritesNothing)
{
    Profile profile(dir);
    EXPECT_EQ("UserProfile", profile.getTree()->getName());
    EXPECT_EQ(70.0, getChildAttribute<FloatAttribute>(profile.getTree(), "SndFXVol", false)->readValue());
    EXPECT_EQ(dir, getChildAttribute<StringAttribute>(profile.getTree(), "DirPath", false)->readValue());
    EXPECT_EQ(u"", profile.getName());
    // Building a Profile on a folder without a file neither creates one nor logs anything: a
    // missing file is the normal start of a new profile.
    EXPECT_FALSE(fs::exists(dir + "/proData.xml"));
    EXPECT_TRUE(env.log.lines.empty());
}

TEST_F(ProfileTest, userValuesOfEveryTypeSurviveSaveAndReload)
{
    {
        // The inner block ends this object before the second one is built, so nothing but the file
        // can carry the values over.
        Profile profile(dir);
        profile.setName(u"Pilot \u00e9");
        profile.putUserValue("SndFXEnbl", false);
        profile.putUserValue("Difficult", 3);
        profile.putUserValue("BgrnMusicVol", 42.5);
        profile.putUserValue("FS_NetworkIP", u"10.0.0.1");
        ASSERT_TRUE(profile.save());
        EXPECT_TRUE(isGzip(dir + "/proData.xml"));
    }
    Profile again(dir);
    EXPECT_EQ(u"Pilot \u00e9", again.getName());
    // Each default passed here differs from the stored value (true against false, 0 against 3), so
    // a value lost on the way would show up as its default.
    EXPECT_FALSE(again.getUserValue("SndFXEnbl", true));
    EXPECT_EQ(3, again.getUserValue("Difficult", 0));
    EXPECT_EQ(42.5, again.getUserValue("BgrnMusicVol", 0.0));
    EXPECT_EQ(u"10.0.0.1", again.getUserValue("FS_NetworkIP", u""));
}

TEST_F(ProfileTest, missingKeyIsMadeWithTheDefaultInMemoryOnly)
{
    Profile profile(dir);
    ASSERT_TRUE(profile.save());
    const std::string before = readBytes(dir + "/proData.xml");
    // The first read finds no key, returns 2 and stores it in the tree. The second read therefore
    // gives 2 again, although its default is 7.
    EXPECT_EQ(2, profile.getUserValue("Difficult", 2));
    EXPECT_EQ(2, profile.getUserValue("Difficult", 7));   // now stored
    EXPECT_TRUE(profile.isFirstEnterIn("StrategLevel"));
    EXPECT_FALSE(profile.isLastUsed());
    EXPECT_EQ(0, profile.getNation());
    EXPECT_EQ(1.333f, profile.getVideoModeAspect("TacticLevel"));
    EXPECT_EQ("", profile.getVideoMode("TacticLevel"));
    // The reads above added keys to the tree, but the file still has to match byte for byte what
    // save() wrote before them.
    EXPECT_EQ(before, readBytes(dir + "/proData.xml"));

    profile.setFirstEnterIn("StrategLevel", false);   // the setters write the file
    Profile again(dir);
    EXPECT_FALSE(again.isFirstEnterIn("StrategLevel"));
    // The setter wrote the whole tree, not just its own key, so the 2 that an earlier read had
    // made is in the file too and the default 9 is not used.
    EXPECT_EQ(2, again.getUserValue("Difficult", 9));
}

TEST_F(ProfileTest, settersWriteTheFile)
{
    {
        Profile profile(dir);
        profile.setLastUsed(true);
        profile.setVideoMode("TacticLevel", "1280 x 1024 @ 32-bit colour");
        profile.setVideoModeAspect("TacticLevel", 1.25f);
        profile.setUserValue("Nation", 2);
    }
    Profile again(dir);
    EXPECT_TRUE(again.isLastUsed());
    EXPECT_EQ("1280 x 1024 @ 32-bit colour", again.getVideoMode("TacticLevel"));
    // 1.25 is 1280 / 1024 and has an exact binary form, so comparing with equality after the trip
    // through the file is sound.
    EXPECT_EQ(1.25f, again.getVideoModeAspect("TacticLevel"));
    EXPECT_EQ(2, again.getNation());
}

TEST_F(ProfileTest, valueOfAnotherTypeConvertsOrFallsBack)
{
    // The file is plain text, which loads as well as the compressed form that save() writes. The
    // unnamed stream closes at the end of the statement, so the content is on disk before the
    // Profile is built.
    std::ofstream(dir + "/proData.xml") << "<All><object name='UserProfile'><object name='UserData'>"
                                           "<integer name='SndFXVol' value='70'/>"
                                           "<float name='Difficult' value='2.9'/>"
                                           "<integer name='LastUsed' value='1'/>"
                                           "<string name='FS_NetworkIP' value='host'/>"
                                           "<widestring name='Nation' value='VQBTAEEA'/>"
                                           "</object></object></All>";
    Profile profile(dir);
    EXPECT_EQ(70.0, profile.getUserValue("SndFXVol", 50.0));
    // A float read as an integer loses its fraction: 2.9 gives 2, not 3.
    EXPECT_EQ(2, profile.getUserValue("Difficult", 1));
    EXPECT_TRUE(profile.isLastUsed());
    EXPECT_EQ(u"host", profile.getUserValue("FS_NetworkIP", u""));
    // Conversions between numbers, from integer to bool and from string to wide string are silent.
    // This check has to come before the read of "Nation", which does log.
    EXPECT_TRUE(env.log.lines.empty());
    // A wide string is not converted to an integer, so the caller's default 5 is returned with a
    // warning.
    EXPECT_EQ(5, profile.getUserValue("Nation", 5));
    EXPECT_TRUE(env.log.contains("'Nation' is widestring"));
    // The stored value is kept until a setter replaces it.
    EXPECT_EQ(ATTR_WIDESTRING, getChildObject(profile.getTree(), "UserData", false)->getChild("Nation")->typeCode());
    profile.putUserValue("Nation", 1);
    EXPECT_EQ(1, profile.getNation());
}

TEST_F(ProfileTest, numbersThatAreNoFiniteValueFallBackWithAWarning)
{
    // A huge value is a number, but no integer.
    struct Case { const char* stored; double asFloat; };
    // Read as a float, 1e300 is returned unchanged, while nan and -inf give the default 0.25. Read
    // as a 32-bit integer, whose largest value is 2147483647, all three give the default 3.
    const Case cases[] = {
        {"<float name='DisplayBright' value='nan'/>", 0.25},
        {"<float name='DisplayBright' value='-inf'/>", 0.25},
        {"<float name='DisplayBright' value='1e300'/>", 1e300},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        std::ofstream(dir + "/proData.xml") << "<All><object name='UserProfile'><object name='UserData'>"
                                            << c.stored << "</object></object></All>";
        Profile profile(dir);
        EXPECT_EQ(c.asFloat, profile.getUserValue("DisplayBright", 0.25));
        EXPECT_EQ(3, profile.getUserValue("DisplayBright", std::int32_t(3)));
        EXPECT_TRUE(env.log.contains("'DisplayBright'"));
        // Cleared so that the next case cannot pass on the warning of this one.
        env.log.lines.clear();
    }
}

TEST_F(ProfileTest, unreadableFileGivesANewTree)
{
    std::ofstream(dir + "/proData.xml") << "not a data tree";
    Profile profile(dir);
    // A file that does not parse is treated like a missing one as far as the tree goes, with the
    // same defaults, but it leaves a message in the log.
    EXPECT_EQ("UserProfile", profile.getTree()->getName());
    EXPECT_EQ(70.0, getChildAttribute<FloatAttribute>(profile.getTree(), "SndFXVol", false)->readValue());
    EXPECT_FALSE(env.log.lines.empty());
}

TEST_F(ProfileTest, saveTimeIsLocalDayMonthYearAndTime)
{
    std::tm local{};
    // tm counts years from 1900 and months from 0, so month 2 is March and the expected text has
    // the day first: 05/03/2007.
    local.tm_year = 2007 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 14;
    local.tm_min = 7;
    local.tm_sec = 9;
    // A negative value lets mktime work out daylight saving itself. Since mktime reads the fields
    // as local time and formatSaveTime turns them back into local time, the result does not depend
    // on the machine's time zone.
    local.tm_isdst = -1;
    EXPECT_EQ(u"05/03/2007  14:07:09", Profile::formatSaveTime(std::mktime(&local)));
}

TEST_F(ProfileTest, savingUnderOneNameKeepsOneEntryAndItsFile)
{
    Profile profile(dir);
    std::time_t now = 1000000;
    // The lambda holds a reference, so assigning to now moves the profile's clock without setting
    // it again.
    profile.setClock([&now] { return now; });
    ASSERT_EQ(u"First", profile.addSave(gameTree("one"), u"First"));
    const std::string path = profile.getSavePath(u"First");
    EXPECT_EQ(dir + "/save0.xml", path);
    now = 2000000;
    // A known name keeps its entry and its path; the content and both time values are replaced.
    // TimeMini holds the clock's plain seconds, beside the formatted text.
    ASSERT_EQ(u"First", profile.addSave(gameTree("two"), u"First"));
    EXPECT_EQ(path, profile.getSavePath(u"First"));
    EXPECT_EQ("two", marker(path));
    EXPECT_EQ(Profile::formatSaveTime(2000000), profile.getSaveTime(u"First"));
    EXPECT_EQ(2000000, getChildAttribute<IntegerAttribute>(profile.findSave(u"First"), "TimeMini", false)->readValue());

    // No entry names this file, yet its number counts as used: save0 belongs to "First", save1
    // exists on disk, so "Second" gets save2.
    std::ofstream(dir + "/save1.xml") << "taken";
    ASSERT_EQ(u"Second", profile.addSave(gameTree("three"), u"Second"));
    EXPECT_EQ(dir + "/save2.xml", profile.getSavePath(u"Second"));
    EXPECT_EQ((std::vector<StringW>{u"First", u"Second"}), profile.listSaves());
    EXPECT_FALSE(fs::exists(dir + "/proData.xml"));   // the caller saves the profile

    // Deleting removes the entry and its file together. Afterwards the getters answer with empty
    // strings, and deleting a name that was never saved changes nothing.
    profile.deleteSave(u"First");
    EXPECT_FALSE(profile.hasSave(u"First"));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ("", profile.getSavePath(u"First"));
    EXPECT_EQ(u"", profile.getSaveTime(u"First"));
    profile.deleteSave(u"never saved");
    EXPECT_EQ((std::vector<StringW>{u"Second"}), profile.listSaves());
}

TEST_F(ProfileTest, savesAreCompressedUnlessTheConfigurationSaysNo)
{
    struct Case { const char* config; bool compressed; };
    // Compression is the default: no configuration, a missing key, true and 1 all keep it on. It
    // is turned off by false or by the integer 0, which is read as a bool.
    const Case cases[] = {
        {nullptr, true},
        {"<object name='Config'/>", true},
        {"<object name='Config'><object name='Loader'><boolean name='CompressSave' value='true'/></object></object>", true},
        {"<object name='Config'><object name='Loader'><boolean name='CompressSave' value='false'/></object></object>", false},
        {"<object name='Config'><object name='Loader'><integer name='CompressSave' value='0'/></object></object>", false},
        {"<object name='Config'><object name='Loader'><integer name='CompressSave' value='1'/></object></object>", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.config ? c.config : "no configuration");
        Profile profile(dir);
        if (c.config)
            profile.setConfig(QMCC::parseText(std::string("<All>") + c.config + "</All>"));
        // The case's own text serves as the save's name, which keeps the names distinct. The
        // profile itself is never saved here, so each new Profile starts without entries while the
        // files of earlier cases stay in the folder.
        const StringW name = utf8ToUtf16(c.config ? c.config : "none");
        ASSERT_EQ(name, profile.addSave(gameTree("x"), name));
        EXPECT_EQ(c.compressed, isGzip(profile.getSavePath(name)));
        EXPECT_EQ("x", marker(profile.getSavePath(name)));
    }
}

TEST_F(ProfileTest, savePathsFromTheFileAreTrustedOnlyInsideTheProfileFolder)
{
    fs::create_directories(env.path("outside"));
    const std::string victim = env.path("outside/keep.txt");
    std::ofstream(victim) << "precious";
    std::ofstream(dir + "/save7.xml") << "old";
    const std::string backslashed = std::string(dir) + "\\save7.xml";
    // The second path begins with the profile folder's own text but leaves it through "..", so
    // comparing prefixes would not be enough to tell the two entries apart. The first is inside,
    // only written with a backslash.
    std::ofstream(dir + "/proData.xml")
        << "<All><object name='UserProfile'><object name='Saves'>"
           "<object name='Save0'><widestring name='Name' value='VwBpAG4A'/><string name='Path' value='"
        << backslashed
        << "'/></object>"
           "<object name='Save1'><widestring name='Name' value='RQB2AGkAbAA='/><string name='Path' value='"
        << dir << "/../outside/keep.txt'/></object>"
           "</object></object></All>";
    Profile profile(dir);
    EXPECT_EQ(dir + "/save7.xml", profile.getSavePath(u"Win"));

    profile.deleteSave(u"Evil");   // the entry goes, the foreign file stays
    EXPECT_FALSE(profile.hasSave(u"Evil"));
    EXPECT_EQ("precious", readBytes(victim));

    ASSERT_TRUE(profile.addSave(gameTree("x"), u"Win") == u"Win");   // "\" path of its own folder: reused
    EXPECT_EQ("x", marker(dir + "/save7.xml"));
    profile.deleteSave(u"Win");
    EXPECT_FALSE(fs::exists(dir + "/save7.xml"));
}

TEST_F(ProfileTest, overwritingAForeignPathWritesANewFileInstead)
{
    fs::create_directories(env.path("outside"));
    const std::string victim = env.path("outside/keep.txt");
    std::ofstream(victim) << "precious";
    Profile profile(dir);
    ASSERT_EQ(u"Game", profile.addSave(gameTree("a"), u"Game"));
    // findSave gives the entry in the live tree, so this changes the path that the next addSave
    // finds. That call must leave the file there alone, log it, and store the game under a new
    // path.
    getChildAttribute<StringAttribute>(profile.findSave(u"Game"), "Path", false)->setValue(victim);
    ASSERT_EQ(u"Game", profile.addSave(gameTree("b"), u"Game"));
    EXPECT_EQ("precious", readBytes(victim));
    EXPECT_EQ("b", marker(profile.getSavePath(u"Game")));
    EXPECT_TRUE(env.log.contains("lies outside"));
}

TEST_F(ProfileTest, saveThatCannotBeWrittenIsNotListed)
{
    // The folder is not created on demand. addSave reports the failure by returning an empty name,
    // and no entry is left that would point to a file that does not exist.
    Profile profile(env.path("no such folder"));
    EXPECT_EQ(u"", profile.addSave(gameTree("a"), u"Lost"));
    EXPECT_FALSE(profile.hasSave(u"Lost"));
    EXPECT_TRUE(env.log.contains("Profile::addSave"));
    EXPECT_FALSE(profile.save());
}

TEST_F(ProfileTest, listSavesFollowsTheKeyOrder)
{
    Profile profile(dir);
    const ObjectAttributeRef saves = getChildObject(profile.getTree(), "Saves", true);
    // Keys are made out of order on purpose. They are listed in text order, Save1, Save10, Save2,
    // and not by number or by age. Save1 has no Name and is listed with an empty one.
    for (const char* key : {"Save2", "Save10", "Save1"})
        saves->createChild(ATTR_OBJECT, key);
    getChildAttribute<WideStringAttribute>(getChildObject(saves, "Save2", false), "Name", true)->setValue(u"two");
    getChildAttribute<WideStringAttribute>(getChildObject(saves, "Save10", false), "Name", true)->setValue(u"ten");
    EXPECT_EQ((std::vector<StringW>{u"", u"ten", u"two"}), profile.listSaves());
}

TEST_F(ProfileTest, wonMissionsKeepTheHighestValuePerSide)
{
    Profile profile(dir);
    profile.putUserValue("Nation", 2);   // Japan
    struct Step { const char* mission; int value; };
    // For "trainmis01" the later 2 does not lower the 3, while "midway" rises from 4 to 5.
    // "trainmis01" and "my_tutorial" are recorded for side 1 although the profile's nation is 2;
    // "midway" goes to the profile's own side.
    const Step steps[] = {{"trainmis01", 3}, {"trainmis01", 2}, {"midway", 4}, {"my_tutorial", 1}, {"midway", 5}};
    for (const Step& s : steps)
        profile.addWonMission(s.mission, s.value);

    std::vector<std::string> names;
    std::vector<std::int32_t> values;
    profile.getWonMissions(names, 1, &values);
    EXPECT_EQ((std::vector<std::string>{"my_tutorial", "trainmis01"}), names);
    EXPECT_EQ((std::vector<std::int32_t>{1, 3}), values);
    names.clear();
    values.clear();
    profile.getWonMissions(names, Profile::OWN_NATION, &values);
    EXPECT_EQ((std::vector<std::string>{"midway"}), names);
    EXPECT_EQ((std::vector<std::int32_t>{5}), values);

    // No save() was called. The nation was written along with the missions, so the call without a
    // side finds side 2 and lists "midway".
    Profile reread(dir);   // each record wrote the profile
    names.clear();
    reread.getWonMissions(names);
    EXPECT_EQ((std::vector<std::string>{"midway"}), names);
}

TEST_F(ProfileTest, wonMissionListsOfProfilesWithoutANation)
{
    Profile profile(dir);
    std::vector<std::string> names;
    profile.getWonMissions(names);
    EXPECT_TRUE(names.empty());
    // The first reader of a missing key decides its value: getWonMissions stored -1, so the
    // default 7 is not used.
    EXPECT_EQ(-1, profile.getUserValue("Nation", 7));   // made by the read
    profile.addWonMission("coral_sea", 2);
    // Sides -1, 0 and 1 share one list, so a mission won before a nation is chosen also shows up
    // for side 1, but not for side 2.
    for (int nation : {-1, 0, 1})
    {
        SCOPED_TRACE(nation);
        names.clear();
        profile.getWonMissions(names, nation);
        EXPECT_EQ((std::vector<std::string>{"coral_sea"}), names);
    }
    names.clear();
    profile.getWonMissions(names, 2);
    EXPECT_TRUE(names.empty());
}

TEST_F(ProfileTest, wonMissionEntriesOfAnotherTypeAreRepaired)
{
    std::ofstream(dir + "/proData.xml") << "<All><object name='UserProfile'><integer name='Nation' value='1'/>"
                                           "<object name='MissionsUSA'><string name='odd' value='x'/>"
                                           "<float name='flt' value='2.5'/></object></object></All>";
    Profile profile(dir);
    std::vector<std::string> names;
    std::vector<std::int32_t> values;
    profile.getWonMissions(names, 1, &values);
    // Entries that are not integers count as 1, even the float 2.5. The names come sorted, so
    // "flt" is first.
    EXPECT_EQ((std::vector<std::int32_t>{1, 1}), values);   // "flt", "odd": no integers
    // The 1 reported for "odd" is not a stored record: a new value of 0 replaces the string
    // instead of losing to it as the lower value.
    profile.addWonMission("odd", 0);
    values.clear();
    names.clear();
    profile.getWonMissions(names, 1, &values);
    EXPECT_EQ((std::vector<std::int32_t>{1, 0}), values);
    profile.addWonMission("", 4);
    EXPECT_TRUE(env.log.contains("Profile::addWonMission"));
}
