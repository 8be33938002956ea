// The battle's sea: water and bottom discs that follow the sky, the
// reflection the mirrored camera draws for the water, the horizon band, and
// what the sea does when the render system loses its device.

#include "TacticLevelModule.h"

#include "ConfigValues.h"
#include "Log.h"
#include "TLHorizonRenderable.h"
#include "TLRingsRenderable.h"
#include "TLUserInterface.h"
#include "TreeValues.h"

#include "OgreExt/ParticleSettings.h"
#include "OgreExt/RenderTextures.h"

#include <OgreCamera.h>
#include <OgreGpuProgramManager.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreMaterialManager.h>
#include <OgreRenderSystem.h>
#include <OgreRenderTexture.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

#include <cmath>

namespace
{
const char* const CREATE_SEA = "TacticLevelModule::createSea";
const char* const INIT_REFLECTION = "TacticLevelModule::initReflection";
const char* const CREATE_WATER_DISC = "TacticLevelModule::createWaterDisc";
const char* const CREATE_HORIZON = "TacticLevelModule::createHorizon";
const char* const REFLECTION = "Reflection";
const char* const WATER_NODE = "QMWaterNode";
const Ogre::ColourValue PLAIN_SKY_COLOUR(0.55f, 0.72f, 0.9f);
// The reflection is cleared to transparent: the water shows its own colour
// wherever nothing above the sea was mirrored.
const Ogre::ColourValue REFLECTION_BACKGROUND(0.0f, 0.0f, 0.0f, 0.0f);
const Ogre::ColourValue DEFAULT_REFLECTED_SUN(1.2f, 0.4f, 0.1f, 1.0f);
// The bottom first, the ground between, then the water and the areas on it
// (group 22); the horizon after the sky dome (23).
const Ogre::uint8 BOTTOM_QUEUE = 8;
const Ogre::uint8 WATER_QUEUE = 20;
const Ogre::uint8 HORIZON_QUEUE = 25;
const float HORIZON_RADIUS = 12000.0f;
const Ogre::Vector3 WATER_NODE_SCALE(1.2f, 1.0f, 1.2f);
// The values of the "WaterTechnique" option. Advanced water is the reflecting sea with the
// projected grid drawn over it, so 2 needs all that 1 needs. NO_WATER is no option value: it tells
// createSea to build nothing.
const int SIMPLE_WATER = 0;
const int REFLECTING_WATER = 1;
const int ADVANCED_WATER = 2;
const int NO_WATER = -1;
// Beyond these a file's shape would cost more memory than any sea needs.
const int MAX_RINGS = 64;
const int MAX_SIDES = 1024;
// Twice the option is the texture's side; past 4096 texels a reflection
// costs far more memory than it shows.
const int MAX_REFLECTION_OPTION = 2048;
// Stands for a texture side of 1024 texels, because makeReflectionTarget doubles the option.
const int DEFAULT_REFLECTION_OPTION = 512;

// The section itself must not be null; a child that is missing and one of another type both give
// false.
bool hasChildOfType(const ObjectAttributeRef& section, const char* key, int typeCode)
{
    const AttributeRef& child = section->getChild(key);
    return child && child->typeCode() == typeCode;
}

// Why a disc section cannot be built; empty when it can.
std::string discFault(const ObjectAttributeRef& disc)
{
    // Presence and type are checked before any value is read. Otherwise a missing "Rings" would be
    // read as its fallback 0 and reported as a wrong count instead of a missing key.
    const std::pair<const char*, int> keys[] = {
        {"Rings", ATTR_INTEGER}, {"Sides", ATTR_INTEGER}, {"AlphaFactor", ATTR_FLOAT}, {"Material", ATTR_STRING}};
    for (const auto& key : keys)
        if (!hasChildOfType(disc, key.first, key.second))
            return std::string("lacks '") + key.first + "'";
    const int rings = readChildValue<IntegerAttribute>(disc, "Rings", 0, false, CREATE_WATER_DISC);
    const int sides = readChildValue<IntegerAttribute>(disc, "Sides", 0, false, CREATE_WATER_DISC);
    if (rings < 1 || rings > MAX_RINGS)
        return "has " + std::to_string(rings) + " rings, not 1 to " + std::to_string(MAX_RINGS);
    // Three sides are the fewest that enclose an area.
    if (sides < 3 || sides > MAX_SIDES)
        return "has " + std::to_string(sides) + " sides, not 3 to " + std::to_string(MAX_SIDES);
    if (!std::isfinite(readChildValue<FloatAttribute>(disc, "AlphaFactor", 0.0, false, CREATE_WATER_DISC)))
        return "has an alpha factor that is no number";
    return std::string();
}

// The projected-grid sea needs fragment programs in the language this
// render system compiles, and a 16-bit luminance texture for its noise.
bool hardwareRunsAdvancedWater()
{
    // The capabilities and the program manager are tested for null ahead of their use in the same
    // condition, so an engine without a render system counts as hardware that cannot run the
    // advanced sea.
    Ogre::RenderSystem* system = Ogre::Root::getSingleton().getRenderSystem();
    const Ogre::RenderSystemCapabilities* caps = system != nullptr ? system->getCapabilities() : nullptr;
    Ogre::GpuProgramManager* programs = Ogre::GpuProgramManager::getSingletonPtr();
    if (caps == nullptr || !caps->hasCapability(Ogre::RSC_FRAGMENT_PROGRAM) || programs == nullptr ||
        !programs->isSyntaxSupported("glsl"))
    {
        logWarning(CREATE_SEA, "Hardware does not support ps_2_x shaders.");
        logWarning(CREATE_SEA, "Advanced water implementation will not work.");
        return false;
    }
    if (!Ogre::TextureManager::getSingleton().isFormatSupported(Ogre::TEX_TYPE_2D, Ogre::PF_L16, Ogre::TU_DYNAMIC))
    {
        logWarning(CREATE_SEA, "Hardware does not support 16-bit luminance-only textures.");
        logWarning(CREATE_SEA, "Advanced water implementation will not work.");
        return false;
    }
    return true;
}

// The texture is found by its name each time and no member holds it. An empty pointer means that
// it was not made, was removed, or that the texture manager is already gone.
Ogre::TexturePtr reflectionTexture()
{
    if (!Ogre::TextureManager::getSingletonPtr())
        return Ogre::TexturePtr();
    return Ogre::TextureManager::getSingleton().getByName(REFLECTION, Ogre::RGN_INTERNAL);
}

// Gives an option from 1 to 2048 and replaces any other with 512, so the doubled side lies between
// 2 and 4096. With 3000 it logs a warning and returns 512, which makes 1024 texels.
std::int32_t reflectionOption(const AttributeRef& value, const char* key)
{
    const std::int32_t option = getIntValue(value, DEFAULT_REFLECTION_OPTION);
    if (option >= 1 && option <= MAX_REFLECTION_OPTION)
        return option;
    logWarning(INIT_REFLECTION, std::string("'") + key + "' " + std::to_string(option) + " is not 1 to " +
                                    std::to_string(MAX_REFLECTION_OPTION) + "; using " +
                                    std::to_string(DEFAULT_REFLECTION_OPTION));
    return DEFAULT_REFLECTION_OPTION;
}
}

