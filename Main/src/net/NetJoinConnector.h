#pragma once

#include "NetStartupThread.h"
#include "TextConvert.h"

#include <cstddef>
#include <cstdint>

// Joins a network game on a thread of its own: connects theNetClient to one
// of the hosts its search found.  Ends as soon as the connection attempt has
// started; the client's listeners learn the result.
class NetJoinConnector : public NetStartupThread
{
public:
    ~NetJoinConnector() override { terminate(0); }

    // Before every start.  hostIndex: the row of the found hosts; port: the
    // client's port when the join was chosen; playerName: the current
    // profile's name.
    void setup(std::size_t hostIndex, std::uint32_t port, const StringW& playerName);

protected:
    std::int32_t run() override;

private:
    std::size_t mHostIndex = 0;
    std::uint32_t mPort = 0;
    StringW mPlayerName;
};

// The program's one join start.
extern NetJoinConnector theNetJoinConnector;
