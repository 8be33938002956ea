#pragma once

#include "GuiTestWindow.h"

// A 1024 x 768 GL window with the overlay and GUI systems, the font
// "Test/Sans" and the solid "Test/…" materials, for tests that draw overlays
// and probe their pixels.  `available()` is false without a display (run
// under xvfb-run).
class DialogsWindow : public GuiTestWindow
{
public:
    static constexpr int WIDTH = 1024;
    static constexpr int HEIGHT = 768;

    DialogsWindow() : GuiTestWindow(Options{WIDTH, HEIGHT})
    {
        if (!available())
            return;
        loadFont();
        makeSolidMaterials();
    }
};
