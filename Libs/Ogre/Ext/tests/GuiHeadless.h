#pragma once

#include "HeadlessEngine.h"

#include "OgreExt/GuiSystem.h"

#include <OgreDataStream.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>

#include <memory>
#include <string>

// The overlay system with the layer's element factories, without a window.
// Elements can be made, parented and destroyed; nothing is drawn.
class GuiHeadless
{
public:
    GuiHeadless()
    {
        mOverlaySystem = new Ogre::OverlaySystem();
        mGui = std::make_unique<OgreExt::GuiSystem>();
    }
    ~GuiHeadless()
    {
        Ogre::OverlayManager::getSingleton().destroyAll();
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(false);
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(true);
        mGui.reset();
        delete mOverlaySystem;
    }
    GuiHeadless(const GuiHeadless&) = delete;
    GuiHeadless& operator=(const GuiHeadless&) = delete;

    // Compiles an overlay script given as text.
    static void parse(const std::string& script, const std::string& name)
    {
        Ogre::DataStreamPtr stream(new Ogre::MemoryDataStream(
            name, const_cast<char*>(script.data()), script.size(), false, true));
        Ogre::OverlayManager::getSingleton().parseScript(stream, "General");
    }

    HeadlessEngine engine;

private:
    Ogre::OverlaySystem* mOverlaySystem = nullptr;
    std::unique_ptr<OgreExt::GuiSystem> mGui;
};
