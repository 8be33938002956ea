/*
 * Runs a real NetSessionServer on loopback and checks what it reports to its handler, sends to its
 * clients and writes to the log. Well-behaved players join through NetSessionClient, while
 * RawPeer, HandshakeStranger and UdpEnd speak ENet or bare UDP to send what that class would not.
 * Handler calls are recorded under a lock, and the test thread waits for a count or a condition
 * before it looks at the records. That wait matters after join() too: join() returns on the
 * client's own acceptance, which says nothing about what the server's recorder has stored by then.
 */
#include "NetSessionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace nettest;

namespace
{
// GoogleTest builds a new fixture object for each test, so no server, event record or captured log
// line carries over from one test to the next.
class NetSessionServerTest : public ::testing::Test, public SessionFixture
{
protected:
    // A fatal failure here keeps the test body from running, so the bodies can rely on a hosting
    // server with a port other than 0. The hello time-out is the fixture's 500 ms unless a test
    // changes it and hosts again.
    void SetUp() override { ASSERT_TRUE(startServer()); }
};

// Encodes a hello with the right application id, for raw peers that bypass NetSessionClient. The
// bytes are the caller's to cut or alter before sending.
std::vector<std::uint8_t> helloBytes(const StringW& name)
{
    NetHello hello;
    hello.application = NET_APPLICATION_ID;
    hello.name = name;
    return encodeNetHello(hello);
}

// Sizes from 1 byte to 64 KiB, mostly small as the game's messages are.
std::size_t blockSize(std::size_t index)
{
    // Index 0 is a multiple of 97 as well, so every stream opens with a 64 KiB block; the next
    // ones are at 97 and 194. Among 10000 blocks 104 have this size.
    if (index % 97 == 0)
        return 64 * 1024;
    // The remainder is 0 to 2999, so no block is empty. Index 1 gives 1 + 7919 % 3000 = 1920 bytes
    // and index 2 gives 1 + 15838 % 3000 = 839, so neighbours differ in length as well as in
    // content.
    return 1 + (index * 7919) % 3000;
}

// Block contents tell sender and position, so a block in the wrong place or
// from the wrong player shows.
std::vector<std::uint8_t> makeBlock(std::uint8_t sender, std::size_t index)
{
    std::vector<std::uint8_t> block(blockSize(index));
    // The sum is cut to its low 8 bits, so the values climb by one and wrap after 255. Sender 1 at
    // index 2 starts with 31 + 26 = 57, then 58; sender 2 at the same index starts with 88.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(sender * 31 + index * 13 + i);
    return block;
}

// Rebuilds the expected block from sender and index, so a receiver needs to remember only how many
// blocks it has had from each player.
bool isBlock(std::uint8_t sender, std::size_t index, const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> expected = makeBlock(sender, index);
    // The sizes are compared first: std::equal reads as many bytes from data as expected holds,
    // which would run past the end of a shorter block.
    return size == expected.size() && std::equal(expected.begin(), expected.end(), data);
}
}

TEST_F(NetSessionServerTest, connectingClientIsIndicatedThenCreatedWithItsName)
{
    ClientRecorder events;
    NetSessionClient client(events);
    ASSERT_TRUE(join(client, events, u"Hornblower"));
    // The client may know of its acceptance before the Create record is made, so the snapshot has
    // to wait for it.
    ASSERT_TRUE(serverEvents.waitForCount(ServerEvent::Create, 1));

    const std::vector<ServerEvent> seen = serverEvents.snapshot();
    // An exact count, so a repeated indication or an early Destroy would fail here, before the two
    // entries are looked at.
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(ServerEvent::Indicate, seen[0].kind);
    EXPECT_EQ(u"Hornblower", seen[0].name);
    EXPECT_FALSE(seen[0].isLocalClient);
    EXPECT_EQ(ServerEvent::Create, seen[1].kind);
    EXPECT_EQ(u"Hornblower", seen[1].name);
    // Passes when the id shares at least one bit with NET_PLAYER_ID_BASE.
    EXPECT_NE(0u, seen[1].player & NET_PLAYER_ID_BASE);
    StringW name;
    EXPECT_TRUE(server.getPlayerName(seen[1].player, name));
    EXPECT_EQ(u"Hornblower", name);
    // Only one player has joined, so the id one above belongs to nobody and the lookup has to
    // report that.
    EXPECT_FALSE(server.getPlayerName(seen[1].player + 1, name));
}

