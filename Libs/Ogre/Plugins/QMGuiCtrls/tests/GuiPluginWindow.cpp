/*
 * Owns the single engine window that the tests share and turns test input into frames. `get` makes
 * the window at its first call, with font, materials and templates; a GoogleTest environment
 * releases it after the last test. Input methods move the mouse first and run a frame after each
 * step, so a click is handled as a move, a press and a release in turn.
 */
#include "GuiPluginWindow.h"

namespace
{
GuiPluginWindow* gWindow = nullptr;

// The templates the tests build their controls from.
const char* const TEMPLATES = R"(
template element TextArea(T/Text)
{
    metrics_mode pixels
    font_name Test/Sans
    char_height 16
    colour 1 1 1
    width 100
    height 20
}
template container Panel(T/Picture)
{
    metrics_mode pixels
    material Test/Red
    width 16
    height 16
}
template container Panel(T/RowPanel)
{
    metrics_mode pixels
    material Test/Grey
    width 100
    height 20
}
template container ScrollBar(T/Scroll)
{
    metrics_mode pixels
    width 16
    height 100
    track_material Test/White
}
template container Button(T/Expand)
{
    metrics_mode pixels
    button_up_material Test/Blue
    width 16
    height 20
}
template container ListBox(T/List)
{
    metrics_mode pixels
    item_element T/Text
}
)";

class WindowEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { GuiPluginWindow::release(); }
};
// GoogleTest takes ownership of the environment, and registering it during static initialisation
// puts it in place before the tests run.
const auto* gEnvironment = ::testing::AddGlobalTestEnvironment(new WindowEnvironment());
}

GuiPluginWindow& GuiPluginWindow::get()
{
    if (gWindow == nullptr)
        gWindow = new GuiPluginWindow();
    return *gWindow;
}

void GuiPluginWindow::release()
{
    delete gWindow;
    // Lets a second release do nothing and a later `get` build a new window.
    gWindow = nullptr;
}

GuiPluginWindow::GuiPluginWindow()
    : mWindow(GuiTestWindow::Options{WIDTH, HEIGHT, true, QMGUI_PLUGIN_FOLDER, {"Plugin_QuillmarGUI.so"}})
{
    (void)gEnvironment;
    if (!mWindow.available())
        return;
    // Font and materials come before the templates, whose script refers to them by name.
    mWindow.loadFont();
    GuiTestWindow::makeSolidMaterials();
    parse(TEMPLATES, "qmguictrls-templates.overlay");
    render();
}

GuiPluginWindow::~GuiPluginWindow()
{
    // Runs while `mWindow` is still alive, since members are destroyed after this body.
    if (mWindow.available())
        clear();
}

void GuiPluginWindow::clear()
{
    // A button left down by a failed test would otherwise carry over into the next one.
    for (Uint8 button : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT})
        if (input().getMouseButton(button == SDL_BUTTON_LEFT ? 0 : 1))
            release(0, 0, button);
    for (SDL_Scancode code : {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT})
        key(code, false);
    frame();
    mWindow.clear();
}

void GuiPluginWindow::moveTo(int x, int y)
{
    mWindow.moveTo(x, y);
    frame();
}

void GuiPluginWindow::press(int x, int y, Uint8 button)
{
    moveTo(x, y);
    mWindow.button(true, button);
    frame();
}

void GuiPluginWindow::release(int x, int y, Uint8 button)
{
    moveTo(x, y);
    mWindow.button(false, button);
    frame();
}

void GuiPluginWindow::click(int x, int y, Uint8 button)
{
    press(x, y, button);
    release(x, y, button);
}

void GuiPluginWindow::wheel(int x, int y, int notches)
{
    moveTo(x, y);
    mWindow.wheel(notches);
    frame();
}

void GuiPluginWindow::key(SDL_Scancode code, bool down)
{
    mWindow.key(down, code);
    frame();
}
