#pragma once

#include <OgreTextureUnitState.h>

namespace OgreExt
{
// The game passes some engine settings as the numbers of the engine it was
// written for; several of those numbers mean something else to this engine.
// These translate them by meaning, so no game number reaches the engine raw.
class EngineCodes
{
public:
    // Texture addressing: 1 wrap, 2 mirror, 3 clamp, 4 border.  Any other number
    // is logged and gives wrap, the engine's default.
    static Ogre::TextureAddressingMode textureAddressing(int code);
};
}
