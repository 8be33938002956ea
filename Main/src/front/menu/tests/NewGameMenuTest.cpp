// The new-game menu as the player reaches it through New and Single: what a
// profile's stored choices open on, what each game type shows and asks the
// main menu for, the level buttons, and what Start stores.

#include "FrontStagedGame.h"
#include "MainMenu.h"
#include "NewGameMenu.h"
#include "OverlayAccess.h"
#include "SelectGameTypeMenu.h"
#include "StrategLevelModule.h"
#include "TacticLevelModule.h"

#include <OgreExt/ButtonElement.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <gtest/gtest.h>

namespace
{
// Gives null both for a missing element and for one of another class. The tests that dereference
// it at once count on SetUp having opened the new-game menu.
QM::CListBoxGuiElementNew* listOf(const char* name)
{
    return dynamic_cast<QM::CListBoxGuiElementNew*>(findOverlayElement(name));
}

// A row is clicked through its own element's name, which is looked up here from the zero-based
// index. A missing list or row yields "<no row>" instead of a null dereference.
std::string rowOf(const char* list, int index)
{
    QM::CListBoxGuiElementNew* rows = listOf(list);
    Ogre::OverlayElement* row = rows != nullptr ? rows->getGuiElementByItemIndex(index) : nullptr;
    return row != nullptr ? row->getName() : std::string("<no row>");
}

// False also stands for an element that is missing or is no button, while true proves both that
// the button exists and that it is pressed.
bool pressed(const char* name)
{
    auto* button = dynamic_cast<OgreExt::ButtonElement*>(findOverlayElement(name));
    return button != nullptr && button->getPressState();
}

bool enabled(const char* name)
{
    Ogre::OverlayElement* element = findOverlayElement(name);
    return element != nullptr && element->isEnabled();
}

// The index in this array is the value that Start stores under "Difficult": 0 for EASY, 1 for
// MEDIUM, 2 for HARD. The tests use one number for both, so the order must stay.
const char* const LEVELS[] = {NewGameMenu::EASY, NewGameMenu::MEDIUM, NewGameMenu::HARD};

// googletest builds a new fixture for each test, so each one gets its own game and its own
// profile, and nothing stored by one test reaches the next.
class NewGameStaged : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        // A fatal failure in SetUp keeps the test body from running, so the bodies may take the
        // open menu for granted.
        ASSERT_TRUE(game.ready());
        game.start(MainMenuModule::MODULE_NAME);
        ASSERT_TRUE(game.frames(20));
        ASSERT_TRUE(game.click(MainMenu::NEW_BUTTON));
        ASSERT_TRUE(game.click(SelectGameTypeMenu::SINGLE));
        ASSERT_FALSE(isOverlayShown(SelectGameTypeMenu::OVERLAY));
        ASSERT_TRUE(isOverlayShown(NewGameMenu::OVERLAY));
    }
    Profile& profile() { return *game.application->getCurrentProfile(); }
    // The -1 lies outside the values the tests expect, so a key without a value cannot pass for a
    // stored 0.
    std::int32_t stored(const char* key) { return profile().getUserValue(key, std::int32_t(-1)); }

    FrontStagedGame game{FrontStagedGame::withoutBackground};
};

TEST_F(NewGameStaged, aProfileThatNeverPlayedOpensOnTrainingWithoutNationAndDifficulty)
{
    EXPECT_EQ(0, listOf(NewGameMenu::TYPE_LIST)->getSelectIndex());
    EXPECT_FALSE(enabled(NewGameMenu::NATION_LIST));
    for (const char* level : LEVELS)
    {
        SCOPED_TRACE(level);
        EXPECT_FALSE(enabled(level));
        EXPECT_FALSE(pressed(level));
    }
    EXPECT_EQ("Player", findOverlayElement(NewGameMenu::PLAYER_NAME)->getCaption().asUTF8());
}

TEST_F(NewGameStaged, eachGameTypeShowsItsPictureAndDescriptionAndAsksForItsStartScreen)
{
    // `request` is what the main menu must hold after the row's click, and `choices` tells whether
    // nation and difficulty can be chosen for that type.
    struct Case { const char* picture; const char* description; const char* request; bool choices; };
    // The position here is the row in the type list. The loop below runs from TYPE_COUNT - 1 down
    // to 0, so a further game type needs its entry here, or cases[row] reads past the end.
    const Case cases[] = {{"QM/NewGame/traning", "IDS_MENU_GAMETYPE_TUTORIAL", "MissionSelect", false},
                          {"QM/NewGame/historic_mission", "IDS_MENU_GAMETYPE_FREE_CAMPAIGN", "", true},
                          {"QM/NewGame/free_mission", "IDS_MENU_GAMETYPE_HISTORY_CAMPAIGN", "", true},
                          {"QM/NewGame/taktics_missions", "IDS_MENU_GAMETYPE_TACTIC_MISSIONS", "MissionSelect", true},
                          {"QM/NewGame/maker_taktics", "IDS_MENU_GAMETYPE_PLANER", "", true}};
    // From the last row up, so that every row's click changes the type.
    for (int row = NewGameMenu::TYPE_COUNT - 1; row >= 0; --row)
    {
        const Case& c = cases[row];
        SCOPED_TRACE(c.description);
        // Overwritten before each click, so that an expected empty request proves the click
        // emptied it and was not simply empty before.
        game.menu->setStartRequest("stale");
        ASSERT_TRUE(game.click(rowOf(NewGameMenu::TYPE_LIST, row)));
        EXPECT_EQ(c.picture, findOverlayElement(NewGameMenu::PICTURE)->getMaterialName());
        const std::string text = utf16ToUtf8(theTacticLevelModule->getMissionsText().getText(c.description));
        // A text equal to its identifier counts as missing. Both sides of the next comparison can
        // then show the identifier, so that comparison alone would not reveal the gap.
        EXPECT_NE(c.description, text) << "the description is missing from the missions' texts";
        EXPECT_EQ(text, findOverlayElement(NewGameMenu::DESCRIPTION)->getCaption().asUTF8());
        EXPECT_EQ(c.request, game.menu->getStartRequest());
        EXPECT_EQ(c.choices, enabled(NewGameMenu::NATION_LIST));
        EXPECT_EQ(c.choices, enabled(NewGameMenu::MEDIUM));
    }
}

