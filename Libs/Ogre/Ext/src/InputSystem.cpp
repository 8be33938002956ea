/*
 * Turns SDL events into the game's input state and, when queueing is on, into a queue of RawInput
 * records. pump drains SDL's queue into handleEvent, whose handlers update keys, buttons, wheel
 * and cursor first and then record the event with the state that results. State is polled through
 * getters, with relative motion latched by capture, while takeInput hands out the records in
 * order. Joystick events bypass the queue and go straight to a callback. Losing the window focus
 * releases everything held, through the same handlers.
 */
#include "OgreExt/InputSystem.h"

#include "OgreExt/Clock.h"
#include "OgreExt/InputEvent.h"
#include "OgreExt/KeyCodeMap.h"
#include "OgreExt/LayerLog.h"
#include "OgreExt/PlainText.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace OgreExt
{
namespace
{
InputSystem* gInputSystem = nullptr;
// Kept outside the object, so the setting survives a change of input system.
float gMouseMoveCoef = 1.0f;

// SDL's buttons are 1 left, 2 middle, 3 right, 4 and 5 extra; the game counts 0
// left, 1 right, 2 middle, 3 fourth.
int gameButton(int sdlButton)
{
    switch (sdlButton)
    {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    // Further buttons have no counterpart in the game; onButton drops negative results.
    default: return -1;
    }
}

// The one mapping of a joystick's parts to the kinds the game reads: axes
// 0 and 1 the stick, 2 the throttle, 3 the rudder, 4 a second throttle.
constexpr std::array<int, 5> JOY_AXIS_KINDS = {0, 1, 2, 5, 8};
// Passed to the callback in the same argument as the axis kinds, so these two must differ from the
// entries above.
constexpr int JOY_BUTTON = 6;
constexpr int JOY_HAT = 7;
// SDL's eight hat directions in hundredths of a degree, up being 0.
constexpr std::array<std::pair<int, int>, 8> JOY_HAT_ANGLES = {{{SDL_HAT_UP, 0},
                                                                 {SDL_HAT_RIGHTUP, 4500},
                                                                 {SDL_HAT_RIGHT, 9000},
                                                                 {SDL_HAT_RIGHTDOWN, 13500},
                                                                 {SDL_HAT_DOWN, 18000},
                                                                 {SDL_HAT_LEFTDOWN, 22500},
                                                                 {SDL_HAT_LEFT, 27000},
                                                                 {SDL_HAT_LEFTUP, 31500}}};

// SDL hands over UTF-8; anything malformed shows as U+FFFD, as everywhere else.
std::u16string utf8ToUtf16(const char* text)
{
    return text != nullptr ? PlainText::utf8ToUtf16(text) : std::u16string();
}
}

InputSystem::InputSystem()
{
    gInputSystem = this;
}

InputSystem::~InputSystem()
{
    if (mJoystick != nullptr)
        SDL_JoystickClose(mJoystick);
    // InputReader compares against this pointer to see whether its system is still there.
    gInputSystem = nullptr;
}

InputSystem* InputSystem::getSingletonPtr()
{
    return gInputSystem;
}

// Takes every waiting event from SDL's queue, so nothing else that polls afterwards will see them.
// Clearing the flag allows the next capture to latch new motion.
void InputSystem::pump()
{
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
        handleEvent(event);
    mCapturedSincePump = false;
}

void InputSystem::handleEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        onKey(event.key.keysym.scancode, event.type == SDL_KEYDOWN, event.key.repeat != 0);
        break;
    case SDL_TEXTINPUT:
        onText(event.text.text);
        break;
    case SDL_MOUSEMOTION:
        onMotion(event.motion.xrel, event.motion.yrel);
        break;
    case SDL_MOUSEWHEEL:
        // SDL reverses the sign under flipped scrolling; negating it makes a notch mean the same
        // direction either way.
        onWheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        onButton(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            mWindowActive = true;
        else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            onFocusLost();
        else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            setWindowSize(event.window.data1, event.window.data2);
        break;
    case SDL_QUIT:
        mQuitRequested = true;
        break;
    case SDL_JOYAXISMOTION:
        if (fromSelectedJoystick(event.jaxis.which))
            onJoystickAxis(event.jaxis.axis, event.jaxis.value);
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        // Button events carry the button index and pressed state; the value argument is unused and
        // 0.
        if (fromSelectedJoystick(event.jbutton.which) && mJoystickCallback != nullptr)
            mJoystickCallback(mJoystickContext, JOY_BUTTON, event.jbutton.button, event.jbutton.state == SDL_PRESSED, 0);
        break;
    case SDL_JOYHATMOTION:
        // Only the first hat is reported.
        if (fromSelectedJoystick(event.jhat.which) && event.jhat.hat == 0)
            onJoystickHat(event.jhat.value);
        break;
    case SDL_JOYDEVICEREMOVED:
        // For a removal SDL gives the instance id, not the device index, so it is compared with
        // the open joystick's id.
        if (mJoystick != nullptr && SDL_JoystickInstanceID(mJoystick) == event.jdevice.which)
        {
            SDL_JoystickClose(mJoystick);
            mJoystick = nullptr;
            LayerLog::warning("InputSystem::handleEvent", "joystick '" + mJoystickName + "' was removed");
        }
        break;
    default:
        break;
    }
}

