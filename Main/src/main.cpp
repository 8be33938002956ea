// The game program: the entry makes the program's folder the working
// directory, so "../config" and "../data" resolve however the game is started,
// then hands over to runGame with the game modules that exist.

#include "GameEntry.h"
#include "GameModules.h"
#include "SLMapStateMachine.h"

#include <filesystem>
#include <memory>
#include <string>

namespace
{
// The folder the program was started from.  A path given on the command line
// is used as typed (a link to the program in another installation runs that
// installation); a bare name found on PATH falls back to the real file.
std::filesystem::path programFolder(const char* argv0)
{
    std::error_code error;
    const std::string typed = argv0 != nullptr ? argv0 : "";
    if (typed.find('/') != std::string::npos)
        return std::filesystem::absolute(typed, error).parent_path();
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}
}

int main(int argc, char** argv)
{
    // The map's input states are made by name from scripts of any module.
    const std::unique_ptr<SLMapStateMachine> mapStates = createGameMapStateMachine();
    std::error_code error;
    std::filesystem::current_path(programFolder(argc > 0 ? argv[0] : nullptr), error);
    // The modules are made once here and live until shutdown.
    return runGame(joinArguments(argc, argv), registerGameModules);
}
