/*
 * Pushes events into SDL's own queue, runs a frame through the FrameHub and checks what the
 * EventProcessor made of them. The results show in two places: the input state seen through an
 * InputReader, and the callbacks that a Recorder writes to a log. The tests do not hand the
 * processor to the hub themselves; calling frameStarted on the hub is enough to drive it. Input
 * must be pushed before that call to count in the same frame.
 */
#include "OgreExt/EventProcessor.h"

#include "OgreExt/FrameHub.h"
#include "OgreExt/KeyCode.h"
#include "OgreExt/KeyEvent.h"
#include "OgreExt/MouseEvent.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace OgreExt;

namespace
{
std::vector<std::string> gLog;

class Recorder : public KeyListener, public MouseListener, public MouseMotionListener
{
public:
    void keyPressed(KeyEvent* e) override { gLog.push_back("keyPressed " + std::to_string(e->getKey())); }
    void keyClicked(KeyEvent* e) override
    {
        gLog.push_back("keyClicked " + std::to_string(e->getKey()) + " "
                       + std::to_string(static_cast<int>(e->getKeyChar())));
    }
    void keyReleased(KeyEvent* e) override { gLog.push_back("keyReleased " + std::to_string(e->getKey())); }
    void mousePressed(MouseEvent* e) override { gLog.push_back("mousePressed " + std::to_string(e->getButtonID())); }
    void mouseMoved(MouseEvent*) override { gLog.push_back("mouseMoved"); }
};

// Only the type and scancode are set and the rest stays zero, so a key must be recognised by its
// scancode. SDL copies the event into its queue, so a local one will do.
void push(Uint32 type, SDL_Scancode scancode)
{
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}

// The window system's event queue alone: no display is needed to push events.
class EventProcessorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { SDL_InitSubSystem(SDL_INIT_EVENTS); }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
    void SetUp() override
    {
        gLog.clear();
        // The queue belongs to the whole process; events left from an earlier test would otherwise
        // show up in the next log.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        processor.addKeyListener(&recorder);
        processor.addMouseListener(&recorder);
        processor.addMouseMotionListener(&recorder);
    }
    Ogre::FrameEvent frameEvent{0.0f, 0.02f};
    // The order matters: the hub and the input system are made before the processor and destroyed
    // after it.
    FrameHub hub;
    InputSystem input;
    EventProcessor processor;
    Recorder recorder;
};
}

TEST_F(EventProcessorTest, pushedEventsReachTheReaderAndTheGlobalListenersInOneFrame)
{
    processor.startProcessingEvents(true);
    push(SDL_KEYDOWN, SDL_SCANCODE_LCTRL);
    push(SDL_KEYDOWN, SDL_SCANCODE_S);
    push(SDL_KEYUP, SDL_SCANCODE_S);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&click);
    hub.frameStarted(frameEvent);
    InputReader* reader = processor.getInputReader();
    reader->capture();
    EXPECT_TRUE(reader->isKeyDown(KC_LCONTROL));
    // S went down and up within the frame, so the state shows it as up, while the log below still
    // has both events.
    EXPECT_FALSE(reader->isKeyDown(KC_S));
    // SDL's right button becomes index 1 in the reader and 32 (16 << 1) as the button ID of the
    // event.
    EXPECT_TRUE(reader->getMouseButton(1));
    // Queue order is kept. The clicks carry character 0, since no text input was pushed with the
    // keys.
    EXPECT_EQ((std::vector<std::string>{"keyPressed 29", "keyClicked 29 0", "keyPressed 31",
                                        "keyClicked 31 0", "keyReleased 31", "mousePressed 32"}),
              gLog);
}

TEST_F(EventProcessorTest, applicationReaderAndProcessorReaderShareTheState)
{
    processor.startProcessingEvents(true);
    InputReader application;
    push(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    hub.frameStarted(frameEvent);
    // This reader has not called capture itself; it sees the key because readers share one state.
    // The cursor set below travels the other way.
    EXPECT_TRUE(application.isKeyDown(KC_ESCAPE));
    EXPECT_TRUE(processor.getInputReader()->isKeyDown(KC_ESCAPE));
    application.setCursorX(0.25f);
    EXPECT_EQ(0.25f, processor.getInputReader()->getCursorX());
}

TEST_F(EventProcessorTest, stoppedProcessingKeepsPollingButDeliversNothing)
{
    // With false the frame still empties the queue into the key state, but the listeners hear
    // nothing.
    processor.startProcessingEvents(false);
    push(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    hub.frameStarted(frameEvent);
    EXPECT_TRUE(processor.getInputReader()->isKeyDown(KC_SPACE));
    EXPECT_TRUE(gLog.empty());
}

TEST_F(EventProcessorTest, runsBeforeListenersRegisteredEarlier)
{
    struct Module : OgreExt::FrameListener
    {
        bool sawKey = false;
        bool frameStarted(const Ogre::FrameEvent&) override
        {
            sawKey = EventProcessor::getSingletonPtr()->getInputReader()->isKeyDown(KC_F1);
            return true;
        }
    } module;
    // Joins the hub before processing is started. Were the module called first in the frame, F1
    // would still be in the queue and sawKey would stay false.
    hub.addFrameListener(&module);
    processor.startProcessingEvents(true);
    push(SDL_KEYDOWN, SDL_SCANCODE_F1);
    hub.frameStarted(frameEvent);
    EXPECT_TRUE(module.sawKey);
}
