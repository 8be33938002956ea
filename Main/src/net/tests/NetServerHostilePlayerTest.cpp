#include "NetClientTestSupport.h"
#include "NetServerTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

using namespace servertest;

namespace
{
class NetServerHostilePlayer : public NetServerFixture
{
protected:
    // Fixed ping clock: a ping reply with tick t sets the sender's ping to
    // PING_NOW - t, which tells the test that everything he sent before it
    // has been handled (the reply itself is never limited).
    static constexpr std::uint32_t PING_NOW = 100000;

    void SetUp() override
    {
        NetServerFixture::SetUp();
        server->setTickSource([] { return PING_NOW; });
        host = connect("Host", true);
        flooder = connect("Flooder", false);
        other = connect("Other", false);
        ASSERT_TRUE(host && flooder && other);
    }
    bool handledEverythingFrom(TestClient& client, std::uint32_t ping)
    {
        NetMsgPingReply reply;
        reply.number = client.number;
        reply.tick = PING_NOW - ping;
        client.send(reply);
        return clienttest::eventually([&] { return pingOf(client.number) == ping; });
    }
    // Read under the server's lock: a copy of the player would share his
    // forces with the server's thread, which may be replacing them.
    std::uint32_t pingOf(std::uint32_t number)
    {
        std::uint32_t ping = 0;
        server->forEachPlayer([&](const NetPlayerInfo& info) {
            if (info.number == number)
                ping = info.ping;
        });
        return ping;
    }
    NetMsgPlayerDescription description(const TestClient& client, std::int32_t team)
    {
        NetMsgPlayerDescription message;
        message.number = client.number;
        message.description.team = team;
        return message;
    }
    std::size_t chatsSeenBy(TestClient& client, const std::string& prefix)
    {
        std::size_t count = 0;
        for (const NetMessageRef& message : client.messagesOfType(NMT_CHAT))
            count += utf16ToUtf8(static_cast<NetMsgChat&>(*message).text).rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    TestClient* host = nullptr;
    TestClient* flooder = nullptr;
    TestClient* other = nullptr;
};
}

// Each description costs the host's network thread a decoding, and each
// relayed message costs every player: one sender's share per second is
// bounded, and the excess is dropped unread.  Others are not held to his share.
TEST_F(NetServerHostilePlayer, lobbyMessagesOfOneSenderAreLimitedPerSecond)
{
    std::atomic<std::uint32_t> now{0};
    server->setLimitTickSource([&now] { return now.load(); });
    constexpr int FLOOD = 50;
    for (std::uint32_t second = 1; second <= 2; ++second)
    {
        SCOPED_TRACE(second);
        const std::size_t descriptionsBefore = other->messagesOfType(NMT_PLAYER_DESCRIPTION).size();
        const std::size_t chatsBefore = chatsSeenBy(*other, "flood");
        for (int i = 0; i < FLOOD; ++i)
        {
            flooder->send(description(*flooder, i % 8));
            NetMsgChat chat;
            chat.number = flooder->number;
            chat.text = utf8ToUtf16("flood " + std::to_string(i));
            flooder->send(chat);
        }
        other->send(description(*other, 3));
        ASSERT_TRUE(handledEverythingFrom(*flooder, second));
        ASSERT_TRUE(handledEverythingFrom(*other, second));
        // The relayed ones have reached the others once the host's own chat has.
        NetMsgChat mark;
        mark.number = host->number;
        mark.text = utf8ToUtf16("mark " + std::to_string(second));
        host->send(mark);
        ASSERT_TRUE(other->waitForChat(mark.text));
        EXPECT_EQ(NetServer::DESCRIPTIONS_PER_SECOND + 1,
                  other->messagesOfType(NMT_PLAYER_DESCRIPTION).size() - descriptionsBefore);
        EXPECT_EQ(NetServer::RELAYED_LOBBY_MESSAGES_PER_SECOND, chatsSeenBy(*other, "flood") - chatsBefore);
        EXPECT_EQ(3, player(other->number).description.team);
        now += 1000;
    }
    EXPECT_TRUE(log.contains("dropped unread: above its rate"));
}

// A description whose forces hold thousands of elements that describe
// nothing, sent again and again: the host and every client each log a few
// lines a second about it, not one per element or per message.
TEST_F(NetServerHostilePlayer, descriptionsWithUnreadableElementsLogAFewLinesASecondEverywhere)
{
    server->setLimitTickSource(nullptr);
    clienttest::EngineLogs logs;
    clienttest::RecordingListener listener;
    NetClient watcher;
    watcher.addListener(&listener);
    watcher.connect(clienttest::hostAt(server->getPort()));
    ASSERT_TRUE(clienttest::eventually([&] { return watcher.getPlayerCount() == 4; }));

    std::string text = "<root><object name=\"F\">";
    while (text.size() < 3600)
        text += "<x/>";
    text += "</object></root>";
    Bytes block = descriptionBlockWithForcesText(NMT_PLAYER_DESCRIPTION, text);
    block.at(2) = static_cast<std::uint8_t>(flooder->number);
    constexpr int FLOOD = 200;
    log.clear();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < FLOOD; ++i)
        flooder->send(block);
    ASSERT_TRUE(handledEverythingFrom(*flooder, 7));
    const std::vector<std::string> lines = log.lines();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::size_t mostPerKind = 2 + static_cast<std::size_t>(seconds);
    EXPECT_EQ(0u, countLinesWith(lines, "Cannot restore attribute"));
    EXPECT_GE(countLinesWith(lines, "NetServer::receive: forces text holds"), 1u);
    EXPECT_LE(countLinesWith(lines, "NetServer::receive: forces text holds"), mostPerKind);
    EXPECT_LE(countLinesWith(lines, "NetServer::receive: Lobby message"), mostPerKind);
    // What the host relayed reached the client, which says so as sparingly.
    EXPECT_TRUE(clienttest::eventually([&] {
        return countLinesWith(log.lines(), "NetClient::updatePlayerDescription: forces text holds") >= 1;
    }));
    EXPECT_LE(countLinesWith(log.lines(), "NetClient::updatePlayerDescription: forces text holds"), mostPerKind);
    EXPECT_LE(log.lines().size(), 8 * mostPerKind);
    watcher.close();
}

