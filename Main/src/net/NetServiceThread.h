#pragma once

#include "NetSessionProtocol.h"
#include "Thread.h"

#include <enet/enet.h>

#include <atomic>
#include <functional>
#include <memory>

// The one thread of a session object (NetSessionServer, NetSessionClient): it
// runs the object's turn, which services the ENet host and calls the handler,
// until a stop is requested.  Between turns that found nothing it waits on the
// host's socket and on a wake-up signal, so traffic, a stop or queued sends
// wake it at once.
//
// Senders on other threads only queue their blocks and call wake(): the next
// turn sends everything queued meanwhile in as few datagrams as ENet can
// pack.  Sending each block at once instead floods the receiver with tiny
// datagrams; its socket buffer overflows, and every lost datagram costs a
// retransmission time-out.
class NetServiceThread : public Thread
{
public:
    // turn returns true when it found work, so the next turn follows at once.
    NetServiceThread(ENetSocket socket, std::function<bool()> turn);
    ~NetServiceThread() override;

    // Safe from any thread, also after the thread has ended.  Cheap when a
    // wake-up is already pending.
    void wake();

    // Closing stops the thread and waits for it, which its own handler calls
    // cannot do: false (logged under `caller`) when called from the thread
    // itself; otherwise the thread (if any) has ended on return.
    static bool stopFromOutside(NetServiceThread* thread, const char* caller);

protected:
    std::int32_t run() override;
    void requestStop() override { wake(); }

private:
    void waitForWork();

    ENetSocket mSocket;
    int mWakeFd = -1;
    // Set by wake(), cleared before each turn: a sender whose block the coming
    // turn will see anyway need not signal again.
    std::atomic<bool> mWakePending{false};
    std::function<bool()> mTurn;
};

// Owns a packet that ENet handed over (received) or that was never queued.
struct NetPacketDeleter
{
    void operator()(ENetPacket* packet) const { enet_packet_destroy(packet); }
};
using NetPacketPtr = std::unique_ptr<ENetPacket, NetPacketDeleter>;

// ENet shrinks a peer's send window whenever round trips vary, and the
// window bounds reliable data too: a burst of blocks then crawls at one
// datagram per round trip although nothing is congested.  The game sends only
// reliable blocks of modest size, so the window stays at its full size on
// both ends (the setting travels to the remote peer).
inline void keepFullWindow(ENetPeer* peer)
{
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, 0, 0);
    peer->packetThrottle = ENET_PEER_DEFAULT_PACKET_THROTTLE;
}

// ENet buffers for a peer at most this much (a block above the layer's limit
// still arrives whole, so the receiver can see it and cut the sender off).
inline void limitHostBuffers(ENetHost* host)
{
    host->maximumPacketSize = 2 * NET_MAX_BLOCK_SIZE;
    host->maximumWaitingData = 4 * NET_MAX_BLOCK_SIZE;
}

// A flood must not keep a service thread from its handler calls forever.
constexpr int NET_MAX_EVENTS_PER_TURN = 1024;
// How long close() lets the other ends acknowledge the end of the session.
constexpr std::uint32_t NET_CLOSE_GRACE_MS = 200;

// The longest a service thread sleeps while nothing arrives: retransmissions
// and the objects' own deadlines are checked at this granularity.
constexpr std::uint32_t NET_SERVICE_WAIT_MS = 5;
