// What the player sees of the main menu: the battle's sea behind it, each
// button in its own colour and the version text, and Exit and Yes clicked
// with the mouse ending the main loop.

#include "FrontStagedGame.h"
#include "MainMenu.h"
#include "MessageBox.h"
#include "OverlayAccess.h"

#include <OgreColourValue.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A point of open sea in the background battle's view, and its colour.
const float SEA_X = 0.7f;
const float SEA_Y = 0.85f;
const Ogre::ColourValue SEA(0.13f, 0.31f, 0.51f);

bool within5(const Ogre::ColourValue& seen, const Ogre::ColourValue& wanted)
{
    return std::fabs(seen.r - wanted.r) <= 0.05f && std::fabs(seen.g - wanted.g) <= 0.05f &&
           std::fabs(seen.b - wanted.b) <= 0.05f;
}

std::string colourText(const Ogre::ColourValue& colour)
{
    return std::to_string(colour.r) + " " + std::to_string(colour.g) + " " + std::to_string(colour.b);
}

// Pixels of the box (window fractions) within 0.05 of the colour.
int pixelsNear(const Ogre::Image& image, float left, float top, float right, float bottom,
               const Ogre::ColourValue& wanted)
{
    int found = 0;
    const auto width = float(image.getWidth());
    const auto height = float(image.getHeight());
    for (auto y = std::size_t(top * height); y < std::size_t(bottom * height); ++y)
        for (auto x = std::size_t(left * width); x < std::size_t(right * width); ++x)
            found += within5(image.getColourAt(x, y, 0), wanted) ? 1 : 0;
    return found;
}

Ogre::ColourValue at(const Ogre::Image& image, float x, float y)
{
    return image.getColourAt(std::size_t(x * float(image.getWidth())), std::size_t(y * float(image.getHeight())), 0);
}

TEST(MainMenuScreen, theMenuShowsItsButtonsAndVersionOverTheBattlesSeaAndExitYesEndsTheLoop)
{
    SKIP_WITHOUT_DISPLAY();
    FrontStagedGame game;
    ASSERT_TRUE(game.ready());
    game.start(MainMenuModule::MODULE_NAME);
    ASSERT_TRUE(game.frames(100));
    ASSERT_NE(nullptr, game.menu->getBackgroundBattle());
    const Ogre::Image shown = game.picture();
    FrontStagedGame::keep(shown, "main_menu.png");

    // The sea of the background battle, right of the buttons below the horizon.
    const Ogre::ColourValue sea = at(shown, SEA_X, SEA_Y);
    EXPECT_TRUE(within5(sea, SEA)) << colourText(sea);
    // Each button's face, left of its caption.
    struct Button { const char* name; Ogre::ColourValue face; };
    const Button buttons[] = {{MainMenu::NEW_BUTTON, Ogre::ColourValue(0.55f, 0.30f, 0.20f)},
                              {MainMenu::LOAD_BUTTON, Ogre::ColourValue(0.25f, 0.45f, 0.25f)},
                              {MainMenu::OPTION_BUTTON, Ogre::ColourValue(0.25f, 0.35f, 0.60f)},
                              {MainMenu::INFO_BUTTON, Ogre::ColourValue(0.50f, 0.30f, 0.55f)},
                              {MainMenu::CREDITS_BUTTON, Ogre::ColourValue(0.55f, 0.50f, 0.20f)},
                              {MainMenu::EXIT_BUTTON, Ogre::ColourValue(0.60f, 0.20f, 0.20f)}};
    for (const Button& button : buttons)
    {
        SCOPED_TRACE(button.name);
        int x = 0;
        int y = 0;
        ASSERT_TRUE(game.centreOf(button.name, x, y));
        const Ogre::ColourValue face = shown.getColourAt(std::size_t(float(x) - 0.1f * float(shown.getWidth())),
                                                          std::size_t(y), 0);
        EXPECT_TRUE(within5(face, button.face)) << colourText(face);
    }
    // The version's letters, in their gold.
    EXPECT_GT(pixelsNear(shown, 0.02f, 0.94f, 0.42f, 0.98f, Ogre::ColourValue(1.0f, 0.85f, 0.3f)), 20);

    ASSERT_TRUE(game.click(MainMenu::EXIT_BUTTON));
    ASSERT_TRUE(msgBoxShown());
    EXPECT_TRUE(game.clickEndsLoop("MsgBox/Yes")) << "Yes did not end the loop";
    EXPECT_EQ("", game.modules().getActiveModuleName());
}
} // namespace
