/*
 * Goes through every material the material manager holds and, in each pass of each technique,
 * removes the cube map texture units and turns the specular highlight off.
 */
#include "OgreExt/MaterialCleanup.h"

#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

namespace OgreExt
{
namespace
{
void cleanPass(Ogre::Pass& pass)
{
    // Walking backwards keeps the indices of the units still to be seen.
    for (unsigned short i = pass.getNumTextureUnitStates(); i > 0; --i)
        if (pass.getTextureUnitState(i - 1)->getTextureType() == Ogre::TEX_TYPE_CUBE_MAP)
            pass.removeTextureUnitState(i - 1);
    pass.setSpecular(Ogre::ColourValue::Black);
    pass.setShininess(0.0f);
}
}

void deleteCubemapsAndSpecularFromMaterials()
{
    auto resources = Ogre::MaterialManager::getSingleton().getResourceIterator();
    while (resources.hasMoreElements())
    {
        // The iterator yields plain resources; those of the material manager are materials, so a
        // static cast is enough.
        auto* material = static_cast<Ogre::Material*>(resources.getNext().get());
        for (Ogre::Technique* technique : material->getTechniques())
            for (Ogre::Pass* pass : technique->getPasses())
                cleanPass(*pass);
    }
}
}