TEST_F(NetSessionServerTest, helloWithTheServersTokenMarksTheLocalClient)
{
    // The offset is added to the server's token: 0 leaves it right, 1 makes it wrong by the
    // smallest step. With useToken false the client is never given a token.
    struct Case { const char* what; bool useToken; std::uint64_t offset; bool local; };
    const Case cases[] = {{"own token", true, 0, true}, {"no token", false, 0, false}, {"other token", true, 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClientRecorder events;
        NetSessionClient client(events);
        if (c.useToken)
            client.setLocalToken(server.getLocalToken() + c.offset);
        // The record grows over all three cases, so each case waits for one indication more than
        // there were before its own join.
        const std::size_t before = serverEvents.count(ServerEvent::Indicate);
        ASSERT_TRUE(join(client, events, u"Player"));
        ASSERT_TRUE(serverEvents.waitForCount(ServerEvent::Indicate, before + 1));
        const std::vector<ServerEvent> seen = serverEvents.snapshot();
        // Searches from the back, because a Create for the same client may already follow its
        // Indicate, and older cases have left their own indications further forward.
        const auto last = std::find_if(seen.rbegin(), seen.rend(),
                                       [](const ServerEvent& e) { return e.kind == ServerEvent::Indicate; });
        EXPECT_EQ(c.local, last->isLocalClient);
        client.close();
    }
}

// Each round waits for the Destroy before the next client joins, so the earlier id is out of use
// by then and a server that recycled ids would have the chance to hand it out again.
TEST_F(NetSessionServerTest, playerIdsAreNeverReused)
{
    std::vector<NetPlayerId> ids;
    for (int round = 0; round < 3; ++round)
    {
        ClientRecorder events;
        NetSessionClient client(events);
        ASSERT_TRUE(join(client, events, u"Again"));
        ASSERT_TRUE(serverEvents.waitForCount(ServerEvent::Create, round + 1));
        // All rounds use one name, and each Create overwrites that name's entry, so this reads the
        // id of the current round. A Destroy does not erase the entry.
        ids.push_back(serverEvents.playerNamed(u"Again"));
        client.close();
        ASSERT_TRUE(serverEvents.waitForCount(ServerEvent::Destroy, round + 1));
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_NE(ids[0], ids[2]);
}

TEST_F(NetSessionServerTest, refusalCodeReachesTheClientAsReplyDataExactlyOnce)
{
    for (std::uint32_t code : {8u, 9u, 11u})
    {
        SCOPED_TRACE(code);
        // Has to be set before connect(): the recorder reads it while it answers the indication
        // and returns it as the refusal.
        serverEvents.refusalCode = code;
        ClientRecorder events;
        NetSessionClient client(events);
        // The steps of join() are written out because join() reports only true or false, while
        // this test needs the whole connect result of a refusal.
        ASSERT_EQ(NetResult::Ok, client.initialize());
        client.setPlayerName(u"Refused");
        ASSERT_EQ(NetResult::Ok, client.connect(NetAddress(loopback(server.getPort()))));
        ASSERT_TRUE(events.waitFor([&] { return !events.connectResults.empty(); }));
        client.close();   // after close no further handler call can come
        ASSERT_EQ(1u, events.connectResults.size());
        EXPECT_FALSE(events.connectResults[0].success);
        EXPECT_TRUE(events.connectResults[0].hasReplyData);
        EXPECT_EQ(code, events.connectResults[0].replyData);
    }
    // Three refused clients were indicated, and none of them may have become a player.
    EXPECT_EQ(0u, serverEvents.count(ServerEvent::Create));
}

// Two clients send at the same time from threads of their own while the handler checks each block
// against the next index due from its player. One lost, doubled or swapped block puts that
// player's count out of step and shows as faults.
TEST_F(NetSessionServerTest, twoClientsStreamCompleteOrderedBlocksTaggedWithTheirPlayer)
{
    constexpr std::size_t BLOCKS = 10000;
    std::map<NetPlayerId, std::uint8_t> senderOf;
    std::map<NetPlayerId, std::size_t> nextIndex;
    std::atomic<int> faults{0};
    std::atomic<std::size_t> received{0};
    // Guards senderOf and nextIndex, which the handler uses on the service thread while the test
    // thread fills in the senders.
    std::mutex senders;
    // Set before any client joins, because the recorder looks at onBlock without a lock whenever a
    // block arrives.
    serverEvents.onBlock = [&](NetPlayerId player, const std::uint8_t* data, std::size_t size) {
        std::lock_guard<std::mutex> lock(senders);
        const auto sender = senderOf.find(player);
        // The index advances only for a known player, since the right side is skipped when the
        // sender is not found. operator[] starts a new player at 0, which matches the first block
        // sent.
        if (sender == senderOf.end() || !isBlock(sender->second, nextIndex[player]++, data, size))
            ++faults;
        // Faulty blocks count too, so the wait below ends when everything has arrived and the
        // faults are then reported as such, not as a time-out.
        ++received;
    };

    ClientRecorder eventsA, eventsB;
    NetSessionClient clientA(eventsA), clientB(eventsB);
    ASSERT_TRUE(join(clientA, eventsA, u"A"));
    ASSERT_TRUE(join(clientB, eventsB, u"B"));
    ASSERT_TRUE(serverEvents.waitForCount(ServerEvent::Create, 2));
    {
        // The ids exist only once the server has created the players, so the map is filled after
        // the joins and before the first block is sent.
        std::lock_guard<std::mutex> lock(senders);
        senderOf[serverEvents.playerNamed(u"A")] = 1;
        senderOf[serverEvents.playerNamed(u"B")] = 2;
    }

    // Goes on after a failed send and counts it, so the total says how many sends failed. BLOCKS
    // needs no capture because it is a constant expression.
    auto stream = [](NetSessionClient& client, std::uint8_t sender) {
        int failures = 0;
        for (std::size_t i = 0; i < BLOCKS; ++i)
        {
            const std::vector<std::uint8_t> block = makeBlock(sender, i);
            failures += client.send(block.data(), block.size()) == NetResult::Ok ? 0 : 1;
        }
        return failures;
    };
    // Each sending thread writes its own counter, and both are read only after the two joins, so
    // they need no lock.
    int failuresA = 0, failuresB = 0;
    std::thread a([&] { failuresA = stream(clientA, 1); });
    std::thread b([&] { failuresB = stream(clientB, 2); });
    a.join();
    b.join();
    EXPECT_EQ(0, failuresA + failuresB);
    // The recorder makes an empty record after each onBlock call, and that wakes this wait
    // although the counter itself changes outside the recorder's lock. The total is 2 * 10000 =
    // 20000 blocks, with 60 s to arrive.
    ASSERT_TRUE(serverEvents.waitFor([&] { return received.load() == 2 * BLOCKS; }, 60000))
        << received.load() << " blocks arrived";
    EXPECT_EQ(0, faults.load());

    // One block to all reaches both clients, in the order sent.
    for (std::size_t i = 0; i < 50; ++i)
    {
        // Sender 9 differs from the clients' 1 and 2, so a client's own block coming back to it
        // would not pass for the server's.
        const std::vector<std::uint8_t> block = makeBlock(9, i);
        ASSERT_EQ(NetResult::Ok, server.sendTo(NET_ALL_PLAYERS, block.data(), block.size()));
    }
    for (ClientRecorder* events : {&eventsA, &eventsB})
    {
        ASSERT_TRUE(events->waitFor([&] { return events->blocks.size() == 50; }));
        for (std::size_t i = 0; i < 50; ++i)
            EXPECT_TRUE(isBlock(9, i, events->blocks[i].data(), events->blocks[i].size())) << i;
    }
}

TEST_F(NetSessionServerTest, sendToOnePlayerReachesOnlyThatPlayer)
{
    ClientRecorder eventsA, eventsB;
    NetSessionClient clientA(eventsA), clientB(eventsB);
    ASSERT_TRUE(join(clientA, eventsA, u"A"));
    ASSERT_TRUE(join(clientB, eventsB, u"B"));
    ASSERT_TRUE(serverEvents.waitForCount(ServerEvent::Create, 2));
    const std::vector<std::uint8_t> onlyB = {1, 2, 3};
    const std::vector<std::uint8_t> all = {4};
    ASSERT_EQ(NetResult::Ok, server.sendTo(serverEvents.playerNamed(u"B"), onlyB.data(), onlyB.size()));
    // Computer players' made-up ids reach nobody.
    EXPECT_EQ(NetResult::NoSuchPlayer, server.sendTo(12345, onlyB.data(), onlyB.size()));
    // This block to everyone also marks the end of the wait. If A had wrongly been sent the block
    // for B, that would have reached A first, and the comparison of A's first block below would
    // fail.
    ASSERT_EQ(NetResult::Ok, server.sendTo(NET_ALL_PLAYERS, all.data(), all.size()));
    ASSERT_TRUE(eventsB.waitFor([&] { return eventsB.blocks.size() == 2; }));
    ASSERT_TRUE(eventsA.waitFor([&] { return eventsA.blocks.size() == 1; }));
    EXPECT_EQ(onlyB, eventsB.blocks[0]);
    EXPECT_EQ(all, eventsA.blocks[0]);
}

TEST_F(NetSessionServerTest, blockAboveTheLimitDisconnectsItsSenderAndOthersGoOn)
{
    ClientRecorder events;
    NetSessionClient client(events);
    ASSERT_TRUE(join(client, events, u"Good"));

    // A raw peer is needed because NetSessionClient refuses to send a block this large, as the end
    // of this test checks.
    RawPeer rogue;
    ASSERT_TRUE(rogue.connect(server.getPort()));
    rogue.send(helloBytes(u"Rogue"));
    ASSERT_TRUE(rogue.waitFor(ENET_EVENT_TYPE_RECEIVE));   // the accept
    ASSERT_TRUE(serverEvents.waitForCount(ServerEvent::Create, 2));
    // Kept now so that the Destroy can be matched to this player and not to the well-behaved one.
    const NetPlayerId rogueId = serverEvents.playerNamed(u"Rogue");

    rogue.send(std::vector<std::uint8_t>(NET_MAX_BLOCK_SIZE + 1, 0xAB));
    EXPECT_TRUE(rogue.waitFor(ENET_EVENT_TYPE_DISCONNECT));
    ASSERT_TRUE(serverEvents.waitForCount(ServerEvent::Destroy, 1));
    EXPECT_EQ(rogueId, serverEvents.snapshot().back().player);
    EXPECT_TRUE(log.contains("above the limit"));
    // The oversized block must not have reached the handler, not even cut short.
    EXPECT_EQ(0u, serverEvents.count(ServerEvent::Receive));

    const std::vector<std::uint8_t> block(NET_MAX_BLOCK_SIZE, 7);   // the limit itself is allowed
    ASSERT_EQ(NetResult::Ok, client.send(block.data(), block.size()));
    ASSERT_TRUE(serverEvents.waitForCount(ServerEvent::Receive, 1));
    EXPECT_EQ(block, serverEvents.snapshot().back().data);

    // One byte above the limit is refused on the sending side at both ends, with a result of its
    // own rather than a disconnect.
    const std::vector<std::uint8_t> tooLarge(NET_MAX_BLOCK_SIZE + 1);
    EXPECT_EQ(NetResult::BlockTooLarge, client.send(tooLarge.data(), tooLarge.size()));
    EXPECT_EQ(NetResult::BlockTooLarge, server.sendTo(NET_ALL_PLAYERS, tooLarge.data(), tooLarge.size()));
}

TEST_F(NetSessionServerTest, hostileHellosAreDroppedWithoutIndication)
{
    ClientRecorder events;
    NetSessionClient client(events);
    ASSERT_TRUE(join(client, events, u"Good"));

    std::vector<std::uint8_t> truncated = helloBytes(u"Truncated");
    // Cuts off the end of the name, so the hello has fewer bytes than its count announces.
    truncated.resize(truncated.size() - 3);
    NetHello foreign;
    foreign.application = NET_APPLICATION_ID;
    // XOR with a value other than 0 changes the byte whatever it was, so this id is certain to
    // differ from the real one.
    foreign.application[0] ^= 0x55;
    foreign.name = u"Foreign";
    std::vector<std::uint8_t> lyingCount = helloBytes(u"Liar");
    // The name has 4 units and the count now claims 200, so a decoder that trusted it would read
    // far past the end of the packet.
    lyingCount[28] = 200;   // the name's count: far more units than follow

    struct Case { const char* what; bool sendsHello; std::vector<std::uint8_t> hello; };
    const Case cases[] = {
        {"truncated", true, truncated},
        {"foreign application", true, encodeNetHello(foreign)},
        {"name count beyond its bytes", true, lyingCount},
        {"empty", true, {}},
        {"never sends one", false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RawPeer peer;
        ASSERT_TRUE(peer.connect(server.getPort()));
        const auto start = std::chrono::steady_clock::now();
        // The last case sends nothing, so only the hello time-out can end its connection.
        if (c.sendsHello)
            peer.send(c.hello);
        // Waits up to 500 + 2000 = 2500 ms, while the check below allows less than 1500 ms. A late
        // disconnect is thus still seen and reported as late, not as missing.
        ASSERT_TRUE(peer.waitFor(ENET_EVENT_TYPE_DISCONNECT, helloTimeoutMs + 2000));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::milliseconds(helloTimeoutMs + 1000));
        // Nothing came before the disconnect, so no accept was sent.
        EXPECT_TRUE(peer.received.empty());
    }
    EXPECT_TRUE(log.contains("malformed hello"));
    EXPECT_TRUE(log.contains("another application"));
    EXPECT_TRUE(log.contains("no hello within"));
    // The single indication is the good client's; none of the five hellos reached the handler.
    EXPECT_EQ(1u, serverEvents.count(ServerEvent::Indicate));

    // The good client was served throughout.
    const std::vector<std::uint8_t> block = {42};
    ASSERT_EQ(NetResult::Ok, client.send(block.data(), block.size()));
    ASSERT_TRUE(serverEvents.waitForCount(ServerEvent::Receive, 1));
}

TEST_F(NetSessionServerTest, halfOpenConnectionsAreBoundedInTotalAndPerSourceAddress)
{
    // Strangers from 127.0.0.2 and up, each address up to its own bound.
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (std::size_t i = 0; i < NET_MAX_HALF_OPEN; ++i)
    {
        const std::string from = "127.0.0." + std::to_string(2 + i / NET_MAX_HALF_OPEN_PER_SOURCE);
        silent.push_back(std::make_unique<RawPeer>(from.c_str()));
        // Linux accepts the whole 127 range on loopback, but other systems may have only its first
        // address set up. The test is then skipped, since a bind that fails says nothing about the
        // server.
        if (!silent.back()->isMade())
            GTEST_SKIP() << from << " cannot be bound here";
        ASSERT_TRUE(silent.back()->connect(server.getPort()));
    }
    // Past the total, the oldest silent one gives way, at once, well before
    // any hello time-out; past an address's own bound, that address's oldest.
    RawPeer oneTooMany("127.0.0.100");
    ASSERT_TRUE(oneTooMany.connect(server.getPort()));
    // Half the hello time-out, 250 ms, is allowed for the disconnect.
    EXPECT_TRUE(silent[0]->waitFor(ENET_EVENT_TYPE_DISCONNECT, helloTimeoutMs / 2));
    EXPECT_TRUE(log.contains("too many connections without hello, the oldest of them"));
    RawPeer fifthFromTheSecondAddress("127.0.0.3");
    ASSERT_TRUE(fifthFromTheSecondAddress.connect(server.getPort()));
    // The first socket of the second address, number 4 in a layout of four each. The total is full
    // at this point too, yet it is this address's own oldest that goes, not the oldest of all that
    // remain.
    EXPECT_TRUE(silent[NET_MAX_HALF_OPEN_PER_SOURCE]->waitFor(ENET_EVENT_TYPE_DISCONNECT, helloTimeoutMs / 2));
    EXPECT_TRUE(log.contains("too many connections without hello from one address, the oldest of them"));
    // The newcomers hold their places.
    EXPECT_FALSE(oneTooMany.waitFor(ENET_EVENT_TYPE_DISCONNECT, helloTimeoutMs / 4));
    EXPECT_FALSE(fifthFromTheSecondAddress.waitFor(ENET_EVENT_TYPE_DISCONNECT, helloTimeoutMs / 4));
}

TEST_F(NetSessionServerTest, silentConnectionsFromOneAddressLeaveRoomForHonestPlayers)
{
    // Long enough that no silent one times out while the test runs.
    server.close();
    // 30 s. The value has to change before startServer(), which hands it to the server, and after
    // close(), because a server that is still hosting answers host() with AlreadyActive.
    helloTimeoutMs = WAIT_MS * 3;
    ASSERT_TRUE(startServer());
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (std::size_t i = 0; i < NET_MAX_HALF_OPEN; ++i)
    {
        silent.push_back(std::make_unique<RawPeer>("127.0.0.2"));
        if (!silent.back()->isMade())
            GTEST_SKIP() << "127.0.0.2 cannot be bound here";
        ASSERT_TRUE(silent.back()->connect(server.getPort()));
        // Each one past the address's bound pushes out the oldest still there.
        if (i >= NET_MAX_HALF_OPEN_PER_SOURCE)
        {
            // With a bound of 4, connection 4 pushes out number 0, connection 5 number 1, and so
            // on, so the disconnects come in the order in which the connections were made.
            const std::size_t oldest = i - NET_MAX_HALF_OPEN_PER_SOURCE;
            EXPECT_TRUE(silent[oldest]->waitFor(ENET_EVENT_TYPE_DISCONNECT)) << "silent connection " << oldest;
        }
    }
    EXPECT_TRUE(log.contains("too many connections without hello from one address, the oldest of them"));
    // This client reaches the server from another address than the silent sockets, which by now
    // hold no more than their own address's share.
    ClientRecorder events;
    NetSessionClient honest(events);
    EXPECT_TRUE(join(honest, events, u"Honest"));
    honest.close();
}

// Sixteen silent sockets fill the places of connections without a hello,
// whatever addresses they come from, the honest players' own included; the
// stranger opens a new one for every one dropped.  Each honest player still
// joins within a few seconds.
TEST_F(NetSessionServerTest, honestPlayersJoinWhileSixteenSilentSocketsAreOpenFromAnyMixOfAddresses)
{
    // One mix of source addresses; a list shorter than the number of sockets is used again from
    // its start.
    struct Case
    {
        const char* name;
        std::vector<const char*> addresses;   // one per silent socket, cycled through
    };
    const Case cases[] = {
        {"four addresses, four each", {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}},
        {"one other address", {"127.0.0.2"}},
        {"the honest players' own address", {"127.0.0.1"}},
        {"their own address and another", {"127.0.0.1", "127.0.0.2"}},
        {"sixteen addresses",
         {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.7", "127.0.0.8", "127.0.0.9",
          "127.0.0.10", "127.0.0.11", "127.0.0.12", "127.0.0.13", "127.0.0.14", "127.0.0.15", "127.0.0.16",
          "127.0.0.17"}},
    };
    constexpr int HONEST_PLAYERS = 5;
    constexpr int FEW_SECONDS_MS = 3000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Neither the hello nor ENet's own time-out frees a place while the case runs.
        server.close();
        // 30, 30 and 60 s, while the five joins together may wait 5 * 3 = 15 s. startServer() is
        // not used here because it would set the last two values to 1000 and 3000 ms.
        server.setTimeouts(WAIT_MS * 3, WAIT_MS * 3, WAIT_MS * 6);
        ASSERT_EQ(NetResult::Ok, server.host(0, u"Test session", makeDescription(3)));
        // Starts as null pointers, so the pass before the first honest player makes every socket.
        std::vector<std::unique_ptr<RawPeer>> silent(NET_MAX_HALF_OPEN);
        std::vector<std::unique_ptr<ClientRecorder>> events;
        std::vector<std::unique_ptr<NetSessionClient>> honest;
        for (int player = 0; player < HONEST_PLAYERS; ++player)
        {
            // The stranger keeps all sixteen open: each one dropped is made again.
            for (std::size_t i = 0; i < silent.size(); ++i)
            {
                if (silent[i] && !silent[i]->waitFor(ENET_EVENT_TYPE_DISCONNECT, 0))
                    continue;
                // With two addresses the even sockets take the first and the odd ones the second;
                // with four, sixteen sockets make four each.
                const char* from = c.addresses[i % c.addresses.size()];
                silent[i] = std::make_unique<RawPeer>(from);
                if (!silent[i]->isMade())
                    GTEST_SKIP() << from << " cannot be bound here";
                ASSERT_TRUE(silent[i]->connect(server.getPort()));
            }
            // Held by pointer because the client keeps a reference to its recorder, which must not
            // move when the vector grows. The recorders are declared before the clients and so
            // outlive them.
            events.push_back(std::make_unique<ClientRecorder>());
            honest.push_back(std::make_unique<NetSessionClient>(*events.back()));
            ASSERT_EQ(NetResult::Ok, honest.back()->initialize());
            honest.back()->setPlayerName(utf8ToUtf16("Honest " + std::to_string(player)));
            ASSERT_EQ(NetResult::Ok, honest.back()->connect(NetAddress(loopback(server.getPort()))));
            // Not fatal, so the remaining players still try and the output names each one that
            // failed.
            EXPECT_TRUE(events.back()->waitConnected(FEW_SECONDS_MS)) << "honest player " << player;
        }
        for (auto& each : honest)
            each->close();
    }
}

// Strangers who never acknowledge ENet's answer to their connection
// requests, renewed on their own schedule, from the honest players' address
// or others: each honest player still joins in a few seconds (ENet alone
// held such a connection for 5 to 30 s), and every stranger's address is
// named in the log once.
TEST_F(NetSessionServerTest, honestPlayersJoinWhileStrangersLeaveEnetsHandshakeUnanswered)
{
    // One pattern of strangers: every address gets one socket, and each socket asks for that many
    // connections at every renewal. Eight addresses of 12 make 96 requests a second, and 200 every
    // 250 ms make 800.
    struct Case
    {
        const char* name;
        std::vector<const char*> addresses;   // one stranger's socket each
        std::size_t connections;              // per socket
        int renewMs;
    };
    const Case cases[] = {
        {"32 from one socket every 4 s", {"127.0.0.2"}, 32, 4000},
        {"32 from the honest players' own address every 4 s", {"127.0.0.1"}, 32, 4000},
        {"8 addresses of 12 every second", {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6",
                                            "127.0.0.7", "127.0.0.8", "127.0.0.9"}, 12, 1000},
        {"200 from one socket every 250 ms", {"127.0.0.10"}, 200, 250},
        {"their own address and another, 64 each, every 500 ms", {"127.0.0.1", "127.0.0.11"}, 64, 500},
        {"100 addresses of 1 every 300 ms", {}, 1, 300},
        {"250 from the honest players' own address every 300 ms", {"127.0.0.1"}, 250, 300},
    };
    constexpr int HONEST_PLAYERS = 3;
    // Each joins this long after the one before: the last comes after the
    // handshake time-out has had strangers to cut.
    constexpr int JOIN_SPACING_MS = 1200;
    constexpr int FEW_SECONDS_MS = 3000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> addresses(c.addresses.begin(), c.addresses.end());
        if (addresses.empty())
            for (int i = 0; i < 100; ++i)
                addresses.push_back("127.0.1." + std::to_string(i + 1));
        // Host anew and empty the log for each case, because the check at the end expects exactly
        // one line per address and some addresses come up in several cases.
        server.close();
        log.clear();
        ASSERT_TRUE(startServer());
        std::vector<std::unique_ptr<HandshakeStranger>> strangers;
        for (const std::string& from : addresses)
        {
            strangers.push_back(std::make_unique<HandshakeStranger>(from.c_str(), c.connections));
            if (!strangers.back()->isMade())
                GTEST_SKIP() << from << " cannot be bound here";
        }
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        // One interval in the past, so the first pass through the loop below renews at once.
        Clock::time_point renewed = start - std::chrono::milliseconds(c.renewMs);
        // The strangers keep to their schedule while the test waits.
        const auto attackUntil = [&](Clock::time_point until, const std::function<bool()>& done) {
            while (Clock::now() < until && !done())
            {
                if (Clock::now() - renewed >= std::chrono::milliseconds(c.renewMs))
                {
                    // Taken before the sends, so the time they need counts towards the next
                    // interval. A late pass renews once and does not make up for intervals it
                    // missed.
                    renewed = Clock::now();
                    for (auto& stranger : strangers)
                        stranger->renew(server.getPort());
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return done();
        };
        // A head start of 200 ms, enough for the first renewal, so the strangers are there before
        // the first honest player.
        attackUntil(start + std::chrono::milliseconds(200), [] { return false; });
        std::vector<std::unique_ptr<ClientRecorder>> events;
        std::vector<std::unique_ptr<NetSessionClient>> honest;
        for (int player = 0; player < HONEST_PLAYERS; ++player)
        {
            // Players start 0, 1200 and 2400 ms after the strangers. If an earlier join took
            // longer than that, the call returns at once.
            attackUntil(start + std::chrono::milliseconds(player * JOIN_SPACING_MS), [] { return false; });
            events.push_back(std::make_unique<ClientRecorder>());
            honest.push_back(std::make_unique<NetSessionClient>(*events.back()));
            ASSERT_EQ(NetResult::Ok, honest.back()->initialize());
            honest.back()->setPlayerName(utf8ToUtf16("Honest " + std::to_string(player)));
            ASSERT_EQ(NetResult::Ok, honest.back()->connect(NetAddress(loopback(server.getPort()))));
            ClientRecorder& joined = *events.back();
            EXPECT_TRUE(attackUntil(Clock::now() + std::chrono::milliseconds(FEW_SECONDS_MS), [&] {
                // Read under the recorder's lock, because the client's handler may add the result
                // while this loop is polling.
                return joined.read<bool>([&] { return !joined.connectResults.empty(); });
            })) << "honest player " << player << " did not hear back";
            // A wait of 0 ms only looks at the result now. The check before it asks whether any
            // answer came, this one whether that answer was an acceptance.
            EXPECT_TRUE(joined.waitConnected(0)) << "honest player " << player;
        }
        for (const std::string& from : addresses)
            EXPECT_EQ(1u, log.count("cutting connections from " + from + " ")) << from;
        for (auto& each : honest)
            each->close();
    }
}

TEST_F(NetSessionServerTest, malformedSearchQueriesGetNoAnswer)
{
    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_NE(ENET_SOCKET_NULL, socket);
    // Keeps a receive from blocking the test should the socket turn out to have nothing to read.
    enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);
    const ENetAddress target = loopback(server.getPort());
    // Takes a copy because ENetBuffer wants a pointer to bytes it could change. A result of 0
    // counts as sent, which the empty datagram needs.
    auto sendDatagram = [&](std::vector<std::uint8_t> bytes) {
        ENetBuffer buffer{};
        buffer.data = bytes.data();
        buffer.dataLength = bytes.size();
        return enet_socket_send(socket, &target, &buffer, 1) >= 0;
    };
    // Listens for the whole time instead of stopping at the first answer, so a second answer to
    // one query would be counted as well.
    auto receiveAnswers = [&](int milliseconds) {
        int answers = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // Set again on each pass, since enet_socket_wait overwrites it with what it found.
            enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
            if (enet_socket_wait(socket, &condition, 10) < 0 || !(condition & ENET_SOCKET_WAIT_RECEIVE))
                continue;
            std::uint8_t bytes[4096];
            ENetBuffer buffer{};
            buffer.data = bytes;
            buffer.dataLength = sizeof(bytes);
            ENetAddress from{};
            const int size = enet_socket_receive(socket, &from, &buffer, 1);
            NetSearchAnswer answer;
            // Only a datagram that decodes as a search answer counts.
            answers += size > 0 && decodeNetSearchAnswer(bytes, static_cast<std::size_t>(size), answer) ? 1 : 0;
        }
        return answers;
    };

    const std::vector<std::uint8_t> query = encodeNetSearchQuery(NET_APPLICATION_ID);
    NetApplicationId other = NET_APPLICATION_ID;
    other[3] ^= 1;
    std::vector<std::uint8_t> longer = query;
    longer.push_back(1);
    // Nothing at all, the first 4 bytes only, one byte too few, the id of another application, and
    // one byte too many.
    const std::vector<std::vector<std::uint8_t>> bad = {
        {}, std::vector<std::uint8_t>(query.begin(), query.begin() + 4),
        std::vector<std::uint8_t>(query.begin(), query.end() - 1), encodeNetSearchQuery(other), longer};
    for (const auto& datagram : bad)
        ASSERT_TRUE(sendDatagram(datagram));
    EXPECT_EQ(0, receiveAnswers(300));
    // The same socket is answered for a proper query, so silence above was a refusal.
    ASSERT_TRUE(sendDatagram(query));
    EXPECT_EQ(1, receiveAnswers(1000));
    // The handler was asked once, for the proper query, so the five bad ones were turned away
    // before reaching it.
    EXPECT_EQ(1u, serverEvents.count(ServerEvent::Query));
    enet_socket_destroy(socket);
}

