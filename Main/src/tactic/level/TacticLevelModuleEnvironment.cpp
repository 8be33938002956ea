// Which environment file a battle builds, and the building of it: the file
// decides everything the battle shows besides ground and units.

#include "TacticLevelModule.h"

#include "ConfigValues.h"
#include "Log.h"
#include "QMCC.h"
#include "TLCloudManager.h"
#include "TLCraterManager.h"
#include "TLEnvironmentChoice.h"
#include "TLTerrainManager.h"
#include "TLTreeManager.h"
#include "TreeValues.h"

#include "OgreExt/ParticleSettings.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

namespace
{
const char* const CREATE_ENVIRONMENT = "TacticLevelModule::createEnvironment";
// Chosen when the battle's own pick has no loadable file. The default below comes in later, when
// the path createEnvironment ends up with cannot be read either.
const char* const FALLBACK_CHOICE = "res://sunny1.env";
const char* const DEFAULT_ENVIRONMENT = "res://default.env";
const char* const SKY_NODE = "QMSkyDomeNode";
// The dome's mesh has radius 100; scaled so it stays inside the far clip
// distance with room for the fog to close before it.
const float SKY_DOME_MARGIN = 1000.0f;
// One over the mesh's radius of 100, so a wanted radius in world units times this gives the node's
// scale.
const float SKY_DOME_MESH_SCALE = 0.01f;

// Gives an empty reference both for a tree that did not load and for one whose root is not an
// object, so callers need a single test.
ObjectAttributeRef asEnvironment(const AttributeRef& tree)
{
    return tree && tree->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(tree) : ObjectAttributeRef();
}

// A section of another type is a data fault of the file, logged by the read.
ObjectAttributeRef section(const ObjectAttributeRef& environment, const char* name)
{
    return getChildObject(environment, name, false);
}
}

void TacticLevelModule::setWeather(float cycloneDist, float cloudsDist, bool showMessage, bool chooseEnvironment,
                                   std::int32_t timeOfDay)
{
    // The qualifier is needed because the parameter of the same name hides the method. With the
    // flag off, the environment already built stays and only the weather changes.
    if (chooseEnvironment)
        createEnvironment(this->chooseEnvironment(cloudsDist, timeOfDay));
    applyWeather(cycloneDist, cloudsDist, showMessage);
}

// The chosen file is loaded here just to prove it readable; createEnvironment loads it again by
// name. The result is therefore a path, never empty.
std::string TacticLevelModule::chooseEnvironment(float cloudsDist, std::int32_t timeOfDay) const
{
    // The battle info is no environment file; asEnvironment serves here only to turn it into an
    // object reference, empty if it is something else.
    const int time = TLEnvironmentChoice::timeOfDay(timeOfDay, asEnvironment(mBattleInfo));
    const std::string chosen = TLEnvironmentChoice::fileFor(time, TLEnvironmentChoice::weatherClass(cloudsDist));
    // Every battle must have a world: a clear day stands in for a file the
    // installation lacks.
    if (chosen.empty() || !asEnvironment(loadTree(chosen)))
        return FALLBACK_CHOICE;
    return chosen;
}

// The name is what the caller wants, the path what is really loaded. Unless the environment is
// forced, the name is also remembered in mEnvName, from which loadEnvironmentTree finds the same
// file again.
void TacticLevelModule::createEnvironment(const std::string& name)
{
    logInfo(CREATE_ENVIRONMENT, "Creating environment from '" + name + "'.");
    std::string path = name;
    if (mForceEnvironment)
    {
        path = "res://" + mEnvName + ".env";
        // The log shows why the battle's own choice was not built.
        logInfo(CREATE_ENVIRONMENT, "The environment is forced to '" + path + "'.");
    }
    else
        mEnvName = name;
    ObjectAttributeRef environment = asEnvironment(loadTree(path));
    if (!environment)
    {
        logError(CREATE_ENVIRONMENT, "Can't create environment from file " + name + "!");
        environment = asEnvironment(loadTree(DEFAULT_ENVIRONMENT));
        logInfo(CREATE_ENVIRONMENT, "Creating default environment.");
    }
    // Without even the default file the battle goes on in the plain sea and sky.
    if (!environment || mSceneManager == nullptr)
        return;
    // The old sky goes only once a tree is in hand, so the early return above leaves the present
    // one standing. It must go before createSkyNode, since the node's name is fixed and Ogre
    // refuses a second scene node of the same name.
    destroySky();
    destroySunAndFlares();
    destroyHorizon();
    createSkyNode();
    createLight(section(environment, "Light"));
    createSkies(section(environment, "Sky"));
    createSea(section(environment, "Sea"));
    createSunAndFlares(section(environment, "LensFlares"));
    createFog(section(environment, "Fog"));
    createClouds(section(environment, "Clouds"));
    createHorizon(section(environment, "Horizon"));
    // After the sea: the water's dimmed copy must hold its reflection.
    applySceneTint();
}

