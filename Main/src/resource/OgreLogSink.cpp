/*
 * Passes each line and its level unchanged to the engine log.
 */
#include "OgreLogSink.h"

#include <OgreExt/EngineLog.h>

void OgreLogSink::write(const std::string& line, int level)
{
    OgreExt::writeEngineLog(line, level);
}
