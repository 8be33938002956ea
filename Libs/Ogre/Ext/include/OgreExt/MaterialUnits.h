#pragma once

#include <OgreMaterial.h>

namespace OgreExt
{
// The texture unit that a material's picture or animation lives in: the first
// of the first pass of the first technique.  Null when the material, or any
// of those, is missing.
Ogre::TextureUnitState* firstTextureUnit(const Ogre::MaterialPtr& material);
}
