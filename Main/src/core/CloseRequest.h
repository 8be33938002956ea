#pragma once

// SIGTERM and SIGINT ask the game to close as closing its window does.  The
// handler only raises a flag; the frame loop, the loading screen and the Lua
// bridge's watch poll it, since nothing else may run in a signal handler.
// Should nothing take the request within CLOSE_GRACE_SECONDS (the game stuck
// where nothing polls), the game ends there; a second signal ends it at once.
// Both forced ends exit with 128 + the signal's number.
// A request stays raised until the frame loop takes it (takeCloseRequest),
// so scripts and loading stop at once however long they would have run, and
// the scripts of the ordinary shutdown that follows run again.

// Seconds from a close signal until the frame loop must have taken it.
const unsigned CLOSE_GRACE_SECONDS = 10;

// Installs the handlers (once; later calls do nothing).  Call before the
// window layer starts, which leaves handlers it finds in place.
void installCloseSignalHandlers();

// True from a signal (or requestClose) until takeCloseRequest.  Any thread.
bool isCloseRequested();

// Raises the flag as a signal would.
void requestClose();

// True once for each raised request, lowering the flag.
bool takeCloseRequest();
