#include "OgreExt/EngineCodes.h"

#include "OgreExt/LayerLog.h"

namespace OgreExt
{
Ogre::TextureAddressingMode EngineCodes::textureAddressing(int code)
{
    switch (code)
    {
    case 1: return Ogre::TextureUnitState::TAM_WRAP;
    case 2: return Ogre::TextureUnitState::TAM_MIRROR;
    case 3: return Ogre::TextureUnitState::TAM_CLAMP;
    case 4: return Ogre::TextureUnitState::TAM_BORDER;
    default:
        LayerLog::warning("EngineCodes::textureAddressing",
                          "unknown texture addressing '" + std::to_string(code) + "'; wrapping");
        return Ogre::TextureUnitState::TAM_WRAP;
    }
}
}
