#pragma once

// Whether a key is held now, by the game's key code (KC_…).  The engine
// layer's polled input reader answers it in the game; tests use a fake.
class KeyStateSource
{
public:
    virtual ~KeyStateSource() = default;
    virtual bool isKeyDown(int keyCode) const = 0;
};
