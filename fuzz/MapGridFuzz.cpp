// A strategic map grid: the input is a ".map" file as it lies on disk.

#include "ByteGrid.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = writeScratchFile("grid.map", data, size);
    ByteGrid grid(2, 3);
    const bool loaded = grid.load(path);
    // A grid holds exactly the cells its file had; a refused file leaves the
    // grid as it was.
    const std::size_t cells = std::size_t(grid.getWidth()) * std::size_t(grid.getHeight());
    if (loaded ? cells + 8 != size : (grid.getWidth() != 2 || grid.getHeight() != 3))
        __builtin_trap();
    std::uint8_t value = 0;
    if (loaded && !grid.getCell(grid.getWidth() - 1, grid.getHeight() - 1, value))
        __builtin_trap();
    ByteGrid fixed(64, 40);
    fixed.loadSameSize(path);
    if (fixed.getWidth() != 64 || fixed.getHeight() != 40)
        __builtin_trap();
    return 0;
}
