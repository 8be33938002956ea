#pragma once

#include <cstdint>

namespace OgreExt
{
// One input happening as the input system read it from the window system, in
// the form the event dispatcher turns into events.  Positions are the virtual
// cursor after the happening, in window fractions; `modifiers` is the modifier
// word of InputEvent at that moment (keys and held buttons).
struct RawInput
{
    enum Kind
    {
        MOUSE_MOTION,
        MOUSE_WHEEL,
        MOUSE_BUTTON,
        KEY_DOWN,     // one press or auto-repeat; a KEY_TEXT for its character may follow
        KEY_UP,
        KEY_TEXT      // text the last press typed (or text without a press)
    };

    Kind kind = MOUSE_MOTION;
    std::uint32_t when = 0;
    int modifiers = 0;
    float x = 0.0f;
    float y = 0.0f;
    float relX = 0.0f;
    float relY = 0.0f;
    float relZ = 0.0f;      // wheel, 120 per notch, positive away from the user
    float z = 0.0f;         // wheel total
    int button = 0;         // 0 left, 1 right, 2 middle, 3 fourth
    bool pressed = false;
    int key = 0;            // game key code (after substitution)
    char16_t keyChar = 0;
};
}