TEST_F(NetSessionServerTest, searchAnswersPerSourceAreLimitedAndRefusalsLoggedAsACountOncePerSecond)
{
    std::atomic<std::uint32_t> now{5000};
    // The test moves the server's clock by hand, so the one-second window is checked to the
    // millisecond however slowly the machine runs.
    server.setTickSource([&now] { return now.load(); });
    UdpEnd flooder;
    UdpEnd other("127.0.0.2");
    if (!other.isBound())
        GTEST_SKIP() << "127.0.0.2 cannot be bound here";
    const std::vector<std::uint8_t> query = encodeNetSearchQuery(NET_APPLICATION_ID);
    // Floods, then has the other source ask: once the other is answered, every
    // answer the flood got is waiting in the flooder's socket.
    auto floodAndCountAnswers = [&](int queries) {
        for (int i = 0; i < queries; ++i)
            flooder.sendTo(loopback(server.getPort()), query);
        other.sendTo(loopback(server.getPort()), query);
        ENetAddress from{};
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(other.receive(from, bytes));
        int answers = 0;
        // A wait of 0 ms takes only what is already there and stops at the first empty look.
        while (flooder.receive(from, bytes, 0))
            ++answers;
        return answers;
    };
    const std::string refused = "not answering searches above the limit";
    // Four queries of every flood are over the limit.
    const int share = static_cast<int>(NET_SEARCH_ANSWERS_PER_SOURCE);

    EXPECT_EQ(share, floodAndCountAnswers(share + 4));
    EXPECT_EQ(1u, log.count(refused)) << "four refusals, one line";
    // The first refusal is logged at once and so reports a count of 1; the other three are held
    // back for the next line.
    EXPECT_EQ(1u, log.count(refused + ", the latest from qmnet://127.0.0.1:" + std::to_string(flooder.port()) +
                            " (1 since the last report)"));

    // 5000 + 999 = 5999, one millisecond short of a full second. The query below is refused, and
    // the refusals held back grow from 3 to 4.
    now += 999;
    EXPECT_EQ(0, floodAndCountAnswers(1)) << "the window has not passed";
    EXPECT_EQ(1u, log.count(refused));

    // At 6000 the window has passed, so a full share is answered again. The first refusal after
    // that share reports the 4 held back and itself, 5 in all.
    now += 1;
    EXPECT_EQ(share, floodAndCountAnswers(share + 4));
    EXPECT_EQ(2u, log.count(refused));
    EXPECT_TRUE(log.contains("(5 since the last report)")) << "three of the first second, one held back, and this";
}

