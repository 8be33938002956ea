// The game-type menu as the player meets it after New: its picture follows
// the mouse over the four buttons, Cancel and Single close it.

#include "FrontStagedGame.h"
#include "MainMenu.h"
#include "OverlayAccess.h"
#include "SelectGameTypeMenu.h"

#include <gtest/gtest.h>

namespace
{
std::string pictureMaterial()
{
    Ogre::OverlayElement* picture = findOverlayElement(SelectGameTypeMenu::PICTURE);
    return picture != nullptr ? picture->getMaterialName() : std::string("<missing>");
}

class GameTypeStaged : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready());
        game.start(MainMenuModule::MODULE_NAME);
        ASSERT_TRUE(game.frames(20));
        ASSERT_TRUE(game.click(MainMenu::NEW_BUTTON));
        ASSERT_TRUE(isOverlayShown(SelectGameTypeMenu::OVERLAY));
    }
    // The cursor to the element's centre, or beside it by a window fraction.
    void hover(const char* element, float right = 0.0f)
    {
        int x = 0;
        int y = 0;
        // A failing ASSERT leaves only this function. The calling test goes on and still compares
        // the picture, with SCOPED_TRACE naming the element.
        ASSERT_TRUE(game.centreOf(element, x, y));
        // The offset scales with the window: 0.1 in a window 1000 pixels wide moves the cursor 100
        // pixels to the right of the centre.
        game.hands().moveTo(x + int(right * float(game.window().getWidth())), y);
        ASSERT_TRUE(game.frame());
        ASSERT_TRUE(game.frame());
    }

    FrontStagedGame game{FrontStagedGame::withoutBackground};
};

TEST_F(GameTypeStaged, thePictureShowsTheButtonUnderTheMouseAndKeepsItElsewhere)
{
    struct Case { const char* over; const char* material; };
    // The order matters. PICTURE and EXIT_BUTTON are none of this menu's four buttons, so each
    // must follow the button whose picture it is expected to keep: HOST for the first, SINGLE for
    // the second.
    const Case cases[] = {{SelectGameTypeMenu::HOST, "QM/SelectGameType/CoolPictureCreateServer"},
                          {SelectGameTypeMenu::PICTURE, "QM/SelectGameType/CoolPictureCreateServer"},
                          {SelectGameTypeMenu::JOIN, "QM/SelectGameType/CoolPictureJoin"},
                          {SelectGameTypeMenu::CANCEL, "QM/SelectGameType/CoolPictureCancel"},
                          {SelectGameTypeMenu::SINGLE, "QM/SelectGameType/CoolPictureSingle"},
                          {MainMenu::EXIT_BUTTON, "QM/SelectGameType/CoolPictureSingle"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.over);
        hover(c.over);
        EXPECT_EQ(c.material, pictureMaterial());
    }
}

TEST_F(GameTypeStaged, cancelAndSingleCloseTheMenuOverTheMainMenu)
{
    for (const char* button : {SelectGameTypeMenu::CANCEL, SelectGameTypeMenu::SINGLE})
    {
        SCOPED_TRACE(button);
        // The first pass closes the menu with Cancel, so the second has to open it again through
        // New before it can click Single.
        if (!isOverlayShown(SelectGameTypeMenu::OVERLAY))
        {
            ASSERT_TRUE(game.click(MainMenu::NEW_BUTTON));
        }
        ASSERT_TRUE(game.click(button));
        EXPECT_FALSE(isOverlayShown(SelectGameTypeMenu::OVERLAY));
        EXPECT_TRUE(isOverlayShown(MainMenu::OVERLAY));
    }
}
} // namespace
