/*
 * Puts a mesh marker into the strategic scene and animates its look. startBlink and startFade work
 * on a clone of the base material, so other users of that material keep their look; each
 * updateLook call then moves the colour one step, and restoreLook drops the clone. Without a
 * clone, updateLook and restoreLook do nothing. The scene and the map's root node must outlive the
 * marker, because its destructor takes the entity and node out of them.
 */
#include "SLFish.h"

#include "Log.h"
#include "SLLevelHost.h"
#include "SLStrategMap.h"

#include "OgreExt/EngineCodes.h"

#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreTechnique.h>

#include <cmath>

namespace
{
const float FISH_BLINK_LOWEST = 0.3f;
const float FISH_FADE_END = 0.001f;

// Null when the material has no technique or no pass; callers have to test for it.
Ogre::Pass* fishFirstPass(Ogre::Material& material)
{
    Ogre::Technique* technique = material.getNumTechniques() > 0 ? material.getTechnique(0) : nullptr;
    return technique != nullptr && technique->getNumPasses() > 0 ? technique->getPass(0) : nullptr;
}
}

SLFish::SLFish(std::int32_t id, const std::string& mesh) : mId(id), mName("Fish" + std::to_string(id))
{
    SLLevelHost* host = SLLevelHost::get();
    mScene = host->getSceneManager();
    mMapRoot = host->getMapRootNode();
    if (mScene == nullptr || mMapRoot == nullptr)
        OGRE_EXCEPT(Ogre::Exception::ERR_INVALID_STATE, "no strategic scene for marker " + mName, "SLFish::SLFish");
    // The entity first: a mesh that cannot be loaded leaves nothing behind.
    mEntity = mScene->createEntity(mName, mesh);
    // The link back that fromEntity follows. It is stored as exactly SLFish*, also for derived
    // markers, because fromEntity compares the type for equality.
    mEntity->getUserObjectBindings().setUserAny(Ogre::Any(this));
    mEntity->setCastShadows(true);
    mNode = mScene->createSceneNode(mName);
    mMapRoot->addChild(mNode);
    mNode->setPosition(mWorldPosition);
    mNode->attachObject(mEntity);
    mNode->yaw(Ogre::Degree(90.0f), Ogre::Node::TS_LOCAL);
    const Ogre::AxisAlignedBox& box = mEntity->getBoundingBox();
    // Half the x extent of the entity's own box, which the yaw above does not turn: from -3 to 5
    // gives 4.
    mRadius = std::fabs(box.getMaximum().x - box.getMinimum().x) * 0.5f;
}

SLFish::~SLFish()
{
    removeMaterial(mLookMaterial);
    mNode->detachObject(mEntity);
    mScene->destroyEntity(mEntity);
    mMapRoot->removeChild(mNode);
    mScene->destroySceneNode(mNode);
}

SLFish* SLFish::fromEntity(const Ogre::Entity* entity)
{
    if (entity == nullptr)
        return nullptr;
    const Ogre::Any& any = entity->getUserObjectBindings().getUserAny();
    // Other entities may carry nothing or another type, and any_cast would throw on a mismatch, so
    // the type is tested first.
    return any.has_value() && any.type() == typeid(SLFish*) ? Ogre::any_cast<SLFish*>(any) : nullptr;
}

Ogre::TextureUnitState* SLFish::lookUnit(Ogre::Material& material)
{
    Ogre::Pass* pass = fishFirstPass(material);
    if (pass == nullptr)
        return nullptr;
    // A pass without textures gets an empty unit, so that the alpha operation has somewhere to
    // live.
    return pass->getNumTextureUnitStates() > 0 ? pass->getTextureUnitState(0) : pass->createTextureUnitState();
}

void SLFish::setLookAlpha(Ogre::Material& material, float alpha)
{
    if (Ogre::TextureUnitState* unit = lookUnit(material))
        unit->setAlphaOperation(OgreExt::EngineCodes::blendOperation(4), OgreExt::EngineCodes::blendSource(3),
                                OgreExt::EngineCodes::blendSource(2), alpha, 1.0f, 0.0f);
}

Ogre::MaterialPtr SLFish::cloneLook(const std::string& source, const std::string& cloneName)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    const Ogre::MaterialPtr original = materials.getByName(source);
    if (!original)
    {
        logWarning("SLFish::prepareLook", "no material '" + source + "' to change the look of");
        return Ogre::MaterialPtr();
    }
    // A clone left by a marker of the same name would block the new one.
    if (materials.resourceExists(cloneName, original->getGroup()))
        materials.remove(cloneName, original->getGroup());
    Ogre::MaterialPtr clone = original->clone(cloneName);
    Ogre::Technique* technique = clone->getNumTechniques() > 0 ? clone->getTechnique(0) : nullptr;
    // The look changes touch only the first pass; a second one would go on being drawn with its
    // unchanged look.
    if (technique != nullptr && technique->getNumPasses() > 1)
        technique->removePass(1);
    return clone;
}

