#pragma once

// The engine without a window or render system, for the tests of the layer, the
// engine side of the data tree and the particle plug-in.  Its log is kept in
// memory at the game's detail level (every level is written).  On request it
// also makes the overlay system (which parses overlay and font scripts) or the
// particle machinery: OGRE's ParticleFX emitters, further plug-ins loaded as
// the game loads them, and one scene manager bound to the layer's particle
// façade.  Its hardware buffers live in system memory and count what other
// threads do with them (ThreadCheckedBuffers).

#include "OgreExt/ParticleSystems.h"
#include "ThreadCheckedBuffers.h"

#include <OgreControllerManager.h>
#include <OgreDataStream.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreOverlaySystem.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <string>
#include <utility>
#include <vector>

#ifndef QM_OGRE_PLUGIN_FOLDER
#define QM_OGRE_PLUGIN_FOLDER "/usr/lib/x86_64-linux-gnu/OGRE"
#endif

class HeadlessEngine : public Ogre::LogListener
{
public:
    struct Options
    {
        bool overlays = false;
        bool particles = false;
        // Loaded after ParticleFX when particles are on (full paths).
        std::vector<std::string> plugins;
    };

    static Options withOverlays()
    {
        Options options;
        options.overlays = true;
        return options;
    }
    static Options withParticles(std::vector<std::string> plugins = {})
    {
        Options options;
        options.particles = true;
        options.plugins = std::move(plugins);
        return options;
    }

    HeadlessEngine() : HeadlessEngine(Options()) {}
    explicit HeadlessEngine(bool overlays) : HeadlessEngine(overlays ? withOverlays() : Options()) {}
    explicit HeadlessEngine(const Options& options)
    {
        mLogs = new Ogre::LogManager();
        Ogre::Log* log = mLogs->createLog("headless.log", true, false, true);
        log->setLogDetail(Ogre::LL_BOREME);
        log->addListener(this);
        mRoot = new Ogre::Root("", "", "");
        mBuffers = new ThreadCheckedBufferManager();
        Ogre::MaterialManager::getSingleton().initialise();
        if (options.overlays)
            mOverlays = new Ogre::OverlaySystem();
        if (options.particles)
            startParticles(options.plugins);
    }

    ~HeadlessEngine() override
    {
        if (mScene != nullptr)
        {
            // As the shell does: no particle system may outlive the affector factories.
            OgreExt::ParticleSystems::clear();
            OgreExt::ParticleSystems::setSceneManager(nullptr);
        }
        delete mOverlays;
        delete mRoot;   // before the buffer manager, whose buffers it still references
        delete mControllers;
        delete mBuffers;
        delete mLogs;
    }

    HeadlessEngine(const HeadlessEngine&) = delete;
    HeadlessEngine& operator=(const HeadlessEngine&) = delete;

    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel level, bool, const Ogre::String&,
                       bool&) override
    {
        lines.emplace_back(message, level);
    }

    Ogre::Root* root() const { return mRoot; }
    // Null unless particles were asked for.
    Ogre::SceneManager* scene() const { return mScene; }

    static void parseScript(const std::string& text)
    {
        Ogre::DataStreamPtr stream(new Ogre::MemoryDataStream(const_cast<char*>(text.data()), text.size()));
        Ogre::ParticleSystemManager::getSingleton().parseScript(
            stream, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    }

    // A system from a template through the particle façade, hung on a new node
    // at `where`; null when the façade refuses it.
    Ogre::ParticleSystem* place(const std::string& name, const std::string& templateName,
                                const Ogre::Vector3& where = Ogre::Vector3::ZERO)
    {
        Ogre::ParticleSystem* system = OgreExt::ParticleSystems::createSystem(name, templateName);
        if (system != nullptr)
            mScene->getRootSceneNode()->createChildSceneNode(where)->attachObject(system);
        return system;
    }

    // A bare system of the scene manager, hung on a new node at `where`.
    Ogre::ParticleSystem* placeBare(const std::string& name, const Ogre::Vector3& where = Ogre::Vector3::ZERO)
    {
        Ogre::ParticleSystem* system = mScene->createParticleSystem(name, 10);
        mScene->getRootSceneNode()->createChildSceneNode(where)->attachObject(system);
        return system;
    }

    static void run(Ogre::ParticleSystem* system, int frames, float frameTime)
    {
        for (int i = 0; i < frames; ++i)
            system->_update(frameTime);
    }

    std::vector<std::pair<std::string, Ogre::LogMessageLevel>> lines;

private:
    void startParticles(const std::vector<std::string>& plugins)
    {
        // Made by Root::initialise too; attached particle systems need it.
        mControllers = new Ogre::ControllerManager();
        // Root::initialise, which needs a render system, would make the
        // "billboard" renderer that every particle system starts with.
        Ogre::ParticleSystemManager::getSingleton()._initialise();
        mRoot->loadPlugin(QM_OGRE_PLUGIN_FOLDER "/Plugin_ParticleFX");
        for (const std::string& plugin : plugins)
            mRoot->loadPlugin(plugin);
        mScene = mRoot->createSceneManager();
        OgreExt::ParticleSystems::setSceneManager(mScene);
    }

    Ogre::LogManager* mLogs = nullptr;
    Ogre::Root* mRoot = nullptr;
    ThreadCheckedBufferManager* mBuffers = nullptr;
    Ogre::ControllerManager* mControllers = nullptr;
    Ogre::OverlaySystem* mOverlays = nullptr;
    Ogre::SceneManager* mScene = nullptr;
};