bool TacticLevelModule::applyOptions()
{
    // Before activation nothing is applied, and that still counts as success.
    if (!mActivated)
        return true;
    // What the sea and the clouds are rebuilt from when their options
    // change; read first, whatever changed.
    [[maybe_unused]] const ObjectAttributeRef environment = loadEnvironmentTree();
    applyOcclusionOption();
    applyCoastOption();
    if (mTreeManager != nullptr)
        mTreeManager->fireableTrees = getBoolValue(levelValue("FireableTrees"), false);
    applyCloudsOption(environment);
    applyCratersOption();
    applySeaOption(environment);
    mBombPathSfxEnabled = getBoolValue(levelValue("SFXBombUnitPathEnabled"), false);
    mPilotsVoicesEnabled = getBoolValue(levelValue("PilotsVoicesEnabled"), false);
    OgreExt::ParticleSettings::setMultiThreadingEnabled(getBoolValue(levelValue("UseMultithreading"), false));
    return true;
}

// Repeats the fallback of createEnvironment, because mEnvName keeps the wanted name even when the
// default file was built in its place. The result is empty if neither file loads.
ObjectAttributeRef TacticLevelModule::loadEnvironmentTree() const
{
    const ObjectAttributeRef environment =
        asEnvironment(loadTree(mForceEnvironment ? "res://" + mEnvName + ".env" : mEnvName));
    return environment ? environment : asEnvironment(loadTree(DEFAULT_ENVIRONMENT));
}

void TacticLevelModule::applyOcclusionOption()
{
    const bool wanted = getBoolValue(levelValue("OcclusionTest"), false);
    // Either query existing counts as switched on, so a half-made pair is still deleted when the
    // option goes off.
    if (wanted == (mOcclusionQuery1 != nullptr || mOcclusionQuery2 != nullptr))
        return;
    if (!wanted)
    {
        deleteOcclusionQueries();
        return;
    }
    // The flares' root may be hanging loose at this point. It is attached only when it has no
    // parent, as Ogre does not accept a child that already has one.
    updateOcclusionQueries();
    // With the queries the flares are always placed; the queries decide.
    if (mFlaresRootNode != nullptr && mFlaresRootNode->getParent() == nullptr)
        mSceneManager->getRootSceneNode()->addChild(mFlaresRootNode);
}

void TacticLevelModule::applyCoastOption()
{
    const bool wanted = getBoolValue(levelValue("ShowCoast"), false);
    if (mTerrainManager != nullptr && mTerrainManager->isCoastShown() != wanted)
        mTerrainManager->showCoast(wanted);
}

void TacticLevelModule::createSkyNode()
{
    // With a far clip distance of 11000 the scale is (11000 - 1000) * 0.01 = 100, which makes the
    // dome's radius 10000. Without a camera the node keeps its scale of 1.
    mSkyNode = mSceneManager->getRootSceneNode()->createChildSceneNode(SKY_NODE);
    if (mCamera != nullptr)
        mSkyNode->setScale(Ogre::Vector3((mCamera->getFarClipDistance() - SKY_DOME_MARGIN) * SKY_DOME_MESH_SCALE));
}

void TacticLevelModule::destroySky()
{
    // The discs and the dome are taken down even if there is no sky node, so this comes before the
    // null test.
    destroyWaterDiscs();
    destroySkyDome();
    if (mSkyNode == nullptr)
        return;
    // Destroying a node merely detaches its children in Ogre; they have to be destroyed first or
    // they would stay behind in the scene manager.
    mSkyNode->removeAndDestroyAllChildren();
    mSceneManager->destroySceneNode(mSkyNode);
    // A null node also tells createCloudsOfBuiltEnvironment that no environment stands.
    mSkyNode = nullptr;
}

void TacticLevelModule::applyCloudsOption(const ObjectAttributeRef& environment)
{
    const bool wanted = getBoolValue(levelValue("ShowClouds"), false);
    // The manager's existence is the record of the option's state, so an unchanged option leaves
    // the clouds as they are.
    if (wanted == (mCloudManager != nullptr))
        return;
    if (!wanted)
    {
        deleteCloudManager();
        return;
    }
    // A new manager has none of the file's settings yet, so the section is read into it again
    // right after. If no manager could be made, createClouds logs that and returns.
    createCloudManager();
    createClouds(section(environment, "Clouds"));
}

void TacticLevelModule::createCloudManager()
{
    // Any earlier manager is deleted first: the raw pointer owns it, and overwriting it would
    // leak.
    deleteCloudManager();
    if (mSceneManager != nullptr)
        mCloudManager = new TLCloudManager(mSceneManager);
}

