/*
 * Runs a NetSessionClient against peers on the loopback network and checks what it reports about
 * searches, connections, losses and closing. The fixture gives a test a running server and an
 * initialised client; a test starts an operation, waits until the recorder has the callback, then
 * compares what was recorded. The client works in the background, so nothing here pumps it. Where
 * the real server behaves too well, a test plays the peer itself with a raw ENet host, a plain UDP
 * socket or RefusalRepeater, and must service that peer in its own loop while the client waits.
 */
#include "NetServer.h"
#include "NetSessionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace nettest;

namespace
{
class NetSessionClientTest : public ::testing::Test, public SessionFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may rely on a
        // running server and an initialised client.
        ASSERT_TRUE(startServer());
        ASSERT_EQ(NetResult::Ok, client.initialize());
        client.setSearchTiming(3, 50, 300);
    }

    // Declared before the client, which is built with a reference to it. Members are destroyed in
    // reverse order, so the recorder outlives the client and its last callbacks.
    ClientRecorder events;
    NetSessionClient client{events};
};

// A port on which nothing listens: bound once by us, then released.
std::uint16_t unusedPort()
{
    ENetHost* probe = enet_host_create(nullptr, 1, 1, 0, 0);
    const std::uint16_t port = probe->address.port;
    enet_host_destroy(probe);
    return port;
}

// A host that speaks just enough ENet to answer a connection request with a
// disconnect carrying a refusal code, as a server's late repeat of its
// refusal of an earlier attempt reaches a client that is connecting again.
class RefusalRepeater
{
public:
    // Binds to port 0 on loopback, so the system picks a free port, and getsockname reads back
    // which one. If a step fails, mPort stays 0; the tests assert on that before they connect.
    RefusalRepeater()
    {
        mSocket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // Receiving gives up after 50 ms, so the loop in serve gets to look at its deadline and at
        // `enough` even when no datagram comes.
        const timeval wait{0, 50 * 1000};
        if (mSocket >= 0 && bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
            && getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0
            && setsockopt(mSocket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait)) == 0)
            mPort = ntohs(address.sin_port);
    }
    ~RefusalRepeater()
    {
        if (mSocket >= 0)
            close(mSocket);
    }
    std::uint16_t port() const { return mPort; }

    // Serves for `milliseconds`, or until `enough` says so, answering the
    // first `answered` connection requests with `code`; ENet's repeats of a
    // request are not new ones.  The number of requests seen.
    std::size_t serve(std::uint32_t code, std::size_t answered, int milliseconds,
                      const std::function<bool(std::size_t)>& enough)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end && !enough(mRequests.size()))
        {
            std::uint8_t datagram[1500];
            sockaddr_in from{};
            socklen_t length = sizeof(from);
            const ssize_t size =
                recvfrom(mSocket, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr*>(&from), &length);
            ENetProtocolConnect request{};
            // A receive that timed out gives -1 and ends here too, before the size is cast to an
            // unsigned type.
            if (size <= 0 || !readRequest(datagram, static_cast<std::size_t>(size), request))
                continue;
            // ENet sends an unanswered connection request again with the same connectID, while a
            // new attempt gets a new one. Comparing IDs therefore counts attempts, not datagrams.
            if (std::find(mRequests.begin(), mRequests.end(), request.connectID) != mRequests.end())
                continue;
            // Recorded before the comparison below, so the size is this request's number counted
            // from one. With `answered` 1, the first request gives 1 <= 1 and is refused; the
            // second gives 2 and stays unanswered. The list lasts as long as the object, so a
            // second call to serve would go on counting.
            mRequests.push_back(request.connectID);
            if (mRequests.size() <= answered)
                refuse(from, ntohs(request.outgoingPeerID), code);
        }
        return mRequests.size();
    }

