#pragma once

#include "NetHostInfo.h"
#include "NetStartupThread.h"
#include "TextConvert.h"

#include <cstdint>

class NetClient;

// Hosts a network game on a thread of its own: opens the session of
// theNetServer, then connects theNetClient to it once the server listens and
// the client has found it.  Ends as soon as the connection attempt has
// started (the result reaches the meeting room through the client's
// listeners), or when the server or the client is gone.  A server that cannot
// listen keeps it polling until the front end destroys the objects.
class HostInitializer : public NetStartupThread
{
public:
    static constexpr std::uint32_t POLL_MS = 100;

    ~HostInitializer() override { terminate(0); }

    // Before every start.  gameType: 0 planner, 1 simulator, 2 cooperative;
    // playerName is the current profile's name.
    void setup(const StringW& sessionName, std::uint32_t port, int gameType, const StringW& playerName);

protected:
    std::int32_t run() override;

private:
    bool openSession();
    bool prepareClient();
    static NetHostInfoRef findOwnServer(const NetClient& client, std::uint16_t port);

    StringW mSessionName;
    std::uint32_t mPort = 0;
    int mGameType = 0;
    StringW mPlayerName;
};

// The program's one host start.
extern HostInitializer theHostInitializer;
