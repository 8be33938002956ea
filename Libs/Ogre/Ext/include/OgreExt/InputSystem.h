#pragma once

#include "OgreExt/KeyCode.h"
#include "OgreExt/RawInput.h"

#include <array>
#include <deque>
#include <map>
#include <string>
#include <vector>

union SDL_Event;
struct _SDL_Joystick;

namespace OgreExt
{
// One joystick as the options screen lists it.
struct JoystickInfo
{
    std::string internalName;    // stable id (SDL's GUID text)
    std::u16string caption;      // what the player sees
};

// The one owner of the window system's event queue.  Each frame it is pumped
// once (by the event processor, or by `capture` when nothing else pumps); every
// happening updates the polled state the input reader reports and, while the
// event processor listens, is queued for it as a RawInput.  So the polled keys
// and the delivered events always agree.
//
// Polled state: keys by game key code; mouse motion and wheel since the last
// capture; buttons; the virtual cursor (0..1 across the window), moved by the
// relative mouse motion times the mouse factor.
//
// Key substitution (a remap of one key to another): while key `first` is down
// it is reported, polled and as events, as key `second`.
//
// Singleton; main thread only.
class InputSystem
{
public:
    InputSystem();
    ~InputSystem();
    static InputSystem* getSingletonPtr();

    // Reads every pending window-system event.  Needs SDL's video subsystem.
    void pump();
    // Feeds one event (what `pump` does for each; tests feed their own).
    void handleEvent(const SDL_Event& event);

    // Latches the motion since the previous capture.  Several captures in one
    // frame see the same motion: only the first after a pump latches.
    void capture();
    // Set while the event processor pumps every frame; `capture` pumps itself
    // otherwise.
    void setPumpedExternally(bool external) { mPumpedExternally = external; }

    bool isKeyDown(int keyCode) const;
    // Relative motion latched by the last capture: x and y in pixels, z the
    // wheel (120 per notch, positive away from the user).
    int getMouseRelativeX() const { return mLatchedRelX; }
    int getMouseRelativeY() const { return mLatchedRelY; }
    int getMouseRelativeZ() const { return mLatchedRelZ; }
    // 0 left, 1 right, 2 middle, 3 fourth.
    bool getMouseButton(int button) const;
    // The InputEvent modifier word of the present keys and buttons.
    int getModifiers() const;

    float getCursorX() const { return mCursorX; }
    float getCursorY() const { return mCursorY; }
    // Clamped to 0..1.
    void setCursorPosition(float x, float y);
    void setCursorX(float x);
    void setCursorY(float y);

    // The window's size in pixels scales relative motion to cursor motion.
    void setWindowSize(int width, int height);
    bool isWindowActive() const { return mWindowActive; }
    bool isQuitRequested() const { return mQuitRequested; }

    // The mouse factor scales the virtual cursor's speed only; the relative
    // motion the reader reports is left alone, since its users scale it
    // themselves.  Process-wide: it may be set before the system exists.
    static void setMouseMoveCoef(float coef);
    static float getMouseMoveCoef();

    // `second` <= 0 removes the substitution for `first`.
    void substituteKey(int first, int second);

    // The event processor's queue of happenings.
    void setQueueing(bool queueing);
    bool takeInput(RawInput& input);

    // Attached joysticks; "None" selects none.  An unknown name selects none and
    // says so in the log.  Needs SDL's joystick subsystem.
    std::vector<JoystickInfo> getJoysticks() const;
    const std::string& getJoystickName() const { return mJoystickName; }
    void selectJoystick(const std::string& internalName);
    bool isJoystickPresent() const { return mJoystick != nullptr; }

    // What the selected joystick does reaches one callback, with its
    // context: kind 0 and 1 the stick's axes, 2 the throttle, 5 the rudder,
    // 8 a second throttle (axes -1000..1000), 6 a button (index, pressed),
    // 7 the view hat (hundredths of a degree, -1 centred).  A null function
    // removes it.
    using JoystickCallback = void (*)(void* context, int kind, int index, bool pressed, int value);
    void setJoystickCallback(JoystickCallback callback, void* context);

private:
    void onKey(int scancode, bool down, bool repeat);
    void onText(const char* utf8);
    void onMotion(int relX, int relY);
    void onWheel(int notches);
    void onButton(int sdlButton, bool down);
    void onFocusLost();
    bool fromSelectedJoystick(int instance) const;
    void onJoystickAxis(int axis, int value);
    void onJoystickHat(int value);
    void queue(RawInput input);
    RawInput makeRaw(RawInput::Kind kind) const;

    std::array<int, KEY_CODE_COUNT> mKeyDownCount{};     // by reported code
    std::array<int, KEY_CODE_COUNT> mReportedAs{};        // physical code -> reported code while down
    std::map<int, int> mSubstitutions;
    int mButtons = 0;                                     // bit per button
    int mRelX = 0, mRelY = 0, mRelZ = 0;
    int mLatchedRelX = 0, mLatchedRelY = 0, mLatchedRelZ = 0;
    float mWheelTotal = 0.0f;
    float mCursorX = 0.5f, mCursorY = 0.5f;
    int mWindowWidth = 1024, mWindowHeight = 768;
    bool mWindowActive = true;
    bool mQuitRequested = false;
    bool mPumpedExternally = false;
    bool mCapturedSincePump = false;
    bool mQueueing = false;
    std::deque<RawInput> mQueue;
    std::string mJoystickName = "None";
    _SDL_Joystick* mJoystick = nullptr;
    JoystickCallback mJoystickCallback = nullptr;
    void* mJoystickContext = nullptr;
};
}
