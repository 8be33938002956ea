// The host's round trip in the lobby while one player floods it with
// descriptions whose forces are the costliest a peer may send (as many
// elements as the reader takes, none of them describing data).  An honest
// player's chat goes to the host and back; the time per iteration is that
// round trip.  With the flood the round trip is meant to stay under 0.1 s;
// the quiet run is the reference.

#include "NetField.h"
#include "NetForcesPayload.h"
#include "NetMessageFactory.h"
#include "NetMessages.h"
#include "NetServer.h"
#include "NetSessionClient.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
class NoTexts : public TextSource
{
public:
    StringW getText(const std::string& key) const override { return utf8ToUtf16(key); }
};

// One player's machine: learns its number and counts the chats it hears.
class Player : public NetSessionClientHandler
{
public:
    void onHostFound(const NetFoundHost&) override {}
    void onSearchComplete() override {}
    void onConnectComplete(const NetConnectResult&) override {}
    void onSessionTerminated(NetTerminateReason) override {}
    void onReceive(const std::uint8_t* data, std::size_t size) override
    {
        std::uint16_t type = 0;
        if (!readNetMessageType(data, size, type) || (type != NMT_PLAYER_ID && type != NMT_CHAT))
            return;
        const NetMessageRef message = NetMessageFactory(data, size);
        if (!message)
            return;
        std::lock_guard<std::mutex> lock(mLock);
        if (type == NMT_PLAYER_ID)
        {
            number = static_cast<const NetMsgPlayerId&>(*message).number;
            known = true;
        }
        else if (static_cast<const NetMsgChat&>(*message).number == number)
            ++ownChats;
        mChanged.notify_all();
    }
    bool waitFor(const std::function<bool()>& done)
    {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, std::chrono::seconds(30), done);
    }

    std::uint32_t number = 0;
    bool known = false;
    int ownChats = 0;

private:
    std::mutex mLock;
    std::condition_variable mChanged;
};

ENetAddress loopback(std::uint16_t port)
{
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    return address;
}

bool join(NetSessionClient& session, Player& player, const StringW& name, std::uint16_t port)
{
    session.setPlayerName(name);
    return session.initialize() == NetResult::Ok && session.connect(NetAddress(loopback(port))) == NetResult::Ok &&
           player.waitFor([&] { return player.known; });
}

std::vector<std::uint8_t> encode(const NetMessage& message)
{
    std::vector<std::uint8_t> block(message.getSize());
    message.write(block.data());
    return block;
}

// A description of that player whose forces hold the most elements a
// reader takes, none of which describes data.
std::vector<std::uint8_t> costliestDescription(std::uint32_t number)
{
    std::string text = "<root><object name=\"F\">";
    for (std::size_t i = 2; i < NetForcesPayload::MAX_TREE_ELEMENTS; ++i)
        text += "<x/>";
    text += "</object></root>";
    uLongf packedSize = compressBound(text.size());
    std::vector<std::uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()), text.size());
    packed.resize(packedSize);
    // Type, number, AI flag, team, payload kind, text length, packed size, bytes, version.
    std::vector<std::uint8_t> block = encode(NetMsgPlayerDescription());
    block.resize(2);
    std::vector<std::uint8_t> fields(64);
    std::uint8_t* out = NetVarIntField::encode(fields.data(), number);
    *out++ = 0;
    out = NetVarIntField::encode(out, 0);
    *out++ = NPK_FORCES;
    out = NetVarIntField::encode(out, static_cast<std::uint32_t>(text.size()));
    out = NetVarIntField::encode(out, static_cast<std::uint32_t>(packed.size()));
    block.insert(block.end(), fields.data(), out);
    block.insert(block.end(), packed.begin(), packed.end());
    block.push_back(0);
    return block;
}

void BM_LobbyRoundTrip(benchmark::State& state)
{
    const bool flooded = state.range(0) != 0;
    NoTexts texts;
    NetServer server(texts);
    NetServerOptions options;
    options.port = 0;
    server.setServerOptions(options);
    server.listen();
    Player honest, hostile;
    NetSessionClient honestSession(honest), hostileSession(hostile);
    if (!join(honestSession, honest, u"Honest", server.getPort()) ||
        !join(hostileSession, hostile, u"Hostile", server.getPort()))
    {
        state.SkipWithError("cannot join");
        return;
    }
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        const std::vector<std::uint8_t> block = costliestDescription(hostile.number);
        while (flooded && !stop)
        {
            hostileSession.send(block.data(), block.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    int echoes = 0;
    for (auto _ : state)
    {
        NetMsgChat chat;
        chat.number = honest.number;
        chat.text = u"ping";
        const std::vector<std::uint8_t> block = encode(chat);
        honestSession.send(block.data(), block.size());
        ++echoes;
        if (!honest.waitFor([&] { return honest.ownChats >= echoes; }))
        {
            state.SkipWithError("no echo");
            break;
        }
        // A player chats now and then, not in a burst past the lobby's limit.
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        state.ResumeTiming();
    }
    stop = true;
    flood.join();
    hostileSession.close();
    honestSession.close();
    server.close();
}
}

BENCHMARK(BM_LobbyRoundTrip)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("flooded")
    ->Iterations(40)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
