// A map's coast cache: the input is the file as it lies in the cache folder.

#include "CoastFileFormat.h"
#include "FuzzSupport.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The key the file claims, so that the counts behind it are read too.
    std::uint32_t key = 0;
    if (size >= sizeof key)
        std::memcpy(&key, data, sizeof key);
    CoastCacheContent content;
    const CoastCacheRead read = decodeCoastCache(data, size, key, content);
    // What is read is exactly what the file holds: written back, the same bytes.
    if (read == CoastCacheRead::LOADED)
    {
        if (encodeCoastCache(key, content) != std::string(reinterpret_cast<const char*>(data), size))
            __builtin_trap();
    }
    else if (!content.strip.empty() || !content.seaward.empty())
        __builtin_trap();
    if (size >= sizeof key && decodeCoastCache(data, size, key + 1, content) != CoastCacheRead::OTHER_KEY)
        __builtin_trap();
    return 0;
}
