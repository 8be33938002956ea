#include "TacticLevelModule.h"

#include "Log.h"
#include "NetClient.h"
#include "ResourceProvider.h"
#include "TacticLevelModuleNetworkInfo.h"

#include "OgreExt/Exception.h"

#include <algorithm>
#include <filesystem>

namespace
{
const char* const INIT_FROM_NETWORK = "TacticLevelModule::initFromNetworkInfo";
constexpr int UNKNOWN_GAME_TYPE = 4;

// Mission names of the game description are written with "\".
std::string slashedNetworkPath(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return std::filesystem::path(path).lexically_normal().generic_string();
}

// The cooperative mission's name comes from the host and is opened as a
// path: only a name inside the installation's data is taken.  A name the
// archives would hold passes; a relative path passes when, seen from the
// program's folder, it stays inside the data folder beside it.
bool isNetworkMissionInsideData(const std::string& name)
{
    if (isResourceNameInsideArchives(name))
        return true;
    const std::string path = slashedNetworkPath(name);
    if (path.empty() || path[0] == '/')
        return false;
    const std::string seen = (std::filesystem::path("/install/bin") / path).lexically_normal().generic_string();
    return seen.rfind("/install/data/", 0) == 0;
}
}

TacticLevelModuleNetworkInfo& TacticLevelModule::setNetworkInfo(const TacticLevelModuleNetworkInfo& info)
{
    if (!mNetworkInfo)
        mNetworkInfo = std::make_unique<TacticLevelModuleNetworkInfo>();
    *mNetworkInfo = info;
    return *mNetworkInfo;
}

void TacticLevelModule::deleteNetworkInfo()
{
    mNetworkInfo.reset();
}

bool TacticLevelModule::initFromNetworkInfo()
{
    mCooperative = false;
    if (!mNetworkInfo)
        return false;
    const std::string missionFile = mNetworkInfo->getMissionFileName();
    const std::string baseName = mNetworkInfo->getBaseName();
    const int gameType = mNetworkInfo->getGameType();
    // An unknown game type ends the activation below, under its own name.
    if (gameType == NGT_PLANNER || gameType == NGT_SIMULATOR)
        buildNetworkWeather();
    switch (gameType)
    {
    case NGT_PLANNER:
        mMyNation = 1;
        setMyPlayerFromClient();
        break;
    case NGT_SIMULATOR:
        mMapToLoad = baseName;
        mMissionToLoad = slashedNetworkPath(missionFile);
        mMyNation = 1;
        setMyPlayerFromClient();
        break;
    case NGT_COOPERATIVE:
        if (!loadCooperativeMission(missionFile))
            return false;
        break;
    default:
        QM_THROW(UNKNOWN_GAME_TYPE, "unknown network game type", INIT_FROM_NETWORK);
    }
    logNetworkPlayers();
    return true;
}

// Every machine builds the same weather from the host's settings, before
// the mission loads, so each draws from the synchronised table alike.
void TacticLevelModule::buildNetworkWeather()
{
    std::int32_t timeOfDay = 0;
    std::int32_t cloudiness = 0;
    if (!mNetworkInfo->getWeatherParams(timeOfDay, cloudiness))
        return;
    const float level = static_cast<float>(cloudiness);
    setWeather(51.0f - 16.5f * level, 21.0f - 6.5f * level, false, true, timeOfDay);
}

// The local player keeps its number when the client does not know it.
void TacticLevelModule::setMyPlayerFromClient()
{
    NetClient* client = theNetClient;
    if (client == nullptr)
        return;
    try
    {
        setMyPlayer(static_cast<int>(client->getLocalPlayerIndex()));
    }
    catch (const Ogre::Exception& error)
    {
        logError(INIT_FROM_NETWORK, error.getDescription());
    }
}

bool TacticLevelModule::loadCooperativeMission(const std::string& missionFile)
{
    if (!isNetworkMissionInsideData(missionFile))
    {
        logError(INIT_FROM_NETWORK, "The cooperative mission '" + missionFile +
                                        "' lies outside the game's data; the default battle is played");
        return false;
    }
    TLMissionInfo mission;
    mission.loadFromFile(isResourceNameInsideArchives(missionFile) ? missionFile : slashedNetworkPath(missionFile));
    if (!mission.missionName.empty())
    {
        mMapToLoad = mission.mapName;
        mMissionToLoad = mission.fileName;
        mMyNation = mission.nation == 0 ? 2 : mission.nation;
    }
    mCooperative = true;
    return true;
}

void TacticLevelModule::logNetworkPlayers()
{
    NetClient* client = theNetClient;
    if (client == nullptr)
        return;
    mPlayerCount = static_cast<std::int32_t>(client->getPlayerCount());
    mShell->logMissionMessage("=== PLAYERS ===");
    for (std::size_t index = 0; index < static_cast<std::size_t>(mPlayerCount); ++index)
    {
        if (const NetPlayerInfoRef player = client->getPlayer(index))
            mShell->logMissionMessage(utf16ToUtf8(player->name));
    }
}

bool TacticLevelModule::isHumanPlayer(int player) const
{
    if (mCooperative)
    {
        // The computer's side is player 1; the humans after it sit one
        // lower in the lobby's list.
        if (player == 1)
            return false;
        if (player > 1)
            --player;
    }
    if (!mNetworkInfo || player < 0 || static_cast<unsigned>(player) >= mNetworkInfo->getPlayerCount())
        return false;
    return !mNetworkInfo->getPlayerDescriptionAt(static_cast<unsigned>(player)).isAI;
}
