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
// Two stages: the first scales what is drawn by (1 - factor), the second adds
// colour × factor.  One stage with the engine's manual blend would be shorter,
// but fixed-function GL keeps the manual colour and the blend factor in the same
// constant, so the factor came out as the colour's alpha (always fully blended).
const char* const SCALE_STAGE = "OgreExtBlend";
const char* const ADD_STAGE = "OgreExtBlendAdd";

void addStage(Ogre::Pass* pass, const char* name, const Ogre::String& textureName)
{
    Ogre::TextureUnitState* stage = pass->createTextureUnitState();
    stage->setName(name);
    if (!textureName.empty())
        stage->setTextureName(textureName);
    stage->setAlphaOperation(Ogre::LBX_SOURCE1, Ogre::LBS_CURRENT, Ogre::LBS_CURRENT);
    stage->setColourOperationEx(Ogre::LBX_SOURCE1, Ogre::LBS_CURRENT, Ogre::LBS_CURRENT);
}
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
            const Ogre::String texture = last->getNumFrames() > 0 ? last->getTextureName() : Ogre::String();
            addStage(pass, SCALE_STAGE, texture);
            addStage(pass, ADD_STAGE, texture);
        }
    }
    copy->load();
    return copy;
}

void setBlend(const Ogre::MaterialPtr& copy, const Ogre::ColourValue& colour, float factor)
{
    if (!copy)
        return;
    const Ogre::ColourValue keep(1 - factor, 1 - factor, 1 - factor);
    const Ogre::ColourValue added = colour * factor;
    for (Ogre::Technique* technique : copy->getTechniques())
        for (Ogre::Pass* pass : technique->getPasses())
        {
            Ogre::TextureUnitState* scale = pass->getTextureUnitState(SCALE_STAGE);
            Ogre::TextureUnitState* add = pass->getTextureUnitState(ADD_STAGE);
            if (scale == nullptr || add == nullptr)
                continue;
            scale->setColourOperationEx(Ogre::LBX_MODULATE, Ogre::LBS_MANUAL, Ogre::LBS_CURRENT, keep);
            add->setColourOperationEx(Ogre::LBX_ADD, Ogre::LBS_MANUAL, Ogre::LBS_CURRENT, added);
        }
}
}
}
