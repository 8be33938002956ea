#include "KeyCodeTable.h"

#include "OgreExt/KeyCode.h"

#define QM_KEY(name) {"KC_" #name, OgreExt::KC_##name}
#define QM_LABEL(name, text) {OgreExt::KC_##name, text}
// Keys that never had a short label are written as their script name.
#define QM_NAME_LABEL(name) {OgreExt::KC_##name, "<?KC_" #name ">"}

const std::vector<KeyCodeTable::KeyName>& KeyCodeTable::keyNames()
{
    static const std::vector<KeyName> table = {
        QM_KEY(ESCAPE), QM_KEY(1), QM_KEY(2), QM_KEY(3), QM_KEY(4), QM_KEY(5), QM_KEY(6),
        QM_KEY(7), QM_KEY(8), QM_KEY(9), QM_KEY(0), QM_KEY(MINUS), QM_KEY(EQUALS), QM_KEY(BACK),
        QM_KEY(TAB), QM_KEY(Q), QM_KEY(W), QM_KEY(E), QM_KEY(R), QM_KEY(T), QM_KEY(Y), QM_KEY(U),
        QM_KEY(I), QM_KEY(O), QM_KEY(P), QM_KEY(LBRACKET), QM_KEY(RBRACKET), QM_KEY(RETURN),
        QM_KEY(LCONTROL), QM_KEY(A), QM_KEY(S), QM_KEY(D), QM_KEY(F), QM_KEY(G), QM_KEY(H),
        QM_KEY(J), QM_KEY(K), QM_KEY(L), QM_KEY(SEMICOLON), QM_KEY(APOSTROPHE), QM_KEY(GRAVE),
        QM_KEY(LSHIFT), QM_KEY(BACKSLASH), QM_KEY(Z), QM_KEY(X), QM_KEY(C), QM_KEY(V), QM_KEY(B),
        QM_KEY(N), QM_KEY(M), QM_KEY(COMMA), QM_KEY(PERIOD), QM_KEY(SLASH), QM_KEY(RSHIFT),
        QM_KEY(MULTIPLY), QM_KEY(LMENU), QM_KEY(SPACE), QM_KEY(CAPITAL), QM_KEY(F1), QM_KEY(F2),
        QM_KEY(F3), QM_KEY(F4), QM_KEY(F5), QM_KEY(F6), QM_KEY(F7), QM_KEY(F8), QM_KEY(F9),
        QM_KEY(F10), QM_KEY(NUMLOCK), QM_KEY(SCROLL), QM_KEY(NUMPAD7), QM_KEY(NUMPAD8),
        QM_KEY(NUMPAD9), QM_KEY(SUBTRACT), QM_KEY(NUMPAD4), QM_KEY(NUMPAD5), QM_KEY(NUMPAD6),
        QM_KEY(ADD), QM_KEY(NUMPAD1), QM_KEY(NUMPAD2), QM_KEY(NUMPAD3), QM_KEY(NUMPAD0),
        QM_KEY(DECIMAL), QM_KEY(OEM_102), QM_KEY(F11), QM_KEY(F12), QM_KEY(F13), QM_KEY(F14),
        QM_KEY(F15), QM_KEY(KANA), QM_KEY(ABNT_C1), QM_KEY(CONVERT), QM_KEY(NOCONVERT),
        QM_KEY(YEN), QM_KEY(ABNT_C2), QM_KEY(NUMPADEQUALS), QM_KEY(PREVTRACK), QM_KEY(AT),
        QM_KEY(COLON), QM_KEY(UNDERLINE), QM_KEY(KANJI), QM_KEY(STOP), QM_KEY(AX),
        QM_KEY(UNLABELED), QM_KEY(NEXTTRACK), QM_KEY(NUMPADENTER), QM_KEY(RCONTROL),
        QM_KEY(MUTE), QM_KEY(CALCULATOR), QM_KEY(PLAYPAUSE), QM_KEY(MEDIASTOP),
        QM_KEY(VOLUMEDOWN), QM_KEY(VOLUMEUP), QM_KEY(WEBHOME), QM_KEY(NUMPADCOMMA),
        QM_KEY(DIVIDE), QM_KEY(SYSRQ), QM_KEY(RMENU), QM_KEY(PAUSE), QM_KEY(HOME), QM_KEY(UP),
        QM_KEY(PGUP), QM_KEY(LEFT), QM_KEY(RIGHT), QM_KEY(END), QM_KEY(DOWN), QM_KEY(PGDOWN),
        QM_KEY(INSERT), QM_KEY(DELETE), QM_KEY(LWIN), QM_KEY(RWIN), QM_KEY(APPS), QM_KEY(POWER),
        QM_KEY(SLEEP), QM_KEY(WAKE), QM_KEY(WEBSEARCH), QM_KEY(WEBFAVORITES), QM_KEY(WEBREFRESH),
        QM_KEY(WEBSTOP), QM_KEY(WEBFORWARD), QM_KEY(WEBBACK), QM_KEY(MYCOMPUTER), QM_KEY(MAIL),
        QM_KEY(MEDIASELECT),
    };
    return table;
}

