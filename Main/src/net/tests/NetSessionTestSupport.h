#pragma once

#include "Log.h"
#include "NetSessionClient.h"
#include "NetSessionServer.h"

#include <enet/enet.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Shared by the session layer's loopback tests: recording handlers that a test
// waits on (with a deadline, never a fixed sleep), a raw ENet peer that plays a
// hostile or silent end, and a log sink that keeps the lines.

namespace nettest
{
constexpr int WAIT_MS = 10000;

inline ENetAddress loopback(std::uint16_t port)
{
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    return address;
}

inline NetDescriptionBytes makeDescription(std::uint8_t seed)
{
    NetDescriptionBytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

// Base of the recording handlers: every record is made under mLock and wakes waiters.
class Recorder
{
public:
    bool waitFor(const std::function<bool()>& done, int milliseconds = WAIT_MS)
    {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), done);
    }

protected:
    template <typename F> void record(F change)
    {
        {
            std::lock_guard<std::mutex> lock(mLock);
            change();
        }
        mChanged.notify_all();
    }
    std::mutex mLock;

private:
    std::condition_variable mChanged;
};

struct ServerEvent
{
    enum Kind { Indicate, Create, Destroy, Receive, Query } kind;
    NetPlayerId player;
    StringW name;
    bool isLocalClient;
    std::vector<std::uint8_t> data;
};

class ServerRecorder : public NetSessionServerHandler, public Recorder
{
public:
    std::uint32_t onIndicateConnect(const StringW& name, bool isLocalClient) override
    {
        std::uint32_t code = 0;
        record([&] {
            events.push_back({ServerEvent::Indicate, 0, name, isLocalClient, {}});
            code = refusalCode;
        });
        return code;
    }
    void onCreatePlayer(NetPlayerId player, const StringW& name) override
    {
        record([&] {
            events.push_back({ServerEvent::Create, player, name, false, {}});
            playersByName[name] = player;
        });
    }
    void onDestroyPlayer(NetPlayerId player) override
    {
        record([&] { events.push_back({ServerEvent::Destroy, player, StringW(), false, {}}); });
    }
    void onReceive(NetPlayerId player, const std::uint8_t* data, std::size_t size) override
    {
        if (onBlock)
        {
            onBlock(player, data, size);
            record([] {});
            return;
        }
        record([&] { events.push_back({ServerEvent::Receive, player, StringW(), false, {data, data + size}}); });
    }
    bool onEnumHostsQuery() override
    {
        bool answer = false;
        record([&] {
            events.push_back({ServerEvent::Query, 0, StringW(), false, {}});
            answer = answerSearches;
        });
        return answer;
    }

    std::size_t count(ServerEvent::Kind kind)
    {
        std::lock_guard<std::mutex> lock(mLock);
        std::size_t n = 0;
        for (const ServerEvent& event : events)
            n += event.kind == kind ? 1 : 0;
        return n;
    }
    bool waitForCount(ServerEvent::Kind kind, std::size_t n, int milliseconds = WAIT_MS)
    {
        return waitFor([&] {
            std::size_t seen = 0;
            for (const ServerEvent& event : events)
                seen += event.kind == kind ? 1 : 0;
            return seen >= n;
        }, milliseconds);
    }
    std::vector<ServerEvent> snapshot()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return events;
    }
    NetPlayerId playerNamed(const StringW& name)
    {
        std::lock_guard<std::mutex> lock(mLock);
        const auto found = playersByName.find(name);
        return found == playersByName.end() ? 0 : found->second;
    }

    // Set before the events they decide happen.
    std::uint32_t refusalCode = 0;
    bool answerSearches = true;
    // When set, blocks go here (on the service thread) instead of the record.
    std::function<void(NetPlayerId, const std::uint8_t*, std::size_t)> onBlock;

    std::vector<ServerEvent> events;
    std::map<StringW, NetPlayerId> playersByName;
};

