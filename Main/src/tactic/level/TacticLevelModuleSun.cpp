// The sun the player sees and the lens flares it throws across the view,
// with the two probes whose occlusion queries tell whether the sun is hidden.
// None of it reaches the battle's logic: it only decides what is drawn.

#include "TacticLevelModule.h"

#include "ConfigValues.h"
#include "Log.h"
#include "TLTerrainManager.h"
#include "TacticLevelRenderQueues.h"
#include "TreeValues.h"

#include <OgreBillboardSet.h>
#include <OgreCamera.h>
#include <OgreHardwareOcclusionQuery.h>
#include <OgreMaterialManager.h>
#include <OgreRenderSystem.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <cmath>
#include <optional>

namespace
{
const char* const CREATE_SUN_AND_FLARES = "TacticLevelModule::createSunAndFlares";
const char* const SUN_NODE = "SunRootNode";
const char* const SUN_SET = "THE_SUN";
const char* const FLARES_ROOT = TacticLevelRenderQueues::FLARES_ROOT;
const char* const PROBE_1 = "OcclusionProbe1";
const char* const PROBE_2 = "OcclusionProbe2";
const char* const DEFAULT_SUN_MATERIAL = "LensFlare/1";
const char* const PROBE_MATERIAL = "LensFlare/OT";
const Ogre::uint8 SUN_QUEUE = 29;
const Ogre::uint8 PROBE_1_QUEUE = TacticLevelRenderQueues::SUN_PROBE_QUEUE;
const Ogre::uint8 PROBE_2_QUEUE = TacticLevelRenderQueues::FLARE_PROBE_QUEUE;
const Ogre::uint8 FLARES_QUEUE = TacticLevelRenderQueues::FLARES_QUEUE;
const float PROBE_SIZE = 25.0f;
// Without flares the sun keeps the size the flares' own constants give it.
const float NO_FLARES_K1 = 375.0f;
const float NO_FLARES_K2 = 0.25f;
// Inside the far clip distance, beyond everything of the battle.
const float SUN_DISTANCE = 12000.0f;
// The flares run from the sun towards this point ahead of the camera.
const float FLARE_AIM_DISTANCE = 8000.0f;
const float FLARE_SPACING = 1200.0f;

// Read once per run of the game: switching the sun off is a setting of the
// installation, not of one battle.
std::optional<bool> haveSun;

Ogre::BillboardSet* makeBillboard(Ogre::SceneManager& scene, const std::string& name, Ogre::uint8 queue,
                                  const std::string& material, float size)
{
    Ogre::BillboardSet* set = scene.createBillboardSet(name, 1);
    set->setRenderQueueGroup(queue);
    // The engine refuses a material it does not know; a file naming one is
    // at fault, and the billboard shows plain white.
    if (Ogre::MaterialManager::getSingleton().getByName(material, Ogre::RGN_AUTODETECT))
        set->setMaterialName(material);
    else
        logWarning(CREATE_SUN_AND_FLARES, "There is no material '" + material + "' for '" + name + "'.");
    set->setDefaultDimensions(size, size);
    set->createBillboard(Ogre::Vector3::ZERO, Ogre::ColourValue::White);
    set->setCastShadows(false);
    return set;
}

void destroyBillboard(Ogre::SceneManager& scene, const std::string& name)
{
    if (scene.hasBillboardSet(name))
        scene.destroyBillboardSet(name);
}

// A billboard's side: the engine draws nothing sensible of a side that is
// not a positive number.
bool usableSize(float size) { return std::isfinite(size) && size > 0.0f; }

// A key the flares cannot do without: its absence leaves them out.
std::optional<double> requiredFloat(const ObjectAttributeRef& section, const char* key)
{
    const AttributeRef value = section ? section->getChild(key) : AttributeRef();
    if (!value || value->typeCode() != ATTR_FLOAT)
    {
        logWarning(CREATE_SUN_AND_FLARES, std::string("Lens flares without '") + key + "' are left out.");
        return std::nullopt;
    }
    const double read = readChildValue<FloatAttribute>(section, key, 0.0, false, CREATE_SUN_AND_FLARES);
    if (!std::isfinite(read))
    {
        logWarning(CREATE_SUN_AND_FLARES, std::string("Lens flares with an unusable '") + key + "' are left out.");
        return std::nullopt;
    }
    return read;
}
}

void TacticLevelModule::forgetHaveSun() { haveSun.reset(); }

