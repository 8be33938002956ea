/*
 * Passes Ogre's frame and device events on to the registered frame listeners. New listeners wait
 * in two pending lists and join the main list at the next frame start, so a frame callback may add
 * or remove listeners without upsetting the loop that called it. Removal empties the slot in the
 * main list, and the next frame start drops the empty slots. The hub registers with the root on
 * construction and unregisters in its destructor, so it must be destroyed before the root.
 */
#include "OgreExt/FrameHub.h"

#include <OgreRoot.h>

#include <algorithm>

namespace OgreExt
{
namespace
{
FrameHub* gFrameHub = nullptr;

void eraseFrom(std::vector<OgreExt::FrameListener*>& list, const OgreExt::FrameListener* listener)
{
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

bool contains(const std::vector<OgreExt::FrameListener*>& list, const OgreExt::FrameListener* listener)
{
    return std::find(list.begin(), list.end(), listener) != list.end();
}
}

FrameListener::~FrameListener()
{
    if (gFrameHub != nullptr)
        gFrameHub->removeFrameListener(this);
}

FrameHub::FrameHub(Ogre::Root* root)
    : mRoot(root)
{
    gFrameHub = this;
    if (mRoot != nullptr)
    {
        mRoot->addFrameListener(this);
        attachRenderSystem();
    }
}

FrameHub::~FrameHub()
{
    if (mRoot != nullptr)
    {
        mRoot->removeFrameListener(this);
        // The stored pointer is only compared unless the root still has this render system, as
        // another may have taken its place.
        if (mRenderSystem != nullptr && mRoot->getRenderSystem() == mRenderSystem)
            mRenderSystem->removeListener(this);
    }
    gFrameHub = nullptr;
}

FrameHub* FrameHub::getSingletonPtr()
{
    return gFrameHub;
}

void FrameHub::attachRenderSystem()
{
    Ogre::RenderSystem* renderSystem = mRoot != nullptr ? mRoot->getRenderSystem() : nullptr;
    // A repeated call does nothing. If the root has no render system at construction, this must be
    // called again once it has one, or device events are missed.
    if (renderSystem == nullptr || renderSystem == mRenderSystem)
        return;
    mRenderSystem = renderSystem;
    mRenderSystem->addListener(this);
}

void FrameHub::addFrameListener(OgreExt::FrameListener* listener, bool first)
{
    if (listener == nullptr || hasFrameListener(listener))
        return;
    (first ? mPendingFirst : mPending).push_back(listener);
}

void FrameHub::removeFrameListener(OgreExt::FrameListener* listener)
{
    // Keep the slot during a frame: the loops below walk the list by index.
    std::replace(mListeners.begin(), mListeners.end(), listener,
                 static_cast<OgreExt::FrameListener*>(nullptr));
    eraseFrom(mPending, listener);
    eraseFrom(mPendingFirst, listener);
}

bool FrameHub::hasFrameListener(const OgreExt::FrameListener* listener) const
{
    return listener != nullptr
        && (contains(mListeners, listener) || contains(mPending, listener)
            || contains(mPendingFirst, listener));
}

bool FrameHub::hasRenderSystem() const
{
    return mRoot != nullptr && mRoot->getRenderSystem() != nullptr;
}

void FrameHub::applyPending()
{
    // Drops the slots emptied by removals. With C listed, A then B pending as first and D pending,
    // the result is B, A, C, D.
    eraseFrom(mListeners, nullptr);
    // Later "first" registrations go before earlier ones.
    for (OgreExt::FrameListener* listener : mPendingFirst)
        mListeners.insert(mListeners.begin(), listener);
    mListeners.insert(mListeners.end(), mPending.begin(), mPending.end());
    mPendingFirst.clear();
    mPending.clear();
}

bool FrameHub::frameStarted(const Ogre::FrameEvent& event)
{
    applyPending();
    if (mSkipListeners)
        return true;
    bool carryOn = true;
    // The call stands left of &&, so a listener returning false does not keep the others from
    // being called; it only makes the final result false, which ends Ogre's rendering loop.
    for (std::size_t i = 0; i < mListeners.size(); ++i)
        if (mListeners[i] != nullptr)
            carryOn = mListeners[i]->frameStarted(event) && carryOn;
    // A second pass, so frameStartedSecond() runs only after every listener has had its first
    // call.
    for (std::size_t i = 0; i < mListeners.size(); ++i)
        if (mListeners[i] != nullptr)
            carryOn = mListeners[i]->frameStartedSecond(event) && carryOn;
    return carryOn;
}

bool FrameHub::frameEnded(const Ogre::FrameEvent& event)
{
    if (mSkipListeners)
        return true;
    bool carryOn = true;
    for (std::size_t i = 0; i < mListeners.size(); ++i)
        if (mListeners[i] != nullptr)
            carryOn = mListeners[i]->frameEnded(event) && carryOn;
    return carryOn;
}

void FrameHub::eventOccurred(const Ogre::String& eventName, const Ogre::NameValuePairList*)
{
    if (eventName == "DeviceLost")
        fireDeviceLost();
    else if (eventName == "DeviceRestored")
        fireDeviceRestored();
}

// Device events may come between a frame's start and end: the lists are not
// rearranged here, listeners still waiting for their first frame hear them too.
template <class Call>
void FrameHub::forEachRegistered(Call call)
{
    // Walks by index and reads the size each time, since a callback may add to the pending lists
    // and move their storage.
    for (std::vector<OgreExt::FrameListener*>* list : {&mPendingFirst, &mListeners, &mPending})
        for (std::size_t i = 0; i < list->size(); ++i)
            if ((*list)[i] != nullptr)
                call((*list)[i]);
}

void FrameHub::fireDeviceLost()
{
    forEachRegistered([](OgreExt::FrameListener* listener) { listener->_onDeviceLost(); });
}

void FrameHub::fireDeviceRestored()
{
    forEachRegistered([](OgreExt::FrameListener* listener) { listener->_onDeviceRestored(); });
}

}
