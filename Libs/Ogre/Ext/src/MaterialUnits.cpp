/*
 * Finds the first texture unit in the first pass of a material's first technique, or null if one
 * of these is missing; later techniques and passes are not searched.
 */
#include "OgreExt/MaterialUnits.h"

#include <OgrePass.h>
#include <OgreTechnique.h>

namespace OgreExt
{
Ogre::TextureUnitState* firstTextureUnit(const Ogre::MaterialPtr& material)
{
    if (!material || material->getNumTechniques() == 0)
        return nullptr;
    Ogre::Technique* technique = material->getTechnique(0);
    if (technique->getNumPasses() == 0)
        return nullptr;
    Ogre::Pass* pass = technique->getPass(0);
    return pass->getNumTextureUnitStates() == 0 ? nullptr : pass->getTextureUnitState(0);
}
}
