#pragma once

#include "NetPlayerDescription.h"
#include "TextConvert.h"

#include <cstdint>
#include <memory>

// One player of a network session, human or computer.  The server keeps the
// list that numbers and admits players; every client keeps its own copy from
// the server's messages.  Shared between the list and whoever is handed a
// record; writers hold the owner's lock.
struct NetPlayerInfo
{
    std::uint32_t number = 0;     // 0..7, the key every message uses
    std::uint32_t playerId = 0;   // the session layer's id; made up for a computer player
    StringW name;
    bool ready = false;
    std::uint32_t ping = 0;       // milliseconds, last measured round trip
    NetPlayerDescription description;
};

using NetPlayerInfoRef = std::shared_ptr<NetPlayerInfo>;
