#include "OgreExt/RenderTextures.h"

#include <OgreTextureManager.h>

namespace OgreExt
{
void removeTextureAndTargets(const Ogre::TexturePtr& texture)
{
    if (!texture)
        return;
    // A texture made by hand counts as unloaded although it holds its
    // surfaces: unload alone would leave them.
    texture->unload();
    texture->freeInternalResources();
    if (Ogre::TextureManager* textures = Ogre::TextureManager::getSingletonPtr())
        textures->remove(texture);
}
}
