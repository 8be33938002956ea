// The two small binary forms: counted strings of the cache files (read one
// after another until the stream fails) and base64 text of binary attributes
// (decoded into buffers of exactly the capacity given, so that ASan sees any
// write past it; whatever decodes must encode and decode back unchanged).

#include "Base64.h"
#include "ByteBuffer.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace
{
void readCountedStrings(const std::string& bytes)
{
    std::istringstream in(bytes);
    bool ok = true;
    while (ok)
        readCountedString(in, ok);
}

void decodeIntoCapacity(const std::string& text, std::size_t capacity)
{
    std::vector<unsigned char> output(capacity);
    std::size_t count = 0;
    if (base64Decode(text.c_str(), output.data(), output.size(), &count) != 0)
        return;
    if (count > capacity)
        __builtin_trap();
    std::vector<char> encoded(base64EncodedLength(count) + 2);
    if (base64Encode(output.data(), count, encoded.data(), encoded.size()) != 0)
        __builtin_trap();
    std::vector<unsigned char> again(count);
    std::size_t againCount = 0;
    if (base64Decode(encoded.data(), again.data(), again.size(), &againCount) != 0 || againCount != count
        || !std::equal(again.begin(), again.end(), output.begin()))
        __builtin_trap();
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    readCountedStrings(bytes);
    // Attribute text ends at its first zero byte, as the XML reader hands it over.
    const std::string text(bytes.c_str());
    decodeIntoCapacity(text, text.size());
    decodeIntoCapacity(text, text.size() / 2);
    return 0;
}