// Freezes the relative motion gathered so far and starts a new sum. Motions of 5 and 7 latch as
// 12, and the pending sum returns to 0.
void InputSystem::capture()
{
    if (!mPumpedExternally)
        pump();
    // With an external pump several callers may capture between two pumps. They all keep the same
    // latched values; without this check the second would replace them with zeros.
    if (mCapturedSincePump)
        return;
    mLatchedRelX = mRelX;
    mLatchedRelY = mRelY;
    mLatchedRelZ = mRelZ;
    mRelX = mRelY = mRelZ = 0;
    mCapturedSincePump = true;
}

bool InputSystem::isKeyDown(int keyCode) const
{
    // Takes reported codes, after substitution. It is a count because two physical keys can report
    // the same code, which stays down until both are released.
    return keyCode > 0 && keyCode < KEY_CODE_COUNT && mKeyDownCount[keyCode] > 0;
}

bool InputSystem::getMouseButton(int button) const
{
    return button >= 0 && button < 4 && (mButtons & (1 << button)) != 0;
}

int InputSystem::getModifiers() const
{
    int modifiers = 0;
    if (isKeyDown(KC_LSHIFT) || isKeyDown(KC_RSHIFT))
        modifiers |= InputEvent::SHIFT_MASK;
    if (isKeyDown(KC_LCONTROL) || isKeyDown(KC_RCONTROL))
        modifiers |= InputEvent::CTRL_MASK;
    if (isKeyDown(KC_LMENU) || isKeyDown(KC_RMENU))
        modifiers |= InputEvent::ALT_MASK;
    // Held buttons sit above the key masks: left and right together make mButtons 3, which adds
    // 48.
    return modifiers | (mButtons << 4);
}

void InputSystem::setCursorPosition(float x, float y)
{
    setCursorX(x);
    setCursorY(y);
}

// The cursor is relative to the window, 0 to 1, whatever its size in pixels.
void InputSystem::setCursorX(float x)
{
    mCursorX = std::clamp(x, 0.0f, 1.0f);
}

void InputSystem::setCursorY(float y)
{
    mCursorY = std::clamp(y, 0.0f, 1.0f);
}

void InputSystem::setWindowSize(int width, int height)
{
    // onMotion divides by these sizes, so zero must not get in; the last good size stays in use.
    if (width <= 0 || height <= 0)
    {
        LayerLog::warning("InputSystem::setWindowSize",
                          "ignored size " + std::to_string(width) + " x " + std::to_string(height));
        return;
    }
    mWindowWidth = width;
    mWindowHeight = height;
}

void InputSystem::setMouseMoveCoef(float coef)
{
    gMouseMoveCoef = coef;
}

float InputSystem::getMouseMoveCoef()
{
    return gMouseMoveCoef;
}

// Makes key first report as second; a second of 0 or less removes the entry. It applies from the
// next press, since a key already held keeps the code it was pressed with. Substitutions do not
// chain: onKey looks up once.
void InputSystem::substituteKey(int first, int second)
{
    if (first <= 0 || first >= KEY_CODE_COUNT || second >= KEY_CODE_COUNT)
    {
        LayerLog::warning("InputSystem::substituteKey",
                          "no key substitution " + std::to_string(first) + " -> " + std::to_string(second));
        return;
    }
    if (second <= 0)
        mSubstitutions.erase(first);
    else
        mSubstitutions[first] = second;
}

void InputSystem::setQueueing(bool queueing)
{
    mQueueing = queueing;
    // Records not yet taken are discarded. Key, button and cursor state goes on being updated
    // while queueing is off.
    if (!queueing)
        mQueue.clear();
}

