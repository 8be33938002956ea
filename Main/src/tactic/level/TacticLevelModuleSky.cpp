// The light, the sky dome and the fog an environment file sets: what
// colours and hides everything the battle draws.

#include "TacticLevelModule.h"

#include "Log.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include "OgreExt/EngineCodes.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreLight.h>
#include <OgreMaterialManager.h>
#include <OgreMesh.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubMesh.h>
#include <OgreViewport.h>

#include <cmath>
#include <limits>

namespace
{
const char* const CREATE_LIGHT = "TacticLevelModule::createLight";
const char* const CREATE_FOG = "TacticLevelModule::createFog";
const char* const CREATE_SKIES = "TacticLevelModule::createSkies";
// No member holds the dome or the sun light. Both are found again by name, so the scene manager
// alone decides whether they exist.
const char* const SKY_DOME = "QMSkyDome";
const char* const SKY_DOME_MESH = "skydome.mesh";
const char* const DEFAULT_SKY_MATERIAL = "SkyDome1";
// Before the sea (20 is its surface) is drawn over it, after the plain sea.
const Ogre::uint8 SKY_DOME_QUEUE = 23;
// The dome is moved only once the camera is this far (squared) from its
// centre: a nearly still camera leaves the scene graph alone.
const float SKY_FOLLOW_SQUARED_DISTANCE = 100.0f;
const char* const SUN_LIGHT = "TheSun";
const char* const SUN_LIGHT_NODE = "TheSunNode";
const int DIRECTIONAL_LIGHT_CODE = 3;
const Ogre::ColourValue DEFAULT_AMBIENT(0.5f, 0.5f, 0.4f, 1.0f);
const Ogre::ColourValue DEFAULT_DIFFUSE(0.45f, 0.45f, 0.65f, 1.0f);
const Ogre::Vector3 DEFAULT_DIRECTION(0.0f, -5.0f, -5.0f);
const float DEFAULT_FOG_DENSITY = 0.0001f;
const float DEFAULT_FOG_START = 10000.0f;
const float DEFAULT_FOG_END = 15000.0f;

bool isFinite(const Ogre::ColourValue& colour)
{
    return std::isfinite(colour.r) && std::isfinite(colour.g) && std::isfinite(colour.b) && std::isfinite(colour.a);
}

// A colour beyond what a float holds would turn the whole picture white or
// black: the file is at fault and the default stands.
Ogre::ColourValue colourOf(const ObjectAttributeRef& section, const char* key, const Ogre::ColourValue& fallback,
                           const char* function)
{
    const Ogre::ColourValue colour = readColour(getChildObject(section, key, false), fallback);
    // One bad channel rejects the whole colour; the fallback is never mixed in by channel.
    if (isFinite(colour))
        return colour;
    logWarning(function, std::string("'") + key + "' is no usable colour; the default is taken.");
    return fallback;
}

// A direction must have a length to be normalised.
Ogre::Vector3 directionOf(const ObjectAttributeRef& section, const char* key, const Ogre::Vector3& fallback)
{
    const Ogre::Vector3 direction = readVector3(getChildObject(section, key, false), fallback);
    // The squared length is tested as well as the parts, since it can overflow on its own: with
    // floats, a part of 1e20 squares to 1e40, beyond the largest float of about 3.4e38. The zero
    // vector fails the last test.
    if (!direction.isNaN() && std::isfinite(direction.squaredLength()) && direction.squaredLength() > 0.0f)
        return direction.normalisedCopy();
    logWarning(CREATE_LIGHT, std::string("'") + key + "' is no usable direction; the default is taken.");
    return fallback.normalisedCopy();
}

float fogParameter(const ObjectAttributeRef& section, const char* key, float fallback)
{
    const double value = readChildValue<FloatAttribute>(section, key, fallback, false, CREATE_FOG);
    // The range is checked while the value is still a double, because converting one too large for
    // a float is undefined. So 1e39 and -1 give the fallback, and 0 is accepted.
    if (std::isfinite(value) && value >= 0.0 && value <= std::numeric_limits<float>::max())
        return static_cast<float>(value);
    logWarning(CREATE_FOG, std::string("'") + key + "' is no usable fog distance or density; the default is taken.");
    return fallback;
}

// The match is exact, case included. On an unknown name fogMode is left untouched and the caller
// must heed the false.
bool fogModeOf(const std::string& mode, Ogre::FogMode& fogMode)
{
    if (mode == "FOG_EXP2")
        fogMode = Ogre::FOG_EXP2;
    else if (mode == "FOG_EXP")
        fogMode = Ogre::FOG_EXP;
    else if (mode == "FOG_LINEAR")
        fogMode = Ogre::FOG_LINEAR;
    else if (mode == "FOG_NONE")
        fogMode = Ogre::FOG_NONE;
    else
        return false;
    return true;
}
}

