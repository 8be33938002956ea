#pragma once

#include <OgreDefaultHardwareBufferManager.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreOverlaySystem.h>
#include <OgreRoot.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The engine without a window or render system, its log kept in memory; with
// `overlays` also the overlay system, which parses overlay and font scripts.
class HeadlessEngine : public Ogre::LogListener
{
public:
    explicit HeadlessEngine(bool overlays = false)
    {
        mLogs = new Ogre::LogManager();
        Ogre::Log* log = mLogs->createLog("headless.log", true, false, true);
        log->setLogDetail(Ogre::LL_BOREME);   // as the game sets it: every level is written
        log->addListener(this);
        mRoot = new Ogre::Root("", "", "");
        mBuffers = new Ogre::DefaultHardwareBufferManager();
        Ogre::MaterialManager::getSingleton().initialise();
        if (overlays)
            mOverlays = new Ogre::OverlaySystem();
    }
    ~HeadlessEngine() override
    {
        delete mOverlays;
        delete mRoot;   // before the buffer manager, whose buffers it still references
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

    std::vector<std::pair<std::string, Ogre::LogMessageLevel>> lines;

private:
    Ogre::LogManager* mLogs = nullptr;
    Ogre::Root* mRoot = nullptr;
    Ogre::DefaultHardwareBufferManager* mBuffers = nullptr;
    Ogre::OverlaySystem* mOverlays = nullptr;
};
