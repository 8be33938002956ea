/*
 * Drops the loaded data of textures and materials through Ogre's resource managers, while the
 * resources themselves stay registered under their names.
 */
#include "TextureUnloading.h"

#include "Log.h"
#include "MemoryStats.h"

#include <OgreMaterialManager.h>
#include <OgreTextureManager.h>

#include <exception>

namespace
{
void unloadTexture(const Ogre::ResourcePtr& resource)
{
    Ogre::Texture* texture = static_cast<Ogre::Texture*>(resource.get());
    // Render targets are spared because their content is drawn at run time and cannot be read back
    // from a file.
    if (texture->isLoaded() && (texture->getUsage() & Ogre::TU_RENDERTARGET) == 0 &&
        texture->getTextureType() == Ogre::TEX_TYPE_2D)
        texture->unload();
}
}

void removeAllTexturesFromTextureManager()
{
    MemoryStats stats;
    stats.restart();
    stats.report("removeAllTexturesFromTextureManager begin");
    stats.restart();

    // A null singleton, as when the engine is not up, just skips its loop.
    if (Ogre::TextureManager* textures = Ogre::TextureManager::getSingletonPtr())
    {
        auto it = textures->getResourceIterator();
        while (it.hasMoreElements())
        {
            try
            {
                // getNext() has already stepped past the texture when the unload throws, so the
                // loop goes on with the next one.
                unloadTexture(it.getNext());
            }
            catch (const std::exception&)
            {
                logError("removeAllTexturesFromTextureManager", "removeAllTexturesFromTextureManager");
            }
        }
    }
    if (Ogre::MaterialManager* materials = Ogre::MaterialManager::getSingletonPtr())
    {
        auto it = materials->getResourceIterator();
        while (it.hasMoreElements())
            it.getNext()->unload();
    }

    stats.report("removeAllTexturesFromTextureManager end");
    stats.restart();
}
