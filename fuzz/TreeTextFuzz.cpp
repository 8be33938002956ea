// The data-tree text form, as files and network messages carry it: parse it,
// write the tree back out, and read that again.

#include "FuzzSupport.h"
#include "QMCC.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const AttributeRef tree = QMCC::parseText(text);
    if (tree)
    {
        // A peer receives what this side writes: the written form must read
        // back as the same tree, which then writes the same text again.
        const std::string written = QMCC::saveTreeToText(tree);
        const AttributeRef again = QMCC::parseText(written);
        if (!again || QMCC::saveTreeToText(again) != written)
            __builtin_trap();
    }
    return 0;
}
