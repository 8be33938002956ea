#pragma once

#include <OgreMaterial.h>

namespace OgreExt
{
// Copies of a material with one more stage that blends the result towards a
// colour: the lit look of highlighted elements and the grey look of disabled
// buttons.  Copies are named "<material><suffix>" and made once.
namespace MaterialVariants
{
// Null for a null material.  The blend factor of a new copy is 0.
Ogre::MaterialPtr blendCopy(const Ogre::MaterialPtr& base, const Ogre::String& suffix);
void setBlend(const Ogre::MaterialPtr& copy, const Ogre::ColourValue& colour, float factor);
}
}
