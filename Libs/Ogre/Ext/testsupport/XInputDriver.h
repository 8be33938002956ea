#pragma once

// A player's mouse and keyboard for a game running in another process: every
// movement, button and key goes through the X server as device input (the
// XTest extension), so the game meets it exactly as it meets a real player's
// hands.  The game keeps the mouse in relative mode and draws its own cursor
// from the movements it is told, so the driver moves by distances only and
// keeps its own account of where that cursor stands.  It also reads back what
// the game's window shows, straight from the X server.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the window showed at one moment, 8 bits per colour.
struct ScreenPicture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;   // row by row from the top left

    bool empty() const { return rgb.empty(); }
    // The colour at a point given in window fractions, 0..1 from the top left.
    void colourAt(float x, float y, int& red, int& green, int& blue) const;
    // Pixels of the box (window fractions) that differ from the other
    // picture's by more than `threshold` in any colour.
    int differingPixels(const ScreenPicture& other, float left, float top, float right, float bottom,
                        int threshold = 40) const;
    // Pixels of the box for which `wanted` holds.
    int countPixels(float left, float top, float right, float bottom,
                    const std::function<bool(int, int, int)>& wanted) const;
    // A binary PPM, for a person to look at.
    bool writePpm(const std::string& path) const;
};

class XInputDriver
{
public:
    // The display named by DISPLAY.
    XInputDriver();
    ~XInputDriver();
    XInputDriver(const XInputDriver&) = delete;
    XInputDriver& operator=(const XInputDriver&) = delete;

    // False without a display or without the XTest extension; `problem` says which.
    bool ready() const { return mDisplay != nullptr && mHasXTest; }
    const std::string& problem() const { return mProblem; }

    // Waits for a shown top-level window of the given size and gives it the
    // keyboard, as a window manager would; false when none appeared in time.
    bool findWindow(int width, int height, std::chrono::milliseconds timeout);

    // The game's cursor to the top-left corner: a long movement up and left,
    // which the game stops at the window's edge.
    void homeCursor();
    // The game's cursor to a point given in window fractions, through small
    // movements; `steps` spreads the way over that many (a drag shows).
    void moveCursorTo(float x, float y, int steps = 1);
    float cursorX() const { return mCursorX; }
    float cursorY() const { return mCursorY; }

    // Buttons: 1 left, 2 middle, 3 right, as X counts them.
    void pressButton(unsigned button);
    void releaseButton(unsigned button);
    void pressKey(unsigned long keysym);
    void releaseKey(unsigned long keysym);

    // The window's close button, as the window manager hands its click on:
    // the delete request of the window protocols.
    void closeWindow() const;

    ScreenPicture grab() const;

private:
    void moveBy(int dx, int dy);
    void sync() const;

    Display* mDisplay = nullptr;
    bool mHasXTest = false;
    int mRepeatWas = AutoRepeatModeOn;
    std::string mProblem;
    Window mWindow = 0;
    int mWidth = 0;
    int mHeight = 0;
    // The cursor the game draws, in window fractions, as the movements sent
    // so far put it.
    float mCursorX = 0.5f;
    float mCursorY = 0.5f;
};

// Polls `done` until it holds or `timeout` passed; true when it held.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds every = std::chrono::milliseconds(25));
