/*
 * Answers questions about a network battle from the stored game description and the list of
 * players, with the game type deciding which answers exist. Where a value has no meaning for the
 * type, the base name and mission file come back empty and the frag limit 0, while the base player
 * throws. Weather and playing time also tell a cooperative game from an unknown type, which
 * throws. Player descriptions are kept by index, and the adding method grows the list that the
 * lookups check against.
 */
#include "TacticLevelModuleNetworkInfo.h"

#include "OgreExt/Exception.h"

namespace
{
constexpr int INFO_BAD_ARGUMENT = 9;
const char* const INFO_SOURCE = "TacticLevelModuleNetworkInfo.cpp - ";

// The noreturn mark lets the default branches below end in this call without a return value.
[[noreturn]] void throwUnknownGameType(const char* function)
{
    QM_THROW(INFO_BAD_ARGUMENT, "Unknown network game type", function);
}
}

std::string TacticLevelModuleNetworkInfo::getBaseName() const
{
    const int type = getGameType();
    return type == NGT_PLANNER || type == NGT_SIMULATOR ? mGameDescription.getMapName() : std::string();
}

std::string TacticLevelModuleNetworkInfo::getMissionFileName() const
{
    switch (getGameType())
    {
    case NGT_SIMULATOR:
        // Written with backslashes; TacticLevelModule::initFromNetworkInfo turns them into slashes
        // before it keeps the path.
        return SIMULATOR_MISSION;
    case NGT_COOPERATIVE:
        return mGameDescription.getMissionName();
    default:
        return std::string();
    }
}

bool TacticLevelModuleNetworkInfo::getWeatherParams(std::int32_t& timeOfDay, std::int32_t& weather) const
{
    switch (getGameType())
    {
    case NGT_PLANNER:
    case NGT_SIMULATOR:
        timeOfDay = mGameDescription.getTimeOfDayIndex();
        weather = mGameDescription.getWeatherIndex();
        return true;
    case NGT_COOPERATIVE:
        return false;
    default:
        throwUnknownGameType("TacticLevelModuleNetworkInfo::getWeatherParams");
    }
}

std::int32_t TacticLevelModuleNetworkInfo::getTimeToPlayInSeconds() const
{
    switch (getGameType())
    {
    case NGT_PLANNER:
    case NGT_SIMULATOR:
        return mGameDescription.getTimeLimitSeconds();
    case NGT_COOPERATIVE:
        return 0;
    default:
        throwUnknownGameType("TacticLevelModuleNetworkInfo::getTimeToPlayInSeconds");
    }
}

std::uint16_t TacticLevelModuleNetworkInfo::getFragLimit() const
{
    return getGameType() == NGT_SIMULATOR ? static_cast<std::uint16_t>(mGameDescription.getFragLimit()) : 0;
}

std::int32_t TacticLevelModuleNetworkInfo::getBasePlayer() const
{
    if (getGameType() != NGT_SIMULATOR)
        QM_THROW(INFO_BAD_ARGUMENT, "Only for simulator.",
                 std::string(INFO_SOURCE) + "TacticLevelModuleNetworkInfo::getBasePlayer");
    return mGameDescription.getNeutralBase() ? -1 : 0;
}

const NetPlayerDescription& TacticLevelModuleNetworkInfo::_getPlayerDescription(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mPlayers.size())
        QM_THROW(INFO_BAD_ARGUMENT, "Bad index.",
                 std::string(INFO_SOURCE) + "TacticLevelModuleNetworkInfo::_getPlayerDescription");
    return mPlayers[static_cast<std::size_t>(index)];
}

std::uint16_t TacticLevelModuleNetworkInfo::getPlayerTeam(std::int32_t index) const
{
    // The index check is left to _getPlayerDescription, whose exception passes through to the
    // caller.
    return static_cast<std::uint16_t>(_getPlayerDescription(index).team);
}

void TacticLevelModuleNetworkInfo::_addPlayerDescription(std::int32_t index, const NetPlayerDescription& description)
{
    // Must come before the cast below: -1 would turn into the largest size, adding 1 would wrap to
    // 0, and the resize would empty the list.
    if (index < 0)
        QM_THROW(INFO_BAD_ARGUMENT, "Bad index.",
                 std::string(INFO_SOURCE) + "TacticLevelModuleNetworkInfo::_addPlayerDescription");
    // With one player stored, index 3 resizes the list to 4 and leaves entries 1 and 2 empty, yet
    // getPlayerCount counts them. Growing may move the entries, so references from
    // _getPlayerDescription do not survive it.
    if (static_cast<std::size_t>(index) >= mPlayers.size())
        mPlayers.resize(static_cast<std::size_t>(index) + 1);
    // The payload reference is shared, not copied: the last holder frees it.
    mPlayers[static_cast<std::size_t>(index)] = description;
}
