// A saved game offered to a load menu: the input is the save file (plain or
// gzip), checked as the menu checks it before the running battle is left.

#include "FuzzSupport.h"
#include "TLSavedBattleCheck.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TLSavedBattleCheck check;
    check.isMap = [](const std::string& name) { return name == "sample_isle"; };
    // Template files are the archives' business: any short name stands for one.
    check.hasTemplate = [](const std::string& name) { return name.size() < 16; };
    std::string reason;
    check.read(writeScratchFile("battle.sav", data, size), reason);
    return 0;
}
