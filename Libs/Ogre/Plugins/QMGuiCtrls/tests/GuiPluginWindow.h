#pragma once

// The engine as the game starts it for the GUI controls, in one real GL window
// (run under xvfb-run; without a display `available()` is false and the tests
// skip): the root reads a plugins.cfg that names this plug-in, the overlay
// system and the layer's GUI exist before the root initialises (which registers
// the controls), the event processor delivers input pushed through SDL.
// One per test program; pixel-metric elements on an 800 × 600 window, with the
// font "Test/Sans", the solid "Test/…" materials and the templates "T/…".

#include "GuiTestWindow.h"

#include <gtest/gtest.h>

#include <string>

class GuiPluginWindow
{
public:
    static constexpr int WIDTH = 800;
    static constexpr int HEIGHT = 600;

    static GuiPluginWindow& get();
    static void release();

    bool available() const { return mWindow.available(); }

    // A shown overlay, destroyed by `clear`.
    Ogre::Overlay* overlay(const std::string& name) { return mWindow.overlay(name); }
    // Destroys every overlay and every element that is not a template, and
    // lets the mouse and keys go.
    void clear();
    static void parse(const std::string& script, const std::string& name) { GuiTestWindow::parse(script, name); }

    // Input through the window system, each delivered in the frame it runs.
    void moveTo(int x, int y);
    void press(int x, int y, Uint8 button = SDL_BUTTON_LEFT);
    void release(int x, int y, Uint8 button = SDL_BUTTON_LEFT);
    void click(int x, int y, Uint8 button = SDL_BUTTON_LEFT);
    void wheel(int x, int y, int notches);
    void key(SDL_Scancode code, bool down);

    void frame() { mWindow.frame(); }
    // Two frames (pixel-metric elements settle in their second), then reads the window back.
    void render() { mWindow.render(); }
    Ogre::ColourValue pixel(int x, int y) const { return mWindow.pixel(x, y); }
    static bool near(const Ogre::ColourValue& a, const Ogre::ColourValue& b) { return GuiTestWindow::near(a, b); }

    OgreExt::InputSystem& input() { return *mWindow.engine.input; }

private:
    GuiPluginWindow();
    ~GuiPluginWindow();

    GuiTestWindow mWindow;
};

// Base of the tests that need the window: skipped without one, cleared after each.
class GuiPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!GuiPluginWindow::get().available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
    void TearDown() override
    {
        if (GuiPluginWindow::get().available())
            GuiPluginWindow::get().clear();
    }
    GuiPluginWindow& window() { return GuiPluginWindow::get(); }
};