// The light and its node are made together, so the callers can rely on the light having a parent
// node to turn.
Ogre::Light* TacticLevelModule::sunLight()
{
    if (mSceneManager->hasLight(SUN_LIGHT))
        return mSceneManager->getLight(SUN_LIGHT);
    Ogre::Light* sun = mSceneManager->createLight(SUN_LIGHT);
    mSceneManager->getRootSceneNode()->createChildSceneNode(SUN_LIGHT_NODE)->attachObject(sun);
    return sun;
}

void TacticLevelModule::setAmbientLight(const Ogre::ColourValue& colour)
{
    if (!mActivated || mSceneManager == nullptr)
        return;
    // The member must be set before applySceneTint, which works the tint out from it.
    mAmbientLight = colour;
    mSceneManager->setAmbientLight(colour);
    applySceneTint();
}

void TacticLevelModule::applySceneTint()
{
    // The battle's view and the reflection get the same scheme, so that both show the scene in the
    // same tint. Either viewport may be missing.
    const std::string& scheme = mSceneTint.apply(TLSceneTint::tintFor(mAmbientLight));
    if (mCamera != nullptr && mCamera->getViewport() != nullptr)
        mCamera->getViewport()->setMaterialScheme(scheme);
    if (mReflectionViewport != nullptr)
        mReflectionViewport->setMaterialScheme(scheme);
}

void TacticLevelModule::setDiffuseLight(const Ogre::ColourValue& colour)
{
    if (!mActivated || mSceneManager == nullptr)
        return;
    // The colour is remembered even when there is no sun light to give it to; this method does not
    // create one.
    mDiffuseLight = colour;
    if (mSceneManager->hasLight(SUN_LIGHT))
        mSceneManager->getLight(SUN_LIGHT)->setDiffuseColour(colour);
    // Objects keep the lights they gathered until told the lights changed.
    mSceneManager->_notifyLightsDirty();
}

void TacticLevelModule::setLightDirection(const Ogre::Vector3& direction)
{
    if (!mActivated || mSceneManager == nullptr)
        return;
    mLightDirection = direction.normalisedCopy();
    if (mSceneManager->hasLight(SUN_LIGHT))
        mSceneManager->getLight(SUN_LIGHT)->getParentSceneNode()->setDirection(mLightDirection,
                                                                               Ogre::Node::TS_WORLD);
    mSceneManager->_notifyLightsDirty();
}

void TacticLevelModule::destroyLight()
{
    if (mSceneManager == nullptr || !mSceneManager->hasLight(SUN_LIGHT))
        return;
    // Destroying the light also detaches it, so its node is empty when it goes. The node must go
    // too: a leftover would make the next sunLight() fail on a duplicate name.
    mSceneManager->destroyLight(SUN_LIGHT);
    if (mSceneManager->hasSceneNode(SUN_LIGHT_NODE))
        mSceneManager->destroySceneNode(SUN_LIGHT_NODE);
}

void TacticLevelModule::createLight(const ObjectAttributeRef& section)
{
    if (!section)
    {
        logError(CREATE_LIGHT, "Failed to create lights!");
        return;
    }
    // Set directly and not through setAmbientLight, which does nothing until the level is
    // activated and would also apply the tint.
    mAmbientLight = colourOf(section, "Ambient", DEFAULT_AMBIENT, CREATE_LIGHT);
    mSceneManager->setAmbientLight(mAmbientLight);
    Ogre::Light* sun = sunLight();
    sun->setType(OgreExt::EngineCodes::lightType(DIRECTIONAL_LIGHT_CODE));
    mLightDirection = directionOf(section, "Direction", DEFAULT_DIRECTION);
    // The engine takes a light's direction from its node.
    sun->getParentSceneNode()->setDirection(mLightDirection, Ogre::Node::TS_WORLD);
    // Read after the main direction, which is its fallback: a file without this key reflects the
    // light from the same side.
    mReflectedLightDirection = directionOf(section, "ReflectedDirection", mLightDirection);
    mDiffuseLight = colourOf(section, "Diffuse", DEFAULT_DIFFUSE, CREATE_LIGHT);
    sun->setDiffuseColour(mDiffuseLight);
    // The battle draws no shadows: the sea and the distances make them too costly.
    mSceneManager->setShadowTechnique(Ogre::SHADOWTYPE_NONE);
    sun->setCastShadows(false);
    mSceneManager->getRootSceneNode()->needUpdate();
}

