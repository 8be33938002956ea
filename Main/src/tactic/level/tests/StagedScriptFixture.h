#pragma once

// The staged battle running in the test process, with Lua run between its
// frames as a mission script runs (StagedScript).

#include "StagedGame.h"
#include "StagedScript.h"
#include "TLSceneChecks.h"

#include "TLScriptFunctions.h"
#include "TLStaticObjectManager.h"
#include "TLUnitManager.h"

#include "OgreExt/InputSystem.h"

#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>

#include <SDL.h>

#include <stdexcept>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

class StagedScriptFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        game.activate();
        ASSERT_TRUE(game.frame());
        script = std::make_unique<StagedScript>();
    }

    // Frames of the running battle; false when one ended the loop.
    bool frames(int count)
    {
        for (int i = 0; i < count; ++i)
            if (!game.frame())
                return false;
        return true;
    }
    // A key pressed or let go through SDL's event queue, and a frame that
    // reads it.
    void key(SDL_Scancode code, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        ASSERT_EQ(1, SDL_PushEvent(&event));
        ASSERT_TRUE(game.frame());
    }
    // The pointer moved to a point of the window (fractions from the top
    // left) from where the game's cursor stands, and a frame.
    void pointAt(float x, float y)
    {
        const OgreExt::InputSystem* input = OgreExt::InputSystem::getSingletonPtr();
        ASSERT_NE(nullptr, input);
        const float coef = OgreExt::InputSystem::getMouseMoveCoef();
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.xrel = int(std::lround((x - input->getCursorX()) * float(game.window().getWidth()) / coef));
        motion.motion.yrel = int(std::lround((y - input->getCursorY()) * float(game.window().getHeight()) / coef));
        ASSERT_EQ(1, SDL_PushEvent(&motion));
        ASSERT_TRUE(game.frame());
    }
    // A click there: the movement, a press and a release, a frame for each.
    void clickAt(float x, float y, Uint8 button = SDL_BUTTON_LEFT)
    {
        pointAt(x, y);
        ASSERT_TRUE(pushButton(SDL_MOUSEBUTTONDOWN, button));
        ASSERT_TRUE(pushButton(SDL_MOUSEBUTTONUP, button));
    }
    // A button pressed or let go where the pointer stands, and the frame
    // that reads it; false when that frame ended the loop.
    bool pushButton(Uint32 type, Uint8 button = SDL_BUTTON_LEFT)
    {
        SDL_Event press{};
        press.type = type;
        press.button.button = button;
        press.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        EXPECT_EQ(1, SDL_PushEvent(&press));
        return game.frame();
    }
    static Ogre::OverlayElement& element(const char* name)
    {
        return *Ogre::OverlayManager::getSingleton().getOverlayElement(name);
    }
    void pointAtCentreOf(const char* name)
    {
        Ogre::OverlayElement& box = element(name);
        pointAt(box._getDerivedLeft() + box._getWidth() / 2.0f, box._getDerivedTop() + box._getHeight() / 2.0f);
    }
    void clickCentreOf(const char* name)
    {
        Ogre::OverlayElement& box = element(name);
        clickAt(box._getDerivedLeft() + box._getWidth() / 2.0f, box._getDerivedTop() + box._getHeight() / 2.0f);
    }
    // Pixels of the element's box drawn in the colour.
    int pixelsOf(const Frame& frame, const char* name, const Ogre::ColourValue& colour) const
    {
        Ogre::OverlayElement& box = element(name);
        const float width = float(game.window().getWidth());
        const float height = float(game.window().getHeight());
        int count = 0;
        for (float y = box._getDerivedTop(); y < box._getDerivedTop() + box._getHeight(); y += 1.0f / height)
            for (float x = box._getDerivedLeft(); x < box._getDerivedLeft() + box._getWidth(); x += 1.0f / width)
                count += shows(frame.atScreen(x, y), colour) ? 1 : 0;
        return count;
    }
    // Keeps the window's picture as `name`.png where the variable names a
    // folder.
    void keepPicture(const char* variable, const std::string& name) const
    {
        if (const char* folder = std::getenv(variable))
            game.window().writeContentsToFile(std::string(folder) + "/" + name + ".png");
    }

    TLScriptFunctions& facade() const { return *game.level->getScriptFunctions(); }
    // A house of the staged island; a test that needs one it lacks fails.
    TLStaticObject& house(const std::string& name) const
    {
        TLStaticObject* found = game.level->getStaticObjectManager()->getObject(name);
        if (found == nullptr)
            throw std::runtime_error("the island holds no " + name);
        return *found;
    }
    TLUnitManager& units() const { return *game.level->getUnitManager(); }

    StagedGame game;
    std::unique_ptr<StagedScript> script;
};