class ClientRecorder : public NetSessionClientHandler, public Recorder
{
public:
    void onHostFound(const NetFoundHost& host) override
    {
        record([&] { hosts.push_back(host); });
    }
    void onSearchComplete() override
    {
        record([&] { ++searchesCompleted; });
    }
    void onConnectComplete(const NetConnectResult& result) override
    {
        record([&] { connectResults.push_back(result); });
    }
    void onReceive(const std::uint8_t* data, std::size_t size) override
    {
        if (onBlock)
        {
            onBlock(data, size);
            record([] {});
            return;
        }
        record([&] { blocks.emplace_back(data, data + size); });
    }
    void onSessionTerminated(NetTerminateReason reason) override
    {
        record([&] { terminations.push_back(reason); });
    }

    bool waitConnected(int milliseconds = WAIT_MS)
    {
        return waitFor([&] { return !connectResults.empty(); }, milliseconds) && connectResults.front().success;
    }
    template <typename T> T read(const std::function<T()>& get)
    {
        std::lock_guard<std::mutex> lock(mLock);
        return get();
    }

    std::function<void(const std::uint8_t*, std::size_t)> onBlock;
    std::vector<NetFoundHost> hosts;
    int searchesCompleted = 0;
    std::vector<NetConnectResult> connectResults;
    std::vector<std::vector<std::uint8_t>> blocks;
    std::vector<NetTerminateReason> terminations;
};

// An ENet end without the layer, serviced by the test's own thread.
class RawPeer
{
public:
    RawPeer() { mHost = enet_host_create(nullptr, 1, 1, 0, 0); }
    // Sends from that loopback address, so the server sees another machine.
    explicit RawPeer(const char* fromHost)
    {
        ENetAddress address{};
        enet_address_set_host_ip(&address, fromHost);
        mHost = enet_host_create(&address, 1, 1, 0, 0);
    }
    bool isMade() const { return mHost != nullptr; }
    ~RawPeer()
    {
        if (mHost)
            enet_host_destroy(mHost);
    }
    bool connect(std::uint16_t port, int milliseconds = WAIT_MS)
    {
        const ENetAddress address = loopback(port);
        mPeer = enet_host_connect(mHost, &address, 1, NET_CONNECT_DATA);
        if (!mPeer || !waitFor(ENET_EVENT_TYPE_CONNECT, milliseconds))
            return false;
        // ENet acknowledges the server's answer only on the next send; the
        // server counts the connection from that acknowledgement.
        enet_host_flush(mHost);
        return true;
    }
    void send(const std::vector<std::uint8_t>& bytes)
    {
        enet_peer_send(mPeer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(mHost);
    }
    // Services until an event of that type comes or the time is up.
    bool waitFor(ENetEventType type, int milliseconds = WAIT_MS)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        ENetEvent event;
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (enet_host_service(mHost, &event, 10) <= 0)
                continue;
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                received.emplace_back(event.packet->data, event.packet->data + event.packet->dataLength);
                enet_packet_destroy(event.packet);
            }
            if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                disconnectData = event.data;
            if (event.type == type)
                return true;
        }
        return false;
    }
    ENetHost* host() { return mHost; }

    std::vector<std::vector<std::uint8_t>> received;
    std::uint32_t disconnectData = 0;

private:
    ENetHost* mHost = nullptr;
    ENetPeer* mPeer = nullptr;
};

// A stranger who opens ENet connections from one socket and never
// acknowledges the server's answers, so they stay in ENet's handshake; it
// never services its host, and renews them all at once.
class HandshakeStranger
{
public:
    HandshakeStranger(const char* fromHost, std::size_t connections)
    {
        ENetAddress address{};
        enet_address_set_host_ip(&address, fromHost);
        mHost = enet_host_create(&address, connections, 1, 0, 0);
    }
    ~HandshakeStranger()
    {
        if (mHost)
            enet_host_destroy(mHost);
    }
    HandshakeStranger(const HandshakeStranger&) = delete;
    HandshakeStranger& operator=(const HandshakeStranger&) = delete;
    bool isMade() const { return mHost != nullptr; }
    // Forgets the connections it had (telling nobody) and asks for as many
    // new ones: one small datagram each.
    void renew(std::uint16_t port)
    {
        for (std::size_t i = 0; i < mHost->peerCount; ++i)
            enet_peer_reset(&mHost->peers[i]);
        const ENetAddress to = loopback(port);
        for (std::size_t i = 0; i < mHost->peerCount; ++i)
            enet_host_connect(mHost, &to, 1, NET_CONNECT_DATA);
        enet_host_flush(mHost);
    }

private:
    ENetHost* mHost = nullptr;
};