private:
    // Looks at the first command of a datagram only, which is enough for a client that is just
    // asking to connect. Returns false and leaves `request` untouched for anything else.
    static bool readRequest(const std::uint8_t* data, std::size_t size, ENetProtocolConnect& request)
    {
        if (size < 2)
            return false;
        // The first two bytes are the peer field in network order. Its sent-time flag tells
        // whether a two-byte time follows, so the first command starts at offset 4 or 2.
        const std::uint16_t peerField = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
        const std::size_t header = (peerField & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? 4 : 2;
        // The size test must come first: it keeps both the read of data[header] and the copy below
        // inside the datagram. The mask strips the flag bits that share the byte with the command
        // number.
        if (size < header + sizeof(request) || (data[header] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
            return false;
        // Copied rather than cast, because the command may lie at an unaligned offset. The fields
        // stay in network order: the caller converts outgoingPeerID, and connectID needs no
        // conversion as it is only compared for equality.
        std::memcpy(&request, data + header, sizeof(request));
        return true;
    }
    // Builds the datagram by hand: a two-byte header without a sent time, then one disconnect
    // command. `peer` is the number the client gave itself in its request, and it is how the
    // client's ENet finds the connection attempt that the command is meant for.
    void refuse(const sockaddr_in& to, std::uint16_t peer, std::uint32_t code)
    {
        std::uint8_t datagram[2 + sizeof(ENetProtocolDisconnect)];
        const std::uint16_t peerField = htons(peer);
        ENetProtocolDisconnect disconnect{};
        disconnect.header.command = ENET_PROTOCOL_COMMAND_DISCONNECT;
        // ENet uses channel 0xFF for commands that concern the connection as a whole and not one
        // of its channels.
        disconnect.header.channelID = 0xFF;
        disconnect.header.reliableSequenceNumber = htons(1);
        disconnect.data = htonl(code);
        std::memcpy(datagram, &peerField, 2);
        std::memcpy(datagram + 2, &disconnect, sizeof(disconnect));
        sendto(mSocket, datagram, sizeof(datagram), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }

    int mSocket = -1;
    std::uint16_t mPort = 0;
    // The connectID of each distinct request, in order of arrival and as it stood in the datagram.
    std::vector<std::uint32_t> mRequests;
};

// Whether this machine delivers a broadcast on the loopback network to a
// socket bound to every interface; containers and some kernels do not.
bool loopbackBroadcastArrives(std::string& why)
{
    // Sends one byte from one socket to the other by way of the broadcast address and sees whether
    // it arrives. `why` is set only when the result is false, and names the stage that failed.
    const int receiver = socket(AF_INET, SOCK_DGRAM, 0);
    const int sender = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof(address);
    const int on = 1;
    // Without a limit on the wait, a machine that drops the broadcast would block recv for good.
    timeval wait{1, 0};
    bool arrived = false;
    if (bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
        && getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length) == 0
        && setsockopt(sender, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == 0
        && setsockopt(receiver, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait)) == 0)
    {
        // Only the host part is replaced. The port is still the one getsockname reported for the
        // receiver, so the broadcast goes where the receiver listens.
        address.sin_addr.s_addr = inet_addr("127.255.255.255");
        const char byte = 1;
        if (sendto(sender, &byte, 1, 0, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 1)
            why = "sending a broadcast is not allowed here";
        else if (char got; recv(receiver, &got, 1, 0) != 1)
            why = "a loopback broadcast is not delivered here";
        else
            arrived = true;
    }
    else
        why = "cannot set up broadcast sockets";
    close(receiver);
    close(sender);
    return arrived;
}
}

TEST_F(NetSessionClientTest, searchByAddressFindsTheHostWithNameAndDescription)
{
    ASSERT_EQ(NetResult::Ok, client.startSearch(u"127.0.0.1", server.getPort()));
    // The first search is still running, so a second one is turned down and must not disturb it:
    // the wait below still sees exactly one completion.
    EXPECT_EQ(NetResult::AlreadyActive, client.startSearch(u"127.0.0.1", server.getPort()));
    ASSERT_TRUE(events.waitFor([&] { return events.searchesCompleted == 1; }));
    EXPECT_FALSE(client.isSearching());
    ASSERT_FALSE(events.hosts.empty());
    // A search may report the host more than once, so the number of entries is left open and the
    // content of each is checked.
    for (const NetFoundHost& host : events.hosts)
    {
        EXPECT_EQ(u"Test session", host.sessionName);
        EXPECT_EQ(makeDescription(3), host.description);
        EXPECT_EQ(u"127.0.0.1", host.hostAddress.getHostName());
        EXPECT_EQ(server.getPort(), host.hostAddress.getPort());
        EXPECT_FALSE(host.deviceAddress.isEmpty());
    }

    // A found host is where the client connects.
    client.setPlayerName(u"Finder");
    ASSERT_EQ(NetResult::Ok, client.connect(events.hosts.front().hostAddress));
    EXPECT_TRUE(events.waitConnected());
}

TEST_F(NetSessionClientTest, searchAnswersFollowTheChangedDescription)
{
    server.setApplicationDesc(u"Renamed", makeDescription(9));
    ASSERT_EQ(NetResult::Ok, client.startSearch(u"127.0.0.1", server.getPort()));
    ASSERT_TRUE(events.waitFor([&] { return events.searchesCompleted == 1; }));
    ASSERT_FALSE(events.hosts.empty());
    EXPECT_EQ(u"Renamed", events.hosts.back().sessionName);
    EXPECT_EQ(makeDescription(9), events.hosts.back().description);
}

TEST_F(NetSessionClientTest, searchFindsNothingWhileTheServerDeclines)
{
    serverEvents.answerSearches = false;
    ASSERT_EQ(NetResult::Ok, client.startSearch(u"127.0.0.1", server.getPort()));
    ASSERT_TRUE(events.waitFor([&] { return events.searchesCompleted == 1; }));
    EXPECT_TRUE(events.hosts.empty());
    // Shows that the query did reach the server. Without this, an empty list could just as well
    // mean that nothing was ever asked.
    EXPECT_GE(serverEvents.count(ServerEvent::Query), 1u);
}

TEST_F(NetSessionClientTest, cancelledSearchCompletesOnce)
{
    // Larger values than the fixture's, so that the search is still under way when it is cancelled
    // and cannot complete by itself first.
    client.setSearchTiming(100, 1000, 1000);
    ASSERT_EQ(NetResult::Ok, client.startSearch(u"127.0.0.1", server.getPort()));
    client.cancelSearch();
    // Cancelling again is allowed and must not produce a second completion.
    client.cancelSearch();
    ASSERT_TRUE(events.waitFor([&] { return events.searchesCompleted == 1; }));
    // Closing comes before the final count, because no handler call follows a close. A second
    // completion would have been recorded by now.
    client.close();
    EXPECT_EQ(1, events.searchesCompleted);
}

TEST_F(NetSessionClientTest, searchForAnUnknownHostNameFails)
{
    // The top-level name "invalid" is reserved and never resolves. The failure comes back from
    // startSearch itself, and no search is left running.
    EXPECT_EQ(NetResult::InvalidAddress, client.startSearch(u"no-such-host.invalid", server.getPort()));
    EXPECT_FALSE(client.isSearching());
}

TEST_F(NetSessionClientTest, broadcastSearchFindsTheHost)
{
    std::string why;
    if (!loopbackBroadcastArrives(why))
        GTEST_SKIP() << "broadcast search not testable: " << why;
    // The loopback network's broadcast address keeps the test on this machine.
    client.setBroadcastHost(inet_addr("127.255.255.255"));
    // Without a host name the search goes to the broadcast host set above, and only the port says
    // which servers are asked.
    ASSERT_EQ(NetResult::Ok, client.startSearch(StringW(), server.getPort()));
    ASSERT_TRUE(events.waitFor([&] { return events.searchesCompleted == 1; }));
    ASSERT_FALSE(events.hosts.empty());
    EXPECT_EQ(u"Test session", events.hosts.front().sessionName);
    EXPECT_EQ(server.getPort(), events.hosts.front().hostAddress.getPort());
}

TEST_F(NetSessionClientTest, searchAnswersCountOnlyFromTheAddressSearched)
{
    // The searched host at 127.0.0.1:port; strangers at another port of the
    // same host and at the same port of another loopback host.
    UdpEnd searched;
    ASSERT_TRUE(searched.isBound());
    UdpEnd otherPort;
    // Takes the same port number as `searched`, which works because the two are bound to different
    // loopback addresses. It differs from the searched host in the address alone, as otherPort
    // does in the port alone.
    UdpEnd otherHost("127.0.0.2", searched.port());
    if (!otherHost.isBound())
        GTEST_SKIP() << "127.0.0.2 cannot be bound here";
    struct Case
    {
        const char* name;
        bool broadcast;
        UdpEnd* sender;
        bool listed;
    };
    // The rule under test: a search by address lists an answer only if both host and port match,
    // while a broadcast cannot know the host and goes by the port alone. That is why otherHost is
    // expected in the last case but not in the third.
    const Case cases[] = {
        {"by address, the searched one", false, &searched, true},
        {"by address, another port", false, &otherPort, false},
        {"by address, another host", false, &otherHost, false},
        {"broadcast, the searched port", true, &searched, true},
        {"broadcast, another port", true, &otherPort, false},
        {"broadcast, another host at the searched port", true, &otherHost, true},
    };
    NetSearchAnswer answer;
    answer.sessionName = u"Posing host";
    const std::vector<std::uint8_t> answerBytes = encodeNetSearchAnswer(answer);
    // The answers are sent by hand, so the search has to stay open until cancelSearch ends it
    // below.
    client.setSearchTiming(1, 50, WAIT_MS);
    // Where "broadcast" goes here: a search of every loopback host at once.
    client.setBroadcastHost(inet_addr("127.0.0.1"));
    int searches = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(NetResult::Ok, client.startSearch(c.broadcast ? StringW() : u"127.0.0.1", searched.port()));
        ENetAddress asker{};
        std::vector<std::uint8_t> query;
        ASSERT_TRUE(searched.receive(asker, query));
        c.sender->sendTo(asker, answerBytes);
        // The searched host's own answer comes behind, so once it is listed
        // the stranger's has been judged.
        if (c.sender != &searched)
            searched.sendTo(asker, answerBytes);
        const StringW marker = NetAddress(searched.address()).getURL();
        ASSERT_TRUE(events.waitFor([&] {
            for (const NetFoundHost& host : events.hosts)
                if (host.hostAddress.getURL() == marker)
                    return true;
            return false;
        }));
        client.cancelSearch();
        // The recorder's count runs on over the cases, so it is compared with the searches
        // finished so far plus one. Waiting here also keeps the next startSearch from meeting a
        // search that is still active.
        ASSERT_TRUE(events.waitFor([&] { return events.searchesCompleted == searches + 1; }));
        ++searches;
        const StringW senderUrl = NetAddress(c.sender->address()).getURL();
        const bool listed = events.read<bool>([&] {
            for (const NetFoundHost& host : events.hosts)
                if (host.hostAddress.getURL() == senderUrl)
                    return true;
            return false;
        });
        EXPECT_EQ(c.listed, listed);
        // Left in place, this case's entry for the searched host would satisfy the next case's
        // wait at once, before the stranger's answer had been looked at.
        events.read<bool>([&] {
            events.hosts.clear();
            return true;
        });
    }
}

TEST_F(NetSessionClientTest, connectCompletesExactlyOnce)
{
    client.setPlayerName(u"Once");
    ASSERT_EQ(NetResult::Ok, client.connect(NetAddress(loopback(server.getPort()))));
    // Holds whether the first attempt is still under way or has already succeeded; either way it
    // must not lead to a second result.
    EXPECT_EQ(NetResult::AlreadyActive, client.connect(NetAddress(loopback(server.getPort()))));
    ASSERT_TRUE(events.waitConnected());
    EXPECT_TRUE(client.isConnected());
    // A round trip through the server proves the session settled.
    serverEvents.onBlock = [&](NetPlayerId player, const std::uint8_t* data, std::size_t size) {
        server.sendTo(player, data, size);
    };
    const std::uint8_t byte = 5;
    ASSERT_EQ(NetResult::Ok, client.send(&byte, 1));
    ASSERT_TRUE(events.waitFor([&] { return events.blocks.size() == 1; }));
    // Closed before counting, so the recorder can no longer change. The count also shows that
    // closing adds neither a connect result nor a termination.
    client.close();
    EXPECT_EQ(1u, events.connectResults.size());
    EXPECT_TRUE(events.terminations.empty());
}

TEST_F(NetSessionClientTest, connectionToAPortWithoutListenerFailsWithoutReplyData)
{
    // Short timeouts let the client give up on a silent peer well within the time the test waits.
    client.setPeerTimeout(200, 600);
    ASSERT_EQ(NetResult::Ok, client.connect(NetAddress(loopback(unusedPort()))));
    ASSERT_TRUE(events.waitFor([&] { return !events.connectResults.empty(); }));
    client.close();
    ASSERT_EQ(1u, events.connectResults.size());
    EXPECT_FALSE(events.connectResults[0].success);
    // Reply data comes from a server that refuses. Nobody answered here, so there must be none.
    EXPECT_FALSE(events.connectResults[0].hasReplyData);
}

TEST_F(NetSessionClientTest, serverThatStopsAnsweringIsAConnectionLost)
{
    // A server that accepts, then falls silent: the test stops servicing it.
    ENetAddress address = loopback(0);
    ENetHost* silent = enet_host_create(&address, 1, 1, 0, 0);
    ASSERT_NE(nullptr, silent);
    client.setPeerTimeout(200, 600);
    client.setPlayerName(u"Abandoned");
    ASSERT_EQ(NetResult::Ok, client.connect(NetAddress(loopback(silent->address.port))));
    ENetEvent event;
    bool accepted = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Servicing the host is also what completes ENet's own handshake. The connect event is passed
    // over; the first packet received is the client's opening message, and only then is an accept
    // due.
    while (!accepted && std::chrono::steady_clock::now() < deadline)
    {
        if (enet_host_service(silent, &event, 10) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
        {
            enet_packet_destroy(event.packet);
            const std::vector<std::uint8_t> accept = encodeNetAccept();
            // Once enet_peer_send succeeds, ENet owns the packet, so it is not destroyed here. The
            // received packet above is the test's own and must be.
            enet_peer_send(event.peer, 0, enet_packet_create(accept.data(), accept.size(), ENET_PACKET_FLAG_RELIABLE));
            // The send only queues the packet. As nothing services this host again, the accept
            // would never leave without the flush.
            enet_host_flush(silent);
            accepted = true;
        }
    }
    ASSERT_TRUE(accepted);
    ASSERT_TRUE(events.waitConnected());
    ASSERT_TRUE(events.waitFor([&] { return !events.terminations.empty(); }, 5000));
    // The connection had already been reported as made, so its loss arrives as a termination and
    // not as a second connect result.
    EXPECT_EQ(NetTerminateReason::ConnectionLost, events.terminations[0]);
    // Kept until the end so that the port stays open and the client meets silence, not a closed
    // port.
    enet_host_destroy(silent);
}

TEST_F(NetSessionClientTest, serverBreakingTheHandshakeFailsTheConnection)
{
    ENetAddress address = loopback(0);
    ENetHost* rogue = enet_host_create(&address, 1, 1, 0, 0);
    ASSERT_NE(nullptr, rogue);
    ASSERT_EQ(NetResult::Ok, client.connect(NetAddress(loopback(rogue->address.port))));
    ENetEvent event;
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answered && std::chrono::steady_clock::now() < deadline)
    {
        if (enet_host_service(rogue, &event, 10) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
        {
            enet_packet_destroy(event.packet);
            // ENet's connection stands at this point, but the session does not. A wrong answer
            // must therefore end in a failed connect result, and not in a termination.
            const std::uint8_t notAnAccept[] = {'N', 'O', 'P', 'E'};
            enet_peer_send(event.peer, 0, enet_packet_create(notAnAccept, 4, ENET_PACKET_FLAG_RELIABLE));
            enet_host_flush(rogue);
            answered = true;
        }
    }
    ASSERT_TRUE(answered);
    ASSERT_TRUE(events.waitFor([&] { return !events.connectResults.empty(); }));
    EXPECT_FALSE(events.connectResults[0].success);
    EXPECT_FALSE(events.connectResults[0].hasReplyData);
    EXPECT_FALSE(client.isConnected());
    enet_host_destroy(rogue);
}

TEST_F(NetSessionClientTest, aRefusalBeforeTheConnectionIsMadeIsAnEarlierAttemptsAndConnectsAgain)
{
    RefusalRepeater repeater;
    ASSERT_NE(0, repeater.port());
    ASSERT_EQ(NetResult::Ok, client.connect(NetAddress(loopback(repeater.port()))));
    // Only the first request is refused. The client's new attempt has another connectID and makes
    // the count 2, which ends the loop; a client that gave up would leave it at 1 when the five
    // seconds are over.
    const std::size_t requests =
        repeater.serve(NetServer::REFUSE_FULL, 1, 5000, [](std::size_t seen) { return seen >= 2; });
    EXPECT_EQ(2u, requests);
    // Given time to tell the stale code, it tells nothing: the attempt goes on.
    EXPECT_FALSE(events.waitFor([&] { return !events.connectResults.empty(); }, 300));
    // The second attempt is still unanswered. Closing in the middle of it must not report a result
    // either.
    client.close();
    EXPECT_TRUE(events.connectResults.empty());
}

TEST_F(NetSessionClientTest, aConnectionCutBeforeItIsMadeTimeAfterTimeIsLost)
{
    RefusalRepeater repeater;
    ASSERT_NE(0, repeater.port());
    ASSERT_EQ(NetResult::Ok, client.connect(NetAddress(loopback(repeater.port()))));
    // The limit of 100 is far above what will come, so each new request is refused. A wait of 0 ms
    // merely checks whether the client has reported its result, which ends the loop early.
    const std::size_t requests = repeater.serve(NetServer::REFUSE_FULL, 100, 3000, [&](std::size_t) {
        return events.waitFor([&] { return !events.connectResults.empty(); }, 0);
    });
    ASSERT_TRUE(events.waitFor([&] { return !events.connectResults.empty(); }));
    // The first request and three more; then the attempt ends without the code.
    EXPECT_EQ(4u, requests);
    ASSERT_EQ(1u, events.connectResults.size());
    EXPECT_FALSE(events.connectResults[0].success);
    EXPECT_FALSE(events.connectResults[0].hasReplyData);
}

TEST_F(NetSessionClientTest, sendBeforeConnectingIsRefused)
{
    const std::uint8_t byte = 1;
    // These three errors come straight from the calls. The name is one unit over the limit, and
    // the count at the end shows that neither connect got as far as asking the server.
    EXPECT_EQ(NetResult::NotActive, client.send(&byte, 1));
    EXPECT_EQ(NetResult::InvalidAddress, client.connect(NetAddress()));
    client.setPlayerName(StringW(NET_MAX_NAME_UNITS + 1, u'x'));
    EXPECT_EQ(NetResult::InvalidName, client.connect(NetAddress(loopback(server.getPort()))));
    EXPECT_EQ(0u, serverEvents.count(ServerEvent::Indicate));
}

TEST_F(NetSessionClientTest, noHandlerCallAfterCloseReturns)
{
    // Shared between the test, the streamer and the client's handler calls, hence atomic. The
    // handler captures them by reference, which holds because the client is closed before they go
    // out of scope.
    std::atomic<bool> closed{false};
    std::atomic<int> late{0};
    std::atomic<int> handled{0};
    events.onBlock = [&](const std::uint8_t*, std::size_t) {
        if (closed)
            ++late;
        ++handled;
    };
    ASSERT_TRUE(join(client, events, u"Listener"));
    // The player's id can be looked up only once the server has created the player.
    ASSERT_TRUE(serverEvents.waitForCount(ServerEvent::Create, 1));
    const NetPlayerId player = serverEvents.playerNamed(u"Listener");
    std::atomic<bool> stop{false};
    // Sends without pause, so that closing meets blocks on their way. The loop ends on `stop`, or
    // by itself as soon as sendTo no longer returns Ok.
    std::thread streamer([&] {
        const std::vector<std::uint8_t> block(200, 3);
        while (!stop && server.sendTo(player, block.data(), block.size()) == NetResult::Ok)
        {
        }
    });
    // Close while blocks are still being handled.
    ASSERT_TRUE(events.waitFor([&] { return handled.load() > 100; }));
    EXPECT_EQ(NetResult::Ok, client.close());
    closed = true;
    // The streamer goes on until the server has noticed the departure, which leaves time for a
    // late block to reach the handler if one could.
    ASSERT_TRUE(serverEvents.waitForCount(ServerEvent::Destroy, 1));
    stop = true;
    streamer.join();
    EXPECT_EQ(0, late.load());
    EXPECT_TRUE(events.terminations.empty());
}