// Oldest record first; when there is none, input is left untouched.
bool InputSystem::takeInput(RawInput& input)
{
    if (mQueue.empty())
        return false;
    input = mQueue.front();
    mQueue.pop_front();
    return true;
}

// Copies the current state, so handlers must change it before calling. The press of a shift key
// therefore already carries the shift modifier.
RawInput InputSystem::makeRaw(RawInput::Kind kind) const
{
    RawInput raw;
    raw.kind = kind;
    raw.when = Clock::getTickCount();
    raw.modifiers = getModifiers();
    raw.x = mCursorX;
    raw.y = mCursorY;
    raw.z = mWheelTotal;
    return raw;
}

void InputSystem::queue(RawInput input)
{
    if (mQueueing)
        mQueue.push_back(input);
}

// mReportedAs remembers, per physical key, the code its press was reported with, 0 meaning not
// held. Repeats and the release use that code, so changing a substitution in between cannot leave
// a key stuck. If key 30 is pressed as 48 and the substitution is then removed, the release still
// lowers the count of 48.
void InputSystem::onKey(int scancode, bool down, bool repeat)
{
    const int physical = KeyCodeMap::fromScancode(scancode);
    // Keys without a game code are ignored.
    if (physical == 0)
        return;
    int reported = physical;
    if (down)
    {
        if (!repeat)
        {
            if (mReportedAs[physical] != 0)
                return;   // a second press without a release in between
            auto substitution = mSubstitutions.find(physical);
            reported = substitution != mSubstitutions.end() ? substitution->second : physical;
            mReportedAs[physical] = reported;
            ++mKeyDownCount[reported];
        }
        else
        {
            // A repeat leaves the counts alone. If its press was never seen, the physical code is
            // reported.
            reported = mReportedAs[physical] != 0 ? mReportedAs[physical] : physical;
        }
    }
    else
    {
        reported = mReportedAs[physical];
        if (reported == 0)
            return;   // released a key that was pressed before the window had focus
        mReportedAs[physical] = 0;
        --mKeyDownCount[reported];
    }
    RawInput raw = makeRaw(down ? RawInput::KEY_DOWN : RawInput::KEY_UP);
    raw.key = reported;
    queue(raw);
}

// SDL sends typed text after the key press, so the first character is joined to a press still last
// in the queue. The rest become KEY_TEXT records: with "ab", the press gets a and b follows alone.
// If the press was already taken or another record came after it, all characters go out as
// KEY_TEXT. Characters are UTF-16 units, so one beyond the basic range takes two.
void InputSystem::onText(const char* utf8)
{
    const std::u16string text = utf8ToUtf16(utf8);
    std::size_t next = 0;
    if (mQueueing && !text.empty() && !mQueue.empty() && mQueue.back().kind == RawInput::KEY_DOWN
        && mQueue.back().keyChar == 0)
    {
        mQueue.back().keyChar = text[0];
        next = 1;
    }
    for (; next < text.size(); ++next)
    {
        RawInput raw = makeRaw(RawInput::KEY_TEXT);
        raw.keyChar = text[next];
        queue(raw);
    }
}

void InputSystem::onMotion(int relX, int relY)
{
    // The polled motion sums SDL's raw counts; the coefficient and window size affect the cursor
    // only.
    mRelX += relX;
    mRelY += relY;
    const float dx = relX * gMouseMoveCoef / static_cast<float>(mWindowWidth);
    const float dy = relY * gMouseMoveCoef / static_cast<float>(mWindowHeight);
    const float oldX = mCursorX;
    const float oldY = mCursorY;
    setCursorPosition(mCursorX + dx, mCursorY + dy);
    RawInput raw = makeRaw(RawInput::MOUSE_MOTION);
    // The motion actually made, after clamping. In a window 800 wide with coefficient 1, 80 counts
    // move the cursor by 0.1; starting at 0.95 it stops at 1 and relX is 0.05.
    raw.relX = mCursorX - oldX;
    raw.relY = mCursorY - oldY;
    queue(raw);
}

void InputSystem::onWheel(int notches)
{
    if (notches == 0)
        return;
    // Each notch counts 120, so two notches add 240 to both the polled sum and the running total.
    const int delta = notches * 120;
    mRelZ += delta;
    mWheelTotal += static_cast<float>(delta);
    RawInput raw = makeRaw(RawInput::MOUSE_WHEEL);
    raw.relZ = static_cast<float>(delta);
    queue(raw);
}

