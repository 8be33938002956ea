// The unit icons in the staged sample battle: the modes stepped with Ctrl+I
// and hidden with Backspace through SDL's event queue, the panels and
// arrows probed in the drawn window.

#include "StagedViewFixture.h"
#include "TLIconManager.h"
#include "TLMessageLines.h"
#include "TLUnit.h"

#include <OgreCamera.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayElement.h>
#include <OgreRenderWindow.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Above the own fleet's wake, looking ahead at the cruiser; the enemy's
// destroyers lie behind the camera.
const Ogre::Vector3 ICON_EYE(3000, 60, 400);
const Ogre::Vector3 ICON_TARGET(3000, 0, -800);

class TacticLevelUnitIconsTest : public StagedViewFixture
{
protected:
    void SetUp() override
    {
        StagedViewFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        lookFrom(ICON_EYE, ICON_TARGET);
        ASSERT_TRUE(frames(2));
    }

    // Ctrl+I, then long enough for the key's guard to let the next press in.
    void controlI()
    {
        key(SDL_SCANCODE_LCTRL, true);
        key(SDL_SCANCODE_I, true);
        key(SDL_SCANCODE_I, false);
        key(SDL_SCANCODE_LCTRL, false);
        ASSERT_TRUE(frames(20));
    }
    void backspace()
    {
        key(SDL_SCANCODE_BACKSPACE, true);
        key(SDL_SCANCODE_BACKSPACE, false);
        ASSERT_TRUE(frames(2));
    }
    std::string lastMessage() const
    {
        const std::vector<TLMessage> lines = game.level->getMessageLines().getLines();
        return lines.empty() ? std::string() : utf16ToUtf8(lines.back().text);
    }
};
}

TEST_F(TacticLevelUnitIconsTest, controlIShowsPanelsAndArrowsAndBackspaceHidesThem)
{
    TLIconManager& icons = *game.level->getIconManager();
    ASSERT_TRUE(units().getUnit("Destroyer2")->isVisibleForPlayer(game.level->getMyPlayerNum()));
    // Mode 0 with no aimed unit: nothing over the battle.
    const Frame bare(game.window());
    EXPECT_EQ(nullptr, icons.getIconPanel("Cruiser1"));

    controlI();
    EXPECT_EQ(TLIconManager::IM_SHOW_VISIBLES, icons.getMode());
    EXPECT_EQ("Unit icons: visible units", lastMessage());
    controlI();
    ASSERT_EQ(TLIconManager::IM_SHOW_VISIBLES_AND_ARROWS, icons.getMode());
    EXPECT_EQ("Unit icons: visible units and arrows", lastMessage());
    const Frame shown(game.window());
    keep("unit_icons_mode2");

    for (const char* ship : {"Cruiser1"})
    {
        const Ogre::OverlayElement* panel = icons.getIconPanel(ship);
        ASSERT_NE(nullptr, panel) << ship;
        const auto* container = static_cast<const Ogre::OverlayContainer*>(panel);
        std::wstring name;
        units().getUnit(ship)->getVisibleName(name, false);
        char distance[32];
        std::snprintf(distance, sizeof distance, "\n%.2fkm",
                      (units().getUnit(ship)->getPosition() - camera->getDerivedPosition()).length() * 0.001);
        EXPECT_EQ(utf16ToUtf8(wideToUtf16(name)) + distance,
                  container->getChildren().begin()->second->getCaption().asUTF8())
            << ship;
    }
    // The panel just above the cruiser's projected point covers the sea.
    const Ogre::Vector2 cruiser = projected(units().getUnit("Cruiser1")->getPosition());
    const float width = float(game.window().getWidth());
    const float height = float(game.window().getHeight());
    // Clear of the cursor, which the window's centre keeps near the cruiser.
    const Ogre::Vector2 probe(cruiser.x + 60, cruiser.y - 6);
    EXPECT_FALSE(shows(pixel(shown, probe.x, probe.y), pixel(bare, probe.x, probe.y)));
    const float panelTop = (cruiser.y - 36) / height;
    EXPECT_GT(shown.differingPixels(bare, cruiser.x / width, panelTop, (cruiser.x + 112) / width, cruiser.y / height),
              1000);
    // The enemy's destroyer behind the camera: a red arrow at the edge.
    Ogre::OverlayElement* arrow = icons.getArrow("Destroyer2");
    ASSERT_NE(nullptr, arrow);
    const float arrowX = arrow->_getDerivedLeft() * width + arrow->_getWidth() * width / 2;
    const float arrowY = arrow->_getDerivedTop() * height + arrow->_getHeight() * height / 2;
    const Ogre::ColourValue red = pixel(shown, arrowX, arrowY);
    EXPECT_GT(red.r, 0.7f) << red;
    EXPECT_LT(red.g, 0.3f) << red;
    EXPECT_LT(red.b, 0.3f) << red;
    EXPECT_TRUE(std::min({arrowX, arrowY, width - arrowX, height - arrowY}) < 16.0f) << arrowX << ", " << arrowY;
    EXPECT_EQ(nullptr, icons.getArrowText("Destroyer2"));
    EXPECT_LT(shown.largestColourShare(), 0.6);

    backspace();
    EXPECT_EQ(TLIconManager::IM_HIDE_ALL, icons.getMode());
    EXPECT_EQ("Unit icons hidden", lastMessage());
    const Frame hidden(game.window());
    keep("unit_icons_hidden");
    EXPECT_TRUE(shows(pixel(hidden, probe.x, probe.y), pixel(bare, probe.x, probe.y)));
    EXPECT_FALSE(shows(pixel(hidden, arrowX, arrowY), red));
    EXPECT_EQ(nullptr, icons.getIconPanel("Cruiser1"));

    backspace();
    EXPECT_EQ(TLIconManager::IM_HIDE, icons.getMode());
    EXPECT_EQ("Unit icons: aimed unit only", lastMessage());

    // While a script has taken the interface away, neither key acts.
    game.level->setInterfaceDisabled(true);
    backspace();
    controlI();
    EXPECT_EQ(TLIconManager::IM_HIDE, icons.getMode());
}
