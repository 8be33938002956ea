#include "MainMenuModule.h"

#include "Log.h"
#include "NetClient.h"
#include "QMCC.h"
#include "QuillmarApplication.h"
#include "TacticLevelModule.h"
#include "TacticLevelModuleNetworkInfo.h"

#include "OgreExt/InputReader.h"
#include "OgreExt/KeyCode.h"

namespace
{
const char* const NETWORK_BATTLE_START = "MainMenuModule::startNetworkBattle";
const int PLANNER_GAME = 0;

bool isShiftDown()
{
    const OgreExt::InputReader* input = theQMApp != nullptr ? theQMApp->getInputReader() : nullptr;
    return input != nullptr && (input->isKeyDown(OgreExt::KC_LSHIFT) || input->isKeyDown(OgreExt::KC_RSHIFT));
}
}

// The players' deploy flags belong to the battle that follows, not to the
// background battle: they survive its end.
void MainMenuModule::endBackgroundBattle()
{
    if (mBackgroundBattle == nullptr)
        return;
    bool deploying[TacticLevelModule::PLAYER_SLOTS];
    for (int player = 0; player < TacticLevelModule::PLAYER_SLOTS; ++player)
        deploying[player] = mBackgroundBattle->isDeployMode(player);
    static_cast<GameModule*>(mBackgroundBattle)->deactivate();
    for (int player = 0; player < TacticLevelModule::PLAYER_SLOTS; ++player)
        mBackgroundBattle->setDeployMode(player, deploying[player], false, false);
    mBackgroundBattle = nullptr;
}

void MainMenuModule::startNetworkBattle()
{
    TacticLevelModule* level = tacticLevel();
    if (level == nullptr || theNetClient == nullptr)
        return;
    TacticLevelModuleNetworkInfo info;
    copyNetworkInfo(info);
    level->setNetworkInfo(info);
    level->setMyPlayer(static_cast<int>(theNetClient->getLocalPlayerIndex()));
    if (info.getGameType() != PLANNER_GAME)
        return;
    setPlannerDeployFlags(*level);
    makePlannerBattleInfo();
}

// Every machine copies the same game: the start message has come, and the
// copy is one reading of the session, which no player's leaving splits.
void MainMenuModule::copyNetworkInfo(TacticLevelModuleNetworkInfo& info) const
{
    theNetClient->readAtOnce([&info] {
        NetGameDescription description;
        theNetClient->getGameDescription(description);
        info.setGameDescription(description);
        const std::size_t count = theNetClient->getPlayerCount();
        for (std::size_t i = 0; i < count; ++i)
            if (const NetPlayerInfoRef player = theNetClient->getPlayer(i))
                info._addPlayerDescription(static_cast<std::int32_t>(i), player->description);
    });
}

void MainMenuModule::setPlannerDeployFlags(TacticLevelModule& level) const
{
    for (int player = 0; player < TacticLevelModule::PLAYER_SLOTS; ++player)
        level.setDeployMode(player, theNetClient->isHumanPlayer(static_cast<std::size_t>(player)), false, false);
}

// Every machine must build the same battle: a dump read in place of the
// room's forces is only for the editor's tests of a battle.
void MainMenuModule::makePlannerBattleInfo()
{
    if (!isShiftDown())
        return;
    if (theQMApp == nullptr || !theQMApp->isEditorMode())
    {
        logWarning(NETWORK_BATTLE_START, "Shift is ignored outside the editor: the room's forces are played");
        return;
    }
    const AttributeRef battle = loadTree(NET_BATTLE_INFO);
    if (!battle)
    {
        logError(NETWORK_BATTLE_START, std::string("no battle in ") + NET_BATTLE_INFO);
        return;
    }
    theQMApp->getInterModuleData() = battle;
}