TEST_F(NewGameStaged, cancelClosesTheMenuAndEmptiesTheStartRequest)
{
    // Row 3 is used because its type makes a request; with a row whose request is empty, the check
    // after Cancel would prove nothing.
    ASSERT_TRUE(game.click(rowOf(NewGameMenu::TYPE_LIST, 3)));
    ASSERT_EQ("MissionSelect", game.menu->getStartRequest());
    ASSERT_TRUE(game.click(NewGameMenu::CANCEL));
    EXPECT_FALSE(isOverlayShown(NewGameMenu::OVERLAY));
    EXPECT_EQ("", game.menu->getStartRequest());
}

TEST_F(NewGameStaged, eachLevelButtonPressesItselfAndReleasesTheOtherTwo)
{
    // The menu opens on row 0, where the level buttons are disabled, so a type that allows a
    // difficulty has to be chosen first.
    ASSERT_TRUE(game.click(rowOf(NewGameMenu::TYPE_LIST, 3)));
    // In this order each level is both pressed and later released by another: 0 releases 2, 1
    // releases 0, and the last 2 releases 1.
    for (int level : {2, 0, 1, 2})
    {
        SCOPED_TRACE(LEVELS[level]);
        ASSERT_TRUE(game.click(LEVELS[level]));
        for (int other = 0; other < 3; ++other)
            EXPECT_EQ(other == level, pressed(LEVELS[other])) << LEVELS[other];
    }
}

TEST_F(NewGameStaged, startStoresTheNationTheDifficultyAndTheTypeWhateverTheType)
{
    // `nationRow` counts from 0 and the stored `nation` from 1, so row 1 is expected as 2 and row
    // 0 as 1.
    struct Case { int type; int nationRow; int level; std::int32_t nation; };
    // The second case differs from the first in every field, so values left over from the first
    // Start cannot satisfy it.
    const Case cases[] = {{3, 1, 2, 2}, {4, 0, 0, 1}, {3, 0, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type * 100 + c.nationRow * 10 + c.level);
        // Start may or may not have closed the menu in the pass before. If it did, the menu is
        // reached again through New and Single.
        if (!isOverlayShown(NewGameMenu::OVERLAY))
        {
            ASSERT_TRUE(game.click(MainMenu::NEW_BUTTON));
            ASSERT_TRUE(game.click(SelectGameTypeMenu::SINGLE));
        }
        ASSERT_TRUE(game.click(rowOf(NewGameMenu::TYPE_LIST, c.type)));
        ASSERT_TRUE(game.click(rowOf(NewGameMenu::NATION_LIST, c.nationRow)));
        ASSERT_TRUE(game.click(LEVELS[c.level]));
        ASSERT_TRUE(game.click(NewGameMenu::START));
        EXPECT_EQ(c.nation, stored("Nation"));
        EXPECT_EQ(c.level, stored("Difficult"));
        EXPECT_EQ(c.type, stored("Type"));
    }
}

TEST_F(NewGameStaged, aCampaignStartedWithClicksLeavesTheMenuForTheStrategicLevel)
{
    ASSERT_TRUE(game.click(rowOf(NewGameMenu::TYPE_LIST, 1)));
    ASSERT_TRUE(game.click(rowOf(NewGameMenu::NATION_LIST, 0)));
    ASSERT_TRUE(game.click(NewGameMenu::MEDIUM));
    ASSERT_TRUE(game.clickEndsLoop(NewGameMenu::START));
    // Type is stored as the row itself, nation as the row plus one: rows 1 and 0 both end up as 1.
    EXPECT_EQ(1, stored("Type"));
    EXPECT_EQ(1, stored("Nation"));
    ASSERT_EQ("StrategLevel", game.modules().getActiveModuleName());
    // The main loop goes on with the module the menu asked for.
    game.start("StrategLevel");
    ASSERT_EQ("StrategLevel", game.runningName());
    auto* strategic = dynamic_cast<StrategLevelModule*>(game.modules().getModule("StrategLevel").get());
    ASSERT_NE(nullptr, strategic);
    // The same choices arrive in the strategic level as names: type row 1 as "arcade" and nation
    // row 0, stored as 1, as "USA".
    EXPECT_EQ("arcade", strategic->getGameType());
    EXPECT_EQ("USA", strategic->getNation());
    EXPECT_TRUE(game.frames(3));
    game.endLoop();
}
} // namespace