TEST_F(NetSessionServerTest, disconnectsReachBothEnds)
{
    ClientRecorder leaving, kicked, staying, alsoStaying;
    NetSessionClient leavingClient(leaving), kickedClient(kicked), stayingClient(staying),
        alsoStayingClient(alsoStaying);
    ASSERT_TRUE(join(leavingClient, leaving, u"Leaving"));
    ASSERT_TRUE(join(kickedClient, kicked, u"Kicked"));
    ASSERT_TRUE(join(stayingClient, staying, u"Staying"));
    ASSERT_TRUE(join(alsoStayingClient, alsoStaying, u"Also staying"));
    ASSERT_TRUE(serverEvents.waitForCount(ServerEvent::Create, 4));

    leavingClient.close();
    ASSERT_TRUE(serverEvents.waitForCount(ServerEvent::Destroy, 1));
    // The recorder keeps a name's id after the player is gone, so the lookup still works here and
    // for the kicked player below.
    EXPECT_EQ(serverEvents.playerNamed(u"Leaving"), serverEvents.snapshot().back().player);

    ASSERT_EQ(NetResult::Ok, server.destroyClient(serverEvents.playerNamed(u"Kicked")));
    ASSERT_TRUE(kicked.waitFor([&] { return !kicked.terminations.empty(); }));
    EXPECT_EQ(NetTerminateReason::ConnectionLost, kicked.terminations[0]);
    ASSERT_TRUE(serverEvents.waitForCount(ServerEvent::Destroy, 2));
    EXPECT_EQ(serverEvents.playerNamed(u"Kicked"), serverEvents.snapshot().back().player);
    // The Destroy has been recorded by now, so the same id no longer names a player.
    EXPECT_EQ(NetResult::NoSuchPlayer, server.destroyClient(serverEvents.playerNamed(u"Kicked")));

    server.close();
    EXPECT_FALSE(server.isHosting());
    for (ClientRecorder* events : {&staying, &alsoStaying})
    {
        ASSERT_TRUE(events->waitFor([&] { return !events->terminations.empty(); }));
        // A client can tell the two endings apart: a player removed by the host sees
        // ConnectionLost, while closing the whole session gives HostEnded.
        EXPECT_EQ(NetTerminateReason::HostEnded, events->terminations[0]);
    }
    // The kicked client hears of its end once and not again when the server closes; a client that
    // closed by itself is told nothing.
    EXPECT_EQ(1u, kicked.terminations.size());
    EXPECT_TRUE(leaving.terminations.empty());
}

