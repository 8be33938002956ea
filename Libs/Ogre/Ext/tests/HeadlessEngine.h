/*
 * Brings up Ogre's logging, root, buffer and material managers in dependency order and tears them
 * down again. Log messages arrive through the listener callback and pile up in a list that tests
 * can search.
 */
#pragma once

#include <OgreDefaultHardwareBufferManager.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreRoot.h>

#include <string>
#include <utility>
#include <vector>

// The engine without a window or render system, its log kept in memory.
class HeadlessEngine : public Ogre::LogListener
{
public:
    HeadlessEngine()
    {
        // Made before Root, which would otherwise create a log manager of its own.
        mLogs = new Ogre::LogManager();
        mLogs->createLog("headless.log", true, false, true)->addListener(this);
        mRoot = new Ogre::Root("", "", "");
        mBuffers = new Ogre::DefaultHardwareBufferManager();
        Ogre::MaterialManager::getSingleton().initialise();
    }
    ~HeadlessEngine() override
    {
        delete mRoot;   // before the buffer manager, whose buffers it still references
        delete mBuffers;
        // Goes last so that messages logged during Root's teardown still have a log to reach.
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
};
