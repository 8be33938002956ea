#pragma once

// SIGTERM and SIGINT ask the game to close as closing its window does.  The
// handler only raises a flag; the frame loop, the loading screen and the Lua
// bridge's watch poll it, since nothing else may run in a signal handler.
// A request stays raised until the frame loop takes it (takeCloseRequest),
// so scripts and loading stop at once however long they would have run, and
// the scripts of the ordinary shutdown that follows run again.

// Installs the handlers (once; later calls do nothing).  Call before the
// window layer starts, which leaves handlers it finds in place.
void installCloseSignalHandlers();

// True from a signal (or requestClose) until takeCloseRequest.  Any thread.
bool isCloseRequested();

// Raises the flag as a signal would.
void requestClose();

// True once for each raised request, lowering the flag.
bool takeCloseRequest();
