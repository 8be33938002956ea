#pragma once

#include "GuiTestWindow.h"

// A real 800 x 600 window with the overlay system, the GUI system and the
// event processor, so tests drive elements with window-system events pushed
// into SDL's queue.  `available()` is false without a display.
class GuiScriptWindow : public GuiTestWindow
{
public:
    static constexpr int WIDTH = 800;
    static constexpr int HEIGHT = 600;

    // With the event processor.
    GuiScriptWindow() : GuiTestWindow(Options{WIDTH, HEIGHT, true}) {}
};
