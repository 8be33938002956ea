#pragma once

#include "StagedGame.h"

#include "ColourDifference.h"
#include "PlayerInput.h"

#include <OgreRenderWindow.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdint>

// The key pressed and let go through the window's event queue, each with a
// frame, after the cameras' 300 ms key gate has passed on the game's clock.
inline void pressAfterKeyGate(StagedGame& game, SDL_Scancode key)
{
    for (std::uint32_t waited = 0; waited <= 350; waited += game.frameMs)
        EXPECT_TRUE(game.step());
    PlayerInput hands(int(game.window().getWidth()), int(game.window().getHeight()));
    hands.key(true, key);
    EXPECT_TRUE(game.frame());
    hands.key(false, key);
    EXPECT_TRUE(game.frame());
}
