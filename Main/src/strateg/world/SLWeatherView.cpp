/*
 * Builds and drives the scene parts of one cloud or cyclone: a node, its particle systems and, for
 * a cyclone, a plane with a material of its own. The constructor makes the node first because the
 * other parts are attached to it, and the destructor takes them down before destroying it. Parts
 * whose template or material is missing are left out, so the later methods allow for an empty
 * system list, no entity or no material name. Stopping the emitters and asking hasParticles are
 * separate steps, which lets weather fade out before its object is removed.
 */
#include "SLWeatherView.h"

#include "Log.h"
#include "OgreExt/NodeVisibility.h"
#include "OgreExt/ParticleSystems.h"

#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>

#include <set>

namespace
{
// One name serves the plane mesh and the source material; with the id appended it also names the
// clone and the entity.
const char* const CYCLONE_NAME = "SL/Cyclone";
// Below half a step of an 8-bit colour the plane blends nothing into any
// pixel; drawn, it would still cost a software renderer every pixel it
// covers, and a cyclone starts fully faded.
const float LEAST_SEEN_OPACITY = 0.5f / 255.0f;

// A missing template or material is a data fault of the installation: one
// line names it, not one per cloud.
void logMissingWeatherData(const std::string& what)
{
    static std::set<std::string> logged;
    // The insert succeeds only for a text not seen before, which limits the log to one line for
    // each missing item.
    if (logged.insert(what).second)
        logWarning("SLWeatherView", "weather has no " + what + "; drawn without it");
}
}

SLWeatherView::SLWeatherView(Ogre::SceneManager& scene, Ogre::SceneNode* parent, std::int32_t id, bool cyclone,
                             const Ogre::Vector3& position, const Ogre::Vector3& direction)
    : mScene(scene)
{
    const std::string number = std::to_string(id);
    mNode = scene.createSceneNode("SL/WObject" + number);
    mNode->setPosition(position);
    // Without a parent the node stays outside the scene graph and is not drawn until show hangs it
    // up.
    if (parent != nullptr)
        parent->addChild(mNode);
    if (cyclone)
    {
        makeCyclone(id);
        addSystem("SL/Cyclone1_" + number, "SL/CloudsSystem1", direction);
    }
    else
    {
        addSystem("SL/Cloud1_" + number, "SL/CloudsSystem1", direction);
        addSystem("SL/Cloud2" + number, "SL/CloudsSystem8", direction);
    }
}

SLWeatherView::~SLWeatherView()
{
    // The node leaves its parent first and is destroyed last. The entity is detached before it is
    // destroyed, and the material clone goes after the entity that used it.
    if (Ogre::SceneNode* parent = mNode->getParentSceneNode())
        parent->removeChild(mNode);
    for (Ogre::ParticleSystem* system : mSystems)
        OgreExt::ParticleSystems::destroySystem(system);
    if (mEntity != nullptr)
    {
        mNode->detachObject(mEntity);
        mScene.destroyEntity(mEntity);
    }
    if (!mMaterialName.empty())
        Ogre::MaterialManager::getSingleton().remove(mMaterialName, Ogre::RGN_DEFAULT);
    mScene.destroySceneNode(mNode);
}

void SLWeatherView::addSystem(const std::string& name, const std::string& templateName,
                              const Ogre::Vector3& direction)
{
    if (!OgreExt::ParticleSystems::hasTemplate(templateName))
    {
        logMissingWeatherData("particle template '" + templateName + "'");
        return;
    }
    Ogre::ParticleSystem* system = OgreExt::ParticleSystems::createSystem(name, templateName, mScene);
    if (system == nullptr)
        return;
    mNode->attachObject(system);
    // Only the first emitter is turned to the start direction; others keep what the template gives
    // them.
    if (system->getNumEmitters() > 0)
        system->getEmitter(0)->setDirection(direction);
    mSystems.push_back(system);
}

void SLWeatherView::makeCycloneMesh()
{
    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    // Both the manager's constructor and makeCyclone ask for the mesh, and creating a second one
    // under the same name would fail.
    if (meshes.getByName(CYCLONE_NAME, Ogre::RGN_DEFAULT))
        return;
    // A flat square facing up, one segment each way, with the top of its texture towards -Z.
    meshes.createPlane(CYCLONE_NAME, Ogre::RGN_DEFAULT, Ogre::Plane(Ogre::Vector3::UNIT_Y, 0.0f), 512.0f, 512.0f,
                       1, 1, true, 1, 1.0f, 1.0f, Ogre::Vector3::NEGATIVE_UNIT_Z);
}

