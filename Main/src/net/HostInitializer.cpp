#include "HostInitializer.h"

#include "Log.h"
#include "NetClient.h"
#include "NetServer.h"

#include <stdexcept>

HostInitializer theHostInitializer;

namespace
{
const char* const FUNCTION = "HostInitializer::run";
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
        if (server->isListening() && client->getFoundHostCount() > 0)
        {
            logInfo(FUNCTION, "Connecting to local server");
            try
            {
                client->connect(client->getFoundHost(0));
                return 0;
            }
            catch (const std::out_of_range&)
            {
                // A new search emptied the list meanwhile: wait for its answer.
            }
        }
        logInfo(FUNCTION, "Waiting for connection");
        wait(POLL_MS);
    }
    return 0;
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
    options.hostName = u"127.0.0.1";
    // With port 0 the session took a free port, and a search needs to know
    // which: our session layer has no name server to ask.
    options.port = mPort != 0 ? mPort : server->getPort();
    client->setClientOptions(options);
    client->setLocalToken(server->getLocalToken());

    logInfo(FUNCTION, "Enumerating hosts");
    client->enumerateHosts();
    return true;
}
