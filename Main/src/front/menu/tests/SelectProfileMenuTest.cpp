// The profile dialog as a player uses it: names typed and created, rows
// clicked and double-clicked, profiles deleted, and the first start of a new
// player, all through SDL's event queue.

#include "FrontStagedGame.h"
#include "MainMenu.h"
#include "MessageBox.h"
#include "OverlayAccess.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "SelectProfileMenu.h"
#include "TLModuleServices.h"

#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const int MENU_FRAMES = 20;

// Profiles in the save folder, in place of the usual player.
std::function<void(TestInstallation&)> withProfiles(std::vector<std::pair<StringW, bool>> profiles)
{
    // The list is captured by value because the returned function outlives the parameter. The flag
    // of each pair marks the profile as last used.
    return [profiles](TestInstallation& installation) {
        FrontStagedGame::withoutBackground(installation);
        // Emptying comes before adding, so the game finds exactly the profiles listed by the test.
        FrontStagedGame::withoutProfiles(installation);
        for (const auto& profile : profiles)
            FrontStagedGame::addProfile(installation, profile.first, profile.second);
    };
}

QM::CListBoxGuiElementNew* profileList()
{
    return dynamic_cast<QM::CListBoxGuiElementNew*>(findOverlayElement(SelectProfileMenu::LIST));
}

// The shown row that holds the name; empty when none does.
std::string rowOf(const StringW& name)
{
    QM::CListBoxGuiElementNew* rows = profileList();
    // With the null check in the loop condition, a missing list gives the same empty name as an
    // unknown profile. A matching item without a row element is passed over and the search goes
    // on.
    for (int i = 0; rows != nullptr && i < rows->getItemCount(); ++i)
        if (rows->getItem(i) == name)
            if (Ogre::OverlayElement* row = rows->getGuiElementByItemIndex(i))
                return row->getName();
    return std::string();
}

// "<missing>" keeps an absent element apart from an empty caption, which some tests expect.
std::string caption(const char* element)
{
    Ogre::OverlayElement* found = findOverlayElement(element);
    return found != nullptr ? std::string(found->getCaption()) : std::string("<missing>");
}

StringW currentName(FrontStagedGame& game)
{
    Profile* profile = game.application->getCurrentProfile();
    return profile != nullptr ? profile->getName() : u"<none>";
}

// The game started on the main menu, the profile dialog opened by Info.
void openByInfo(FrontStagedGame& game)
{
    // The caller must supply a profile flagged as last used; with none the dialog opens by itself
    // at the start and the check before the Info click fails. A failing ASSERT returns to the test
    // but does not end it.
    ASSERT_TRUE(game.ready());
    game.start(MainMenuModule::MODULE_NAME);
    ASSERT_TRUE(game.frames(MENU_FRAMES));
    ASSERT_FALSE(isOverlayShown(SelectProfileMenu::OVERLAY)) << "a known player is asked at start";
    ASSERT_TRUE(game.click(MainMenu::INFO_BUTTON));
    ASSERT_TRUE(isOverlayShown(SelectProfileMenu::OVERLAY));
}

TEST(SelectProfileMenu, aTypedNameIsCreatedWithoutTheCharactersNoFolderTakesAndNamesOfDotsAreRefused)
{
    SKIP_WITHOUT_DISPLAY();
    FrontStagedGame game(withProfiles({{u"Player", true}}));
    openByInfo(game);
    // `shown` is what the entry holds after Create, and `created` tells whether the number of
    // profiles grows by one.
    struct Case { const char* typed; const char* shown; bool created; };
    // The cases build on each other: "abc" is refused only because "a:b/c" has already become that
    // name. A duplicate stays in the entry, while a name of which nothing usable remains leaves it
    // empty.
    const Case cases[] = {{"a:b/c", "abc", true},  {"", "", false},        {"\\/|", "", false},
                          {"..", "", false},       {" . ", "", false},     {"Player", "Player", false},
                          {"abc", "abc", false},   {"<Sea?>", "Sea", true}};
    // The count is carried from case to case: it starts at 1, becomes 2 with "abc", stays there
    // through the refusals and becomes 3 with "Sea".
    std::size_t count = game.application->getProfileManager()->getProfiles().size();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(game.typeInto(SelectProfileMenu::NEW_PROFILE, c.typed));
        ASSERT_TRUE(game.click(SelectProfileMenu::CREATE));
        EXPECT_EQ(c.shown, caption(SelectProfileMenu::NEW_PROFILE));
        const std::size_t now = game.application->getProfileManager()->getProfiles().size();
        EXPECT_EQ(count + (c.created ? 1 : 0), now);
        count = now;
        if (c.created)
        {
            EXPECT_NE(nullptr, game.application->getProfileManager()->findProfile(utf8ToUtf16(c.shown)));
            EXPECT_FALSE(rowOf(utf8ToUtf16(c.shown)).empty()) << "no row for the new profile";
        }
    }
}