void SLWeatherView::makeCyclone(std::int32_t id)
{
    makeCycloneMesh();
    const std::string name = CYCLONE_NAME + std::to_string(id);
    std::string entityName = name;
    // Entity names must be unique in the scene: if "SL/Cyclone7" is taken, "SL/Cyclone7_1" is
    // tried next, and so on.
    for (int suffix = 1; mScene.hasEntity(entityName); ++suffix)
        entityName = name + "_" + std::to_string(suffix);
    mEntity = mScene.createEntity(entityName, CYCLONE_NAME, Ogre::RGN_DEFAULT);
    // The clone must exist before setOpacity below, which finds the material by the stored name
    // and does nothing without one.
    cloneCycloneMaterial(id);
    if (!mMaterialName.empty())
        mEntity->setMaterialName(mMaterialName, Ogre::RGN_DEFAULT);
    mNode->attachObject(mEntity);
    setOpacity(0.0f);
}

// The alpha lives in the material, so a shared one would fade all cyclones together; the clone
// lets each fade alone.
void SLWeatherView::cloneCycloneMaterial(std::int32_t id)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    const Ogre::MaterialPtr source = materials.getByName(CYCLONE_NAME, Ogre::RGN_DEFAULT);
    if (!source)
    {
        logMissingWeatherData(std::string("material '") + CYCLONE_NAME + "'");
        return;
    }
    const std::string cloneName = CYCLONE_NAME + std::to_string(id);
    // A clone left by a view that did not end (a crash of a former game)
    // would make the engine refuse the name.
    if (materials.resourceExists(cloneName, Ogre::RGN_DEFAULT))
        materials.remove(cloneName, Ogre::RGN_DEFAULT);
    const Ogre::MaterialPtr clone = source->clone(cloneName);
    // Stored before the pass is looked for, so the destructor removes the clone even when the
    // material has no pass.
    mMaterialName = cloneName;
    Ogre::Technique* technique = clone->getNumTechniques() > 0 ? clone->getTechnique(0) : nullptr;
    Ogre::Pass* pass = technique != nullptr && technique->getNumPasses() > 0 ? technique->getPass(0) : nullptr;
    if (pass == nullptr)
        return;
    // The speed is in turns per second: the first layer takes 100 seconds for a turn, the second
    // 200, so the two slide over each other.
    if (pass->getNumTextureUnitStates() > 0)
        pass->getTextureUnitState(0)->setRotateAnimation(-0.01f);
    if (pass->getNumTextureUnitStates() > 1)
        pass->getTextureUnitState(1)->setRotateAnimation(-0.005f);
}

void SLWeatherView::setPosition(const Ogre::Vector3& position)
{
    mNode->setPosition(position);
}

void SLWeatherView::show(Ogre::SceneNode* mapRoot)
{
    OgreExt::NodeVisibility::Show(mNode);
    OgreExt::NodeVisibility::ShowSFX(mNode);
    // A node made while the weather was shown already has a parent, and Ogre refuses to add a
    // child that has one.
    if (mapRoot != nullptr && mNode->getParentSceneNode() == nullptr)
        mapRoot->addChild(mNode);
}

void SLWeatherView::hide(Ogre::SceneNode* mapRoot)
{
    // Removed only when it really hangs there, since asking a node to remove a child it does not
    // have is an error.
    if (mapRoot != nullptr && mNode->getParentSceneNode() == mapRoot)
        mapRoot->removeChild(mNode->getName());
    OgreExt::NodeVisibility::Hide(mNode);
    OgreExt::NodeVisibility::HideSFX(mNode);
}

void SLWeatherView::stopSystems()
{
    for (Ogre::ParticleSystem* system : mSystems)
        OgreExt::ParticleSystems::setEnabled(system, false);
}

void SLWeatherView::stopFirstEmitters()
{
    for (Ogre::ParticleSystem* system : mSystems)
        if (system->getNumEmitters() > 0)
            system->getEmitter(0)->setEnabled(false);
}

void SLWeatherView::fastForward()
{
    // Runs the five seconds in steps of half a second, ten in all, so emission and movement build
    // up as they would over time.
    for (Ogre::ParticleSystem* system : mSystems)
        system->fastForward(5.0f, 0.5f);
}

bool SLWeatherView::hasParticles() const
{
    // One living particle in any system is enough; isAlive uses this to keep an object whose life
    // is over.
    for (const Ogre::ParticleSystem* system : mSystems)
        if (system->getNumParticles() > 0)
            return true;
    return false;
}

void SLWeatherView::setOpacity(float opacity)
{
    if (mMaterialName.empty())
        return;
    const Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(mMaterialName, Ogre::RGN_DEFAULT);
    Ogre::Technique* technique = material && material->getNumTechniques() > 0 ? material->getTechnique(0) : nullptr;
    if (technique != nullptr && technique->getNumPasses() > 0)
        technique->getPass(0)->setDiffuse(1.0f, 1.0f, 1.0f, opacity);
    // The limit is about 0.002, so an opacity of 0.001 hides the plane and 0.01 draws it.
    mEntity->setVisible(opacity >= LEAST_SEEN_OPACITY);
}
