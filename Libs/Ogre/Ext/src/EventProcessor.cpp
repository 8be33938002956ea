/*
 * Drives input once per frame: it pumps the input system, updates the cursor, then drains the
 * queued input into the dispatcher, for which it is itself the global key, mouse and motion
 * target. startProcessingEvents() hooks it to the frame hub, whose frame start then calls
 * processEvents(). The pointer getSingletonPtr() returns is set by the constructor and cleared by
 * the destructor.
 */
#include "OgreExt/EventProcessor.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/FrameHub.h"
#include "OgreExt/LayerLog.h"

#include <OgreRenderWindow.h>

namespace OgreExt
{
namespace
{
EventProcessor* gEventProcessor = nullptr;
}

// mReader is built from mInput, so mInput must stay declared before it.
EventProcessor::EventProcessor(InputSystem* input)
    : mInput(input != nullptr ? input : InputSystem::getSingletonPtr()), mReader(mInput)
{
    gEventProcessor = this;
    mDispatcher.setGlobalTargets(this, this, this);
}

EventProcessor::~EventProcessor()
{
    // The pointer is used only while it still names the current input system, since that system
    // may have been destroyed earlier.
    if (mInput != nullptr && mInput == InputSystem::getSingletonPtr())
    {
        mInput->setQueueing(false);
        mInput->setPumpedExternally(false);
    }
    gEventProcessor = nullptr;
}

EventProcessor* EventProcessor::getSingletonPtr()
{
    return gEventProcessor;
}

void EventProcessor::initialise(Ogre::RenderWindow* window)
{
    if (mInput == nullptr)
    {
        LayerLog::error("EventProcessor::initialise", "there is no input system");
        return;
    }
    if (window != nullptr)
        mInput->setWindowSize(static_cast<int>(window->getWidth()), static_cast<int>(window->getHeight()));
}

void EventProcessor::startProcessingEvents(bool deliver)
{
    mDelivering = deliver;
    if (mInput != nullptr)
    {
        mInput->setPumpedExternally(true);
        mInput->setQueueing(deliver);
    }
    if (!mStarted && FrameHub::getSingletonPtr() != nullptr)
        FrameHub::getSingletonPtr()->addFrameListener(this, true);
    mStarted = true;
}

void EventProcessor::processEvents()
{
    if (mInput == nullptr || mInput != InputSystem::getSingletonPtr())
        return;
    mInput->pump();
    // The cursor is drawn where the events of this frame say it is.
    if (CursorOverlay* cursor = CursorOverlay::getSingletonPtr())
        cursor->update();
    RawInput input;
    // The queue is emptied even when nothing is delivered, so old input does not pile up or arrive
    // later.
    while (mInput->takeInput(input))
        if (mDelivering)
            mDispatcher.dispatch(input);
}

bool EventProcessor::frameStarted(const Ogre::FrameEvent&)
{
    processEvents();
    return true;
}
}
