/*
 * Feeds hand-made SDL events to an InputSystem and checks the state it can be polled for, the
 * queue of raw input and the joystick callback. Keys, buttons and the cursor change as soon as
 * handleEvent returns, while relative motion shows up only after a pump followed by a capture. Raw
 * input is queued only once queueing is switched on. Joystick tests go through SDL itself: a
 * virtual device is changed, SDL is updated, and a pump delivers the result to a recorder. The
 * fixtures pin the clock and the cursor factor, which outlive a single InputSystem.
 */
#include "OgreExt/InputSystem.h"

#include "OgreExt/Clock.h"
#include "OgreExt/KeyCode.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <ostream>
#include <vector>

using namespace OgreExt;

namespace
{
// Only the scancode is filled in and the keycode stays zero, so these tests cover translation by
// physical key position, not by layout.
SDL_Event key(SDL_Scancode scancode, bool down, bool repeat = false)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = scancode;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

SDL_Event motion(int relX, int relY)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = relX;
    event.motion.yrel = relY;
    return event;
}

SDL_Event wheel(int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = y;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return event;
}

SDL_Event button(Uint8 which, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = which;
    return event;
}

SDL_Event text(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // SDL's text buffer has a fixed size; snprintf cuts longer text off and still terminates it.
    std::snprintf(event.text.text, sizeof(event.text.text), "%s", utf8);
    return event;
}

// For a size change data1 and data2 are the new width and height; the focus events leave them at
// zero.
SDL_Event window(Uint8 what, int data1 = 0, int data2 = 0)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

// Every test feeds its events itself; the real queue (events subsystem only, no
// display) stays empty.  A "frame" is a pump and a capture.
class InputSystemTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { SDL_InitSubSystem(SDL_INIT_EVENTS); }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
    void SetUp() override
    {
        // The tests decide when a frame begins, so two captures without a pump between them count
        // as one frame.
        input.setPumpedExternally(true);
        InputSystem::setMouseMoveCoef(1.0f);
        // A constant clock lets the queue test compare every time stamp with exactly 1000.
        Clock::setSource([] { return 1000u; });
    }
    void TearDown() override
    {
        // The factor and the clock source are set through static calls, so a value left here would
        // leak into later tests.
        InputSystem::setMouseMoveCoef(1.0f);
        Clock::setSource(nullptr);
    }
    // The order matters: the pump opens a new frame, and only then does capture take over the
    // motion gathered so far.
    void forceLatch()
    {
        input.pump();
        input.capture();
    }
    InputSystem input;
};
}

TEST_F(InputSystemTest, keysAreReportedDownByGameCodeUntilReleased)
{
    input.handleEvent(key(SDL_SCANCODE_LCTRL, true));
    input.handleEvent(key(SDL_SCANCODE_R, true));
    EXPECT_TRUE(input.isKeyDown(KC_LCONTROL));
    EXPECT_TRUE(input.isKeyDown(KC_R));
    EXPECT_FALSE(input.isKeyDown(KC_RCONTROL));
    input.handleEvent(key(SDL_SCANCODE_R, false));
    EXPECT_FALSE(input.isKeyDown(KC_R));
    EXPECT_TRUE(input.isKeyDown(KC_LCONTROL));
    // None of these is a usable code: 0 means no key and the others lie outside the key table, so
    // the query must answer false.
    for (int code : {0, -1, 256, 1000})
        EXPECT_FALSE(input.isKeyDown(code));
}

TEST_F(InputSystemTest, substitutedKeyIsReportedAsTheOtherWhileHeld)
{
    input.substituteKey(KC_Q, KC_W);
    input.handleEvent(key(SDL_SCANCODE_Q, true));
    EXPECT_FALSE(input.isKeyDown(KC_Q));
    EXPECT_TRUE(input.isKeyDown(KC_W));
    // Removing the substitution while the key is held must not leave W stuck.
    input.substituteKey(KC_Q, 0);
    // The release must undo what the press reported, W, although Q now maps to itself again.
    // Looking the substitution up afresh here would release Q and leave W down.
    input.handleEvent(key(SDL_SCANCODE_Q, false));
    EXPECT_FALSE(input.isKeyDown(KC_W));
    input.handleEvent(key(SDL_SCANCODE_Q, true));
    EXPECT_TRUE(input.isKeyDown(KC_Q));
}

TEST_F(InputSystemTest, twoKeysSubstitutedToOneStayDownUntilBothAreReleased)
{
    input.substituteKey(KC_A, KC_LEFT);
    input.handleEvent(key(SDL_SCANCODE_A, true));
    input.handleEvent(key(SDL_SCANCODE_LEFT, true));
    // Two physical keys now hold KC_LEFT, so letting go of A alone must not clear it; a plain flag
    // per game code would fail here.
    input.handleEvent(key(SDL_SCANCODE_A, false));
    EXPECT_TRUE(input.isKeyDown(KC_LEFT));
    input.handleEvent(key(SDL_SCANCODE_LEFT, false));
    EXPECT_FALSE(input.isKeyDown(KC_LEFT));
}

