// A map's hand-drawn coast file: the input is the text as it lies in the archive.

#include "CoastFileFormat.h"
#include "FuzzSupport.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CoastFileText file;
    std::string error;
    const bool parsed = parseCoastFile(text, file, error);
    // A refused text says why; an accepted one holds only finite points and a
    // scale the coordinates can be divided by, never more points than it has numbers.
    if (!parsed && error.empty())
        __builtin_trap();
    if (!parsed)
        return 0;
    if (!(file.scale > 0.0f) || !std::isfinite(file.scale))
        __builtin_trap();
    std::size_t points = 0;
    for (const CoastFilePolyline& line : file.polylines)
        for (const Ogre::Vector2& point : line.points)
        {
            ++points;
            if (!std::isfinite(point.x) || !std::isfinite(point.y))
                __builtin_trap();
        }
    if (points * 3 > size)
        __builtin_trap();
    return 0;
}
