#include "SLMainAI.h"

#include "Log.h"
#include "SLDateTime.h"
#include "SLLevelHost.h"
#include "SLMessageManager.h"
#include "SLPlayer.h"
#include "ScriptManager.h"

#include <exception>

namespace
{
const char* const END_CHECK = "SLMainAI::checkOnEnd";
const char* const NO_DEFEAT = "NoDefeat";
const char* const USA_DEFEAT = "IDS_MainUSADefeatCondition";
const char* const JAPAN_DEFEAT = "IDS_MainJapanDefeatCondition";
const char* const USA_VICTORY = "IDS_MainUSAVictoryCondition";
const char* const JAPAN_VICTORY = "IDS_MainJapanVictoryCondition";
const char* const DEFAULT_DEFEAT = "IDS_DefaultDefeatCondition";
const char* const DEFAULT_VICTORY = "IDS_DefaultVictoryCondition";
const char* const MUSIC = "Loader.Media.BackgroundMusic.";
const char* const CREDITS = "Credits";

// The music of a fixed end key; empty for a key that changes no music.
std::string endMusic(const std::string& key)
{
    if (key == USA_VICTORY || key == DEFAULT_VICTORY)
        return "USA_Win";
    if (key == JAPAN_VICTORY)
        return "JAP_Win";
    if (key == USA_DEFEAT)
        return "USA_Lose";
    if (key == JAPAN_DEFEAT)
        return "JAP_Lose";
    return std::string();
}
}

void SLMainAI::runDay()
{
    checkOnEnd();
    if (mTasksDailyStep)
        mTasksDailyStep();
}

void SLMainAI::checkOnEnd()
{
    // A decided war stays decided: a zone changing hands afterwards (every
    // player hears of it) must not show the end a second time.
    if (!mIsInit || mGameOver || SLLevelHost::get()->isMissionMode())
        return;
    // Every player is asked even after a decided one: two sides beaten on
    // one day both see their text, and the last music stays.
    for (const auto& [id, player] : mPlayers)
    {
        std::string key = askDefeatCondition(*player);
        if (key != NO_DEFEAT)
            endWar(*player, std::move(key));
    }
}

std::string SLMainAI::askDefeatCondition(const SLPlayer& player) const
{
    const std::string& function = player.getDefeatCondition();
    const std::string who = "player '" + getPlayerName(player.getId()) + "'";
    if (function.empty())
    {
        logError(END_CHECK, who + " has no defeat condition: taken as no defeat");
        return NO_DEFEAT;
    }
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    const ScriptContextRef context = scripts != nullptr ? scripts->getCurrentContext() : ScriptContextRef();
    if (!context)
        return NO_DEFEAT;
    try
    {
        const LuaObject callee = context->getGlobal(function);
        LuaObject result;
        // Only a text is an end key: a table or nothing would read as an
        // empty key and end the war by mistake.
        if (callee.isFunction() && context->callFunctionForResult(result, callee) == 0 && result.isString())
            return result.getString();
    }
    catch (const std::exception& error)
    {
        logError(END_CHECK, who + ": the defeat condition '" + function + "' failed: " + error.what());
        return NO_DEFEAT;
    }
    logError(END_CHECK, who + ": the defeat condition '" + function + "' is no function, failed or gave no text: "
                            + "taken as no defeat");
    return NO_DEFEAT;
}

void SLMainAI::endWar(const SLPlayer& player, std::string key)
{
    mGameOver = true;
    if (theSLDateTime != nullptr)
        theSLDateTime->pauseKeepingTime();
    SLLevelHost* host = SLLevelHost::get();
    const bool local = player.getId() == mMyPlayerId;
    // The default key's music follows the beaten side's name.
    std::string music;
    if (key == DEFAULT_DEFEAT)
    {
        const bool usa = getPlayerName(player.getId()) == "usa";
        music = local ? (usa ? "USA_Lose" : "JAP_Lose") : (usa ? "JAP_Win" : "USA_Win");
    }
    if (!local)
    {
        // The opponent's defeat is the local player's victory.
        const std::string victory = key == JAPAN_DEFEAT     ? USA_VICTORY
                                    : key == USA_DEFEAT     ? JAPAN_VICTORY
                                    : key == DEFAULT_DEFEAT ? DEFAULT_VICTORY
                                                            : std::string();
        if (!victory.empty())
        {
            key = victory;
            host->requestMainMenuPage(CREDITS);
        }
    }
    if (music.empty())
        music = endMusic(key);
    if (!music.empty())
        host->setMusicPlaylist(MUSIC + music);
    if (theSLMessageManager != nullptr)
        theSLMessageManager->showEndMessage(host->getLongText(key));
}