void TacticLevelModule::createSunAndFlares(const ObjectAttributeRef& section)
{
    if (!section)
    {
        logWarning(CREATE_SUN_AND_FLARES, "Failed to create lens flares!");
        return;
    }
    if (!haveSun)
        haveSun = getBoolValue(levelValue("HaveSun"), true);
    if (!*haveSun || mSceneManager == nullptr)
        return;
    mFlares.clear();
    mFlaresRootNode = mSceneManager->getRootSceneNode()->createChildSceneNode(FLARES_ROOT);
    mFlaresDisabled =
        !readChildValue<BooleanAttribute>(section, "FlaresEnabled", true, false, CREATE_SUN_AND_FLARES);
    const std::string sunMaterial =
        readChildValue<StringAttribute>(section, "Sun", DEFAULT_SUN_MATERIAL, false, CREATE_SUN_AND_FLARES);
    float k1 = NO_FLARES_K1;
    float k2 = NO_FLARES_K2;
    if (!mFlaresDisabled && !readFlares(section, k1, k2))
    {
        mFlaresDisabled = true;
        k1 = NO_FLARES_K1;
        k2 = NO_FLARES_K2;
    }
    createSun(sunMaterial, k1 * 4.0f / (k2 + 1.0f));
    if (mFlaresDisabled)
        return;
    createFlares(k1, k2);
    updateOcclusionQueries();
    createOcclusionProbes();
}

// False, with one warning naming the key, when a key the flares need is
// missing; then no flare is made.
bool TacticLevelModule::readFlares(const ObjectAttributeRef& section, float& k1, float& k2)
{
    mFlareDescriptions.clear();
    const std::optional<double> first = requiredFloat(section, "k1");
    const std::optional<double> second = first ? requiredFloat(section, "k2") : std::nullopt;
    if (!second)
        return false;
    const float sunSize = static_cast<float>(*first * 4.0 / (*second + 1.0));
    if (!usableSize(sunSize))
    {
        logWarning(CREATE_SUN_AND_FLARES, "Lens flares whose 'k1' and 'k2' give the sun no size are left out.");
        return false;
    }
    k1 = static_cast<float>(*first);
    k2 = static_cast<float>(*second);
    const ObjectAttributeRef flares = getChildObject(section, "Flares", false);
    if (!flares)
        return true;
    // In name order, whatever order the file lists them in: a flare's place
    // in the list is its place along the axis from the sun.
    for (const auto& child : flares->children())
        if (!readFlareDescription(child.second && child.second->typeCode() == ATTR_OBJECT
                                      ? ObjectAttributeRef(child.second)
                                      : ObjectAttributeRef()))
        {
            mFlareDescriptions.clear();
            return false;
        }
    return true;
}

bool TacticLevelModule::readFlareDescription(const ObjectAttributeRef& flare)
{
    const std::optional<double> size = requiredFloat(flare, "Size");
    const AttributeRef material = size && flare ? flare->getChild("Material") : AttributeRef();
    if (!size)
        return false;
    if (!material || material->typeCode() != ATTR_STRING)
    {
        logWarning(CREATE_SUN_AND_FLARES, "Lens flares without 'Material' are left out.");
        return false;
    }
    mFlareDescriptions.push_back({static_cast<float>(*size), getStringValue(material, "")});
    return true;
}

void TacticLevelModule::createSun(const std::string& material, float size)
{
    mSunRootNode = mSceneManager->getRootSceneNode()->createChildSceneNode(SUN_NODE);
    mSunRootNode->attachObject(makeBillboard(*mSceneManager, SUN_SET, SUN_QUEUE, material, size));
    mSunRootNode->setVisible(!mSunHidden);
}

void TacticLevelModule::createFlares(float k1, float k2)
{
    for (std::size_t i = 0; i < mFlareDescriptions.size(); ++i)
    {
        const FlareDescription& flare = mFlareDescriptions[i];
        // The material names the flare: a file naming one twice gets one flare of it.
        if (mSceneManager->hasBillboardSet(flare.material))
            continue;
        const float size = k1 * flare.size / (static_cast<float>(i) * k2 + 1.0f);
        if (!usableSize(size))
        {
            logWarning(CREATE_SUN_AND_FLARES, "The flare '" + flare.material + "' has no usable size.");
            continue;
        }
        Ogre::SceneNode* node = mFlaresRootNode->createChildSceneNode(flare.material);
        Ogre::BillboardSet* set = makeBillboard(*mSceneManager, flare.material, FLARES_QUEUE, flare.material, size);
        node->attachObject(set);
        mFlares.emplace_back(node, set);
    }
}

// The probes stand at the sun with the second flare: what the queries count
// of them tells how much of the sun shows.
void TacticLevelModule::createOcclusionProbes()
{
    Ogre::BillboardSet* first = makeBillboard(*mSceneManager, PROBE_1, PROBE_1_QUEUE, PROBE_MATERIAL, PROBE_SIZE);
    Ogre::BillboardSet* second = makeBillboard(*mSceneManager, PROBE_2, PROBE_2_QUEUE, PROBE_MATERIAL, PROBE_SIZE);
    if (mFlares.size() < 2 || mFlares[1].first == nullptr)
        return;
    mFlares[1].first->attachObject(first);
    mFlares[1].first->attachObject(second);
}

