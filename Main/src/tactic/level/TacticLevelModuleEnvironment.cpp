// Which environment file a battle builds, and the building of it: the file
// decides everything the battle shows besides ground and units.

#include "TacticLevelModule.h"

#include "ConfigValues.h"
#include "Log.h"
#include "QMCC.h"
#include "TLEnvironmentChoice.h"
#include "TLTerrainManager.h"

#include "OgreExt/ParticleSettings.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

namespace
{
const char* const CREATE_ENVIRONMENT = "TacticLevelModule::createEnvironment";
const char* const FALLBACK_CHOICE = "res://sunny1.env";
const char* const DEFAULT_ENVIRONMENT = "res://default.env";
const char* const SKY_NODE = "QMSkyDomeNode";
// The dome's mesh has radius 100; scaled so it stays inside the far clip
// distance with room for the fog to close before it.
const float SKY_DOME_MARGIN = 1000.0f;
const float SKY_DOME_MESH_SCALE = 0.01f;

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

void TacticLevelModule::setWeather(float /*cycloneDist*/, float cloudsDist, bool /*showMessage*/,
                                   bool chooseEnvironment, std::int32_t timeOfDay)
{
    if (chooseEnvironment)
        createEnvironment(this->chooseEnvironment(cloudsDist, timeOfDay));
}

std::string TacticLevelModule::chooseEnvironment(float cloudsDist, std::int32_t timeOfDay) const
{
    const int time = TLEnvironmentChoice::timeOfDay(timeOfDay, asEnvironment(mBattleInfo));
    const std::string chosen = TLEnvironmentChoice::fileFor(time, TLEnvironmentChoice::weatherClass(cloudsDist));
    // Every battle must have a world: a clear day stands in for a file the
    // installation lacks.
    if (chosen.empty() || !asEnvironment(loadTree(chosen)))
        return FALLBACK_CHOICE;
    return chosen;
}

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
    destroySky();
    destroySunAndFlares();
    destroyHorizon();
    createSkyNode();
    createLight(section(environment, "Light"));
    createSkies(section(environment, "Sky"));
    createSea(section(environment, "Sea"));
    createSunAndFlares(section(environment, "LensFlares"));
    createFog(section(environment, "Fog"));
    createHorizon(section(environment, "Horizon"));
}

bool TacticLevelModule::applyOptions()
{
    if (!mActivated)
        return true;
    // What the sea and the clouds are rebuilt from when their options
    // change; read first, whatever changed.
    [[maybe_unused]] const ObjectAttributeRef environment = loadEnvironmentTree();
    applyOcclusionOption();
    applyCoastOption();
    applySeaOption(environment);
    mBombPathSfxEnabled = getBoolValue(levelValue("SFXBombUnitPathEnabled"), false);
    mPilotsVoicesEnabled = getBoolValue(levelValue("PilotsVoicesEnabled"), false);
    OgreExt::ParticleSettings::setMultiThreadingEnabled(getBoolValue(levelValue("UseMultithreading"), false));
    return true;
}

ObjectAttributeRef TacticLevelModule::loadEnvironmentTree() const
{
    const ObjectAttributeRef environment =
        asEnvironment(loadTree(mForceEnvironment ? "res://" + mEnvName + ".env" : mEnvName));
    return environment ? environment : asEnvironment(loadTree(DEFAULT_ENVIRONMENT));
}

void TacticLevelModule::applyOcclusionOption()
{
    const bool wanted = getBoolValue(levelValue("OcclusionTest"), false);
    if (wanted == (mOcclusionQuery1 != nullptr || mOcclusionQuery2 != nullptr))
        return;
    if (!wanted)
    {
        deleteOcclusionQueries();
        return;
    }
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
    mSkyNode = mSceneManager->getRootSceneNode()->createChildSceneNode(SKY_NODE);
    if (mCamera != nullptr)
        mSkyNode->setScale(Ogre::Vector3((mCamera->getFarClipDistance() - SKY_DOME_MARGIN) * SKY_DOME_MESH_SCALE));
}

void TacticLevelModule::destroySky()
{
    destroyWaterDiscs();
    destroySkyDome();
    if (mSkyNode == nullptr)
        return;
    mSkyNode->removeAndDestroyAllChildren();
    mSceneManager->destroySceneNode(mSkyNode);
    mSkyNode = nullptr;
}
