#pragma once

namespace Ogre
{
class RenderWindow;
}

namespace OgreExt
{
// Draws one frame while the game is loading (progress bars): a whole engine
// frame (its frame number moves on, so per-frame caches see a new frame) with
// the window drawn, but without the game's frame listeners (no game logic runs
// in the middle of loading).
class LoadingFrame
{
public:
    // False, drawing nothing, without a window or an engine root.
    static bool render(Ogre::RenderWindow* window);
};
}
