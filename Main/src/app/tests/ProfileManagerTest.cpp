/*
 * Runs ProfileManager on real folders below a temporary directory and checks both the objects it
 * returns and what is left on disk. A manager turns the subfolders of its save folder into
 * profiles when it is built; creating, finding and deleting then go by profile name, which may
 * differ from the folder name. Several tests build a second manager or Profile on the same folder
 * to prove that data reached the disk. Others list the files outside the save folder before and
 * after, to prove that nothing there was touched.
 */
#include "ProfileManager.h"

#include "QMCC.h"
#include "tests/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
// A save folder "save" beside a folder "outside" that no operation may touch.
class ProfileManagerTest : public ::testing::Test
{
protected:
    ProfileManagerTest() : save(env.path("save")), outside(env.path("outside"))
    {
        fs::create_directories(outside);
        std::ofstream(outside + "/keep.txt") << "precious";
    }

    // Every path below the temporary folder, outside the save folder.
    std::vector<std::string> entriesOutsideSave() const
    {
        // The iterator doesn't enter linked directories by default, so a link is listed as an
        // entry without the contents of its target.
        std::vector<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(env.folder))
        {
            const std::string path = entry.path().string();
            if (path.rfind(save, 0) != 0)
                paths.push_back(path);
        }
        // Directory iteration has no fixed order; sorting makes two listings comparable.
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    std::vector<std::string> saveFolderNames() const
    {
        std::vector<std::string> names;
        // Throws if the save folder doesn't exist, so call it after a manager has made the folder.
        for (const auto& entry : fs::directory_iterator(save))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay the first member: save and outside are built from env.path(), and members are
    // initialised in the order of their declaration.
    ScriptTestEnvironment env;
    std::string save;
    std::string outside;
};
}

TEST_F(ProfileManagerTest, subfoldersBecomeProfilesInNameOrder)
{
    {
        ProfileManager none(save);   // no save folder yet
        EXPECT_TRUE(none.getProfiles().empty());
    }
    fs::create_directories(save + "/Zed");
    fs::create_directories(save + "/Anna");
    std::ofstream(save + "/notes.txt") << "a file is no profile";
    {
        ProfileManager first(save);
        // createProfile() writes no proData.xml itself, so save() is needed before the next
        // manager reads the folder. The block ends this manager first, which leaves one at a time
        // behind the singleton pointer.
        first.createProfile(u"Anna B.", true)->save();
    }
    ProfileManager manager(save);
    EXPECT_EQ(&manager, ProfileManager::getSingletonPtr());
    ASSERT_EQ(3u, manager.getProfiles().size());
    EXPECT_EQ(save + "/Anna", manager.getProfiles()[0]->getDirectory());
    EXPECT_EQ(u"Anna B.", manager.getProfiles()[1]->getName());
    EXPECT_EQ(save + "/Zed", manager.getProfiles()[2]->getDirectory());
    EXPECT_EQ(manager.getProfiles()[1].get(), manager.findProfile(u"Anna B."));
    // Names are compared with exact case.
    EXPECT_EQ(nullptr, manager.findProfile(u"anna b."));
}

TEST_F(ProfileManagerTest, createProfileFindsMakesOrNumbers)
{
    ProfileManager manager(save);
    EXPECT_EQ(nullptr, manager.createProfile(u"Pilot", false));
    // A mere lookup must leave no trace on disk, not even the save folder.
    EXPECT_FALSE(fs::exists(save));

    Profile* pilot = manager.createProfile(u"Pilot", true);   // makes the save folder too
    ASSERT_NE(nullptr, pilot);
    EXPECT_EQ(save + "/Pilot", pilot->getDirectory());
    EXPECT_EQ(pilot, manager.createProfile(u"Pilot", false));
    EXPECT_EQ(pilot, manager.createProfile(u"Pilot", true));
    EXPECT_FALSE(fs::exists(pilot->getDirectory() + "/proData.xml"));

    Profile* spaced = manager.createProfile(u"Pilot ", true);   // another name, another profile
    ASSERT_NE(nullptr, spaced);
    EXPECT_NE(pilot, spaced);

    // Made behind the manager's back: no profile is called Ace, but the folder name is taken. The
    // new profile must get "Ace" followed by digits instead of moving into a folder that isn't its
    // own.
    fs::create_directories(save + "/Ace");
    Profile* ace = manager.createProfile(u"Ace", true);
    ASSERT_NE(nullptr, ace);
    const std::string folder = fs::path(ace->getDirectory()).filename().string();
    EXPECT_EQ(0u, folder.rfind("Ace", 0));
    EXPECT_GT(folder.size(), 3u);
    EXPECT_TRUE(std::all_of(folder.begin() + 3, folder.end(), [](char c) { return c >= '0' && c <= '9'; }));

    Profile* unnamed = manager.createProfile(u"", true);
    ASSERT_NE(nullptr, unnamed);
    EXPECT_EQ(save + "/Default", unnamed->getDirectory());
    // Pilot, "Pilot " with its blank, Ace and the unnamed one; the repeated calls for Pilot added
    // nothing.
    EXPECT_EQ(4u, manager.getProfiles().size());
}

