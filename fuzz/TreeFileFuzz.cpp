// A data-tree file read with its includes: the input is the top file of a
// small folder whose other files it may include, plain or gzip, by any path.

#include "FuzzSupport.h"
#include "QMCC.h"

#include <filesystem>
#include <string>

namespace
{
void writeFixture(const std::string& name, const std::string& text)
{
    writeScratchFile(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    writeFixture("part.xml",
                 "<root><object name=\"Part\"><int name=\"Count\" value=\"3\"/>"
                 "<string name=\"Label\" value=\"deck\"/></object></root>");
    writeFixture("sub/inner.xml",
                 "<root><object name=\"Inner\"><include file=\"part.xml\"/>"
                 "<float name=\"Speed\" value=\"12.5\"/></object></root>");
    writeFixture("sub/broken.xml", "<root><object name=\"Broken\"><int name=");
    const AttributeRef packed = QMCC::parseText("<root><object name=\"Packed\"><bool name=\"On\" value=\"1\"/>"
                                                "</object></root>");
    QMCC::saveTree(scratchFolder() + "/packed.xgz", packed, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Include paths are relative to the working folder, as in the game.  The
    // move waits for the first input: libFuzzer has read its arguments' paths
    // by then.
    static const bool moved = (std::filesystem::current_path(scratchFolder()), true);
    (void)moved;
    writeScratchFile("top.xml", data, size);
    QMCC::restoreObject("top.xml", "xml xgz");
    return 0;
}