void TacticLevelModule::updateOcclusionQueries()
{
    Ogre::RenderSystem* system = Ogre::Root::getSingletonPtr() ? Ogre::Root::getSingleton().getRenderSystem() : nullptr;
    if (!getBoolValue(levelValue("OcclusionTest"), false) || system == nullptr)
    {
        deleteOcclusionQueries();
        return;
    }
    if (mOcclusionQuery1 == nullptr)
        mOcclusionQuery1 = system->createHardwareOcclusionQuery();
    if (mOcclusionQuery2 == nullptr)
        mOcclusionQuery2 = system->createHardwareOcclusionQuery();
}

void TacticLevelModule::deleteOcclusionQueries()
{
    deleteOcclusionQuery(mOcclusionQuery1);
    deleteOcclusionQuery(mOcclusionQuery2);
}

void TacticLevelModule::deleteOcclusionQuery(Ogre::HardwareOcclusionQuery*& query)
{
    Ogre::RenderSystem* system = Ogre::Root::getSingletonPtr() ? Ogre::Root::getSingleton().getRenderSystem() : nullptr;
    if (query != nullptr && system != nullptr)
        system->destroyHardwareOcclusionQuery(query);
    query = nullptr;
}

void TacticLevelModule::destroySunAndFlares()
{
    if (mSceneManager == nullptr)
        return;
    if (mSunRootNode != nullptr)
    {
        mSunRootNode->detachAllObjects();
        destroyBillboard(*mSceneManager, SUN_SET);
        mSceneManager->destroySceneNode(mSunRootNode);
        mSunRootNode = nullptr;
    }
    if (mFlaresRootNode != nullptr)
    {
        for (const auto& flare : mFlares)
        {
            flare.first->detachAllObjects();
            mSceneManager->destroyBillboardSet(flare.second);
            mSceneManager->destroySceneNode(flare.first);
        }
        mFlares.clear();
        if (mFlaresRootNode->getParent() != nullptr)
            mFlaresRootNode->getParent()->removeChild(mFlaresRootNode);
        mSceneManager->destroySceneNode(mFlaresRootNode);
        mFlaresRootNode = nullptr;
    }
    destroyBillboard(*mSceneManager, PROBE_1);
    destroyBillboard(*mSceneManager, PROBE_2);
}

void TacticLevelModule::hideSun() { setSunShown(false); }

void TacticLevelModule::showSun() { setSunShown(true); }

void TacticLevelModule::setSunShown(bool shown)
{
    mSunHidden = !shown;
    if (mSunRootNode != nullptr)
        mSunRootNode->setVisible(shown);
}

void TacticLevelModule::hideFlares() { setFlaresShown(false); }

void TacticLevelModule::showFlares() { setFlaresShown(true); }

void TacticLevelModule::setFlaresShown(bool shown)
{
    mFlaresDisabled = !shown;
    if (mFlaresRootNode != nullptr)
        mFlaresRootNode->setVisible(shown);
}

void TacticLevelModule::placeSunAndFlares()
{
    if (mSunRootNode == nullptr || mCamera == nullptr)
        return;
    const Ogre::Vector3 eye = mCamera->getDerivedPosition();
    const Ogre::Vector3 sun = eye - SUN_DISTANCE * mLightDirection;
    mSunRootNode->setPosition(sun);
    if (mFlaresRootNode == nullptr || mFlaresDisabled)
        return;
    if (!hasOcclusionQueries() && !sunIsInSight(sun))
    {
        if (mFlaresRootNode->getParent() != nullptr)
            mFlaresRootNode->getParent()->removeChild(mFlaresRootNode);
        return;
    }
    if (mFlaresRootNode->getParent() == nullptr)
        mSceneManager->getRootSceneNode()->addChild(mFlaresRootNode);
    const Ogre::Vector3 aim = eye + mCamera->getDerivedDirection() * FLARE_AIM_DISTANCE;
    const Ogre::Vector3 axis = (aim - sun).normalisedCopy();
    for (std::size_t i = 0; i < mFlares.size(); ++i)
        mFlares[i].first->setPosition(sun + axis * ((static_cast<float>(i) - 1.0f) * FLARE_SPACING));
}

// Without the queries the flares show only while the sun is in the view
// and no ground stands between it and the camera.
bool TacticLevelModule::sunIsInSight(const Ogre::Vector3& sun) const
{
    if (!mCamera->isVisible(sun))
        return false;
    if (mTerrainManager == nullptr)
        return true;
    const Ogre::Vector3 eye = mCamera->getDerivedPosition();
    const TLRayHit hit = mTerrainManager->rayIntersectForView(Ogre::Ray(eye, (sun - eye).normalisedCopy()), false);
    return !hit.first || hit.second > SUN_DISTANCE;
}