// Keeps held buttons as bits, 1 for left, 2 for right, 4 for middle and 8 for the fourth. The
// state changes before the record is made, so a press already shows its own button in the
// modifiers.
void InputSystem::onButton(int sdlButton, bool down)
{
    const int button = gameButton(sdlButton);
    if (button < 0)
        return;
    const int bit = 1 << button;
    if (down == ((mButtons & bit) != 0))
        return;   // no change: a release whose press went to another window
    if (down)
        mButtons |= bit;
    else
        mButtons &= ~bit;
    RawInput raw = makeRaw(RawInput::MOUSE_BUTTON);
    raw.button = button;
    raw.pressed = down;
    // A release still names its button, as the click that follows does.
    raw.modifiers |= bit << 4;
    queue(raw);
}

// Keys and buttons released while another window has the focus would stay down
// for ever: release them all now, with their events.
void InputSystem::onFocusLost()
{
    mWindowActive = false;
    // Goes through onKey so that counts, reported codes and the queue stay in step. This needs
    // toScancode to lead back to the same physical key.
    for (int physical = 1; physical < KEY_CODE_COUNT; ++physical)
        if (mReportedAs[physical] != 0)
            onKey(KeyCodeMap::toScancode(physical), false, false);
    // Buttons that are not held are filtered out by onButton's no-change test.
    for (int sdlButton : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1})
        onButton(sdlButton, false);
}

// The context is handed back unchanged on each call, so it must stay valid for as long as the
// callback is set.
void InputSystem::setJoystickCallback(JoystickCallback callback, void* context)
{
    mJoystickCallback = callback;
    mJoystickContext = callback != nullptr ? context : nullptr;
}

bool InputSystem::fromSelectedJoystick(int instance) const
{
    return mJoystick != nullptr && SDL_JoystickInstanceID(mJoystick) == instance;
}

// Axes beyond the five in the table are dropped.
void InputSystem::onJoystickAxis(int axis, int value)
{
    if (mJoystickCallback == nullptr || axis < 0 || axis >= static_cast<int>(JOY_AXIS_KINDS.size()))
        return;
    // SDL's -32768..32767 as -1000..1000.
    const int scaled = static_cast<int>(std::lround(std::clamp(value, -32767, 32767) * 1000.0 / 32767.0));
    // Clamping at -32767 makes both ends exact: -32768 gives -1000, and 16384 rounds to 500.
    mJoystickCallback(mJoystickContext, JOY_AXIS_KINDS[static_cast<std::size_t>(axis)], axis, false, scaled);
}

void InputSystem::onJoystickHat(int value)
{
    if (mJoystickCallback == nullptr)
        return;
    // A centred hat matches no entry and is reported as -1, because 0 already means up; right
    // gives 9000.
    int hundredths = -1;
    for (const auto& [direction, angle] : JOY_HAT_ANGLES)
        if (direction == value)
            hundredths = angle;
    mJoystickCallback(mJoystickContext, JOY_HAT, 0, false, hundredths);
}

// The position in the list equals SDL's device index, which selectJoystick relies on. Empty while
// SDL's joystick subsystem is not running.
std::vector<JoystickInfo> InputSystem::getJoysticks() const
{
    std::vector<JoystickInfo> joysticks;
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0)
        return joysticks;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
    {
        char guid[64] = {};
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), guid, sizeof(guid));
        const char* name = SDL_JoystickNameForIndex(i);
        // The GUID serves as the internal name, and as the display name too when SDL knows none.
        joysticks.push_back({guid, utf8ToUtf16(name != nullptr ? name : guid)});
    }
    return joysticks;
}

// The old joystick is closed first and the name set to "None", so any failure below leaves nothing
// selected. An empty name or "None" just deselects.
void InputSystem::selectJoystick(const std::string& internalName)
{
    if (mJoystick != nullptr)
    {
        SDL_JoystickClose(mJoystick);
        mJoystick = nullptr;
    }
    mJoystickName = "None";
    if (internalName == "None" || internalName.empty())
        return;
    const std::vector<JoystickInfo> joysticks = getJoysticks();
    for (std::size_t i = 0; i < joysticks.size(); ++i)
    {
        // Devices of the same model can share a GUID; the first match is tried.
        if (joysticks[i].internalName != internalName)
            continue;
        mJoystick = SDL_JoystickOpen(static_cast<int>(i));
        if (mJoystick == nullptr)
        {
            LayerLog::warning("InputSystem::selectJoystick",
                              "cannot open joystick '" + internalName + "': " + SDL_GetError());
            return;
        }
        mJoystickName = internalName;
        return;
    }
    LayerLog::warning("InputSystem::selectJoystick", "no joystick '" + internalName + "' is attached");
}
}
