#pragma once

// An engine without a window for the particle tests of the layer: root,
// software buffers, materials, OGRE's ParticleFX emitters (from Debian's OGRE
// plug-in folder) and one scene manager bound to the particle façade.

#include "OgreExt/ParticleSystems.h"

#include <Ogre.h>
#include <OgreDefaultHardwareBufferManager.h>

#include <string>

class HeadlessParticleScene
{
public:
    HeadlessParticleScene()
    {
        mLogManager = new Ogre::LogManager();
        mLogManager->createLog("ogreext_particle_tests.log", true, false, true);
        mRoot = new Ogre::Root("", "", "");
        mBuffers = new Ogre::DefaultHardwareBufferManager();
        // Made by Root::initialise too; attached particle systems need it.
        mControllers = new Ogre::ControllerManager();
        Ogre::MaterialManager::getSingleton().initialise();
        // Root::initialise, which needs a render system, would make the
        // "billboard" renderer that every particle system starts with.
        Ogre::ParticleSystemManager::getSingleton()._initialise();
        mRoot->loadPlugin("/usr/lib/x86_64-linux-gnu/OGRE/Plugin_ParticleFX");
        mScene = mRoot->createSceneManager();
        OgreExt::ParticleSystems::setSceneManager(mScene);
    }

    ~HeadlessParticleScene()
    {
        OgreExt::ParticleSystems::clear();
        OgreExt::ParticleSystems::setSceneManager(nullptr);
        delete mRoot;
        delete mControllers;
        delete mBuffers;
        delete mLogManager;
    }

    HeadlessParticleScene(const HeadlessParticleScene&) = delete;
    HeadlessParticleScene& operator=(const HeadlessParticleScene&) = delete;

    Ogre::Root* root() const { return mRoot; }
    Ogre::SceneManager* scene() const { return mScene; }

    void parseScript(const std::string& text)
    {
        Ogre::DataStreamPtr stream(new Ogre::MemoryDataStream(const_cast<char*>(text.data()), text.size()));
        Ogre::ParticleSystemManager::getSingleton().parseScript(
            stream, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    }

    // A template "Fx/Plain": one particle a frame of 0.1 s, living 10 s.
    void parsePlainTemplate()
    {
        parseScript("particle_system Fx/Plain\n{\n    quota 50\n"
                    "    emitter Point\n    {\n        emission_rate 10\n        time_to_live 10\n    }\n}\n");
    }

    // A bare system of the bound scene manager, hung on a new node at `where`.
    Ogre::ParticleSystem* placeBare(const std::string& name, const Ogre::Vector3& where = Ogre::Vector3::ZERO)
    {
        Ogre::ParticleSystem* system = mScene->createParticleSystem(name, 10);
        mScene->getRootSceneNode()->createChildSceneNode(where)->attachObject(system);
        return system;
    }

private:
    Ogre::LogManager* mLogManager = nullptr;
    Ogre::Root* mRoot = nullptr;
    Ogre::DefaultHardwareBufferManager* mBuffers = nullptr;
    Ogre::ControllerManager* mControllers = nullptr;
    Ogre::SceneManager* mScene = nullptr;
};
