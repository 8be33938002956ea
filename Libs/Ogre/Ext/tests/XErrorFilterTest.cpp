#include "OgreExt/XErrorFilter.h"

#include <OgreLog.h>
#include <OgreLogManager.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool) clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <GL/glx.h>

namespace
{
// The request codes of the errors that reached the handler in place.
std::vector<int> gPassedOn;

int recordError(::Display*, XErrorEvent* error)
{
    gPassedOn.push_back(error->request_code);
    return 0;
}

class LogLines : public Ogre::LogListener
{
public:
    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel, bool, const Ogre::String&,
                       bool&) override
    {
        text += message + "\n";
    }
    std::string text;
};
}

// What GL asks of a window the server does not know (as when it hears the
// engine's second connection before its first) is logged and goes no
// further; any other error reaches the handler that was in place, also
// after a second installation.
TEST(XErrorFilter, takesOnlyGlsAskForAnUnknownDrawableAndPassesOtherErrorsOn)
{
    ::Display* x = XOpenDisplay(nullptr);
    if (x == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    int opcode = 0, firstEvent = 0, firstError = 0;
    if (!XQueryExtension(x, "GLX", &opcode, &firstEvent, &firstError))
    {
        XCloseDisplay(x);
        GTEST_SKIP() << "the display has no GLX";
    }
    Ogre::LogManager logs;
    LogLines lines;
    logs.createLog("x_errors.log", true, false, true)->addListener(&lines);

    gPassedOn.clear();
    const XErrorHandler before = XSetErrorHandler(recordError);
    OgreExt::XErrorFilter::install(x);
    OgreExt::XErrorFilter::install(x);
    // A window made and gone: its number names nothing on the server.
    const Window gone = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 8, 8, 0, 0, 0);
    XDestroyWindow(x, gone);
    XSync(x, False);

    unsigned int width = 0;
    glXQueryDrawable(x, gone, GLX_WIDTH, &width);
    XSync(x, False);
    XMapWindow(x, gone);
    XSync(x, False);

    EXPECT_EQ(std::vector<int>{X_MapWindow}, gPassedOn);
    char number[32];
    std::snprintf(number, sizeof number, "0x%lx", gone);
    EXPECT_NE(std::string::npos, lines.text.find("did not know drawable " + std::string(number))) << lines.text;
    XSetErrorHandler(before);
    XCloseDisplay(x);
}