// Clears the view to the fog's colour while there is fog, so that what fades out in the distance
// meets a background of the same colour; without fog it takes the plain sky blue.
void TacticLevelModule::setSkyBackground()
{
    Ogre::Viewport* view = mCamera != nullptr ? mCamera->getViewport() : nullptr;
    if (view == nullptr)
        return;
    const bool fogged = mSceneManager != nullptr && mSceneManager->getFogMode() != Ogre::FOG_NONE;
    view->setBackgroundColour(fogged ? mSceneManager->getFogColour() : PLAIN_SKY_COLOUR);
    view->setClearEveryFrame(true);
}

// Picks the technique, makes the water disc and, unless the sea is simple, its reflection, then
// the bottom disc, and hangs both under the sky node. A disc that cannot be made leaves its
// pointer empty and the rest goes on.
void TacticLevelModule::createSea(const ObjectAttributeRef& section)
{
    if (!section)
    {
        logError(CREATE_SEA, "Failed to create sea!");
        return;
    }
    // A manager-wide default: it holds for textures created afterwards without a mipmap count of
    // their own. The reflection texture asks for 0 explicitly and is not affected.
    Ogre::TextureManager::getSingleton().setDefaultNumMipmaps(5);
    const int technique = chooseWaterTechnique(section);
    if (technique == NO_WATER)
        return;
    if (technique == SIMPLE_WATER)
        createWaterDisc(section, "Water/Simple", mWaterDisc, WATER_QUEUE);
    else
        initReflection(section);
    createWaterDisc(section, "Bottom", mBottomDisc, BOTTOM_QUEUE);
    // Comes last because hanging attaches the discs that exist by now; one made later would stay
    // without a node.
    hangWaterDiscs();
}

