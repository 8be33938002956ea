/*
 * Passes input queries and settings on to the InputSystem it was created for. Each forwarding call
 * first asks getInputSystem whether that system is still the current one; if not, queries give
 * neutral values and setters do nothing.
 */
#include "OgreExt/InputReader.h"

#include "OgreExt/LayerLog.h"

#include <SDL.h>

namespace OgreExt
{
// Null means the system current at this moment; one created later is not picked up.
InputReader::InputReader(InputSystem* system)
    : mSystem(system != nullptr ? system : InputSystem::getSingletonPtr())
{
}

// Compares pointers only, so it works even when mSystem has already been destroyed.
InputSystem* InputReader::getInputSystem() const
{
    // The reader may outlive a test's or a shutdown's input system.
    return mSystem == InputSystem::getSingletonPtr() ? mSystem : nullptr;
}

// Has no effect; InputSystem::setQueueing is what controls the event queue.
void InputReader::useBufferedInput(void*, bool, bool)
{
}

// Ignores its arguments and turns on SDL's text events, from which InputSystem::onText takes typed
// characters. Text input belongs to SDL's video subsystem, so nothing happens before that is
// running.
void InputReader::initialise(Ogre::RenderWindow*, bool, bool, bool)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_StartTextInput();
}

void InputReader::capture()
{
    if (InputSystem* system = getInputSystem())
        system->capture();
}

bool InputReader::isKeyDown(int keyCode) const
{
    InputSystem* system = getInputSystem();
    return system != nullptr && system->isKeyDown(keyCode);
}

int InputReader::getMouseRelativeX() const
{
    InputSystem* system = getInputSystem();
    return system != nullptr ? system->getMouseRelativeX() : 0;
}

int InputReader::getMouseRelativeY() const
{
    InputSystem* system = getInputSystem();
    return system != nullptr ? system->getMouseRelativeY() : 0;
}

int InputReader::getMouseRelativeZ() const
{
    InputSystem* system = getInputSystem();
    return system != nullptr ? system->getMouseRelativeZ() : 0;
}

bool InputReader::getMouseButton(int button) const
{
    InputSystem* system = getInputSystem();
    return system != nullptr && system->getMouseButton(button);
}

void InputReader::setMouseMoveCoef(float coef)
{
    // A static setting, so it takes effect even without a living system.
    InputSystem::setMouseMoveCoef(coef);
}

void InputReader::substituteKey(int first, int second)
{
    if (InputSystem* system = getInputSystem())
        system->substituteKey(first, second);
}

std::vector<JoystickInfo> InputReader::getJoysticks() const
{
    InputSystem* system = getInputSystem();
    return system != nullptr ? system->getJoysticks() : std::vector<JoystickInfo>();
}

const std::string& InputReader::getJoystickName() const
{
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::string none = "None";
    InputSystem* system = getInputSystem();
    return system != nullptr ? system->getJoystickName() : none;
}

void InputReader::setJoystick(const std::string& internalName)
{
    if (InputSystem* system = getInputSystem())
        system->selectJoystick(internalName);
}

bool InputReader::isJoystickPresent() const
{
    InputSystem* system = getInputSystem();
    return system != nullptr && system->isJoystickPresent();
}

void InputReader::setJoystickCallback(InputSystem::JoystickCallback callback, void* context)
{
    if (InputSystem* system = getInputSystem())
        system->setJoystickCallback(callback, context);
}

float InputReader::getCursorX() const
{
    InputSystem* system = getInputSystem();
    // With no system the cursor is reported in the middle of the window, whose range is 0 to 1.
    return system != nullptr ? system->getCursorX() : 0.5f;
}

float InputReader::getCursorY() const
{
    InputSystem* system = getInputSystem();
    return system != nullptr ? system->getCursorY() : 0.5f;
}

void InputReader::setCursorX(float x)
{
    if (InputSystem* system = getInputSystem())
        system->setCursorX(x);
}

void InputReader::setCursorY(float y)
{
    if (InputSystem* system = getInputSystem())
        system->setCursorY(y);
}
}
