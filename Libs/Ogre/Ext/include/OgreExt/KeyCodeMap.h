#pragma once

#include <vector>

namespace OgreExt
{
// Translation between the game's key codes (KeyCode.h) and SDL's scan codes.
// Both are positional: a key keeps its code whatever the keyboard layout, as the
// game's bindings expect.  Codes without a counterpart translate to 0 and are
// never reported down.
class KeyCodeMap
{
public:
    // SDL_Scancode of a key code; 0 (SDL_SCANCODE_UNKNOWN) when there is none.
    static int toScancode(int keyCode);
    // Key code of an SDL scan code; 0 when the game has no code for it.  Two SDL
    // keys share a code: MUTE with AUDIOMUTE, PRINTSCREEN with SYSREQ.
    static int fromScancode(int scancode);
    // Every key code the game names, in ascending order.
    static const std::vector<int>& allKeyCodes();
};
}