// Returns 0, 1 or NO_WATER, never 2: advanced water is reported through mAdvancedWaterActive while
// the caller builds the reflecting sea. An option of 7 gives 1 with a warning. An option of 2
// gives 1 on hardware that cannot run it, and NO_WATER when the section has no "ProjectedGrid".
int TacticLevelModule::chooseWaterTechnique(const ObjectAttributeRef& section)
{
    int technique = getIntValue(levelValue("WaterTechnique"), REFLECTING_WATER);
    if (technique == ADVANCED_WATER && !hardwareRunsAdvancedWater())
        technique = REFLECTING_WATER;
    const bool hasGrid = static_cast<bool>(getChildObject(section, "ProjectedGrid", false));
    // Cleared ahead of all the returns, so that the flag is set just when the whole advanced path
    // has succeeded.
    mAdvancedWaterActive = false;
    if (technique < SIMPLE_WATER || technique > ADVANCED_WATER)
    {
        logWarning(CREATE_SEA,
                   "Unknown water technique ID (" + std::to_string(technique) + "). Using default (1).");
        technique = REFLECTING_WATER;
    }
    if (technique != ADVANCED_WATER)
        return technique;
    if (!hasGrid)
        return NO_WATER;
    // The surface is costly state that outlives one createSea call: while the flag is set it is
    // used again and just its settings are read anew. The flag must be true only while surface,
    // camera and parameters exist.
    if (!mSeaInitialised)
        mSeaInitialised = initAdvancedWater();
    if (!mSeaInitialised)
    {
        logError(CREATE_SEA, "Sea not initialized");
        return REFLECTING_WATER;
    }
    // The section's values go in first, because the script is handed them as its starting point
    // and may replace them.
    readSeaGrid(getChildObject(section, "ProjectedGrid", false));
    adjustSeaByScript();
    // The surface is drawn over the reflecting sea, which is built as for
    // technique 1: its reflection is what the surface mirrors.
    mAdvancedWaterActive = true;
    return REFLECTING_WATER;
}

// The disc has to exist before the target, since makeReflectionTarget puts the texture into the
// disc's material.
void TacticLevelModule::initReflection(const ObjectAttributeRef& section)
{
    createWaterDisc(section, "Water/Reflection", mWaterDisc, WATER_QUEUE);
    makeReflectionTarget();
}

