// The payloads a player's description carries: forces (a compressed data
// tree's text) and planes.  Each input is read as both, and as a forces text
// that arrived already inflated.  What reads is written and must read back to
// the same bytes.

#include "FuzzSupport.h"
#include "NetForcesPayload.h"
#include "NetPlaneList.h"

#include <string>
#include <vector>

namespace
{
void readAndRewrite(NetPlayerPayload& payload, NetPlayerPayload& again, const std::uint8_t* data, std::size_t size)
{
    if (!payload.read(data, data + size))
        return;
    std::vector<std::uint8_t> written(payload.getSize());
    if (payload.write(written.data()) != written.data() + written.size())
        __builtin_trap();
    const std::uint8_t* end = written.data() + written.size();
    if (again.read(written.data(), end) != end)
        __builtin_trap();
    std::vector<std::uint8_t> rewritten(again.getSize());
    again.write(rewritten.data());
    if (rewritten != written)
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
    NetForcesPayload forces;
    NetForcesPayload forcesAgain;
    readAndRewrite(forces, forcesAgain, data, size);
    NetPlaneList planes;
    NetPlaneList planesAgain;
    readAndRewrite(planes, planesAgain, data, size);
    NetForcesPayload::parseForcesText(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
