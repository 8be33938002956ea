#pragma once

#include "OgreExt/EventDispatcher.h"
#include "OgreExt/FrameListener.h"
#include "OgreExt/InputReader.h"
#include "OgreExt/KeyTarget.h"
#include "OgreExt/MouseMotionTarget.h"
#include "OgreExt/MouseTarget.h"

namespace Ogre
{
class RenderWindow;
}

namespace OgreExt
{
// Delivers the input of each frame as events, at the very start of the frame
// (it is the frame hub's first listener), before the game modules run: it pumps
// the input system once (the same pump serves the polled reader), then hands
// every happening, in order, to the GUI dispatcher and, unless an element
// consumed it, to the global key, mouse and motion listeners registered on the
// processor itself.  Global listeners get every unconsumed key event even while
// a modal overlay holds the GUI: they check their own state.
//
// Singleton; main thread only.
class EventProcessor : public KeyTarget, public MouseTarget, public MouseMotionTarget,
                       public OgreExt::FrameListener
{
public:
    // Null: the input system of the process.
    explicit EventProcessor(InputSystem* input = nullptr);
    ~EventProcessor() override;
    static EventProcessor* getSingletonPtr();

    // Takes the window's size for the cursor's speed; a null window keeps the
    // input system's present size.
    void initialise(Ogre::RenderWindow* window);
    // true: deliver events every frame; false: keep pumping (the polled reader
    // stays live) but deliver nothing.  Registers with the frame hub when there
    // is one.
    void startProcessingEvents(bool deliver = true);
    bool isProcessingEvents() const { return mDelivering; }

    // The reader over the same input system the application reads.
    InputReader* getInputReader() { return &mReader; }
    EventDispatcher& getDispatcher() { return mDispatcher; }

    // One frame's input: pump, then deliver everything queued.
    void processEvents();
    bool frameStarted(const Ogre::FrameEvent& event) override;

private:
    InputSystem* mInput;
    InputReader mReader;
    EventDispatcher mDispatcher;
    bool mDelivering = false;
    bool mStarted = false;
};
}
