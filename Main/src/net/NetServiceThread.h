#pragma once

#include "Thread.h"

#include <enet/enet.h>

#include <functional>
#include <memory>

// The one thread of a session object (NetSessionServer, NetSessionClient): it
// runs the object's turn, which services the ENet host and calls the handler,
// until a stop is requested.  Between turns that found nothing it waits on the
// host's socket, so traffic wakes it at once and a stop waits at most one
// wait period.
class NetServiceThread : public Thread
{
public:
    // turn returns true when it found work, so the next turn follows at once.
    NetServiceThread(ENetSocket socket, std::function<bool()> turn);
    ~NetServiceThread() override;

protected:
    std::int32_t run() override;

private:
    ENetSocket mSocket;
    std::function<bool()> mTurn;
};

// Owns a packet that ENet handed over (received) or that was never queued.
struct NetPacketDeleter
{
    void operator()(ENetPacket* packet) const { enet_packet_destroy(packet); }
};
using NetPacketPtr = std::unique_ptr<ENetPacket, NetPacketDeleter>;

// The longest a service thread sleeps while nothing arrives: retransmissions
// and the objects' own deadlines are checked at this granularity.
constexpr std::uint32_t NET_SERVICE_WAIT_MS = 5;
