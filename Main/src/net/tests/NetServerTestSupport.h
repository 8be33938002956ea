#pragma once

#include "NetDataPacket.h"
#include "NetMessageFactory.h"
#include "NetServer.h"
#include "NetSessionTestSupport.h"
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

// Loopback fixture of the network server: a listening NetServer on a free
// port, clients of the session layer that decode what the server sends, and
// direct injection of blocks as if a player had sent them.

namespace servertest
{
// Computer player names that show which key was asked for.
class FakeTexts : public TextSource
{
public:
    StringW getText(const std::string& key) const override { return utf8ToUtf16("Name of " + key); }
};

// Keeps every log line, in order, while it lives.
class LogLines : public LogSink
{
public:
    LogLines() : mPrevious(getLogSink()) { setLogSink(this); }
    ~LogLines() override { setLogSink(mPrevious); }
    void write(const std::string& line, int) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        mLines.push_back(line);
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mLines;
    }
    bool contains(const std::string& part)
    {
        for (const std::string& line : lines())
        {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mLock);
        mLines.clear();
    }

private:
    LogSink* mPrevious;
    std::mutex mLock;
    std::vector<std::string> mLines;
};

// How many of the lines hold the text part.
inline std::size_t countLinesWith(const std::vector<std::string>& lines, const std::string& part)
{
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    }));
}

// One player's machine as the server sees it: a session client and every
// message it received, restored.
class TestClient
{
public:
    TestClient() : session(events) {}
    ~TestClient() { session.close(); }

    void send(const NetMessage& message)
    {
        const Bytes bytes = encodeMessage(message);
        send(bytes);
    }
    void send(const Bytes& bytes) { ASSERT_EQ(NetResult::Ok, session.send(bytes.data(), bytes.size())); }

    std::vector<NetMessageRef> messages()
    {
        const auto blocks = events.read<std::vector<std::vector<std::uint8_t>>>([&] { return events.blocks; });
        std::vector<NetMessageRef> restored;
        for (const auto& block : blocks)
            restored.push_back(NetMessageFactory(block.data(), block.size()));
        return restored;
    }
    std::vector<NetMessageRef> messagesOfType(std::uint16_t type)
    {
        std::vector<NetMessageRef> found;
        for (const NetMessageRef& message : messages())
        {
            if (message && message->getType() == type)
                found.push_back(message);
        }
        return found;
    }
    bool waitForCount(std::uint16_t type, std::size_t count)
    {
        return events.waitFor([&] {
            std::size_t seen = 0;
            for (const auto& block : events.blocks)
                seen += block.size() >= 2 && block[0] == (type & 0xFF) && block[1] == (type >> 8) ? 1 : 0;
            return seen >= count;
        });
    }
    // Counted by the blocks' type fields, without restoring them.
    std::size_t countOfType(std::uint16_t type)
    {
        return events.read<std::size_t>([&] {
            std::size_t seen = 0;
            for (const auto& block : events.blocks)
                seen += block.size() >= 2 && block[0] == (type & 0xFF) && block[1] == (type >> 8) ? 1 : 0;
            return seen;
        });
    }
    bool waitForChat(const StringW& text)
    {
        return events.waitFor([&] {
            for (const auto& block : events.blocks)
            {
                // Only chats are restored: others may carry forces, whose
                // reading the tests watch for.
                std::uint16_t type = 0;
                if (!readNetMessageType(block.data(), block.size(), type) || type != NMT_CHAT)
                    continue;
                const NetMessageRef message = NetMessageFactory(block.data(), block.size());
                if (message && message->getType() == NMT_CHAT && static_cast<NetMsgChat&>(*message).text == text)
                    return true;
            }
            return false;
        });
    }

    nettest::ClientRecorder events;
    NetSessionClient session;
    std::uint32_t number = 0;
    NetPlayerId id = 0;
};

class NetServerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<NetServer>(texts);
        // A second passes between any two of the server's looks at the clock:
        // neither the lobby's limits nor the log's bite unless a test asks.
        server->setLimitTickSource([this] { return limitTicks += 1000; });
        NetServerOptions options;
        options.port = 0;
        server->setServerOptions(options);
        server->listen();
        ASSERT_TRUE(server->isListening());
    }
    void TearDown() override
    {
        server->close();
        clients.clear();
        server.reset();
    }

    // Connects a new client; the host's own client carries the server's token.
    // Null when the connection is refused; refusal then holds the reply data.
    TestClient* connect(const std::string& name, bool host, std::uint32_t* refusal = nullptr)
    {
        auto client = std::make_unique<TestClient>();
        EXPECT_EQ(NetResult::Ok, client->session.initialize());
        client->session.setPlayerName(utf8ToUtf16(name));
        if (host)
            client->session.setLocalToken(server->getLocalToken());
        EXPECT_EQ(NetResult::Ok, client->session.connect(NetAddress(nettest::loopback(server->getPort()))));
        if (!client->events.waitConnected())
        {
            if (refusal)
            {
                *refusal = client->events.read<std::uint32_t>([&] {
                    const NetConnectResult& result = client->events.connectResults.at(0);
                    return result.hasReplyData ? result.replyData : 0xFFFFFFFFu;
                });
            }
            return nullptr;
        }
        // The server sends the player his number as it creates him.
        EXPECT_TRUE(client->waitForCount(NMT_PLAYER_ID, 1));
        const auto own = client->messagesOfType(NMT_PLAYER_ID);
        if (!own.empty())
        {
            client->number = static_cast<const NetMsgPlayerId&>(*own.front()).number;
            client->id = static_cast<const NetMsgPlayerId&>(*own.front()).playerId;
        }
        clients.push_back(std::move(client));
        return clients.back().get();
    }

    // The player's machine leaves the session; barriers no longer wait on it.
    void leave(TestClient* client)
    {
        client->session.close();
        clients.erase(std::remove_if(clients.begin(), clients.end(),
                                     [client](const auto& each) { return each.get() == client; }),
                      clients.end());
    }

    std::vector<NetPlayerInfo> players()
    {
        std::vector<NetPlayerInfo> list;
        server->forEachPlayer([&](const NetPlayerInfo& player) { list.push_back(player); });
        return list;
    }
    NetPlayerInfo player(std::uint32_t number)
    {
        for (const NetPlayerInfo& info : players())
        {
            if (info.number == number)
                return info;
        }
        ADD_FAILURE() << "no player " << number;
        return NetPlayerInfo();
    }
    NetPlayerInfo addComputer()
    {
        bool changed = false;
        server->createAiPlayer(&changed);
        EXPECT_TRUE(changed);
        return players().back();
    }
    bool waitForPlayerCount(std::size_t count)
    {
        for (int turn = 0; turn < nettest::WAIT_MS / 10; ++turn)
        {
            if (players().size() == count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // As if the player of that id had sent the message.
    void inject(NetPlayerId sender, const NetMessage& message)
    {
        const Bytes bytes = encodeMessage(message);
        server->onReceive(sender, bytes.data(), bytes.size());
    }
    void setReady(NetPlayerId sender, std::uint32_t number)
    {
        NetMsgPlayerReady ready;
        ready.number = number;
        ready.ready = true;
        inject(sender, ready);
    }
    // Everything the client sent before has been handled, and whatever the
    // server sent because of it has reached every client, once this returns.
    void barrier(TestClient& client)
    {
        NetMsgChat chat;
        chat.number = client.number;
        chat.text = utf8ToUtf16("barrier " + std::to_string(++mBarriers));
        client.send(chat);
        for (const auto& each : clients)
            ASSERT_TRUE(each->waitForChat(chat.text));
    }

    // First: installed before any thread logs, removed after all are gone.
    LogLines log;
    FakeTexts texts;
    std::atomic<std::uint32_t> limitTicks{0};
    std::unique_ptr<NetServer> server;
    std::vector<std::unique_ptr<TestClient>> clients;

private:
    int mBarriers = 0;
};

inline NetMsgEndClientCycle endCycle(std::uint32_t cycle, std::uint32_t packets)
{
    NetMsgEndClientCycle message;
    message.cycle = cycle;
    message.packets = packets;
    return message;
}

inline NetDataPacket packet(std::uint32_t cycle, std::int32_t pos, std::uint16_t kind = 3)
{
    NetDataChunk chunk;
    const std::uint8_t payload[4] = {1, 2, 3, 4};
    chunk.putData(chunk.data, payload, sizeof payload);
    NetDataPacket message(cycle, kind, chunk);
    message.pos = pos;
    return message;
}
}
