#pragma once

#include <string>
#include <vector>

// The key vocabulary of key bindings: the keyboard's key codes with their
// script names, the virtual keys, and the short labels by which keys are
// written in text ("LCtrl+S").  The orders are part of the game: the key
// binder polls and defines script constants in key-code order, and labels
// are written in label order (modifiers first).
class KeyCodeTable
{
public:
    struct KeyName
    {
        const char* name;   // "KC_ESCAPE"
        int code;
    };
    struct VirtualKey
    {
        const char* name;          // "VKC_FORWARD"
        int code;                  // 1000 to 1009
        const char* defaultKeys;   // the combinations it starts with, as alternatives text
    };
    struct KeyLabel
    {
        int code;
        const char* label;   // "LCtrl"; "<?KC_MULTIPLY>" for keys without a short label
    };

    // The 144 keyboard keys, in polling order.
    static const std::vector<KeyName>& keyNames();
    // The ten virtual keys, by code.
    static const std::vector<VirtualKey>& virtualKeys();
    // The 144 labels, in writing order.
    static const std::vector<KeyLabel>& labels();

    // Null for a code without a label (virtual keys, unknown numbers).
    static const char* findLabel(int code);
    // The first code whose label has exactly these bytes; 0 when none does.
    static int findCodeByLabel(const std::string& label);
};

enum VirtualKeyCode
{
    VKC_PLANE_YAW_LEFT = 1000,
    VKC_PLANE_YAW_RIGHT = 1001,
    VKC_DECREASE_GAME_SPEED = 1002,
    VKC_INCREASE_GAME_SPEED = 1003,
    VKC_MINIMAP_ZOOM_OUT = 1004,
    VKC_MINIMAP_ZOOM_IN = 1005,
    VKC_FORWARD = 1006,
    VKC_BACKWARD = 1007,
    VKC_LEFT = 1008,
    VKC_RIGHT = 1009
};
constexpr int VIRTUAL_KEY_FIRST = VKC_PLANE_YAW_LEFT;
constexpr int VIRTUAL_KEY_COUNT = 10;