const std::vector<KeyCodeTable::VirtualKey>& KeyCodeTable::virtualKeys()
{
    static const std::vector<VirtualKey> table = {
        {"VKC_PLANE_YAW_LEFT", VKC_PLANE_YAW_LEFT, "Z"},
        {"VKC_PLANE_YAW_RIGHT", VKC_PLANE_YAW_RIGHT, "X"},
        {"VKC_DECREASE_GAME_SPEED", VKC_DECREASE_GAME_SPEED, "["},
        {"VKC_INCREASE_GAME_SPEED", VKC_INCREASE_GAME_SPEED, "]"},
        {"VKC_MINIMAP_ZOOM_OUT", VKC_MINIMAP_ZOOM_OUT, "LCtrl+NumMinus | RCtrl+NumMinus"},
        {"VKC_MINIMAP_ZOOM_IN", VKC_MINIMAP_ZOOM_IN, "LCtrl+NumPlus  | RCtrl+NumPlus"},
        {"VKC_FORWARD", VKC_FORWARD, "W"},
        {"VKC_BACKWARD", VKC_BACKWARD, "S"},
        {"VKC_LEFT", VKC_LEFT, "A"},
        {"VKC_RIGHT", VKC_RIGHT, "D"},
    };
    return table;
}

const std::vector<KeyCodeTable::KeyLabel>& KeyCodeTable::labels()
{
    static const std::vector<KeyLabel> table = {
        QM_LABEL(LCONTROL, "LCtrl"), QM_LABEL(LSHIFT, "LShift"), QM_LABEL(LMENU, "LAlt"),
        QM_LABEL(RCONTROL, "RCtrl"), QM_LABEL(RSHIFT, "RShift"), QM_LABEL(RMENU, "RAlt"),
        QM_LABEL(ESCAPE, "Esc"), QM_LABEL(1, "1"), QM_LABEL(2, "2"), QM_LABEL(3, "3"),
        QM_LABEL(4, "4"), QM_LABEL(5, "5"), QM_LABEL(6, "6"), QM_LABEL(7, "7"), QM_LABEL(8, "8"),
        QM_LABEL(9, "9"), QM_LABEL(0, "0"), QM_LABEL(MINUS, "-"), QM_LABEL(EQUALS, "="),
        QM_LABEL(BACK, "BS"), QM_LABEL(TAB, "Tab"),
        QM_LABEL(A, "A"), QM_LABEL(B, "B"), QM_LABEL(C, "C"), QM_LABEL(D, "D"), QM_LABEL(E, "E"),
        QM_LABEL(F, "F"), QM_LABEL(G, "G"), QM_LABEL(H, "H"), QM_LABEL(I, "I"), QM_LABEL(J, "J"),
        QM_LABEL(K, "K"), QM_LABEL(L, "L"), QM_LABEL(M, "M"), QM_LABEL(N, "N"), QM_LABEL(O, "O"),
        QM_LABEL(P, "P"), QM_LABEL(Q, "Q"), QM_LABEL(R, "R"), QM_LABEL(S, "S"), QM_LABEL(T, "T"),
        QM_LABEL(U, "U"), QM_LABEL(V, "V"), QM_LABEL(W, "W"), QM_LABEL(X, "X"), QM_LABEL(Y, "Y"),
        QM_LABEL(Z, "Z"),
        QM_LABEL(LBRACKET, "["), QM_LABEL(RBRACKET, "]"), QM_LABEL(RETURN, "Enter"),
        QM_LABEL(SEMICOLON, ";"), QM_LABEL(APOSTROPHE, "'"), QM_LABEL(GRAVE, "`"),
        QM_LABEL(BACKSLASH, "\\"), QM_LABEL(COMMA, ","), QM_LABEL(PERIOD, "."),
        QM_LABEL(SLASH, "/"), QM_NAME_LABEL(MULTIPLY), QM_LABEL(SPACE, "Space"),
        QM_NAME_LABEL(CAPITAL),
        QM_LABEL(F1, "F1"), QM_LABEL(F2, "F2"), QM_LABEL(F3, "F3"), QM_LABEL(F4, "F4"),
        QM_LABEL(F5, "F5"), QM_LABEL(F6, "F6"), QM_LABEL(F7, "F7"), QM_LABEL(F8, "F8"),
        QM_LABEL(F9, "F9"), QM_LABEL(F10, "F10"),
        QM_LABEL(NUMLOCK, "NumLock"), QM_LABEL(SCROLL, "ScrLock"), QM_LABEL(NUMPAD7, "Num7"),
        QM_LABEL(NUMPAD8, "Num8"), QM_LABEL(NUMPAD9, "Num9"), QM_LABEL(SUBTRACT, "NumMinus"),
        QM_LABEL(NUMPAD4, "Num4"), QM_LABEL(NUMPAD5, "Num5"), QM_LABEL(NUMPAD6, "Num6"),
        QM_LABEL(ADD, "NumPlus"), QM_LABEL(NUMPAD1, "Num1"), QM_LABEL(NUMPAD2, "Num2"),
        QM_LABEL(NUMPAD3, "Num3"), QM_LABEL(NUMPAD0, "Num0"), QM_LABEL(DECIMAL, "NumPoint"),
        QM_NAME_LABEL(OEM_102), QM_LABEL(F11, "F11"), QM_LABEL(F12, "F12"),
        QM_NAME_LABEL(F13), QM_NAME_LABEL(F14), QM_NAME_LABEL(F15), QM_NAME_LABEL(KANA),
        QM_NAME_LABEL(ABNT_C1), QM_NAME_LABEL(CONVERT), QM_NAME_LABEL(NOCONVERT),
        QM_NAME_LABEL(YEN), QM_NAME_LABEL(ABNT_C2), QM_LABEL(NUMPADEQUALS, "NumEquals"),
        QM_NAME_LABEL(PREVTRACK), QM_NAME_LABEL(AT), QM_NAME_LABEL(COLON),
        QM_NAME_LABEL(UNDERLINE), QM_NAME_LABEL(KANJI), QM_NAME_LABEL(STOP), QM_NAME_LABEL(AX),
        QM_NAME_LABEL(UNLABELED), QM_NAME_LABEL(NEXTTRACK), QM_NAME_LABEL(NUMPADENTER),
        QM_NAME_LABEL(MUTE), QM_NAME_LABEL(CALCULATOR), QM_NAME_LABEL(PLAYPAUSE),
        QM_NAME_LABEL(MEDIASTOP), QM_NAME_LABEL(VOLUMEDOWN), QM_NAME_LABEL(VOLUMEUP),
        QM_NAME_LABEL(WEBHOME), QM_NAME_LABEL(NUMPADCOMMA), QM_NAME_LABEL(DIVIDE),
        QM_LABEL(SYSRQ, "SysRq"), QM_LABEL(PAUSE, "Pause"), QM_LABEL(HOME, "Home"),
        QM_LABEL(UP, "Up"), QM_LABEL(PGUP, "PgUp"), QM_LABEL(LEFT, "Left"),
        QM_LABEL(RIGHT, "Right"), QM_LABEL(END, "End"), QM_LABEL(DOWN, "Down"),
        QM_LABEL(PGDOWN, "PgDn"), QM_LABEL(INSERT, "Ins"), QM_LABEL(DELETE, "Del"),
        QM_LABEL(LWIN, "LWin"), QM_LABEL(RWIN, "RWin"), QM_NAME_LABEL(APPS),
        QM_LABEL(POWER, "Power"), QM_LABEL(SLEEP, "Sleep"), QM_LABEL(WAKE, "Wake"),
        QM_NAME_LABEL(WEBSEARCH), QM_NAME_LABEL(WEBFAVORITES), QM_NAME_LABEL(WEBREFRESH),
        QM_NAME_LABEL(WEBSTOP), QM_NAME_LABEL(WEBFORWARD), QM_NAME_LABEL(WEBBACK),
        QM_NAME_LABEL(MYCOMPUTER), QM_NAME_LABEL(MAIL), QM_NAME_LABEL(MEDIASELECT),
    };
    return table;
}

const char* KeyCodeTable::findLabel(int code)
{
    for (const KeyLabel& entry : labels())
    {
        if (entry.code == code)
            return entry.label;
    }
    return nullptr;
}

int KeyCodeTable::findCodeByLabel(const std::string& label)
{
    for (const KeyLabel& entry : labels())
    {
        if (label == entry.label)
            return entry.code;
    }
    return 0;
}