TEST_F(ProfileManagerTest, unsafeNamesStayInsideTheSaveFolder)
{
    const std::vector<std::string> before = entriesOutsideSave();
    ProfileManager manager(save);
    struct Case { StringW name; const char* folder; };
    // Separators and control characters become "_", while dots survive if other characters remain:
    // "../outside" turns into ".._outside", which is one plain folder name. A name of dots alone
    // would still mean this or the parent folder, so its dots are replaced as well. Letters beyond
    // ASCII are kept as UTF-8.
    const Case cases[] = {
        {u"..", "__"},
        {u".", "_"},
        {u"../outside", ".._outside"},
        {u"..\\..\\outside", ".._.._outside"},
        {u"/tmp/x", "_tmp_x"},
        {u"a\nb", "a_b"},
        {u"Jos\u00e9", "Jos\xc3\xa9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(c.folder, ProfileManager::toDirectoryName(c.name));
        Profile* profile = manager.createProfile(c.name, true);
        ASSERT_NE(nullptr, profile);
        // The replacement affects just the folder; the profile keeps the name as typed, and
        // deleteProfile() below finds it by that name.
        EXPECT_EQ(c.name, profile->getName());
        EXPECT_EQ(fs::path(save), fs::path(profile->getDirectory()).parent_path());
        ASSERT_TRUE(profile->save());
    }
    for (const Case& c : cases)
        EXPECT_TRUE(manager.deleteProfile(c.name));
    EXPECT_EQ(before, entriesOutsideSave());
    EXPECT_TRUE(saveFolderNames().empty());
}

TEST_F(ProfileManagerTest, longNamesAreShortenedBetweenCharacters)
{
    const StringW name(300, u'\u00e9');   // two bytes each in UTF-8
    const std::string folder = ProfileManager::toDirectoryName(name);
    EXPECT_LE(folder.size(), 200u);
    // The name takes 600 bytes, so it must be cut to fit 200. A cut inside a character would leave
    // half of its two bytes, and the text would no longer be size / 2 whole characters; 200 bytes,
    // for instance, must give exactly 100.
    EXPECT_EQ(utf8ToUtf16(folder), StringW(folder.size() / 2, u'\u00e9'));
    ProfileManager manager(save);
    EXPECT_NE(nullptr, manager.createProfile(name, true));
}

TEST_F(ProfileManagerTest, noFolderPossibleGivesNullAfterBoundedTries)
{
    // With a file in this place, no folder can be made below it under any number. The search for a
    // free name must therefore give up, log the failure and add no profile, rather than go on
    // counting.
    std::ofstream(save) << "a file where the save folder should be";
    ProfileManager manager(save);
    EXPECT_EQ(nullptr, manager.createProfile(u"Pilot", true));
    EXPECT_TRUE(env.log.contains("ProfileManager::createProfile"));
    EXPECT_TRUE(manager.getProfiles().empty());
}

TEST_F(ProfileManagerTest, deleteRemovesTheFolderWithoutFollowingLinks)
{
    ProfileManager manager(save);
    Profile* pilot = manager.createProfile(u"Pilot", true);
    ASSERT_NE(nullptr, pilot);
    pilot->save();
    ObjectAttributeRef game = makeObjectAttribute("Game");
    ASSERT_EQ(u"Game", pilot->addSave(game, u"Game"));
    fs::create_directories(pilot->getDirectory() + "/sub");
    // One link lies deeper in the tree and leads to a folder, the other leads to a file. Deletion
    // must remove the links themselves; following either would cost keep.txt, which the listing
    // below would show.
    fs::create_directory_symlink(outside, pilot->getDirectory() + "/sub/link");
    fs::create_symlink(outside + "/keep.txt", pilot->getDirectory() + "/file_link");
    manager.setCurrentProfile(pilot);

    const std::vector<std::string> before = entriesOutsideSave();
    EXPECT_FALSE(manager.deleteProfile(u"Nobody"));
    EXPECT_TRUE(manager.deleteProfile(u"Pilot"));
    EXPECT_TRUE(manager.getProfiles().empty());
    // The deleted profile was the current one, so the pointer has to be cleared or it would
    // dangle.
    EXPECT_EQ(nullptr, manager.getCurrentProfile());
    EXPECT_FALSE(fs::exists(save + "/Pilot"));
    EXPECT_EQ(before, entriesOutsideSave());
}

TEST_F(ProfileManagerTest, profileFolderThatIsALinkLosesOnlyTheLink)
{
    fs::create_directories(save);
    fs::create_directory_symlink(outside, save + "/Linked");
    const std::vector<std::string> before = entriesOutsideSave();
    ProfileManager manager(save);
    ASSERT_EQ(1u, manager.getProfiles().size());
    Profile* linked = manager.getProfiles()[0].get();
    // deleteProfile() goes by name, so the profile gets a known one first.
    linked->setName(u"Linked");
    EXPECT_TRUE(manager.deleteProfile(u"Linked"));
    // symlink_status looks at the link itself. A plain exists() follows it, and would also report
    // a link with a lost target as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(save + "/Linked")));
    EXPECT_EQ(before, entriesOutsideSave());
}

TEST_F(ProfileManagerTest, startUpChoiceIsTheLastUsedElseTheFirst)
{
    struct Case { std::vector<bool> lastUsed; int chosen; };
    // The number is the index of the expected profile, -1 for none. With two profiles flagged, the
    // earlier one wins: {false, true, true} gives 1.
    const Case cases[] = {{{}, -1}, {{false, false}, 0}, {{false, true, true}, 1}};
    int round = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(round);
        // A folder of its own for each round, save0, save1 and so on, keeps profiles of one case
        // out of the next.
        const std::string folder = save + std::to_string(round++);
        {
            ProfileManager setup(folder);
            // No save() follows, yet the manager built after this block must find the flag in the
            // folder.
            for (std::size_t i = 0; i < c.lastUsed.size(); ++i)
                setup.createProfile(utf8ToUtf16("P" + std::to_string(i)), true)->setLastUsed(c.lastUsed[i]);
        }
        ProfileManager manager(folder);
        Profile* chosen = manager.findLastUsedProfile();
        if (c.chosen < 0)
            EXPECT_EQ(nullptr, chosen);
        else
            EXPECT_EQ(manager.getProfiles()[static_cast<std::size_t>(c.chosen)].get(), chosen);
    }
}