// Builds one disc from the named subsection of the sea. The old disc is deleted first, so each
// early return leaves the target empty and callers can test the pointer to learn whether a disc
// was made.
void TacticLevelModule::createWaterDisc(const ObjectAttributeRef& sea, const char* name,
                                        std::unique_ptr<TLSimpleRenderable>& target, Ogre::uint8 queue)
{
    detachAndDelete(target);
    const ObjectAttributeRef disc = getChildObject(sea, name, false);
    if (!disc)
    {
        logWarning(CREATE_WATER_DISC, std::string("The sea has no '") + name + "'; that disc is not made.");
        return;
    }
    const std::string fault = discFault(disc);
    if (!fault.empty())
    {
        logWarning(CREATE_WATER_DISC, std::string("The sea's '") + name + "' " + fault + "; that disc is not made.");
        return;
    }
    const std::string materialName = readChildValue<StringAttribute>(disc, "Material", "", false, CREATE_WATER_DISC);
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(materialName);
    if (!material)
    {
        logWarning(CREATE_WATER_DISC, std::string("The sea's '") + name + "' names the unknown material '" +
                                          materialName + "'; that disc is not made.");
        return;
    }
    // The fallbacks 1, 3 and 1.0 do not come into play here: discFault has already refused a
    // section that lacks one of these keys.
    target = std::make_unique<TLRingsRenderable>(
        readChildValue<IntegerAttribute>(disc, "Rings", 1, false, CREATE_WATER_DISC),
        readChildValue<IntegerAttribute>(disc, "Sides", 3, false, CREATE_WATER_DISC),
        float(readChildValue<FloatAttribute>(disc, "AlphaFactor", 1.0, false, CREATE_WATER_DISC)));
    target->setMaterial(material);
    target->setRenderQueueGroup(queue);
    target->setCastShadows(false);
}

// Without a water disc or a sky node nothing is hung, not even the bottom disc, and mWaterNode is
// null. The node has a fixed name that the scene manager accepts once, so an earlier water node
// must be destroyed before this runs; applySeaOption sees to that through destroySea.
void TacticLevelModule::hangWaterDiscs()
{
    if (!mWaterDisc || mSkyNode == nullptr)
    {
        mWaterNode = nullptr;
        return;
    }
    mWaterNode = mSkyNode->createChildSceneNode(WATER_NODE);
    if (mBottomDisc)
        mWaterNode->attachObject(mBottomDisc.get());
    mWaterNode->attachObject(mWaterDisc.get());
    mWaterNode->setScale(WATER_NODE_SCALE);
    keepWaterAtSeaLevel();
}

// Cancels the sky node's height so that the discs follow the sky sideways but stay at height 0.
// The offset is divided by the sky's scale because the parent multiplies it again: with the sky at
// 100 and scale 2 the node goes to -50, and 100 + 2 * -50 = 0. It has to run again whenever the
// sky node changes its height or scale.
void TacticLevelModule::keepWaterAtSeaLevel()
{
    // A vertical scale of zero would make the division below meaningless, so the node keeps the
    // position it had.
    if (mWaterNode == nullptr || mSkyNode == nullptr || mSkyNode->getScale().y == 0.0f)
        return;
    mWaterNode->setPosition(0.0f, -mSkyNode->getPosition().y / mSkyNode->getScale().y, 0.0f);
}

// The discs are taken off the node and deleted before the node goes, so that it never holds a
// deleted object. It can be called twice, as the node pointer is cleared at the end.
void TacticLevelModule::destroyWaterDiscs()
{
    detachAndDelete(mWaterDisc);
    detachAndDelete(mBottomDisc);
    if (mWaterNode == nullptr)
        return;
    if (mWaterNode->getParent() != nullptr)
        mWaterNode->getParent()->removeChild(mWaterNode);
    mSceneManager->destroySceneNode(mWaterNode);
    mWaterNode = nullptr;
}

void TacticLevelModule::destroySea()
{
    // Has to be cleared together with destroyAdvancedWater. Left set, the next
    // chooseWaterTechnique would skip initAdvancedWater, and readSeaGrid would use parameters and
    // a surface that no longer exist.
    mSeaInitialised = false;
    mAdvancedWaterActive = false;
    destroyAdvancedWater();
    releaseMirroredSkies();
    destroyWaterDiscs();
    mReflectedSunColour = DEFAULT_REFLECTED_SUN;
    destroyReflectionTarget();
}

