#pragma once

// The staged battle seen through the level's camera from a fixed place, for
// tests of what the interface draws over the units: keys through SDL's
// event queue, world points as window pixels, pixel probes and pictures kept
// for a look.

#include "PlayerInput.h"
#include "StagedScriptFixture.h"
#include "TLIconScreen.h"
#include "TLSceneChecks.h"

#include <OgreCamera.h>
#include <OgreRenderWindow.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class StagedViewFixture : public StagedScriptFixture
{
protected:
    // Points the level's camera; the icon manager must be there.
    void lookFrom(const Ogre::Vector3& eye, const Ogre::Vector3& target)
    {
        camera = game.level->getCamera();
        ASSERT_NE(nullptr, camera);
        ASSERT_NE(nullptr, game.level->getIconManager());
        look(*camera, eye, target);
    }
    void key(SDL_Scancode code, bool down)
    {
        PlayerInput(int(game.window().getWidth()), int(game.window().getHeight())).key(down, code);
        ASSERT_TRUE(game.frame());
    }
    Ogre::Vector2 projected(const Ogre::Vector3& point) const
    {
        const Ogre::Matrix4 screen = TLIconScreen::screenMatrix(*camera, float(game.window().getWidth()),
                                                                float(game.window().getHeight()));
        return TLIconScreen::project(screen, point);
    }
    // The colour at the window's pixel (x, y).
    Ogre::ColourValue pixel(const Frame& frame, float x, float y) const
    {
        return frame.atScreen((x + 0.5f) / float(game.window().getWidth()),
                              (y + 0.5f) / float(game.window().getHeight()));
    }
    // The window as a picture in $QM_UNIT_ICON_PICTURES, when it is set.
    void keep(const std::string& name)
    {
        if (const char* folder = std::getenv("QM_UNIT_ICON_PICTURES"))
            game.window().writeContentsToFile(std::string(folder) + "/" + name + ".png");
    }

    Ogre::Camera* camera = nullptr;
};
