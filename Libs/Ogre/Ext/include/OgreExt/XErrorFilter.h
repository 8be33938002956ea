#pragma once

// The engine makes its GL window on one X connection and makes its context
// current on another.  Between two connections the server keeps no order,
// so now and then it hears GL ask for the new window's attributes before it
// has made the window, and answers with an error that Xlib's own handler
// turns into the end of the process: now and then the game died at start
// (rarely: a test that starts two games passed 28 times in a row around
// the failure that showed it).  The filter takes that one error
// (GLX's request for a drawable's attributes), writes it to the log and lets
// GL go on with its defaults; every other error goes to the handler that was
// in place, as before.
struct _XDisplay;

namespace OgreExt
{
namespace XErrorFilter
{
// Puts the filter in front of the process's X error handler; `display` is any
// open connection to the server, of which GLX's request code is asked.  Safe
// to call again (the video system puts its own handler back when it stops).
void install(_XDisplay* display);
}
}