TEST_F(ProfileManagerTest, currentProfileMustBelongToTheManager)
{
    ProfileManager manager(save);
    Profile* pilot = manager.createProfile(u"Pilot", true);
    manager.setCurrentProfile(pilot);
    // Lives on the stack and not in the manager's list. Accepting it would leave the manager
    // pointing at an object it doesn't own, so the call is logged and the earlier choice stays.
    Profile stranger(outside);
    manager.setCurrentProfile(&stranger);
    EXPECT_EQ(pilot, manager.getCurrentProfile());
    EXPECT_TRUE(env.log.contains("ProfileManager::setCurrentProfile"));
    // Null is a valid argument and clears the choice without a replacement.
    manager.setCurrentProfile(nullptr);
    EXPECT_EQ(nullptr, manager.getCurrentProfile());
}

TEST_F(ProfileManagerTest, configurationReachesOldAndNewProfiles)
{
    fs::create_directories(save + "/Old");
    ProfileManager manager(save);
    // The setting arrives between the two profiles: one was found when the manager was built, the
    // other is created later, and both must obey it.
    manager.setConfig(QMCC::parseText("<All><object name='C'><object name='Loader'>"
                                      "<boolean name='CompressSave' value='false'/></object></object></All>"));
    Profile* fresh = manager.createProfile(u"New", true);
    for (Profile* profile : {manager.getProfiles()[0].get(), fresh})
    {
        SCOPED_TRACE(profile->getDirectory());
        ASSERT_EQ(u"G", profile->addSave(makeObjectAttribute("Game"), u"G"));
        std::ifstream in(profile->getSavePath(u"G"), std::ios::binary);
        // get() returns end-of-file if the file is missing or empty, so that fails here too.
        EXPECT_EQ('<', in.get());   // plain XML
    }
}

TEST_F(ProfileManagerTest, addWinMissionFromAScript)
{
    ScriptContext context("Default");
    captureAlerts(context);
    // The script function takes no manager as an argument, so it depends on whichever manager and
    // current profile exist at the time of the call. With either absent, the script must still run
    // without an error.
    context.registerFunction("add_win_mission", &ProfileManager::addWinMissionImpl);
    ASSERT_EQ(0, context.doString("add_win_mission('midway', 2)"));   // no manager yet

    ProfileManager manager(save);
    ASSERT_EQ(0, context.doString("add_win_mission('midway', 2)"));   // no current profile
    Profile* pilot = manager.createProfile(u"Pilot", true);
    manager.setCurrentProfile(pilot);
    // A nil or absent mission name is ignored without an alert; just the first of the three calls
    // leaves a record.
    ASSERT_EQ(0, context.doString("add_win_mission('trainmis02', 4) add_win_mission(nil, 9) add_win_mission()"));
    EXPECT_EQ("", globalText(context, "alerts"));

    // No save() was called, so a second Profile on the same folder sees the win only if recording
    // it wrote the file. The absence of midway shows that the earlier calls weren't kept for a
    // later profile.
    Profile reread(pilot->getDirectory());   // the record wrote the file
    std::vector<std::string> names;
    std::vector<std::int32_t> values;
    reread.getWonMissions(names, 1, &values);
    EXPECT_EQ((std::vector<std::string>{"trainmis02"}), names);
    EXPECT_EQ((std::vector<std::int32_t>{4}), values);
}