TEST_F(NetSessionServerTest, noHandlerCallAfterCloseReturns)
{
    std::atomic<bool> closed{false};
    std::atomic<int> late{0};
    std::atomic<int> handled{0};
    // Runs on the service thread. closed is set only after close() has returned, so a call that
    // finds it set has come too late.
    serverEvents.onBlock = [&](NetPlayerId, const std::uint8_t*, std::size_t) {
        if (closed)
            ++late;
        ++handled;
    };
    ClientRecorder events;
    NetSessionClient client(events);
    ASSERT_TRUE(join(client, events, u"Busy"));
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        const std::vector<std::uint8_t> block(200, 1);
        // Keeps blocks coming without a pause until the test says stop or a send fails because the
        // session is gone.
        while (!stop && client.send(block.data(), block.size()) == NetResult::Ok)
        {
        }
    });
    // Close while blocks are still being handled.
    ASSERT_TRUE(serverEvents.waitFor([&] { return handled.load() > 100; }));
    server.close();
    closed = true;
    // Waiting for the client to hear of the end also leaves time for a late handler call to show
    // itself.
    ASSERT_TRUE(events.waitFor([&] { return !events.terminations.empty(); }));
    stop = true;
    sender.join();
    EXPECT_EQ(0, late.load());
}

TEST_F(NetSessionServerTest, closeFromInsideTheHandlerIsRefused)
{
    // -1 means the handler has not run yet; it is replaced by the result of close().
    std::atomic<int> result{-1};
    serverEvents.onBlock = [&](NetPlayerId, const std::uint8_t*, std::size_t) {
        // The handler runs on the service thread, which is what makes this close() come back with
        // WrongThread.
        result = static_cast<int>(server.close());
    };
    ClientRecorder events;
    NetSessionClient client(events);
    ASSERT_TRUE(join(client, events, u"Closer"));
    const std::uint8_t byte = 1;
    ASSERT_EQ(NetResult::Ok, client.send(&byte, 1));
    ASSERT_TRUE(serverEvents.waitFor([&] { return result.load() != -1; }));
    EXPECT_EQ(static_cast<int>(NetResult::WrongThread), result.load());
    // The refused close must leave the session running.
    EXPECT_TRUE(server.isHosting());
}

TEST_F(NetSessionServerTest, hostingTwiceOnOnePortFails)
{
    ServerRecorder otherEvents;
    NetSessionServer other(otherEvents);
    // A different server object asks for the port in use, so the failure comes from the socket.
    EXPECT_EQ(NetResult::SocketFailed, other.host(server.getPort(), u"Other", makeDescription(1)));
    // Port 0 could not collide with anything, so this result comes from the server's own state: it
    // is already hosting.
    EXPECT_EQ(NetResult::AlreadyActive, server.host(0, u"Again", makeDescription(1)));
}
