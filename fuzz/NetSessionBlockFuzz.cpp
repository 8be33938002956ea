// The session layer's own blocks, read before any connection is trusted: the
// hello a connecting peer presents and the search query and answer datagrams
// anyone can send.  A hello or answer that decodes must encode to the input.

#include "FuzzSupport.h"
#include "NetSessionProtocol.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> input(data, data + size);
    NetHello hello;
    if (decodeNetHello(data, size, hello) && encodeNetHello(hello) != input)
        __builtin_trap();
    NetSearchAnswer answer;
    if (decodeNetSearchAnswer(data, size, answer) && encodeNetSearchAnswer(answer) != input)
        __builtin_trap();
    if (isNetSearchQuery(data, size) && encodeNetSearchQuery(NET_APPLICATION_ID) != input)
        __builtin_trap();
    isNetAccept(data, size);
    return 0;
}