TEST(SelectProfileMenu, ofTwoProfilesFlaggedLastUsedTheLaterInTheManagersOrderIsCurrentAtStart)
{
    SKIP_WITHOUT_DISPLAY();
    // Carl comes last but is not flagged, so the test tells the last flagged profile from the last
    // one in the list.
    FrontStagedGame game(withProfiles({{u"Anna", true}, {u"Bert", true}, {u"Carl", false}}));
    ASSERT_TRUE(game.ready());
    game.start(MainMenuModule::MODULE_NAME);
    ASSERT_TRUE(game.frames(MENU_FRAMES));
    EXPECT_FALSE(isOverlayShown(SelectProfileMenu::OVERLAY));
    EXPECT_EQ(u"Bert", currentName(game));
    EXPECT_EQ(utf16ToUtf8(getTacticLevelText("IDS_CURRENT_PROFILE")) + ": Bert", caption(MainMenu::PROFILE_TEXT));
}

// Two left clicks on a row: the gap is what the frames between them make.
TEST(SelectProfileMenu, twoClicksOnARowCloserThanTheDoubleClickTimeStartWithItsProfile)
{
    SKIP_WITHOUT_DISPLAY();
    // The gap runs from click to click, so a click's own four frames count too: 3 + 4 frames of 34
    // ms make 238 ms, 7 + 4 make 374 ms. The double-click time must lie between the two, and
    // another frame time or click length moves both.
    struct Case { int framesBetween; bool starts; };
    // A click takes four frames; the gaps are 238 ms and 374 ms.
    const Case cases[] = {{3, true}, {7, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.framesBetween);
        // Each case gets a new game, since the double click of the first leaves Skipper as the
        // current profile.
        FrontStagedGame game(withProfiles({{u"Player", true}, {u"Skipper", false}}));
        openByInfo(game);
        const std::string row = rowOf(u"Skipper");
        ASSERT_FALSE(row.empty());
        ASSERT_TRUE(game.click(row));
        // One click already puts the row's name into the entry, but the profile becomes current
        // only on the second, quick click; the slow case still has Player.
        EXPECT_EQ("Skipper", caption(SelectProfileMenu::NEW_PROFILE));
        ASSERT_TRUE(game.frames(c.framesBetween));
        ASSERT_TRUE(game.click(row));
        EXPECT_EQ(!c.starts, isOverlayShown(SelectProfileMenu::OVERLAY));
        EXPECT_EQ(c.starts ? u"Skipper" : u"Player", currentName(game));
        if (c.starts)
        {
            EXPECT_EQ(utf16ToUtf8(getTacticLevelText("IDS_CURRENT_PROFILE")) + ": Skipper",
                      caption(MainMenu::PROFILE_TEXT));
        }
    }
}

TEST(SelectProfileMenu, deletingTheCurrentProfileLeavesNoneAndAnEmptyListStartsAndDeletesNothing)
{
    SKIP_WITHOUT_DISPLAY();
    FrontStagedGame game(withProfiles({{u"Player", true}, {u"Skipper", false}}));
    openByInfo(game);
    // The folder is read before the deletion, because afterwards there is no current profile to
    // ask for it.
    const fs::path folder = game.application->getCurrentProfile()->getDirectory();
    ASSERT_TRUE(fs::exists(folder));
    ASSERT_TRUE(game.click(rowOf(u"Player")));
    ASSERT_TRUE(game.click(SelectProfileMenu::DELETE));
    ASSERT_TRUE(msgBoxShown());
    ASSERT_TRUE(game.click("MsgBox/Yes"));
    EXPECT_EQ(nullptr, game.application->getCurrentProfile());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(rowOf(u"Player").empty());
    // The entry moves on to the remaining profile without making it current. The second Delete
    // below relies on this, as it clicks no row first.
    EXPECT_EQ("Skipper", caption(SelectProfileMenu::NEW_PROFILE));
    // Without a current profile the dialog stays.
    ASSERT_TRUE(game.click(SelectProfileMenu::CANCEL));
    EXPECT_TRUE(isOverlayShown(SelectProfileMenu::OVERLAY));

    ASSERT_TRUE(game.click(SelectProfileMenu::DELETE));
    ASSERT_TRUE(game.click("MsgBox/Yes"));
    ASSERT_EQ(0, profileList()->getItemCount());
    ASSERT_TRUE(game.click(SelectProfileMenu::DELETE));
    EXPECT_FALSE(msgBoxShown()) << "Delete asked with nothing to delete";
    ASSERT_TRUE(game.click(SelectProfileMenu::START));
    EXPECT_TRUE(isOverlayShown(SelectProfileMenu::OVERLAY));
    EXPECT_EQ(nullptr, game.application->getCurrentProfile());
}

