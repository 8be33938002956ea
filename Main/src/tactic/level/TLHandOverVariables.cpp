/*
 * Reads two environment variables and puts a battle into the application's shared data before the
 * level uses it. The tree is checked first, and the deploying player is looked at only once a tree
 * has been accepted.
 */
#include "TLHandOverVariables.h"

#include "Log.h"
#include "QMCC.h"
#include "QuillmarApplication.h"
#include "TacticLevelModule.h"
#include "ValueText.h"

#include <cstdlib>
#include <string>

namespace
{
const char* const HAND_OVER = "handOverBattleFromVariables";
constexpr int HAND_OVER_LAST_PLAYER = 7;
}

void handOverBattleFromVariables(QuillmarApplication& application, TacticLevelModule& level)
{
    const char* file = std::getenv("QM_HANDED_OVER");
    // A variable set to empty text counts as unset and logs nothing.
    if (file == nullptr || *file == '\0')
        return;
    const AttributeRef tree = QMCC::restoreObject(file);
    if (!tree || tree->typeCode() != ATTR_OBJECT)
    {
        logError(HAND_OVER, std::string("QM_HANDED_OVER names no battle-info tree: '") + file
                                + "'; the default battle starts");
        return;
    }
    // Stored before the player is read, so a bad player number still leaves the battle handed
    // over.
    application.getInterModuleData() = tree;
    logInfo(HAND_OVER, std::string("the battle of '") + file + "' is handed over");
    const char* deploying = std::getenv("QM_DEPLOYING_PLAYER");
    if (deploying == nullptr)
        return;
    int player = -1;
    if (!parseIntExact(deploying, player) || player < 0 || player > HAND_OVER_LAST_PLAYER)
    {
        logError(HAND_OVER, std::string("QM_DEPLOYING_PLAYER is no player of 0 to 7: '") + deploying
                                + "'; nobody deploys");
        return;
    }
    level.setDeployModeFlag(player, true);
}
