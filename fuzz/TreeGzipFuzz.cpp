// A data-tree file in its gzip form (saved games, the player's settings): the
// input is the compressed file as it lies on disk.

#include "FuzzSupport.h"
#include "QMCC.h"


extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QMCC::restoreObject(writeScratchFile("tree.xgz", data, size));
    return 0;
}
