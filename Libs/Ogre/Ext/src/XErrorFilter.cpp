/*
 * Installs an X error handler that logs and swallows errors from one GLX request and hands the
 * others to the handler that was there before. install() asks the display for the GLX opcode
 * first, because the X server assigns extension opcodes at run time.
 */
#include "OgreExt/XErrorFilter.h"

#include "OgreExt/LayerLog.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
// The protocol's request codes; it needs the X protocol's types above it.
#include <GL/glxproto.h>

#include <cstdio>
#include <string>

namespace OgreExt
{
namespace
{
XErrorHandler gPrevious = nullptr;
// -1 means GLX is absent or not yet looked up; nothing is filtered then.
int gGlxOpcode = -1;

int filterError(::Display* display, XErrorEvent* error)
{
    if (gGlxOpcode >= 0 && error->request_code == gGlxOpcode && error->minor_code == X_GLXGetDrawableAttributes)
    {
        // A handler may not talk to the server: the text is the codes alone.
        char drawable[32];
        // "0x", 16 hex digits and the final zero need 19 bytes at most.
        std::snprintf(drawable, sizeof drawable, "0x%lx", error->resourceid);
        LayerLog::warning("XErrorFilter", "the X server did not know drawable " + std::string(drawable)
                                              + " when GL asked for its attributes (error "
                                              + std::to_string(error->error_code) + "); GL goes on without them");
        return 0;
    }
    return gPrevious != nullptr ? gPrevious(display, error) : 0;
}
}

namespace XErrorFilter
{
void install(_XDisplay* display)
{
    if (display == nullptr)
        return;
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    gGlxOpcode = XQueryExtension(display, "GLX", &opcode, &firstEvent, &firstError) ? opcode : -1;
    const XErrorHandler previous = XSetErrorHandler(filterError);
    // A second install() gets filterError itself back; storing that would make the handler call
    // itself without end.
    if (previous != filterError)
        gPrevious = previous;
}
}
}