// The result may be null, when there is neither a texture nor a target of that name, so callers
// must test it.
Ogre::RenderTarget* TacticLevelModule::getReflectionTarget() const
{
    const Ogre::TexturePtr texture = reflectionTexture();
    if (texture)
        return texture->getBuffer()->getRenderTarget();
    // A target attached under the name itself stands in for the texture's,
    // whose name the engine makes up.
    Ogre::Root* engine = Ogre::Root::getSingletonPtr();
    return engine != nullptr && engine->getRenderSystem() != nullptr ? engine->getRenderTarget(REFLECTION) : nullptr;
}

// Finds or creates the texture, gives it one viewport for the reflection camera, binds it to the
// water's material and registers this module as its listener. If the texture cannot be created the
// sea stays without a reflection and mReflectionViewport stays as it was, normally null.
void TacticLevelModule::makeReflectionTarget()
{
    // Kept in texels, already doubled: an option of 512 is stored as 1024. applySeaOption compares
    // against this form.
    mReflectionWidth = 2 * reflectionOption(levelValue("ReflectionTexW"), "ReflectionTexW");
    mReflectionHeight = 2 * reflectionOption(levelValue("ReflectionTexH"), "ReflectionTexH");
    Ogre::TexturePtr texture = reflectionTexture();
    if (!texture)
    {
        try
        {
            // Alpha tells the water where something was mirrored.
            texture = Ogre::TextureManager::getSingleton().createManual(
                REFLECTION, Ogre::RGN_INTERNAL, Ogre::TEX_TYPE_2D, Ogre::uint(mReflectionWidth),
                Ogre::uint(mReflectionHeight), 0, Ogre::PF_BYTE_RGBA, Ogre::TU_RENDERTARGET);
        }
        catch (const Ogre::Exception& e)
        {
            logWarning(INIT_REFLECTION, "Cannot create reflection texture. Reflections will be disabled. (" +
                                            e.getDescription() + ")");
            // The switches are module settings as well, so they follow the options even when there
            // is no texture to draw into.
            readReflectionSwitches();
            return;
        }
    }
    Ogre::RenderTarget* target = texture->getBuffer()->getRenderTarget();
    // A texture found under the name may still have a viewport. A second one at the same depth
    // order would make addViewport throw, and the member would point at a viewport that has been
    // deleted, so both are cleared here.
    target->removeAllViewports();
    mReflectionViewport = nullptr;
    if (mReflectionCamera != nullptr)
    {
        // What lies under the water has no place in its mirror.
        mReflectionCamera->enableCustomNearClipPlane(Ogre::Plane(Ogre::Vector3::UNIT_Y, 0.0f));
        mReflectionViewport = target->addViewport(mReflectionCamera);
        mReflectionViewport->setOverlaysEnabled(false);
        mReflectionViewport->setBackgroundColour(REFLECTION_BACKGROUND);
        mReflectionViewport->setClearEveryFrame(true);
        mReflectionViewport->setShadowsEnabled(false);
        // Masks out a single visibility bit: an object whose flags hold nothing but NOT_MIRRORED
        // is skipped in the reflection and still drawn by views that keep the bit.
        mReflectionViewport->setVisibilityMask(~TLUIHost::NOT_MIRRORED);
    }
    else
        logWarning(INIT_REFLECTION, "There is no reflection camera; the reflection stays empty.");
    // A battle before this one left the target inactive.
    target->setActive(true);
    if (mWaterDisc)
    {
        Ogre::MaterialPtr material = mWaterDisc->getMaterial();
        material->unload();
        material->load();
        Ogre::Technique* technique = material->getNumTechniques() > 0 ? material->getTechnique(0) : nullptr;
        Ogre::Pass* pass = technique != nullptr && technique->getNumPasses() > 0 ? technique->getPass(0) : nullptr;
        // The reflection belongs in the second texture unit of the first pass. A material with
        // fewer units gets the error and is left alone; the target is still set up and rendered.
        if (pass == nullptr || pass->getNumTextureUnitStates() < 2)
            logError(INIT_REFLECTION, "InitReflection error - only one textureunitstate");
        else
        {
            Ogre::TextureUnitState* unit = pass->getTextureUnitState(1);
            unit->setTexture(texture);
            unit->setTextureAddressingMode(Ogre::TextureUnitState::TAM_CLAMP);
            // The water point's texel is where the mirrored camera saw what
            // lies along the reflected ray.
            if (mReflectionCamera != nullptr)
                unit->setProjectiveTexturing(true, mReflectionCamera);
        }
    }
    // Leaves this module as the one listener, so that preRenderTargetUpdate and
    // postRenderTargetUpdate run once for each update of the target. The target keeps a plain
    // pointer to the module, so destroyReflectionTarget must run before the module is deleted.
    target->removeAllListeners();
    target->addListener(this);
    readReflectionSwitches();
}

