#include "MaterialVariants.h"

#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

namespace OgreExt
{
namespace MaterialVariants
{
namespace
{
const char* const BLEND_STAGE = "OgreExtBlend";
}

Ogre::MaterialPtr blendCopy(const Ogre::MaterialPtr& base, const Ogre::String& suffix)
{
    if (!base)
        return base;
    const Ogre::String name = base->getName() + suffix;
    Ogre::MaterialPtr copy = Ogre::MaterialManager::getSingleton().getByName(name, base->getGroup());
    if (copy)
        return copy;
    copy = base->clone(name);
    for (Ogre::Technique* technique : copy->getTechniques())
    {
        for (Ogre::Pass* pass : technique->getPasses())
        {
            // A stage needs a texture bound; a pass without one keeps its look.
            if (pass->getNumTextureUnitStates() == 0)
                continue;
            Ogre::TextureUnitState* last = pass->getTextureUnitState(pass->getNumTextureUnitStates() - 1);
            Ogre::TextureUnitState* stage = pass->createTextureUnitState();
            stage->setName(BLEND_STAGE);
            if (last->getNumFrames() > 0)
                stage->setTextureName(last->getTextureName());
            stage->setAlphaOperation(Ogre::LBX_SOURCE1, Ogre::LBS_CURRENT, Ogre::LBS_CURRENT);
            stage->setColourOperationEx(Ogre::LBX_SOURCE1, Ogre::LBS_CURRENT, Ogre::LBS_CURRENT);
        }
    }
    copy->load();
    return copy;
}

void setBlend(const Ogre::MaterialPtr& copy, const Ogre::ColourValue& colour, float factor)
{
    if (!copy)
        return;
    for (Ogre::Technique* technique : copy->getTechniques())
        for (Ogre::Pass* pass : technique->getPasses())
            if (Ogre::TextureUnitState* stage = pass->getTextureUnitState(BLEND_STAGE))
                stage->setColourOperationEx(Ogre::LBX_BLEND_MANUAL, Ogre::LBS_MANUAL, Ogre::LBS_CURRENT, colour,
                                            colour, factor);
}
}
}
