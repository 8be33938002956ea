// Every block a network peer can send: the factory restores any message type
// from it.  Whatever restores is written out again, and that writing must read
// back and write the very same bytes, or peers relaying it would disagree.

#include "FuzzSupport.h"
#include "NetMessageFactory.h"

#include <vector>

namespace
{
std::vector<std::uint8_t> writeMessage(const NetMessage& message)
{
    std::vector<std::uint8_t> block(message.getSize());
    if (message.write(block.data()) != block.data() + block.size())
        __builtin_trap();
    return block;
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const NetMessageRef message = NetMessageFactory(data, size);
    if (!message)
        return 0;
    const std::vector<std::uint8_t> written = writeMessage(*message);
    const NetMessageRef again = NetMessageFactory(written.data(), written.size());
    if (!again || again->getType() != message->getType() || writeMessage(*again) != written)
        __builtin_trap();
    return 0;
}
