#include "HostInitializer.h"

#include "Log.h"
#include "NetClient.h"
#include "NetServer.h"

#include <stdexcept>

HostInitializer theHostInitializer;

namespace
{
const char* const FUNCTION = "HostInitializer::run";
// The host's own client finds and joins the session on this machine.
const char* const OWN_SERVER_HOST = "127.0.0.1";
}

void HostInitializer::setup(const StringW& sessionName, std::uint32_t port, int gameType,
                            const StringW& playerName)
{
    mSessionName = sessionName;
    mPort = port;
    mGameType = gameType;
    mPlayerName = playerName;
}

std::int32_t HostInitializer::run()
{
    if (!openSession() || !prepareClient())
        return 0;
    while (!isStopRequested())
    {
        NetServer* server = theNetServer;
        NetClient* client = theNetClient;
        if (server == nullptr || client == nullptr)
            return 0;
        if (server->isListening())
        {
            if (const NetHostInfoRef own = findOwnServer(*client, server->getPort()))
            {
                logInfo(FUNCTION, "Connecting to local server");
                client->connect(own);
                return 0;
            }
        }
        logInfo(FUNCTION, "Waiting for connection");
        wait(POLL_MS);
    }
    return 0;
}

// The client presents the server's token: it goes only to the server's own
// address, never to whichever answer happens to be listed first.
NetHostInfoRef HostInitializer::findOwnServer(const NetClient& client, std::uint16_t port)
{
    ENetAddress own{};
    enet_address_set_host_ip(&own, OWN_SERVER_HOST);
    own.port = port;
    const NetAddress expected(own);
    for (std::size_t index = 0;; ++index)
    {
        NetHostInfoRef host;
        try
        {
            host = client.getFoundHost(index);
        }
        catch (const std::out_of_range&)
        {
            // The end of the list, or a new search emptied it: wait for its answer.
            return nullptr;
        }
        if (host->hostAddress == expected)
            return host;
    }
}

bool HostInitializer::openSession()
{
    NetServer* server = theNetServer;
    if (server == nullptr)
        return false;
    logInfo(FUNCTION, "Setting server options");
    NetServerOptions options;
    server->getServerOptions(options);
    options.sessionName = mSessionName;
    options.port = mPort;
    server->setServerOptions(options);

    logInfo(FUNCTION, "Setting game description");
    NetGameDescription description;
    description.setGameType(mGameType);
    server->setGameDescription(description);

    logInfo(FUNCTION, "Listening");
    server->listen();
    return true;
}

bool HostInitializer::prepareClient()
{
    NetServer* server = theNetServer;
    NetClient* client = theNetClient;
    if (server == nullptr || client == nullptr)
        return false;
    logInfo(FUNCTION, "Setting client options");
    NetClientOptions options;
    client->getClientOptions(options);
    options.playerName = mPlayerName;
    options.hostName = utf8ToUtf16(OWN_SERVER_HOST);
    // With port 0 the session took a free port, and a search needs to know
    // which: our session layer has no name server to ask.
    options.port = mPort != 0 ? mPort : server->getPort();
    client->setClientOptions(options);
    client->setLocalToken(server->getLocalToken());

    logInfo(FUNCTION, "Enumerating hosts");
    client->enumerateHosts();
    return true;
}
