#pragma once

// The movement menu's overlay with every part the menu looks for, for tests
// that have no game data.
inline constexpr const char* MOVEMENT_MENU_OVERLAY_SCRIPT = R"(TL/MovementMenu
{
    container Panel(TL/MovementMenu/Panel)
    {
        element Button(TL/MovementMenu/Button/Level) {}
        element Button(TL/MovementMenu/Button/Max) {}
        element Button(TL/MovementMenu/Button/Self) {}
        container ScrollBar(TL/MovementMenu/ScrollBar/Height) { metrics_mode pixels top 20 height 160 width 16 }
        container ScrollBar(TL/MovementMenu/ScrollBar/Velo) { metrics_mode pixels top 20 height 160 width 16 }
        element TextArea(TL/MovementMenu/UpHeight) {}
        element TextArea(TL/MovementMenu/DownHeight) {}
        element TextArea(TL/MovementMenu/UpVelo) {}
        element TextArea(TL/MovementMenu/DownVelo) {}
        container Panel(TL/MovementMenu/HMark)
        {
            metrics_mode pixels height 6
            element TextArea(TL/MovementMenu/HMark/Text) {}
        }
    }
}
)";
