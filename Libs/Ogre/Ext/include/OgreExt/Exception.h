#pragma once

#include <OgreException.h>

namespace OgreExt
{
// The engine exception that keeps the game's number (−1, 4 … 9; the program's
// exit code).  The engine's own Ogre::Exception keeps none: the program entry
// takes the number by dynamic_cast and counts any other engine exception as 9.
class Exception : public Ogre::Exception
{
public:
    // `file` must outlive the exception (pass __FILE__).
    Exception(int number, const Ogre::String& description, const Ogre::String& source, const char* file,
              long line);

    int getNumber() const { return mNumber; }

    // While on, throwEngineException raises without logging.  Calls nest: each
    // "on" needs its "off"; an "off" without an "on" is ignored.  Main thread.
    static void setSilentMode(bool silent);
    static bool isSilentMode();

private:
    int mNumber;
};

// Silent mode for one scope.
class ScopedSilentMode
{
public:
    ScopedSilentMode() { Exception::setSilentMode(true); }
    ~ScopedSilentMode() { Exception::setSilentMode(false); }
    ScopedSilentMode(const ScopedSilentMode&) = delete;
    ScopedSilentMode& operator=(const ScopedSilentMode&) = delete;
};

// The number of any engine exception: its own for ours, 9 for the engine's.
int exceptionNumber(const Ogre::Exception& exception);

// What a player may be shown of an engine exception (an error box, the
// console): its text and the function that raised it.  The full description
// (and what()) adds the source file and line, a folder of the machine the
// game was built on; that belongs in the log.
Ogre::String playerDescription(const Ogre::Exception& exception);

// Writes the full description to the engine log at critical level (unless
// silent mode is on), then throws OgreExt::Exception.
[[noreturn]] void throwEngineException(int number, const Ogre::String& description, const Ogre::String& source,
                                       const char* file, long line);
}

#define QM_THROW(number, description, source) \
    ::OgreExt::throwEngineException((number), (description), (source), __FILE__, __LINE__)
