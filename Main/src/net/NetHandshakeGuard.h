#pragma once

#include "NetLogCounter.h"

#include <enet/enet.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

// Keeps ENet's own handshake from locking honest players out.  A stranger
// who sends connection requests and never acknowledges the server's answer
// holds an ENet slot for ENet's time-out (5 to 30 s) before the session
// layer ever hears of him; enough of them fill every slot, and ENet then
// ignores every request, an honest player's too.  The host therefore has
// NET_MAX_HANDSHAKES slots beyond NET_MAX_PEERS, a connection still in the
// handshake after NET_HANDSHAKE_TIMEOUT_MS is cut, and a request that finds
// no free slot makes room by cutting a handshake older than
// NET_HANDSHAKE_GRACE_MS: the oldest of the source that holds the most.
// When every handshake is younger, the request waits for ENet to repeat it.
// An honest client finishes within one round trip, well inside the grace,
// so strangers would have to fill every slot within the grace to keep it
// out.  Each source cut is logged once.
//
// NetSessionServer's, on its service thread under its mutex; the host must
// outlive it.
class NetHandshakeGuard
{
public:
    using Clock = std::chrono::steady_clock;

    explicit NetHandshakeGuard(ENetHost& host);

    // Each service turn: learns of new handshakes and cuts the expired.
    void sweep(Clock::time_point now);
    // For every datagram before ENet reads it (the intercept hook): a
    // connection request that would find no free slot makes room.
    void takeDatagram(const std::uint8_t* data, std::size_t size, const ENetAddress& from, Clock::time_point now);
    // The handshake time-out; takes effect at the next sweep.
    void setTimeout(std::uint32_t milliseconds) { mTimeoutMs = milliseconds; }

private:
    struct Handshake
    {
        bool tracked = false;
        enet_uint32 connectID = 0;
        Clock::time_point since;
    };

    void track(Clock::time_point now);
    bool hasFreeSlot() const;
    bool isKnownRequest(const ENetAddress& from, enet_uint32 connectID) const;
    ENetPeer* chooseVictim(Clock::time_point now) const;
    void cut(ENetPeer& peer, const char* why);

    ENetHost& mHost;
    std::vector<Handshake> mHandshakes;   // by the peer's slot
    std::uint32_t mTimeoutMs;
    std::set<enet_uint32> mLoggedSources;
    NetLogCounter mUnloggedSources;
};

// True for a datagram that opens an ENet connection (a connect command to no
// peer yet); its connect identifier as ENet keeps it.
bool readEnetConnectRequest(const std::uint8_t* data, std::size_t size, enet_uint32& connectID);

// Whether ENet keeps the peer in its handshake: the server answered its
// request and waits for the acknowledgement.
inline bool isInEnetHandshake(const ENetPeer& peer)
{
    return peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT;
}
