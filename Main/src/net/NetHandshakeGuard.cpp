/*
 * Watches which ENet slots are still in the handshake and cuts connections that linger there. Both
 * sweep and takeDatagram rely on track to bring the records in line with ENet's peers; sweep then
 * cuts by age, takeDatagram only when a new request finds the slots full. The records and the
 * host's peer array share one index. Each cut goes through cut, which drops the record, limits the
 * log lines and frees the slot.
 */
#include "NetHandshakeGuard.h"

#include "Log.h"
#include "NetAddress.h"
#include "NetSessionProtocol.h"

#include <enet/protocol.h>

#include <cstring>
#include <map>
#include <string>

namespace
{
// The cast wraps after about 49.7 days, which NetLogCounter's unsigned difference allows for.
std::uint32_t millisecondsOf(NetHandshakeGuard::Clock::time_point time)
{
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}
}

bool readEnetConnectRequest(const std::uint8_t* data, std::size_t size, enet_uint32& connectID)
{
    enet_uint16 field = 0;
    if (size < sizeof(field))
        return false;
    // Copied, not cast, because the bytes may not be aligned for a 16-bit read.
    std::memcpy(&field, data, sizeof(field));
    const enet_uint16 peerID = ENET_NET_TO_HOST_16(field);
    // The layer never compresses, and ENet drops a compressed datagram it cannot inflate.
    const unsigned flags = ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK;
    // The peer number shares its word with flag and session bits. Once these are masked off, a
    // request to no peer yet has the maximum number: 0x8FFF is such a request with the sent-time
    // flag set.
    if ((peerID & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0 ||
        (peerID & ~flags) != static_cast<unsigned>(ENET_PROTOCOL_MAXIMUM_PEER_ID))
        return false;
    // The header is 4 bytes with the sent time and 2 without; the connect command follows
    // directly.
    const std::size_t header =
        (peerID & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? sizeof(ENetProtocolHeader) : sizeof(enet_uint16);
    ENetProtocolConnect connect;
    if (size < header + sizeof(connect))
        return false;
    std::memcpy(&connect, data + header, sizeof(connect));
    if ((connect.header.command & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
        return false;
    // Left in network byte order, as ENet stores it in the peer, so isKnownRequest can compare the
    // two directly.
    connectID = connect.connectID;
    return true;
}

// One record for each slot, sized once: the host's peerCount must not change afterwards.
NetHandshakeGuard::NetHandshakeGuard(ENetHost& host)
    : mHost(host), mHandshakes(host.peerCount), mTimeoutMs(NET_HANDSHAKE_TIMEOUT_MS)
{
}

void NetHandshakeGuard::sweep(Clock::time_point now)
{
    // Goes first, so a slot reused since the last turn gets a new date and is not cut for its
    // predecessor's age.
    track(now);
    const auto timeout = std::chrono::milliseconds(mTimeoutMs);
    for (std::size_t slot = 0; slot < mHandshakes.size(); ++slot)
    {
        if (mHandshakes[slot].tracked && now - mHandshakes[slot].since >= timeout)
            cut(mHost.peers[slot], "did not finish ENet's handshake in time");
    }
}

void NetHandshakeGuard::takeDatagram(const std::uint8_t* data, std::size_t size, const ENetAddress& from,
                                     Clock::time_point now)
{
    enet_uint32 connectID = 0;
    if (!readEnetConnectRequest(data, size, connectID))
        return;
    track(now);
    // A repeated request is one ENet already holds a slot for.
    if (hasFreeSlot() || isKnownRequest(from, connectID))
        return;
    // Null when every handshake is within its grace; nothing is cut then.
    if (ENetPeer* victim = chooseVictim(now))
        cut(*victim, "made room for a newer connection");
}

// New handshakes are dated when first seen: in the sweep, or before the next
// request is read, which is as soon as it can matter.
void NetHandshakeGuard::track(Clock::time_point now)
{
    for (std::size_t slot = 0; slot < mHandshakes.size(); ++slot)
    {
        const ENetPeer& peer = mHost.peers[slot];
        Handshake& handshake = mHandshakes[slot];
        // A different connect identifier means the slot was reused between two calls, so its time
        // starts again; the same one keeps its first date.
        if (!isInEnetHandshake(peer))
            handshake.tracked = false;
        else if (!handshake.tracked || handshake.connectID != peer.connectID)
            handshake = {true, peer.connectID, now};
    }
}

bool NetHandshakeGuard::hasFreeSlot() const
{
    for (std::size_t slot = 0; slot < mHost.peerCount; ++slot)
    {
        if (mHost.peers[slot].state == ENET_PEER_STATE_DISCONNECTED)
            return true;
    }
    return false;
}

// Without this test, each repeat of a request in a full host would cost another connection its
// slot.
bool NetHandshakeGuard::isKnownRequest(const ENetAddress& from, enet_uint32 connectID) const
{
    for (std::size_t slot = 0; slot < mHost.peerCount; ++slot)
    {
        const ENetPeer& peer = mHost.peers[slot];
        if (peer.state != ENET_PEER_STATE_DISCONNECTED && peer.address.host == from.host &&
            peer.address.port == from.port && peer.connectID == connectID)
            return true;
    }
    return false;
}

// A source with many handshakes is more likely a stranger than one with a
// single one, which is how an honest player connects; a handshake within
// its grace may be an honest one still on its way.
ENetPeer* NetHandshakeGuard::chooseVictim(Clock::time_point now) const
{
    const Clock::time_point graceStart = now - std::chrono::milliseconds(NET_HANDSHAKE_GRACE_MS);
    std::map<enet_uint32, std::size_t> countBySource;
    for (std::size_t slot = 0; slot < mHandshakes.size(); ++slot)
    {
        // Young handshakes count towards their source's total, though the grace keeps them from
        // being chosen.
        if (mHandshakes[slot].tracked)
            ++countBySource[mHost.peers[slot].address.host];
    }
    std::size_t victim = mHandshakes.size();
    std::size_t victimCount = 0;
    for (std::size_t slot = 0; slot < mHandshakes.size(); ++slot)
    {
        const Handshake& handshake = mHandshakes[slot];
        if (!handshake.tracked || handshake.since > graceStart)
            continue;
        const std::size_t count = countBySource[mHost.peers[slot].address.host];
        // With source A holding handshakes 3 s and 2 s old and source B one of 4 s, A's 3 s one is
        // chosen: the count decides first, age only between equal counts.
        if (victim == mHandshakes.size() || count > victimCount ||
            (count == victimCount && handshake.since < mHandshakes[victim].since))
        {
            victim = slot;
            victimCount = count;
        }
    }
    return victim < mHandshakes.size() ? &mHost.peers[victim] : nullptr;
}

void NetHandshakeGuard::cut(ENetPeer& peer, const char* why)
{
    // The pointer difference is the slot, so the peer must belong to mHost.
    mHandshakes[static_cast<std::size_t>(&peer - mHost.peers)].tracked = false;
    const enet_uint32 source = peer.address.host;
    // The limit keeps the set from growing with every new address; beyond it, cuts are only
    // counted and reported as a sum.
    if (mLoggedSources.count(source) == 0 && mLoggedSources.size() < NET_LOGGED_HANDSHAKE_SOURCES)
    {
        mLoggedSources.insert(source);
        ENetAddress address = peer.address;
        address.port = 0;
        logWarning("NetHandshakeGuard::cut",
                   "cutting connections from " + utf16ToUtf8(NetAddress(address).getHostName()) + " that " + why +
                       "; later ones from that address are not logged");
    }
    else if (mLoggedSources.count(source) == 0)
    {
        if (const std::uint32_t count = mUnloggedSources.add(millisecondsOf(Clock::now())))
            logWarning("NetHandshakeGuard::cut", "cut " + std::to_string(count) +
                                                     " more unfinished connections from addresses not named");
    }
    // Resets the peer at once without waiting for an answer, so the request about to be read finds
    // the slot free.
    enet_peer_disconnect_now(&peer, NET_DISCONNECT_PLAIN);
}