TEST_F(InputSystemTest, captureLatchesMotionSinceThePreviousCaptureOncePerPump)
{
    // Motion adds up until the latch: x is 5 + 2 = 7, y is -3 + 1 = -2, and one wheel notch counts
    // as 120.
    input.handleEvent(motion(5, -3));
    input.handleEvent(motion(2, 1));
    input.handleEvent(wheel(1));
    forceLatch();
    EXPECT_EQ(7, input.getMouseRelativeX());
    EXPECT_EQ(-2, input.getMouseRelativeY());
    EXPECT_EQ(120, input.getMouseRelativeZ());
    input.handleEvent(motion(1, 1));
    input.capture();   // same frame: no new latch
    EXPECT_EQ(7, input.getMouseRelativeX());
    // The motion held back above, (1, 1), arrives with this frame. The wheel reads 0 because each
    // latch starts its sums anew.
    forceLatch();
    EXPECT_EQ(1, input.getMouseRelativeX());
    EXPECT_EQ(0, input.getMouseRelativeZ());
    forceLatch();
    EXPECT_EQ(0, input.getMouseRelativeX());
}

TEST_F(InputSystemTest, wheelTowardsTheUserIsNegative)
{
    // Two notches in one event scale together: -2 * 120 = -240.
    input.handleEvent(wheel(-2));
    forceLatch();
    EXPECT_EQ(-240, input.getMouseRelativeZ());
}

TEST_F(InputSystemTest, buttonsAreNumberedLeftRightMiddle)
{
    struct Case { Uint8 sdl; int game; int mask; };
    // SDL numbers the middle button 2 and the right one 3, whereas the game wants right as 1 and
    // middle as 2. The modifier bit follows the game's number: 16 << 0, 16 << 1, 16 << 2.
    const Case cases[] = {{SDL_BUTTON_LEFT, 0, 16}, {SDL_BUTTON_RIGHT, 1, 32}, {SDL_BUTTON_MIDDLE, 2, 64}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.game);
        input.handleEvent(button(c.sdl, true));
        EXPECT_TRUE(input.getMouseButton(c.game));
        EXPECT_EQ(c.mask, input.getModifiers());
        // Released before the next row, or its bit would still be in the modifier word and spoil
        // the exact comparison.
        input.handleEvent(button(c.sdl, false));
        EXPECT_FALSE(input.getMouseButton(c.game));
    }
}