void SLFish::removeMaterial(Ogre::MaterialPtr& material)
{
    if (!material)
        return;
    // The manager holds its own reference, so resetting ours alone would leave the clone
    // registered under its name.
    Ogre::MaterialManager::getSingleton().remove(material);
    material.reset();
}

void SLFish::prepareLook()
{
    // A clone that already exists is kept, so going from blinking to fading carries on with the
    // same material and its current colour.
    if (mLookMaterial || mBaseMaterial.empty())
        return;
    mLookMaterial = cloneLook(mBaseMaterial, mName + "Tmp");
    if (mLookMaterial)
        mEntity->getSubEntity(0)->setMaterial(mLookMaterial);
}

void SLFish::startBlink(float step)
{
    prepareLook();
    if (mLookMaterial)
    {
        mLookMaterial->setSceneBlending(OgreExt::EngineCodes::sceneBlend(0));
        if (Ogre::TextureUnitState* unit = lookUnit(*mLookMaterial))
            unit->setAlphaOperation(OgreExt::EngineCodes::blendOperation(12), OgreExt::EngineCodes::blendSource(2),
                                    OgreExt::EngineCodes::blendSource(1), 1.0f, 1.0f, 0.0f);
    }
    // The mode is set even when no clone could be made; updateLook then finds no pass and returns.
    mLookMode = FL_BLINK;
    mStep = step;
}

void SLFish::startFade(float opacity)
{
    prepareLook();
    if (mLookMaterial)
    {
        if (Ogre::Pass* pass = fishFirstPass(*mLookMaterial))
        {
            // updateLook takes the current alpha from the diffuse colour, so the opacity has to be
            // stored there as well as in the texture unit.
            Ogre::ColourValue diffuse = pass->getDiffuse();
            diffuse.a = opacity;
            pass->setDiffuse(diffuse);
        }
        setLookAlpha(*mLookMaterial, opacity);
        mLookMaterial->setSceneBlending(OgreExt::EngineCodes::sceneBlend(0));
    }
    mLookMode = FL_FADE;
    // A fade from opacity 0.5 takes about 500 calls of updateLook, so its duration depends on how
    // often that is called.
    mStep = -0.001f;
    mFadeStartOpacity = opacity;
}

void SLFish::updateLook()
{
    Ogre::Pass* pass = mLookMaterial ? fishFirstPass(*mLookMaterial) : nullptr;
    if (mLookMode == FL_NONE || pass == nullptr)
        return;
    mColour = pass->getDiffuse();
    float& alpha = mColour.a;
    if (mLookMode == FL_BLINK)
    {
        // Alpha swings between 0.3 and this bound. With a step of 0.05 the bound is 0.9: from 0.88
        // it goes to 0.93, the next call sets it to 0.9 and reverses the step, and the call after
        // that gives 0.85. The turning calls leave red, green and blue alone.
        const float highest = 1.0f - 2.0f * std::fabs(mStep);
        if (alpha < FISH_BLINK_LOWEST)
        {
            alpha = FISH_BLINK_LOWEST;
            mStep = -mStep;
        }
        else if (highest < alpha)
        {
            alpha = highest;
            mStep = -mStep;
        }
        else
        {
            alpha += mStep;
            // Red and green move against alpha and blue moves with it, so the marker shifts
            // towards blue as it grows more opaque and back as it fades.
            mColour.r -= mStep;
            mColour.g -= mStep;
            mColour.b += mStep;
        }
    }
    else if (mLookMode == FL_FADE)
    {
        // An alpha at or below the end value goes straight to 0 and stays there on later calls;
        // the mode remains FL_FADE until restoreLook or startBlink changes it.
        alpha = alpha > FISH_FADE_END ? alpha + mStep : 0.0f;
        // The steps' rounding must not leave a trace of the marker.
        if (alpha <= FISH_FADE_END)
            alpha = 0.0f;
    }
    pass->setDiffuse(mColour);
    // The texture unit has its own copy of the alpha, which must follow the diffuse colour on
    // every step.
    setLookAlpha(*mLookMaterial, alpha);
}

void SLFish::restoreLook()
{
    if (!mLookMaterial)
        return;
    mLookMode = FL_NONE;
    removeMaterial(mLookMaterial);
    // The sub-entity still refers to the clone after its removal from the manager; naming the base
    // material replaces that reference.
    mEntity->getSubEntity(0)->setMaterialName(mBaseMaterial);
}

void SLFish::show()
{
    mVisible = true;
    mEntity->setVisible(true);
}

void SLFish::hide()
{
    mVisible = false;
    mEntity->setVisible(false);
}

bool SLFish::setPosition(const Ogre::Vector2& point)
{
    return placeAt(point);
}

bool SLFish::placeAt(const Ogre::Vector2& point)
{
    // Without a map, or for a point the map rejects, the marker stays where it was.
    if (theSLStrategMap == nullptr || !theSLStrategMap->isValidPosition(point))
        return false;
    // The map point, the world point and the node change together, so that they keep describing
    // the same place.
    mMapPosition = point;
    mWorldPosition = SLStrategMap::mapPointToVector3(point);
    mNode->setPosition(mWorldPosition);
    return true;
}