// Clouds draw only from the machine's own numbers: each machine may make
// them whenever its manager comes.
void TacticLevelModule::createCloudsOfBuiltEnvironment()
{
    // Covers a manager that arrives after the environment was built, when createClouds found none.
    // Without a sky node there is nothing to catch up on, as createEnvironment makes the clouds
    // itself.
    if (mCloudManager != nullptr && mSkyNode != nullptr)
        createClouds(section(loadEnvironmentTree(), "Clouds"));
}

void TacticLevelModule::deleteCloudManager()
{
    delete mCloudManager;
    // Cleared so that a second delete does no harm and applyCloudsOption sees the clouds as off.
    mCloudManager = nullptr;
}

void TacticLevelModule::applyCratersOption()
{
    const bool wanted = getBoolValue(levelValue("ShowCraters"), false);
    // Switching off destroys the manager; switching on again starts with a new one, while an
    // existing one is kept.
    if (!wanted)
        mCraterManager.reset();
    else if (mCraterManager == nullptr)
        mCraterManager = std::make_unique<TLCraterManager>();
}

namespace
{
const char* const CREATE_CLOUDS = "TacticLevelModule::createClouds";

// A setting of another type counts as missing; the read logs its type.
template <class A>
bool readCloudSetting(const ObjectAttributeRef& section, const char* name, typename A::ValueType& value)
{
    // A missing child leaves the value untouched. One of the wrong type still gets the read's
    // result written to it, so the value counts only when true is returned.
    const AttributeRef& child = section->getChild(name);
    if (!child)
        return false;
    const typename A::ValueType fallback{};
    value = readChildValue<A>(section, name, fallback, false, CREATE_CLOUDS);
    return child->typeCode() == A::TYPE_CODE;
}

template <class A>
bool readCloudRange(const ObjectAttributeRef& section, const char* name, typename A::ValueType& minimum,
                    typename A::ValueType& maximum)
{
    // Reading stops at the first failure, so the maximum may be unset when the minimum is missing.
    // The caller reports the whole range by its name, not the bound at fault. That the minimum is
    // the smaller is not checked.
    const ObjectAttributeRef range = objectChild(section, name, false, CREATE_CLOUDS);
    return range && readCloudSetting<A>(range, "Min", minimum) && readCloudSetting<A>(range, "Max", maximum);
}

void missingCloudSetting(const std::string& name)
{
    logWarning(CREATE_CLOUDS, "Cannot find '" + name + "' attribute!");
}
}

// Each setting goes to the manager as soon as it is read, and the first one missing ends the work
// with a warning. The manager then holds the settings read so far, but no clouds are made from
// them.
void TacticLevelModule::createClouds(const ObjectAttributeRef& section)
{
    if (!section)
    {
        logError(CREATE_CLOUDS, "Failed to create clouds!");
        return;
    }
    logInfo(CREATE_CLOUDS, "Initializing TLCloudManager.");
    TLCloudManager* clouds = mCloudManager;
    // Normal when the clouds option is off, hence an info line and not an error.
    if (clouds == nullptr)
    {
        logInfo(CREATE_CLOUDS, "TLCloudManager singleton does not exist. Clouds disabled.");
        return;
    }
    std::string material;
    if (!readCloudSetting<StringAttribute>(section, "Material", material))
        return missingCloudSetting("Material");
    clouds->setCloudMaterial(material);
    std::int32_t count = 0;
    if (!readCloudSetting<IntegerAttribute>(section, "NumberOfClouds", count))
        return missingCloudSetting("NumberOfClouds");
    clouds->setNumberOfClouds(count);
    double luminosity = 0.0;
    if (!readCloudSetting<FloatAttribute>(section, "LuminosityCoeff", luminosity))
        return missingCloudSetting("LuminosityCoeff");
    clouds->setLuminosityCoeff(luminosity);
    std::int32_t densityMin = 0;
    std::int32_t densityMax = 0;
    if (!readCloudRange<IntegerAttribute>(section, "CloudDensity", densityMin, densityMax))
        return missingCloudSetting("CloudDensity");
    clouds->setCloudDensity(densityMin, densityMax);
    double sizeMin = 0.0;
    double sizeMax = 0.0;
    if (!readCloudRange<FloatAttribute>(section, "CloudSize", sizeMin, sizeMax))
        return missingCloudSetting("CloudSize");
    clouds->setCloudSize(sizeMin, sizeMax);
    logInfo(CREATE_CLOUDS, "TLCloudManager initialized. Creating clouds.");
    // Reached only with all five settings handed over, so it must stay last.
    clouds->createClouds();
}
