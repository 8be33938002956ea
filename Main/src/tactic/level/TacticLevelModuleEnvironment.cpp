// Which environment file a battle builds, and the building of it: the file
// decides everything the battle shows besides ground and units.

#include "TacticLevelModule.h"

#include "Log.h"
#include "QMCC.h"
#include "TLEnvironmentChoice.h"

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
    createSkyNode();
    createLight(section(environment, "Light"));
    createFog(section(environment, "Fog"));
}

void TacticLevelModule::createSkyNode()
{
    mSkyNode = mSceneManager->getRootSceneNode()->createChildSceneNode(SKY_NODE);
    if (mCamera != nullptr)
        mSkyNode->setScale(Ogre::Vector3((mCamera->getFarClipDistance() - SKY_DOME_MARGIN) * SKY_DOME_MESH_SCALE));
}

void TacticLevelModule::destroySky()
{
    if (mSkyNode == nullptr)
        return;
    mSkyNode->removeAndDestroyAllChildren();
    mSceneManager->destroySceneNode(mSkyNode);
    mSkyNode = nullptr;
}
