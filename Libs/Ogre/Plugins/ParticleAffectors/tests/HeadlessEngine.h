#pragma once

// An engine without a window for the plug-in's tests: the root, software
// buffers, materials, OGRE's ParticleFX emitters and this plug-in loaded as the
// game loads it, one scene manager bound to the layer's particle façade.

#include <OgreExt/ParticleSystems.h>

#include <Ogre.h>
#include <OgreDefaultHardwareBufferManager.h>

#include <memory>
#include <string>

class HeadlessEngine
{
public:
    HeadlessEngine()
    {
        mLogManager = new Ogre::LogManager();
        mLogManager->createLog("latchfx_tests.log", true, false, true);
        mRoot = new Ogre::Root("", "", "");
        mBuffers = new Ogre::DefaultHardwareBufferManager();
        // Made by Root::initialise too; attached particle systems need it.
        mControllers = new Ogre::ControllerManager();
        Ogre::MaterialManager::getSingleton().initialise();
        // Root::initialise, which needs a render system, would make the
        // "billboard" renderer that every particle system starts with.
        Ogre::ParticleSystemManager::getSingleton()._initialise();
        mRoot->loadPlugin(OGRE_PLUGIN_FOLDER "/Plugin_ParticleFX");
        mRoot->loadPlugin(LATCHFX_PLUGIN_PATH);
        mScene = mRoot->createSceneManager();
        OgreExt::ParticleSystems::setSceneManager(mScene);
    }

    ~HeadlessEngine()
    {
        // As the shell does: no particle system may outlive the affector factories.
        OgreExt::ParticleSystems::clear();
        OgreExt::ParticleSystems::setSceneManager(nullptr);
        delete mRoot;
        delete mControllers;
        delete mBuffers;
        delete mLogManager;
    }

    HeadlessEngine(const HeadlessEngine&) = delete;
    HeadlessEngine& operator=(const HeadlessEngine&) = delete;

    Ogre::SceneManager* scene() const { return mScene; }

    void parseScript(const std::string& text)
    {
        Ogre::DataStreamPtr stream(new Ogre::MemoryDataStream(const_cast<char*>(text.data()), text.size()));
        Ogre::ParticleSystemManager::getSingleton().parseScript(
            stream, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    }

    // A system from a template, hung on a new node at `where`.
    Ogre::ParticleSystem* place(const std::string& name, const std::string& templateName,
                                const Ogre::Vector3& where = Ogre::Vector3::ZERO)
    {
        Ogre::ParticleSystem* system = OgreExt::ParticleSystems::createSystem(name, templateName);
        if (system != nullptr)
            mScene->getRootSceneNode()->createChildSceneNode(where)->attachObject(system);
        return system;
    }

    static void run(Ogre::ParticleSystem* system, int frames, float frameTime)
    {
        for (int i = 0; i < frames; ++i)
            system->_update(frameTime);
    }

private:
    Ogre::LogManager* mLogManager = nullptr;
    Ogre::Root* mRoot = nullptr;
    Ogre::DefaultHardwareBufferManager* mBuffers = nullptr;
    Ogre::ControllerManager* mControllers = nullptr;
    Ogre::SceneManager* mScene = nullptr;
};
