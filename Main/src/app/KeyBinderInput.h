#pragma once

#include "KeyStateSource.h"

// What the key binder reads of the input each frame: the keys, the mouse
// movement since the last capture and the mouse buttons.  The engine's input
// reader answers it in the game (InputReaderKeys); tests use a fake.
class KeyBinderInput : public KeyStateSource
{
public:
    // Movement since the reader's last capture: x and y in the reader's
    // units, z the wheel.
    virtual int getMouseRelativeX() const = 0;
    virtual int getMouseRelativeY() const = 0;
    virtual int getMouseRelativeZ() const = 0;
    // 0 left, 1 right, 2 middle.
    virtual bool getMouseButton(int button) const = 0;
};