// Both switches are off when the level does not set them. The particle setting belongs to a
// viewport, so it has to be applied again each time a new one is made.
void TacticLevelModule::readReflectionSwitches()
{
    mReflectParticles = getBoolValue(levelValue("ReflectExplosionsAndOtherShit"), false);
    mReflectLandscape = getBoolValue(levelValue("ReflectLandscape"), false);
    if (mReflectionViewport != nullptr)
        OgreExt::ParticleSettings::setDrawReflected(mReflectionViewport, mReflectParticles);
}

void TacticLevelModule::destroyReflectionTarget()
{
    // Dropped first, as removeAllViewports below deletes the viewport it points at. A null pointer
    // also tells applySeaOption that no reflection is in force.
    mReflectionViewport = nullptr;
    const Ogre::TexturePtr texture = reflectionTexture();
    if (!texture)
        return;
    Ogre::RenderTarget* target = texture->getBuffer()->getRenderTarget();
    target->removeAllViewports();
    target->setActive(false);
    target->removeAllListeners();
    // The water's material may still hold the texture.
    OgreExt::removeTextureAndTargets(texture);
}

// Brings the sea in line with changed options at the least cost: another technique rebuilds the
// whole sea, another texture width remakes the reflection, and otherwise the switches are just
// read again.
void TacticLevelModule::applySeaOption(const ObjectAttributeRef& environment)
{
    const int wanted = getIntValue(levelValue("WaterTechnique"), REFLECTING_WATER);
    // Rebuilds the technique's number from what exists: no viewport gives 0, a viewport alone
    // gives 1, and a viewport with the advanced surface gives 2.
    const int inForce = (mAdvancedWaterActive ? 1 : 0) + (mReflectionViewport != nullptr ? 1 : 0);
    if (wanted != inForce)
    {
        destroySea();
        createSea(getChildObject(environment, "Sea", false));
        applySceneTint();
        return;
    }
    if (mReflectionViewport == nullptr)
        return;
    if (2 * reflectionOption(levelValue("ReflectionTexW"), "ReflectionTexW") == mReflectionWidth)
    {
        readReflectionSwitches();
        return;
    }
    // The old texture has to go first: makeReflectionTarget would otherwise find it by name and
    // use it again at its old size.
    destroyReflectionTarget();
    makeReflectionTarget();
    applySceneTint();
}

// Runs just before the reflection is drawn and moves the reflection camera to where the battle
// camera stands in this frame. The camera must hang on a scene node, and that node takes world
// values as its local ones, so its parent must add no transform of its own.
void TacticLevelModule::preRenderTargetUpdate(const Ogre::RenderTargetEvent& /*event*/)
{
    if (mCamera != nullptr && mReflectionCamera != nullptr)
    {
        Ogre::SceneNode* node = mReflectionCamera->getParentSceneNode();
        node->setPosition(mCamera->getDerivedPosition());
        node->setOrientation(mCamera->getDerivedOrientation());
        // Brings the node's derived transform up to date at once; the mirrored view would
        // otherwise be taken from where the node stood before.
        node->_update(true, false);
        mReflectionCamera->setNearClipDistance(mCamera->getNearClipDistance());
        mReflectionCamera->setFarClipDistance(1.5f * mCamera->getFarClipDistance());
        // The water projects the reflection through this camera: its view
        // must open as the battle camera's does.
        mReflectionCamera->setFOVy(mCamera->getFOVy());
        mReflectionCamera->setAspectRatio(mCamera->getAspectRatio());
    }
    startReflection();
    // Marks the time between this call and postRenderTargetUpdate, so that code run while the
    // target is drawn can tell the mirrored pass from the main one.
    mInReflectionPass = true;
}

