// A sound-effect file: the input is a WAV file as it lies on disk.

#include "CWave.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CWave wave(writeScratchFile("effect.wav", data, size));
    // The samples come out of the file: a loaded wave never holds more bytes
    // than the file had.
    if (wave.isLoaded() && wave.getSize() > size)
        __builtin_trap();
    return 0;
}
