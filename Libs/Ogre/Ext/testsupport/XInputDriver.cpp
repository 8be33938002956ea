#include "XInputDriver.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace
{
// Larger single movements are split: the X server hands the game each piece
// as one relative motion, and no piece should look like a jump.
const int MOVE_PIECE = 40;
// The X server stamps events in milliseconds.
const std::chrono::milliseconds SERVER_TICK(2);

// The colour channel of a pixel under the visual's mask, scaled to 8 bits.
int channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1ul) == 0)
        ++shift;
    const unsigned long top = mask >> shift;
    return static_cast<int>(((pixel >> shift) & top) * 255ul / top);
}

// The game's windows come and go while the driver looks at them (a window
// gone between listing and asking is no window of interest); Xlib's default
// handler would end the test program.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

int clampIndex(float fraction, int size)
{
    return std::clamp(static_cast<int>(fraction * static_cast<float>(size)), 0, size - 1);
}
}

void ScreenPicture::colourAt(float x, float y, int& red, int& green, int& blue) const
{
    red = green = blue = 0;
    if (empty())
        return;
    const std::size_t at = (static_cast<std::size_t>(clampIndex(y, height)) * static_cast<std::size_t>(width)
                            + static_cast<std::size_t>(clampIndex(x, width))) * 3;
    red = rgb[at];
    green = rgb[at + 1];
    blue = rgb[at + 2];
}

int ScreenPicture::countPixels(float left, float top, float right, float bottom,
                               const std::function<bool(int, int, int)>& wanted) const
{
    if (empty())
        return 0;
    int count = 0;
    for (int y = clampIndex(top, height); y <= clampIndex(bottom, height); ++y)
        for (int x = clampIndex(left, width); x <= clampIndex(right, width); ++x)
        {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width)
                                    + static_cast<std::size_t>(x)) * 3;
            if (wanted(rgb[at], rgb[at + 1], rgb[at + 2]))
                ++count;
        }
    return count;
}

int ScreenPicture::differingPixels(const ScreenPicture& other, float left, float top, float right, float bottom,
                                   int threshold) const
{
    if (other.width != width || other.height != height)
        return width * height;
    int count = 0;
    for (int y = clampIndex(top, height); y <= clampIndex(bottom, height); ++y)
        for (int x = clampIndex(left, width); x <= clampIndex(right, width); ++x)
        {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width)
                                    + static_cast<std::size_t>(x)) * 3;
            for (std::size_t c = 0; c < 3; ++c)
                if (std::abs(int(rgb[at + c]) - int(other.rgb[at + c])) > threshold)
                {
                    ++count;
                    break;
                }
        }
    return count;
}

bool ScreenPicture::writePpm(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return static_cast<bool>(out);
}

XInputDriver::XInputDriver()
{
    XSetErrorHandler(ignoreXError);
    mDisplay = XOpenDisplay(nullptr);
    if (mDisplay == nullptr)
    {
        mProblem = "cannot open the display";
        return;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    mHasXTest = XTestQueryExtension(mDisplay, &eventBase, &errorBase, &major, &minor) != 0;
    if (!mHasXTest)
        mProblem = "the display has no XTest extension";
    // A key the driver holds is one press however long the game takes to
    // show that it took it.  A player taps; the driver holds until the game
    // answers, and on a loaded machine that took longer than the server's
    // delay before it repeats a held key: the repeats were further presses
    // (the speed keys stepped past the speed waited for, Pause paused and
    // resumed).  The display's setting comes back with the driver's end.
    XKeyboardState keyboard;
    XGetKeyboardControl(mDisplay, &keyboard);
    mRepeatWas = keyboard.global_auto_repeat;
    XKeyboardControl control;
    control.auto_repeat_mode = AutoRepeatModeOff;
    XChangeKeyboardControl(mDisplay, KBAutoRepeatMode, &control);
    sync();
}

XInputDriver::~XInputDriver()
{
    if (mDisplay == nullptr)
        return;
    XKeyboardControl control;
    control.auto_repeat_mode = mRepeatWas == AutoRepeatModeOn ? AutoRepeatModeOn : AutoRepeatModeOff;
    XChangeKeyboardControl(mDisplay, KBAutoRepeatMode, &control);
    XCloseDisplay(mDisplay);
}

bool XInputDriver::findWindow(int width, int height, std::chrono::milliseconds timeout)
{
    if (!ready())
        return false;
    const auto found = [&]
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &count) == 0)
            return false;
        for (unsigned i = 0; i < count && mWindow == 0; ++i)
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(mDisplay, children[i], &attributes) != 0 && attributes.map_state == IsViewable
                && attributes.width == width && attributes.height == height)
                mWindow = children[i];
        }
        if (children != nullptr)
            XFree(children);
        return mWindow != 0;
    };
    if (!waitUntil(found, timeout))
        return false;
    mWidth = width;
    mHeight = height;
    XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
    sync();
    return true;
}