void TacticLevelModule::postRenderTargetUpdate(const Ogre::RenderTargetEvent& /*event*/)
{
    mInReflectionPass = false;
}

// Makes the horizon band when the section turns it on; a missing "Enabled" counts as off. All
// checks come before destroyHorizon, so a section that is off or faulty leaves an existing band in
// place.
void TacticLevelModule::createHorizon(const ObjectAttributeRef& section)
{
    if (!section)
    {
        logError(CREATE_HORIZON, "Failed to create horizon!");
        return;
    }
    if (!readChildValue<BooleanAttribute>(section, "Enabled", false, false, CREATE_HORIZON))
        return;
    const int sides = readChildValue<IntegerAttribute>(section, "Sides", 24, false, CREATE_HORIZON);
    const double halfHeight = readChildValue<FloatAttribute>(section, "H", 750.0, false, CREATE_HORIZON);
    const std::string materialName =
        readChildValue<StringAttribute>(section, "Material", "TL/Horizon", false, CREATE_HORIZON);
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(materialName);
    if (sides < 3 || sides > MAX_SIDES || !std::isfinite(halfHeight) || !material)
    {
        logWarning(CREATE_HORIZON, "The horizon needs 3 to " + std::to_string(MAX_SIDES) +
                                       " sides, a finite 'H' and a known material ('" + materialName +
                                       "'); it is not made.");
        return;
    }
    destroyHorizon();
    mHorizon = std::make_unique<TLHorizonRenderable>(sides, HORIZON_RADIUS, float(halfHeight));
    mHorizon->setMaterial(material);
    mHorizon->setRenderQueueGroup(HORIZON_QUEUE);
    // Attached to the root and not to the sky node, so the band stays centred on the world's
    // origin and does not follow the sky.
    mSceneManager->getRootSceneNode()->attachObject(mHorizon.get());
}

void TacticLevelModule::destroyHorizon()
{
    detachAndDelete(mHorizon);
}

void TacticLevelModule::passDeviceEventToMinimap(bool lost) const
{
    if (mUserInterface == nullptr)
        return;
    TLUIElement* minimap = mUserInterface->getElement("Minimap").get();
    if (minimap == nullptr)
        return;
    if (lost)
        minimap->deviceLost();
    else
        minimap->deviceRestored();
}

// Stops what depends on the device: the minimap, the occlusion queries, the sea surface and the
// reflection target. _onDeviceRestored takes them up again in the same order.
void TacticLevelModule::_onDeviceLost()
{
    logInfo("TacticLevelModule::_onDeviceLost", "Oooops...");
    passDeviceEventToMinimap(true);
    deleteOcclusionQueries();
    if (mSeaSurface)
        mSeaSurface->_onDeviceLost();
    Ogre::RenderTarget* target = getReflectionTarget();
    // Remembers that there was a target to stop, so that the restore switches one on just when a
    // loss has stopped it.
    mReflectionPaused = target != nullptr;
    if (target != nullptr)
        target->setActive(false);
}

void TacticLevelModule::_onDeviceRestored()
{
    logInfo("TacticLevelModule::_onDeviceRestored", "Restoring device.");
    passDeviceEventToMinimap(false);
    if (mSeaSurface)
        mSeaSurface->_onDeviceRestored();
    updateOcclusionQueries();
    // Looked up again and tested, because the target may have been removed while the device was
    // gone.
    Ogre::RenderTarget* target = getReflectionTarget();
    if (mReflectionPaused && target != nullptr)
        target->setActive(true);
    mReflectionPaused = false;
}