TEST_F(InputSystemTest, modifierWordFollowsEitherSideKeys)
{
    struct Case { SDL_Scancode key; int modifiers; };
    // Left and right keys share a bit, and an ordinary letter contributes none.
    const Case cases[] = {{SDL_SCANCODE_LSHIFT, 1}, {SDL_SCANCODE_RSHIFT, 1}, {SDL_SCANCODE_LCTRL, 2},
                          {SDL_SCANCODE_RCTRL, 2}, {SDL_SCANCODE_LALT, 8}, {SDL_SCANCODE_RALT, 8},
                          {SDL_SCANCODE_A, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        input.handleEvent(key(c.key, true));
        EXPECT_EQ(c.modifiers, input.getModifiers());
        input.handleEvent(key(c.key, false));
    }
}

TEST_F(InputSystemTest, cursorMovesByMotionTimesFactorOverWindowSizeAndIsClamped)
{
    input.setWindowSize(800, 400);
    input.setCursorPosition(0.5f, 0.5f);
    InputSystem::setMouseMoveCoef(2.0f);
    // With factor 2 on an 800 by 400 window, x becomes 0.5 + 40 * 2 / 800 = 0.6 and y becomes 0.5
    // - 20 * 2 / 400 = 0.4.
    input.handleEvent(motion(40, -20));
    EXPECT_FLOAT_EQ(0.6f, input.getCursorX());
    EXPECT_FLOAT_EQ(0.4f, input.getCursorY());
    forceLatch();
    EXPECT_EQ(40, input.getMouseRelativeX());   // the factor leaves the reported motion alone
    input.handleEvent(motion(100000, 100000));
    EXPECT_EQ(1.0f, input.getCursorX());
    EXPECT_EQ(1.0f, input.getCursorY());
    // Positions set directly are clamped too, each axis on its own: x rises to 0 while y keeps
    // 0.25.
    input.setCursorPosition(-3.0f, 0.25f);
    EXPECT_EQ(0.0f, input.getCursorX());
    EXPECT_EQ(0.25f, input.getCursorY());
}

TEST_F(InputSystemTest, windowResizeChangesTheCursorScale)
{
    // The size comes from the event instead of setWindowSize; ten units over a width of 100 then
    // move the cursor by 0.1.
    input.handleEvent(window(SDL_WINDOWEVENT_SIZE_CHANGED, 100, 100));
    input.setCursorPosition(0.0f, 0.0f);
    input.handleEvent(motion(10, 0));
    EXPECT_FLOAT_EQ(0.1f, input.getCursorX());
}

TEST_F(InputSystemTest, losingFocusReleasesHeldKeysAndButtons)
{
    input.handleEvent(key(SDL_SCANCODE_W, true));
    input.handleEvent(button(SDL_BUTTON_LEFT, true));
    // No key-up or button-up follows, since another window would receive those; the loss of focus
    // alone has to clear what is held.
    input.handleEvent(window(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(input.isWindowActive());
    EXPECT_FALSE(input.isKeyDown(KC_W));
    EXPECT_FALSE(input.getMouseButton(0));
    input.handleEvent(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_TRUE(input.isWindowActive());
}

TEST_F(InputSystemTest, queuesHappeningsWithTheirCharactersAttachedToThePress)
{
    input.setQueueing(true);
    input.handleEvent(key(SDL_SCANCODE_LSHIFT, true));
    input.handleEvent(key(SDL_SCANCODE_A, true));
    input.handleEvent(text("A"));
    // A repeat queues another KEY_DOWN although the key is already down, and the text after it
    // belongs to this second press.
    input.handleEvent(key(SDL_SCANCODE_A, true, true));
    // One text event with two characters: the first fits the waiting press, the second has no
    // press left. U+1F600 exceeds 16 bits, so it is queued as the surrogates 0xD83D and 0xDE00,
    // each a KEY_TEXT with key 0.
    input.handleEvent(text(u8"\u00e9\U0001F600"));
    input.handleEvent(key(SDL_SCANCODE_A, false));
    // A key without a game code must add nothing to the queue, which is why the list below ends
    // with the release of A.
    input.handleEvent(key(SDL_SCANCODE_UNKNOWN, true));

    struct Expected { RawInput::Kind kind; int key; char16_t keyChar; int modifiers; };
    const Expected expected[] = {
        {RawInput::KEY_DOWN, KC_LSHIFT, 0, 1},
        {RawInput::KEY_DOWN, KC_A, u'A', 1},
        {RawInput::KEY_DOWN, KC_A, u'\u00e9', 1},
        {RawInput::KEY_TEXT, 0, 0xD83D, 1},
        {RawInput::KEY_TEXT, 0, 0xDE00, 1},
        {RawInput::KEY_UP, KC_A, 0, 1},
    };
    RawInput raw;
    for (const Expected& e : expected)
    {
        ASSERT_TRUE(input.takeInput(raw));
        EXPECT_EQ(e.kind, raw.kind);
        EXPECT_EQ(e.key, raw.key);
        EXPECT_EQ(e.keyChar, raw.keyChar);
        EXPECT_EQ(e.modifiers, raw.modifiers);
        EXPECT_EQ(1000u, raw.when);
    }
    EXPECT_FALSE(input.takeInput(raw));
}

TEST_F(InputSystemTest, queuesNothingWhileNobodyListens)
{
    // Queueing is off until asked for, so nothing piles up unread, yet the polled key state is
    // still kept.
    input.handleEvent(key(SDL_SCANCODE_A, true));
    input.handleEvent(motion(1, 1));
    RawInput raw;
    EXPECT_FALSE(input.takeInput(raw));
    EXPECT_TRUE(input.isKeyDown(KC_A));
}

TEST_F(InputSystemTest, rejectsSubstitutionsOutsideTheKeyRange)
{
    // A bad source and a bad target are each ignored, so A goes on reporting itself.
    input.substituteKey(-1, KC_A);
    input.substituteKey(KC_A, 999);
    input.handleEvent(key(SDL_SCANCODE_A, true));
    EXPECT_TRUE(input.isKeyDown(KC_A));
}

TEST_F(InputSystemTest, joystickNoneIsTheDefaultAndUnknownNamesSelectNone)
{
    EXPECT_EQ("None", input.getJoystickName());
    input.selectJoystick("not-a-joystick-guid");
    EXPECT_EQ("None", input.getJoystickName());
    input.selectJoystick("None");
    EXPECT_EQ("None", input.getJoystickName());
}

namespace
{
struct JoystickHappening
{
    int kind;
    int index;
    bool pressed;
    int value;
    bool operator==(const JoystickHappening& o) const
    {
        return kind == o.kind && index == o.index && pressed == o.pressed && value == o.value;
    }
};

// Lets a failed comparison print readable fields instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const JoystickHappening& h)
{
    return out << "{kind " << h.kind << ", index " << h.index << ", " << (h.pressed ? "pressed" : "-") << ", "
               << h.value << "}";
}

// The context is the pointer handed to setJoystickCallback, so it must point to a vector of
// exactly this type that is still alive when a pump calls back.
void recordJoystick(void* context, int kind, int index, bool pressed, int value)
{
    static_cast<std::vector<JoystickHappening>*>(context)->push_back({kind, index, pressed, value});
}

// SDL's virtual joystick of five axes, five buttons and a hat, selected in
// the input system; what it does reaches the recorder through the queue.
class InputSystemJoystickTest : public InputSystemTest
{
protected:
    void SetUp() override
    {
        InputSystemTest::SetUp();
        ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_JOYSTICK)) << SDL_GetError();
        const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 5, 5, 1);
        ASSERT_GE(device, 0) << SDL_GetError();
        const std::vector<JoystickInfo> joysticks = input.getJoysticks();
        ASSERT_GT(joysticks.size(), static_cast<std::size_t>(device));
        input.selectJoystick(joysticks[static_cast<std::size_t>(device)].internalName);
        ASSERT_TRUE(input.isJoystickPresent());
        // SDL counts opens per device, so this handle is the test's own, used to move the virtual
        // controls and closed separately in TearDown.
        stick = SDL_JoystickOpen(device);
        ASSERT_NE(nullptr, stick);
        mDevice = device;
        input.setJoystickCallback(&recordJoystick, &seen);
        // The device's opening reports where its axes rest.
        frame();
    }
    void TearDown() override
    {
        // The input system lets go of the device before it is closed and detached. The checks
        // below matter because TearDown also runs after SetUp has stopped at a failed assertion.
        input.selectJoystick("None");
        if (stick != nullptr)
            SDL_JoystickClose(stick);
        if (mDevice >= 0)
            SDL_JoystickDetachVirtual(mDevice);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        InputSystemTest::TearDown();
    }
    // Returns only what this frame caused: old records are cleared, SDL turns the changed controls
    // into events, and the pump passes them to the callback.
    std::vector<JoystickHappening> frame()
    {
        seen.clear();
        SDL_JoystickUpdate();
        input.pump();
        return seen;
    }

    SDL_Joystick* stick = nullptr;
    std::vector<JoystickHappening> seen;

private:
    int mDevice = -1;
};
}

TEST_F(InputSystemJoystickTest, axesButtonsAndTheHatReachTheCallbackAsTheGameCountsThem)
{
    struct Case
    {
        std::function<void()> act;
        std::vector<JoystickHappening> expected;
    };
    // Axis values scale to -1000..1000 with rounding: 4915 * 1000 / 32767 is 149.998 and gives
    // 150. Axis 2 set to 0 changes nothing and reports nothing. The hat reports hundredths of a
    // degree clockwise from up, so right is 9000 and left-up 31500, with -1 for centred. Rows run
    // in order on one device, so the button release relies on the press before it.
    const Case cases[] = {
        {[this] { SDL_JoystickSetVirtualAxis(stick, 0, 32767); }, {{0, 0, false, 1000}}},
        {[this] { SDL_JoystickSetVirtualAxis(stick, 1, -32768); }, {{1, 1, false, -1000}}},
        {[this] { SDL_JoystickSetVirtualAxis(stick, 2, 0); }, {}},
        {[this] { SDL_JoystickSetVirtualAxis(stick, 2, 16384); }, {{2, 2, false, 500}}},
        {[this] { SDL_JoystickSetVirtualAxis(stick, 3, -3245); }, {{5, 3, false, -99}}},
        {[this] { SDL_JoystickSetVirtualAxis(stick, 4, 4915); }, {{8, 4, false, 150}}},
        {[this] { SDL_JoystickSetVirtualButton(stick, 0, SDL_PRESSED); }, {{6, 0, true, 0}}},
        {[this] { SDL_JoystickSetVirtualButton(stick, 0, SDL_RELEASED); }, {{6, 0, false, 0}}},
        {[this] { SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHT); }, {{7, 0, false, 9000}}},
        {[this] { SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_LEFTUP); }, {{7, 0, false, 31500}}},
        {[this] { SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_CENTERED); }, {{7, 0, false, -1}}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        cases[i].act();
        EXPECT_EQ(cases[i].expected, frame()) << "case " << i;
    }
    input.setJoystickCallback(nullptr, &seen);
    SDL_JoystickSetVirtualButton(stick, 1, SDL_PRESSED);
    EXPECT_TRUE(frame().empty()) << "a removed callback hears nothing";
}
