#pragma once

// Pieces of a network battle on the loopback address, shared by the level's
// network tests, the lock-step peer and the network cycle's benchmark.

#include "NetClient.h"
#include "NetClientTestSupport.h"
#include "NetJoinConnector.h"
#include "TacticLevelModule.h"
#include "TacticLevelModuleNetworkInfo.h"

#include "OgreExt/ResourceLookup.h"

#include <OgreResourceGroupManager.h>

#include <cstdint>

// The shipped missions as an archive of the game while it lives.
class SampleMissionArchive
{
public:
    SampleMissionArchive() { OgreExt::addCommonArchiveEx(PATH, "FileSystem"); }
    ~SampleMissionArchive()
    {
        Ogre::ResourceGroupManager::getSingleton().removeResourceLocation(PATH, OgreExt::COMMON_RESOURCE_GROUP);
    }
    SampleMissionArchive(const SampleMissionArchive&) = delete;
    SampleMissionArchive& operator=(const SampleMissionArchive&) = delete;

private:
    static constexpr const char* PATH = QM_DATA_DIR "/arch0000/missions";
};

// The guest's part of the lobby: finds the host's server on this machine and
// joins it under `name`.  False when it was not found or did not let him in.
inline bool joinOnLoopback(NetClient& guest, std::uint32_t port, const StringW& name)
{
    guest.getSession().setSearchTiming(2, 50, 100);
    NetClientOptions options;
    guest.getClientOptions(options);
    options.hostName = u"127.0.0.1";
    options.port = port;
    guest.setClientOptions(options);
    guest.enumerateHosts();
    if (!clienttest::eventually([&] { return guest.getFoundHostCount() == 1; }))
        return false;
    NetJoinConnector connector;
    connector.setup(0, port, name);
    return connector.restart() && clienttest::eventually([&] { return guest.getLocalPlayer() != nullptr; });
}

// What the front end hands the battle when the start message comes: the
// lobby's game and players, and this machine's player.
inline void handOverToBattle(TacticLevelModule& level, const NetClient& client)
{
    NetGameDescription description;
    client.getGameDescription(description);
    TacticLevelModuleNetworkInfo info;
    info.setGameDescription(description);
    for (std::size_t i = 0; i < client.getPlayerCount(); ++i)
        info._addPlayerDescription(static_cast<std::int32_t>(i), client.getPlayer(i)->description);
    level.setNetworkInfo(info);
    level.setMyPlayer(static_cast<int>(client.getLocalPlayerIndex()));
}
