// The localised tables: the input is a table file's bytes, read both as a
// ".st" string table and as a ".tt" text table, and looked up.

#include "FuzzSupport.h"
#include "StringTable.h"
#include "TextTable.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    StringTable strings(writeScratchFile("GUI.st", data, size), false);
    strings.get("IDS_OK");
    TextTable texts(writeScratchFile("Help.tt", data, size), false);
    texts.getString("IDS_HELP");
    texts.getText("IDS_HELP");
    return 0;
}
