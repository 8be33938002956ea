#include "NetClientTestSupport.h"

#include "NetSessionServer.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>

using namespace clienttest;

namespace
{
// A client connected over loopback to a bare session server that plays a
// faulty or hostile host: it sends whatever the test gives it, in order.
class HostileHost
{
public:
    HostileHost()
    {
        client.addListener(&listener);
        EXPECT_EQ(NetResult::Ok, server.host(0, u"Hostile session", nettest::makeDescription(5)));
        client.connect(hostAt(server.getPort()));
        EXPECT_TRUE(recorder.waitForCount(nettest::ServerEvent::Create, 1));
        EXPECT_TRUE(listener.waitFor([&] { return !listener.connectResults.empty(); }));
        player = recorder.playerNamed(u"Default player");
    }
    ~HostileHost() { server.close(); }

    void send(const NetMessage& message)
    {
        const Bytes block = encodeMessage(message);
        server.sendTo(player, block.data(), block.size());
    }
    void send(const Bytes& block) { server.sendTo(player, block.data(), block.size()); }
    // The blocks travel in order: once the client has heard this, it has
    // handled everything sent before.
    bool sendMarkerAndWait()
    {
        const int seen = listener.read<int>([&] { return listener.gameDescriptionChanges; });
        send(NetMsgGameDescription());
        return listener.waitFor([&] { return listener.gameDescriptionChanges > seen; }, 60000);
    }
    void createPlayers(std::uint32_t count)
    {
        for (std::uint32_t number = 0; number < count; ++number)
        {
            NetMsgPlayerCreated created;
            created.number = number;
            created.playerId = 100 + number;
            created.name = u"P";
            send(created);
        }
    }
    void relay(std::uint32_t cycle, std::int32_t pos)
    {
        NetDataPacket packet = command(cycle, 3, static_cast<std::uint8_t>(pos));
        packet.pos = pos;
        send(packet);
    }
    void closeCycle(std::uint32_t cycle, std::uint32_t packets) { send(cycleEnd(cycle, packets)); }
    // Runs cycles as the tactical level does while they are ready.
    std::size_t runReadyCycles()
    {
        std::size_t cycles = 0;
        while (client.isPlaying() && client.isCycleReady())
        {
            client.processMessages();
            client.endCycle();
            ++cycles;
        }
        return cycles;
    }
    std::size_t commandsRun()
    {
        return listener.read<std::size_t>([&] { return listener.ran.size(); });
    }

    nettest::ServerRecorder recorder;
    NetSessionServer server{recorder};
    // Outlives the client, whose threads may be telling it something until
    // the client's destructor has returned.
    RecordingListener listener{&client};
    NetClient client;
    NetPlayerId player = 0;
};

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}

// The window of cycles times the per-cycle count still let a host make a
// client keep hundreds of megabytes; the packets of the cycles not yet played
// share one budget.  What fits runs; the cycle the budget cut off waits.
TEST(NetClientHostileHost, packetsOfTheCyclesNotYetPlayedShareOneBudget)
{
    struct Case
    {
        const char* name;
        std::uint32_t cycles;
        std::uint32_t players;
        std::uint32_t packetsPerPlayer;
    };
    const Case cases[] = {
        {"every kept cycle full for eight players", NetClient::MAX_CYCLES_AHEAD + 1, 8,
         NetClient::MAX_PACKETS_PER_PLAYER},
        {"one cycle full for eight players", 1, 8, NetClient::MAX_PACKETS_PER_PLAYER},
        {"every kept cycle with eight commands a player", NetClient::MAX_CYCLES_AHEAD + 1, 8, 8},
        {"a busy honest game", NetClient::MAX_CYCLES_AHEAD + 1, 8, 2},
        {"two players", NetClient::MAX_CYCLES_AHEAD + 1, 2, 1},
    };
    const std::size_t budgetPackets = NetClient::MAX_HELD_BYTES / NetClient::HELD_BYTES_PER_PACKET;
    LogLines log;
    EngineLogs logs;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        HostileHost host;
        host.createPlayers(c.players);
        host.send(NetMsgStartPlaying());
        ASSERT_TRUE(host.sendMarkerAndWait());
        const std::size_t heapBefore = heapInUse();
        const std::uint32_t perCycle = c.players * c.packetsPerPlayer;
        for (std::uint32_t cycle = 0; cycle < c.cycles; ++cycle)
        {
            for (std::uint32_t pos = 0; pos < perCycle; ++pos)
                host.relay(cycle, static_cast<std::int32_t>(pos));
            host.closeCycle(cycle, perCycle);
        }
        ASSERT_TRUE(host.sendMarkerAndWait());
        const std::size_t heapGrowth = heapInUse() - std::min(heapInUse(), heapBefore);
        // The heap is the whole process's: the hostile host's side of the
        // link shares it and may still hold packets the client has not
        // acknowledged when the marker comes back, more of them on a loaded
        // machine.  A client without the budget would hold hundreds of
        // megabytes here.
        EXPECT_LE(heapGrowth, NetClient::MAX_HELD_BYTES + (2u << 20)) << "bytes held after the flood";

        const std::size_t sent = static_cast<std::size_t>(perCycle) * c.cycles;
        const std::size_t held = std::min(sent, budgetPackets);
        const std::size_t fullCycles = std::min<std::size_t>(held / perCycle, c.cycles);
        EXPECT_EQ(fullCycles, host.runReadyCycles());
        EXPECT_EQ(fullCycles * perCycle, host.commandsRun());
        EXPECT_EQ(held < sent, log.contains("dropped: the cycles not yet played hold"));
    }
}

// A host that sends what the client drops, as fast as it can, gets a few
// lines a second of each kind, not one per packet.
TEST(NetClientHostileHost, floodOfDroppedAndUnreadableBlocksLogsAFewLinesASecond)
{
    LogLines log;
    EngineLogs logs;
    HostileHost host;
    host.createPlayers(2);
    host.send(NetMsgStartPlaying());
    ASSERT_TRUE(host.sendMarkerAndWait());
    log.clear();
    NetMsgChat chat;
    chat.number = 5;
    chat.text = u"Who?";
    const Bytes chatFromNobody = encodeMessage(chat);
    constexpr int FLOOD = 5000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < FLOOD; ++i)
    {
        host.relay(NetClient::MAX_CYCLES_AHEAD + 1 + static_cast<std::uint32_t>(i), i);   // beyond the window
        host.relay(0, 7);                                                                 // the same position again
        host.send(hexBytes("63 00"));                                                     // a type nobody knows
        host.send(encodeMessage(NetMsgEndClientCycle()));                                 // one only servers read
        host.send(chatFromNobody);
    }
    ASSERT_TRUE(host.sendMarkerAndWait());
    const std::vector<std::string> lines = log.lines();
    // Each kind: the first at once, then at most one count a second.
    const std::size_t mostPerKind = 2 + static_cast<std::size_t>(secondsSince(start));
    const char* const kinds[] = {"dropped: the current cycle is", "Already have message with this pos",
                                 "failed to restore message", "doesn't know how to handle it",
                                 "Can't find player"};
    for (const char* kind : kinds)
    {
        SCOPED_TRACE(kind);
        EXPECT_GE(countLinesWith(lines, kind), 1u);
        EXPECT_LE(countLinesWith(lines, kind), mostPerKind);
    }
    EXPECT_LE(lines.size(), mostPerKind * (std::size(kinds) + 2));
    // The client goes on: the cycle the host closes still runs.
    host.closeCycle(0, 1);
    ASSERT_TRUE(host.sendMarkerAndWait());
    EXPECT_EQ(1u, host.runReadyCycles());
}