void XInputDriver::closeWindow() const
{
    if (mWindow == 0)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = mWindow;
    event.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(mDisplay, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(mDisplay, mWindow, False, NoEventMask, &event);
    sync();
}

void XInputDriver::sync() const
{
    XSync(mDisplay, False);
}

void XInputDriver::moveBy(int dx, int dy)
{
    while (dx != 0 || dy != 0)
    {
        const int stepX = std::clamp(dx, -MOVE_PIECE, MOVE_PIECE);
        const int stepY = std::clamp(dy, -MOVE_PIECE, MOVE_PIECE);
        XTestFakeRelativeMotionEvent(mDisplay, stepX, stepY, CurrentTime);
        dx -= stepX;
        dy -= stepY;
        // SDL drops a raw movement equal to the one before it in the same
        // millisecond as a copy from a second device: each piece gets its own.
        sync();
        std::this_thread::sleep_for(SERVER_TICK);
    }
}

void XInputDriver::homeCursor()
{
    moveBy(-2 * mWidth, -2 * mHeight);
    mCursorX = 0.0f;
    mCursorY = 0.0f;
}

void XInputDriver::moveCursorTo(float x, float y, int steps)
{
    steps = std::max(steps, 1);
    const float fromX = mCursorX;
    const float fromY = mCursorY;
    for (int step = 1; step <= steps; ++step)
    {
        const float share = static_cast<float>(step) / static_cast<float>(steps);
        const float wantX = std::clamp(fromX + (x - fromX) * share, 0.0f, 1.0f);
        const float wantY = std::clamp(fromY + (y - fromY) * share, 0.0f, 1.0f);
        const int dx = static_cast<int>(std::lround((wantX - mCursorX) * static_cast<float>(mWidth)));
        const int dy = static_cast<int>(std::lround((wantY - mCursorY) * static_cast<float>(mHeight)));
        moveBy(dx, dy);
        // What the game made of whole pixels.
        mCursorX += static_cast<float>(dx) / static_cast<float>(mWidth);
        mCursorY += static_cast<float>(dy) / static_cast<float>(mHeight);
        if (steps > 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
}

void XInputDriver::pressButton(unsigned button)
{
    XTestFakeButtonEvent(mDisplay, button, True, CurrentTime);
    sync();
}

void XInputDriver::releaseButton(unsigned button)
{
    XTestFakeButtonEvent(mDisplay, button, False, CurrentTime);
    sync();
}

void XInputDriver::pressKey(unsigned long keysym)
{
    XTestFakeKeyEvent(mDisplay, XKeysymToKeycode(mDisplay, keysym), True, CurrentTime);
    sync();
}

void XInputDriver::releaseKey(unsigned long keysym)
{
    XTestFakeKeyEvent(mDisplay, XKeysymToKeycode(mDisplay, keysym), False, CurrentTime);
    sync();
}

ScreenPicture XInputDriver::grab() const
{
    ScreenPicture picture;
    if (mWindow == 0)
        return picture;
    // The root window's pixels: what the screen shows, drawn however the game drew it.
    int x = 0;
    int y = 0;
    Window child = 0;
    const Window root = DefaultRootWindow(mDisplay);
    XTranslateCoordinates(mDisplay, mWindow, root, 0, 0, &x, &y, &child);
    XImage* image = XGetImage(mDisplay, root, x, y, static_cast<unsigned>(mWidth), static_cast<unsigned>(mHeight),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return picture;
    picture.width = mWidth;
    picture.height = mHeight;
    picture.rgb.resize(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight) * 3);
    std::size_t at = 0;
    for (int row = 0; row < mHeight; ++row)
        for (int column = 0; column < mWidth; ++column)
        {
            const unsigned long pixel = XGetPixel(image, column, row);
            picture.rgb[at++] = static_cast<std::uint8_t>(channel(pixel, image->red_mask));
            picture.rgb[at++] = static_cast<std::uint8_t>(channel(pixel, image->green_mask));
            picture.rgb[at++] = static_cast<std::uint8_t>(channel(pixel, image->blue_mask));
        }
    XDestroyImage(image);
    return picture;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout, std::chrono::milliseconds every)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(every);
    }
    return true;
}
