#include "OgreExt/LoadingFrame.h"

#include "OgreExt/FrameHub.h"

#include <OgreRenderWindow.h>
#include <OgreRoot.h>

namespace OgreExt
{
bool LoadingFrame::render(Ogre::RenderWindow* window)
{
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    if (window == nullptr || root == nullptr)
        return false;
    FrameHub* hub = FrameHub::getSingletonPtr();
    const bool wasSkipping = hub != nullptr && hub->isSkippingListeners();
    if (hub != nullptr)
        hub->setSkipListeners(true);
    // The engine counts frames while it updates all render targets, not when a
    // single window updates.
    root->_fireFrameStarted();
    root->_updateAllRenderTargets();
    if (!window->isAutoUpdated())
        window->update();
    root->_fireFrameEnded();
    if (hub != nullptr)
        hub->setSkipListeners(wasSkipping);
    return true;
}
}
