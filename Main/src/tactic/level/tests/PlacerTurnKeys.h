#pragma once

// The player's turn of the selection while he deploys: Ctrl+R held while
// the mouse moves, through SDL's event queue, a frame after each step.

#include "StagedGame.h"

#include "PlayerInput.h"

#include <OgreRenderWindow.h>

#include <SDL.h>

// The mouse moves 30 pixels right and 10 down with Ctrl+R held: a turn of
// 0.4 radians.  False when the game ended.
inline bool turnWithControlR(StagedGame& game)
{
    const PlayerInput hands{int(game.window().getWidth()), int(game.window().getHeight())};
    hands.key(true, SDL_SCANCODE_LCTRL);
    hands.key(true, SDL_SCANCODE_R);
    if (!game.frame())
        return false;
    hands.moveBy(30, 10);
    if (!game.frame() || !game.frame())
        return false;
    hands.key(false, SDL_SCANCODE_R);
    hands.key(false, SDL_SCANCODE_LCTRL);
    return game.frame();
}
