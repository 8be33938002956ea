/*
 * Joins a host by its row: setup stores the row, port and name, and run turns them into client
 * options before it hands the host to connect. The members have no lock, so setup must be done
 * before the thread starts.
 */
#include "NetJoinConnector.h"

#include "Log.h"
#include "NetClient.h"

#include <stdexcept>

NetJoinConnector theNetJoinConnector;

void NetJoinConnector::setup(std::size_t hostIndex, std::uint32_t port, const StringW& playerName)
{
    mHostIndex = hostIndex;
    mPort = port;
    mPlayerName = playerName;
}

std::int32_t NetJoinConnector::run()
{
    NetClient* client = theNetClient;
    if (client == nullptr)
        return 0;
    NetClientOptions options;
    // Fetched first so that options not changed below keep their values.
    client->getClientOptions(options);
    options.hostName.clear();
    options.playerName = mPlayerName;
    options.port = mPort;
    client->setClientOptions(options);

    NetHostInfoRef host;
    try
    {
        host = client->getFoundHost(mHostIndex);
    }
    catch (const std::out_of_range&)
    {
        // A new search may have emptied the list since the row was chosen.
        logError("NetJoinConnector::run", "No found host at row " + std::to_string(mHostIndex) + " of " +
                                              std::to_string(client->getFoundHostCount()) + "; not joining");
        return 0;
    }
    client->connect(host);
    return 0;
}
