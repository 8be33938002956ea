#pragma once

#include <string>

namespace Ogre
{
class Timer;
}

namespace OgreExt
{
class InputReader;

// Makes the platform objects the game asks the engine for: the polled input
// reader and millisecond timers.  The caller owns what it gets and gives it
// back through the matching destroy operation.
class PlatformManager
{
public:
    // A reader over the process's input system; null (with a log line) when no
    // input system exists yet.  `useDefault` and `owner` are kept for the old
    // interface.
    static InputReader* createInputReader(bool useDefault, const std::string& owner);
    static void destroyInputReader(InputReader* reader);
    static Ogre::Timer* createTimer();
    static void destroyTimer(Ogre::Timer* timer);
};
}