void TacticLevelModule::createFog(const ObjectAttributeRef& section)
{
    if (!section)
    {
        logError(CREATE_FOG, "Failed to create fog!");
        return;
    }
    const std::string mode = readChildValue<StringAttribute>(section, "Mode", "FOG_EXP2", false, CREATE_FOG);
    Ogre::FogMode fogMode = Ogre::FOG_NONE;
    if (!fogModeOf(mode, fogMode))
    {
        // An unknown mode leaves the fog that was set before in force, whereas FOG_NONE switches
        // it off.
        logError(CREATE_FOG, "Unknown fog mode '" + mode + "'!");
        return;
    }
    if (fogMode == Ogre::FOG_NONE)
    {
        mSceneManager->setFog(Ogre::FOG_NONE);
        return;
    }
    // Param1 has two meanings, the start distance in linear fog and the density in the exponential
    // modes, so its default depends on the mode.
    const float param1 =
        fogParameter(section, "Param1", fogMode == Ogre::FOG_LINEAR ? DEFAULT_FOG_START : DEFAULT_FOG_DENSITY);
    const float param2 = fogParameter(section, "Param2", DEFAULT_FOG_END);
    const Ogre::ColourValue colour = colourOf(section, "Colour", Ogre::ColourValue::White, CREATE_FOG);
    // Param1 fills both the density and the start, and the engine uses the one its mode needs.
    // Linear fog with no parameters runs from 10000 to 15000 and ignores a density of 10000;
    // FOG_EXP2 takes 0.0001 as density and ignores both distances.
    mSceneManager->setFog(fogMode, colour, param1, param1, param2);
}

void TacticLevelModule::createSkies(const ObjectAttributeRef& section)
{
    if (!section)
    {
        logError(CREATE_SKIES, "Failed to create skies!");
        return;
    }
    // The sky node must have been made beforehand; without it there is nothing to hang the dome
    // on.
    if (mSkyNode == nullptr)
        return;
    Ogre::Entity* dome = nullptr;
    try
    {
        // The engine also throws when the name is taken, so a second call without destroySkyDome
        // in between logs the error and keeps the first dome.
        dome = mSceneManager->createEntity(SKY_DOME, SKY_DOME_MESH);
    }
    catch (const Ogre::Exception& error)
    {
        // Without its mesh the battle shows the plain sky colour instead.
        logError(CREATE_SKIES, "Can't create the sky dome: " + error.getDescription());
        return;
    }
    dome->setRenderQueueGroup(SKY_DOME_QUEUE);
    dome->setCastShadows(false);
    mSkyNode->attachObject(dome);
    // This comes last because setSkyMaterial finds the dome by name and would return at once if it
    // did not exist yet.
    setSkyMaterial(readChildValue<StringAttribute>(section, "Material", DEFAULT_SKY_MATERIAL, false, CREATE_SKIES));
}

void TacticLevelModule::setSkyMaterial(const std::string& material)
{
    if (mSceneManager == nullptr || !mSceneManager->hasEntity(SKY_DOME))
        return;
    // The engine would keep the name on the mesh and draw the dome with its
    // fallback: the dome keeps its material instead.
    if (!Ogre::MaterialManager::getSingleton().getByName(material, Ogre::RGN_AUTODETECT))
    {
        logError("TacticLevelModule::setSkyMaterial", "There is no material '" + material + "' for the sky dome.");
        return;
    }
    Ogre::Entity* dome = mSceneManager->getEntity(SKY_DOME);
    // The mesh is shared, so this also changes what later entities made from it start with. The
    // dome itself already has its own parts, which the call after the loop sets.
    for (Ogre::SubMesh* part : dome->getMesh()->getSubMeshes())
        part->setMaterialName(material);
    dome->setMaterialName(material);
}

// The dome leaves the sky node as it is destroyed; the node stays, ready for another createSkies.
void TacticLevelModule::destroySkyDome()
{
    if (mSceneManager != nullptr && mSceneManager->hasEntity(SKY_DOME))
        mSceneManager->destroyEntity(SKY_DOME);
}

void TacticLevelModule::followCameraWithSky()
{
    if (mSkyNode == nullptr || mCamera == nullptr)
        return;
    const Ogre::Vector3 eye = mCamera->getDerivedPosition();
    // With no bias, a camera 8 units away gives 64 and nothing moves, while 12 units give 144 and
    // the dome follows. A local position is compared with a world one, so the node's parent must
    // stay at the origin, unturned and unscaled.
    if (mSkyNode->getPosition().squaredDistance(eye) > SKY_FOLLOW_SQUARED_DISTANCE)
    {
        mSkyNode->setPosition(eye + mSkyDomeBias);
        // Called only when the sky node has moved, and after its new position is set.
        keepWaterAtSeaLevel();
    }
}