// A bare UDP socket on a loopback address, for a stranger who speaks the
// search datagrams directly.  Port 0 takes a free port.
class UdpEnd
{
public:
    explicit UdpEnd(const char* host = "127.0.0.1", std::uint16_t port = 0)
    {
        mSocket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress address{};
        enet_address_set_host_ip(&address, host);
        address.port = port;
        if (mSocket == ENET_SOCKET_NULL || enet_socket_bind(mSocket, &address) != 0 ||
            enet_socket_get_address(mSocket, &mAddress) != 0)
            mAddress.port = 0;
    }
    ~UdpEnd()
    {
        if (mSocket != ENET_SOCKET_NULL)
            enet_socket_destroy(mSocket);
    }
    UdpEnd(const UdpEnd&) = delete;
    UdpEnd& operator=(const UdpEnd&) = delete;

    bool isBound() const { return mAddress.port != 0; }
    const ENetAddress& address() const { return mAddress; }
    std::uint16_t port() const { return mAddress.port; }
    void sendTo(const ENetAddress& to, const std::vector<std::uint8_t>& bytes)
    {
        ENetBuffer buffer;
        buffer.data = const_cast<std::uint8_t*>(bytes.data());
        buffer.dataLength = bytes.size();
        enet_socket_send(mSocket, &to, &buffer, 1);
    }
    // One datagram, or false when none comes in time.
    bool receive(ENetAddress& from, std::vector<std::uint8_t>& bytes, int milliseconds = WAIT_MS)
    {
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
        if (enet_socket_wait(mSocket, &condition, static_cast<enet_uint32>(milliseconds)) != 0 ||
            !(condition & ENET_SOCKET_WAIT_RECEIVE))
            return false;
        bytes.assign(2048, 0);
        ENetBuffer buffer;
        buffer.data = bytes.data();
        buffer.dataLength = bytes.size();
        const int length = enet_socket_receive(mSocket, &from, &buffer, 1);
        if (length <= 0)
            return false;
        bytes.resize(static_cast<std::size_t>(length));
        return true;
    }

private:
    ENetSocket mSocket = ENET_SOCKET_NULL;
    ENetAddress mAddress{};
};

// Keeps every log line while it lives.
class LogCapture : public LogSink
{
public:
    LogCapture() : mPrevious(getLogSink()) { setLogSink(this); }
    ~LogCapture() override { setLogSink(mPrevious); }
    void write(const std::string& line, int) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        mLines.push_back(line);
    }
    bool contains(const std::string& part) { return count(part) > 0; }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mLock);
        mLines.clear();
    }
    std::size_t count(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mLock);
        std::size_t found = 0;
        for (const std::string& line : mLines)
            found += line.find(part) != std::string::npos ? 1 : 0;
        return found;
    }

private:
    LogSink* mPrevious;
    std::mutex mLock;
    std::vector<std::string> mLines;
};

// A hosting server and helpers to connect layer clients to it.
class SessionFixture
{
public:
    SessionFixture() : server(serverEvents) {}
    virtual ~SessionFixture() = default;

    bool startServer()
    {
        server.setTimeouts(helloTimeoutMs, 1000, 3000);
        return server.host(0, u"Test session", makeDescription(3)) == NetResult::Ok && server.getPort() != 0;
    }
    // Connects client (already initialised or not) as name; true once accepted.
    bool join(NetSessionClient& client, ClientRecorder& events, const StringW& name)
    {
        const NetResult started = client.initialize();
        if (started != NetResult::Ok && started != NetResult::AlreadyActive)
            return false;
        client.setPlayerName(name);
        const NetAddress address(loopback(server.getPort()));
        return client.connect(address) == NetResult::Ok && events.waitConnected();
    }

    std::uint32_t helloTimeoutMs = 500;
    // First: installed before any service thread logs, removed after all are gone.
    LogCapture log;
    ServerRecorder serverEvents;
    NetSessionServer server;
};
}
