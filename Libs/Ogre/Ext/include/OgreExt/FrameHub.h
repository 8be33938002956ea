#pragma once

#include "OgreExt/FrameListener.h"

#include <OgreFrameListener.h>
#include <OgreRenderSystem.h>

#include <vector>

namespace Ogre
{
class Root;
}

namespace OgreExt
{
// The one engine frame listener of the game: it calls the game's frame
// listeners in registration order (the event processor first, so input is
// delivered before the game modules run), then `frameStartedSecond` on each,
// and at the frame's end `frameEnded` in the same order.
//
// A listener added during a frame joins at the next frame; one removed during a
// frame is not called again.  It also forwards the render system's device
// events.  Singleton, main thread only.
class FrameHub : public Ogre::FrameListener, public Ogre::RenderSystem::Listener
{
public:
    // With a root the hub registers itself with it (and with its render system
    // once `attachRenderSystem` is called); without one, frames are driven by
    // calling the frame operations directly.
    explicit FrameHub(Ogre::Root* root = nullptr);
    ~FrameHub() override;
    static FrameHub* getSingletonPtr();

    // `first`: put it before every listener already registered (the event
    // processor uses it).  A listener is registered at most once.
    void addFrameListener(OgreExt::FrameListener* listener, bool first = false);
    void removeFrameListener(OgreExt::FrameListener* listener);
    bool hasFrameListener(const OgreExt::FrameListener* listener) const;

    // While set, frames run without the game's listeners (a frame drawn while
    // loading must not run game logic).
    void setSkipListeners(bool skip) { mSkipListeners = skip; }
    bool isSkippingListeners() const { return mSkipListeners; }

    // Whether the engine still has a render system: listeners that outlive it
    // must not touch render state.
    bool hasRenderSystem() const;
    void attachRenderSystem();

    // Ogre::FrameListener
    bool frameStarted(const Ogre::FrameEvent& event) override;
    bool frameEnded(const Ogre::FrameEvent& event) override;
    // Ogre::RenderSystem::Listener: "DeviceLost" and "DeviceRestored".
    void eventOccurred(const Ogre::String& eventName,
                       const Ogre::NameValuePairList* parameters = nullptr) override;

    void fireDeviceLost();
    void fireDeviceRestored();

private:
    void applyPending();
    template <class Call>
    void forEachRegistered(Call call);

    Ogre::Root* mRoot;
    Ogre::RenderSystem* mRenderSystem = nullptr;
    std::vector<OgreExt::FrameListener*> mListeners;   // null where removed during a frame
    std::vector<OgreExt::FrameListener*> mPending;     // joins at the next frame start
    std::vector<OgreExt::FrameListener*> mPendingFirst;
    bool mSkipListeners = false;
};
}
