// The session layer's cost over bare ENet: one client's blocks relayed by the
// server to two other clients.  The layer adds a service thread per end, a
// mutex around every ENet call, a hand-over of each block to the handler and a
// flush per send; the bare run services the same four ENet hosts from one
// thread with none of that.  Compare the two times (the layer is meant to
// stay within twice the bare time).

#include "NetSessionClient.h"
#include "NetSessionServer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace
{
constexpr int BLOCKS = 10000;
constexpr std::size_t BLOCK_SIZE = 100;

ENetAddress loopback(std::uint16_t port)
{
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    return address;
}

// Counts blocks and connection outcomes; the benchmark waits on it.  Only
// reaching the awaited count wakes the waiter, so the count itself costs
// the handler no more than the bare run's counting.
class Counter : public NetSessionClientHandler
{
public:
    void onHostFound(const NetFoundHost&) override {}
    void onSearchComplete() override {}
    void onConnectComplete(const NetConnectResult& result) override
    {
        if (result.success)
            bump(connected);
    }
    void onReceive(const std::uint8_t*, std::size_t) override { bump(blocks); }
    void onSessionTerminated(NetTerminateReason) override {}

    void waitUntil(const std::atomic<int>& value, int target)
    {
        std::unique_lock<std::mutex> lock(mLock);
        mTarget = target;
        mChanged.wait(lock, [&] { return value.load() >= target; });
    }
    std::atomic<int> connected{0};
    std::atomic<int> blocks{0};

private:
    void bump(std::atomic<int>& value)
    {
        if (++value < mTarget.load())
            return;
        std::lock_guard<std::mutex> lock(mLock);
        mChanged.notify_all();
    }
    std::mutex mLock;
    std::condition_variable mChanged;
    std::atomic<int> mTarget{0};
};

// Relays every block of the sender to the two receivers.
class Relay : public NetSessionServerHandler
{
public:
    std::uint32_t onIndicateConnect(const StringW&, bool) override { return 0; }
    void onCreatePlayer(NetPlayerId player, const StringW& name) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (name == u"sender")
            mSender = player;
        else
            mReceivers.push_back(player);
    }
    void onDestroyPlayer(NetPlayerId) override {}
    void onReceive(NetPlayerId player, const std::uint8_t* data, std::size_t size) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (player != mSender)
            return;
        for (NetPlayerId receiver : mReceivers)
            server->sendTo(receiver, data, size);
    }
    bool onEnumHostsQuery() override { return true; }

    NetSessionServer* server = nullptr;

private:
    std::mutex mLock;
    NetPlayerId mSender = 0;
    std::vector<NetPlayerId> mReceivers;
};

bool join(NetSessionClient& client, Counter& counter, const StringW& name, std::uint16_t port)
{
    if (client.initialize() != NetResult::Ok)
        return false;
    client.setPlayerName(name);
    if (client.connect(NetAddress(loopback(port))) != NetResult::Ok)
        return false;
    counter.waitUntil(counter.connected, 1);
    return true;
}

void BM_LayerRelay(benchmark::State& state)
{
    Relay relay;
    NetSessionServer server(relay);
    relay.server = &server;
    if (server.host(0, u"bench", NetDescriptionBytes{}) != NetResult::Ok)
    {
        state.SkipWithError("cannot host");
        return;
    }
    Counter receiverA, receiverB, sender;
    NetSessionClient clientA(receiverA), clientB(receiverB), source(sender);
    if (!join(clientA, receiverA, u"a", server.getPort()) || !join(clientB, receiverB, u"b", server.getPort())
        || !join(source, sender, u"sender", server.getPort()))
    {
        state.SkipWithError("cannot connect");
        return;
    }
    const std::vector<std::uint8_t> block(BLOCK_SIZE, 0x5A);
    int expected = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < BLOCKS; ++i)
            source.send(block.data(), block.size());
        expected += BLOCKS;
        receiverA.waitUntil(receiverA.blocks, expected);
        receiverB.waitUntil(receiverB.blocks, expected);
    }
    state.SetItemsProcessed(state.iterations() * BLOCKS);
}

// Four bare ENet hosts serviced in turn by this thread.
struct BareSession
{
    ENetHost* server = nullptr;
    ENetHost* ends[3] = {};      // sender, receiver a, receiver b
    ENetPeer* senderPeer = nullptr;
    ENetPeer* serverSide[3] = {};
    int received[3] = {};

    bool open()
    {
        ENetAddress any{};
        any.host = ENET_HOST_ANY;
        server = enet_host_create(&any, 8, 1, 0, 0);
        if (!server)
            return false;
        const ENetAddress to = loopback(server->address.port);
        for (ENetHost*& end : ends)
        {
            end = enet_host_create(nullptr, 1, 1, 0, 0);
            if (!end)
                return false;
            // Connect one at a time, so the server's peers come in a known order.
            ENetPeer* peer = enet_host_connect(end, &to, 1, 0);
            if (&end == &ends[0])
                senderPeer = peer;
            int connectedBoth = 0;
            for (int turn = 0; connectedBoth < 2 && turn < 100000; ++turn)
                connectedBoth += service(ENET_EVENT_TYPE_CONNECT, &end - ends);
            if (connectedBoth < 2)
                return false;
        }
        return true;
    }
    // Services every host once; relays the sender's blocks; counts events of
    // type watch (CONNECT on the server side records the peer of end index).
    int service(ENetEventType watch = ENET_EVENT_TYPE_NONE, long connecting = -1)
    {
        int seen = 0;
        ENetEvent event;
        while (enet_host_service(server, &event, 0) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_CONNECT && connecting >= 0)
                serverSide[connecting] = event.peer;
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                ENetPacket* copy = enet_packet_create(event.packet->data, event.packet->dataLength,
                                                      ENET_PACKET_FLAG_RELIABLE);
                enet_peer_send(serverSide[1], 0, copy);
                enet_peer_send(serverSide[2], 0, copy);
                enet_packet_destroy(event.packet);
            }
            seen += event.type == watch ? 1 : 0;
        }
        for (int i = 0; i < 3; ++i)
        {
            while (ends[i] && enet_host_service(ends[i], &event, 0) > 0)
            {
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    ++received[i];
                    enet_packet_destroy(event.packet);
                }
                seen += event.type == watch ? 1 : 0;
            }
        }
        return seen;
    }
    ~BareSession()
    {
        for (ENetHost* end : ends)
        {
            if (end)
                enet_host_destroy(end);
        }
        if (server)
            enet_host_destroy(server);
    }
};

void BM_BareEnetRelay(benchmark::State& state)
{
    ensureEnetInitialized();
    BareSession session;
    if (!session.open())
    {
        state.SkipWithError("cannot connect bare hosts");
        return;
    }
    const std::vector<std::uint8_t> block(BLOCK_SIZE, 0x5A);
    int expected = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < BLOCKS; ++i)
        {
            enet_peer_send(session.senderPeer, 0,
                           enet_packet_create(block.data(), block.size(), ENET_PACKET_FLAG_RELIABLE));
        }
        expected += BLOCKS;
        while (session.received[1] < expected || session.received[2] < expected)
            session.service();
    }
    state.SetItemsProcessed(state.iterations() * BLOCKS);
}
}

BENCHMARK(BM_LayerRelay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareEnetRelay)->Unit(benchmark::kMillisecond)->UseRealTime();