TEST(SelectProfileMenu, deleteProfileTakesNoArgumentAndAWrongCallDeletesNothing)
{
    SKIP_WITHOUT_DISPLAY();
    FrontStagedGame game(withProfiles({{u"Player", true}, {u"Skipper", false}}));
    openByInfo(game);
    ScriptContext& script = *ScriptManager::getSingletonPtr()->getCurrentContext();
    // A string, a number and a table are each refused, even the string that names an existing
    // profile. The error must name the function, so a failure from elsewhere does not pass.
    for (const char* call : {"delete_profile ('Player')", "delete_profile (1)", "delete_profile ({})"})
    {
        SCOPED_TRACE(call);
        EXPECT_NE(0, script.doString(call));
        EXPECT_NE(std::string::npos, script.getLastError().find("delete_profile")) << script.getLastError();
    }
    EXPECT_EQ(2u, game.application->getProfileManager()->getProfiles().size());
    EXPECT_NE(nullptr, game.application->getCurrentProfile());
    // The call the Delete question makes: the entry's profile goes.
    ASSERT_TRUE(game.click(rowOf(u"Skipper")));
    ASSERT_EQ(0, script.doString("delete_profile ()")) << script.getLastError();
    EXPECT_EQ(nullptr, game.application->getProfileManager()->findProfile(u"Skipper"));
    // The row's click put Skipper into the entry, so Skipper was deleted although Player is
    // current, and Player stays current.
    EXPECT_EQ(u"Player", currentName(game));
}

TEST(SelectProfileMenu, aNewPlayerNamesAProfileAtTheFirstStartAndIsNotAskedAtTheNext)
{
    SKIP_WITHOUT_DISPLAY();
    // The saved profiles wait here between the two games. The process id keeps test processes that
    // run at the same time out of each other's folder.
    const fs::path kept = fs::temp_directory_path() / ("qm-profiles-" + std::to_string(::getpid()));
    {
        FrontStagedGame game(withProfiles({}));
        ASSERT_TRUE(game.ready());
        game.start(MainMenuModule::MODULE_NAME);
        ASSERT_TRUE(game.frames(MENU_FRAMES));
        ASSERT_TRUE(isOverlayShown(SelectProfileMenu::OVERLAY));
        EXPECT_TRUE(isOverlayShown(MainMenu::OVERLAY));
        ASSERT_TRUE(game.typeInto(SelectProfileMenu::NEW_PROFILE, "Sailor"));
        ASSERT_TRUE(game.click(SelectProfileMenu::CREATE));
        ASSERT_TRUE(game.click(SelectProfileMenu::START));
        EXPECT_FALSE(isOverlayShown(SelectProfileMenu::OVERLAY));
        EXPECT_EQ(u"Sailor", currentName(game));
        EXPECT_TRUE(fs::exists(game.installation.path("save/Sailor") / Profile::FILE_NAME));
        // An earlier process with the same id may have left this folder behind, and fs::copy
        // without an overwrite option fails on files that already exist.
        fs::remove_all(kept);
        // The copy is made inside the block, while the first game and its installation still
        // exist; that game is gone before the second is built.
        fs::copy(game.installation.path("save"), kept, fs::copy_options::recursive);
    }
    FrontStagedGame again([&kept](TestInstallation& installation) {
        FrontStagedGame::withoutBackground(installation);
        FrontStagedGame::withoutProfiles(installation);
        fs::copy(kept, installation.path("save"), fs::copy_options::recursive);
    });
    // The second game must have taken its copy by the time its constructor returns. Removing the
    // folder before the next ASSERT means a failure there leaves nothing behind.
    fs::remove_all(kept);
    ASSERT_TRUE(again.ready());
    again.start(MainMenuModule::MODULE_NAME);
    ASSERT_TRUE(again.frames(MENU_FRAMES));
    EXPECT_FALSE(isOverlayShown(SelectProfileMenu::OVERLAY));
    EXPECT_EQ(u"Sailor", currentName(again));
}
} // namespace