// Every player but the host sends descriptions with large forces at once,
// each costing the reader tens of milliseconds: the host's round trip (a
// chat of his that comes back to him) stays a small part of the time the
// burst takes to be read, and every description is relayed in the end.
TEST_F(NetServerHostilePlayer, theHostsRoundTripHoldsWhileAllPlayersSendLargeDescriptionsTogether)
{
    std::vector<TestClient*> senders = {flooder, other};
    for (int i = 0; senders.size() < NetServer::MAX_PLAYERS - 1; ++i)
    {
        senders.push_back(connect("Sender " + std::to_string(i), false));
        ASSERT_TRUE(senders.back());
    }
    // A large forces tree: the reading is what costs.
    std::string forces = "<root><object name=\"F\">";
    for (int i = 0; i < 10000; ++i)
        forces += "<string name=\"u" + std::to_string(i) + "\" value=\"v" + std::to_string(i * 7) + "\"/>";
    forces += "</object></root>";
    int chats = 0;
    using Clock = std::chrono::steady_clock;
    // The host's round trip: his chat, relayed back to him.
    const auto roundTrip = [&] {
        NetMsgChat chat;
        chat.number = host->number;
        chat.text = utf8ToUtf16("round trip " + std::to_string(++chats));
        const Clock::time_point sent = Clock::now();
        host->send(chat);
        EXPECT_TRUE(host->waitForChat(chat.text));
        return std::chrono::duration<double>(Clock::now() - sent).count();
    };
    struct Case
    {
        std::size_t players;
        int descriptions;   // each
    };
    // Bursts of twenty and more, so that the reading takes many round trips.
    const Case cases[] = {{7, 3}, {3, 7}, {2, 10}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.players) + " players x " + std::to_string(c.descriptions));
        double quiet = 0.0;
        for (int i = 0; i < 10; ++i)
            quiet = std::max(quiet, roundTrip());
        const std::size_t relayedBefore = host->countOfType(NMT_PLAYER_DESCRIPTION);
        const std::size_t expected = relayedBefore + c.players * static_cast<std::size_t>(c.descriptions);
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < c.descriptions; ++i)
            for (std::size_t p = 0; p < c.players; ++p)
                senders[p]->send(descriptionBlockWithForcesText(NMT_PLAYER_DESCRIPTION, forces, senders[p]->number));
        double attacked = 0.0;
        for (int turn = 0; turn < 10000 && host->countOfType(NMT_PLAYER_DESCRIPTION) < expected; ++turn)
            attacked = std::max(attacked, roundTrip());
        ASSERT_TRUE(host->waitForCount(NMT_PLAYER_DESCRIPTION, expected));
        const double burst = std::chrono::duration<double>(Clock::now() - start).count();
        std::cout << "round trip " << quiet << " s quiet, " << attacked << " s at most while " << burst
                  << " s went on reading" << std::endl;
        EXPECT_LT(attacked, burst / 4);
    }
}
