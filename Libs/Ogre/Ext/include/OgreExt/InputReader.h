#pragma once

#include "OgreExt/InputSystem.h"

#include <string>

namespace Ogre
{
class RenderWindow;
}

namespace OgreExt
{
// The polled reader the game modules read once per frame: a view of the one
// input system, so every reader (the application's and the event processor's)
// sees the same keys, motion and cursor.  Holds no state of its own.
class InputReader
{
public:
    // Null: the input system of the process.
    explicit InputReader(InputSystem* system = nullptr);

    // The buffered-input choice, the callback and the application object of the
    // old reader have no meaning here: the reader is always polled and events
    // go through the event processor.
    void useBufferedInput(void* eventQueue, bool keys, bool mouse);
    // Starts text input for typed characters; the window and device switches
    // are accepted for the old interface (all devices are always read).
    void initialise(Ogre::RenderWindow* window, bool keyboard, bool mouse, bool joystick);

    void capture();
    bool isKeyDown(int keyCode) const;
    int getMouseRelativeX() const;
    int getMouseRelativeY() const;
    int getMouseRelativeZ() const;
    bool getMouseButton(int button) const;

    void setMouseMoveCoef(float coef);
    // Remaps key `first` to `second` (see InputSystem).
    void substituteKey(int first, int second);

    std::vector<JoystickInfo> getJoysticks() const;
    const std::string& getJoystickName() const;
    void setJoystick(const std::string& internalName);
    bool isJoystickPresent() const;
    // See InputSystem; ignored without an input system.
    void setJoystickCallback(InputSystem::JoystickCallback callback, void* context);

    // The virtual cursor, 0..1 across the window.
    float getCursorX() const;
    float getCursorY() const;
    void setCursorX(float x);
    void setCursorY(float y);

    // Null when the input system is gone.
    InputSystem* getInputSystem() const;

private:
    InputSystem* mSystem;
};
}
