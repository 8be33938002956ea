// The game program with a battle handed over to the tactical level, as the
// strategic level hands one over when its battle starts: the battle-info
// tree of the file named by QM_HANDED_OVER becomes the modules' shared data
// before the first module runs, and the player numbered by
// QM_DEPLOYING_PLAYER (when set) starts in deploy mode, as the strategic
// level leaves the local player before a battle.  Everything else is the
// game program's own start: the command line, the module loop and the
// entry's handlers.

#include "GameEntry.h"
#include "GameModuleManager.h"
#include "QuillmarApplication.h"
#include "TLHandOverVariables.h"
#include "TacticLevelModule.h"

#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    // Started through a link inside a test installation: that installation's
    // program folder, not the link target's.
    std::error_code error;
    std::filesystem::current_path(std::filesystem::absolute(argv[0], error).parent_path(), error);
    return runGame(joinArguments(argc, argv), [](QuillmarApplication& application) {
        TacticLevelModule* level = new TacticLevelModule(application.getRootRef());
        application.getModuleManager()->addModule(SharedRef<GameModule>(level));
        handOverBattleFromVariables(application, *level);
    });
}
