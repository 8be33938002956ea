#pragma once

#include <OgreTexture.h>

namespace OgreExt
{
// Takes a texture out of the texture manager and frees what it holds on
// the card now, its render targets (one for each mip level of a render
// texture) among them: a material's layer that still holds the texture
// would otherwise keep them attached to the render system.  Main thread only.
void removeTextureAndTargets(const Ogre::TexturePtr& texture);
}
