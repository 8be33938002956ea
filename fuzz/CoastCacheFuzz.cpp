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
    // The key and input the file claims, so that the counts and the check
    // sum behind them are read too.
    CoastCacheStamp stamp;
    if (size >= sizeof stamp.key)
        std::memcpy(&stamp.key, data, sizeof stamp.key);
    if (size >= 2 * sizeof stamp.input)
        std::memcpy(&stamp.input, data + size - 2 * sizeof stamp.input, sizeof stamp.input);
    CoastCacheContent content;
    const CoastCacheRead read = decodeCoastCache(data, size, stamp, content);
    // What is read is exactly what the file holds: written back, the same bytes.
    if (read == CoastCacheRead::LOADED)
    {
        if (encodeCoastCache(stamp, content) != std::string(reinterpret_cast<const char*>(data), size))
            __builtin_trap();
    }
    else if (!content.strip.empty() || !content.seaward.empty())
        __builtin_trap();
    CoastCacheStamp otherKey = stamp;
    ++otherKey.key;
    if (size >= sizeof stamp.key && decodeCoastCache(data, size, otherKey, content) != CoastCacheRead::OTHER_KEY)
        __builtin_trap();
    return 0;
}
