#pragma once

#include "OgreExt/InputEvent.h"

namespace OgreExt
{
// A key event.  Every press (auto-repeats too) gives a pressed and then a
// clicked event; the clicked one also carries the character the press typed, or
// 0 when it typed none, so handlers that need the key code and handlers that
// need text both use it.  The ids 400 to 402 are this layer's own.
class KeyEvent : public InputEvent
{
public:
    enum Id
    {
        KEY_CLICKED = 400,
        KEY_PRESSED = 401,
        KEY_RELEASED = 402
    };

    // `key` is a key code of KeyCode.h; `keyChar` one UTF-16 unit or 0.
    KeyEvent(EventElement* source, int id, std::uint32_t when, int modifiers, int key,
             char16_t keyChar = 0)
        : InputEvent(source, id, when, modifiers), mKey(key), mKeyChar(keyChar)
    {
    }

    int getKey() const { return mKey; }
    char16_t getKeyChar() const { return mKeyChar; }

private:
    int mKey;
    char16_t mKeyChar;
};
}
