#pragma once

#include "NetHandshakeGuard.h"
#include "NetLogCounter.h"
#include "NetRepeatedLog.h"
#include "NetServiceThread.h"
#include "NetSessionProtocol.h"
#include "NetSourceRateLimit.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// What a NetSessionServer tells its owner.  Every call comes on the server's
// service thread, one at a time and in the order things happened, with the
// server's internal mutex released: a handler may call sendTo, getPlayerName
// and destroyClient, but never close() or the destructor.  The player id
// always comes from the connection, never from the block's contents.
class NetSessionServerHandler
{
public:
    virtual ~NetSessionServerHandler() = default;
    // A peer presented a valid hello.  0 accepts; any other value refuses, and
    // the connecting client gets it as its reply data.  isLocalClient tells
    // that the hello carried this server's getLocalToken().
    virtual std::uint32_t onIndicateConnect(const StringW& name, bool isLocalClient) = 0;
    // After an accept, before any block of that player.
    virtual void onCreatePlayer(NetPlayerId player, const StringW& name) = 0;
    // The player disconnected, was kicked, timed out or sent a block above
    // NET_MAX_BLOCK_SIZE.
    virtual void onDestroyPlayer(NetPlayerId player) = 0;
    // The block is valid only during the call.
    virtual void onReceive(NetPlayerId player, const std::uint8_t* data, std::size_t size) = 0;
    // A host search reached us: true answers it with the session's name and
    // description.
    virtual bool onEnumHostsQuery() = 0;
};

// The hosting end of a network session, on ENet: it hosts on a UDP port,
// answers host searches, admits players through the handler, and carries
// blocks to and from them, guaranteed and in order (one reliable channel).
// The game's messages are opaque to it.
//
// Threads: one service thread (NetServiceThread) services the ENet host and
// calls the handler.  Every ENet call on the host is made under mMutex; the
// handler runs with it released.  An owner with a lock of its own takes that
// lock before calling in here, never the reverse, and never holds it across
// close(): close() waits for a running handler call to finish.
//
// Guards against strangers: a connection that presents no valid hello within
// the hello time-out (malformed, truncated, foreign application) is dropped
// with a log line and the handler never hears of it; ENet's own handshake is
// kept from filling the host (NetHandshakeGuard); at most NET_MAX_PEERS
// peers and NET_MAX_HALF_OPEN connections without an answered hello exist at
// once, NET_MAX_HALF_OPEN_PER_SOURCE of them from one address, and a new
// connection past either bound takes the place of the oldest silent one; a
// player sending a block above NET_MAX_BLOCK_SIZE is disconnected.  Lines a
// stranger can repeat are counted (NetRepeatedLog).
//
// Player ids are NET_PLAYER_ID_BASE and up, never reused while the object
// lives.  Refusal codes and the layer's own disconnect data share ENet's 32
// bits, so NET_DISCONNECT_HOST_ENDED and NET_DISCONNECT_KICKED are not usable
// as refusal codes.
class NetSessionServer
{
public:
    explicit NetSessionServer(NetSessionServerHandler& handler);
    // close().
    ~NetSessionServer();
    NetSessionServer(const NetSessionServer&) = delete;
    NetSessionServer& operator=(const NetSessionServer&) = delete;

    // Binds every local interface on port (0: any free port, see getPort)
    // and starts the service thread.
    NetResult host(std::uint16_t port, const StringW& sessionName, const NetDescriptionBytes& description);
    bool isHosting() const;
    // The bound port; 0 while not hosting.
    std::uint16_t getPort() const;
    // What later search answers carry.
    void setApplicationDesc(const StringW& sessionName, const NetDescriptionBytes& description);
    // Queues the block and returns at once.  NET_ALL_PLAYERS sends to every
    // player.  An id no player holds sends nothing and gives NoSuchPlayer,
    // without a log line: the game addresses its computer players this way.
    NetResult sendTo(NetPlayerId player, const std::uint8_t* data, std::size_t size);
    // False for an id no player holds.
    bool getPlayerName(NetPlayerId player, StringW& name) const;
    // Kicks: the client is told its connection is lost; onDestroyPlayer follows.
    NetResult destroyClient(NetPlayerId player);
    // Tells every client that the host ended the session, stops the service
    // thread and releases the port.  No handler call happens after it returns.
    // From inside a handler it refuses (WrongThread) and does nothing.
    NetResult close();

    // A secret that a client of this process puts in its hello, so the
    // handler knows its own client without trusting a name.
    std::uint64_t getLocalToken() const { return mLocalToken; }

    // The layer's time-outs; the defaults are the NET_ constants.  Takes
    // effect for connections made afterwards.
    void setTimeouts(std::uint32_t helloMs, std::uint32_t peerMinimumMs, std::uint32_t peerMaximumMs);
    // Milliseconds for the search limits and the log; the steady clock
    // unless a test gives its own.
    void setTickSource(std::function<std::uint32_t()> tickSource);

private:
    using Clock = std::chrono::steady_clock;

    enum class PeerState { AwaitingHello, Indicated, Player, Refused };

    // Connections are keyed by a serial of their own, stored in ENet's peer
    // data: ENet reuses its peer slots, and an answer from the handler must
    // not reach a newer connection in the same slot.
    struct Peer
    {
        ENetPeer* peer = nullptr;
        PeerState state = PeerState::AwaitingHello;
        Clock::time_point helloDeadline;
        NetPlayerId player = 0;
        StringW name;
    };

    enum class EventKind { IndicateConnect, CreatePlayer, DestroyPlayer, Receive, SearchQuery };

    struct Event
    {
        EventKind kind = EventKind::Receive;
        std::uint64_t serial = 0;
        NetPlayerId player = 0;
        StringW name;
        bool isLocalClient = false;
        NetPacketPtr packet;
        ENetAddress from{};
    };

    bool serviceTurn();
    void collectEvents(std::deque<Event>& events);
    void handleEnetEvent(const ENetEvent& event, std::deque<Event>& events);
    void handleConnect(ENetPeer* peer);
    void handleBlock(ENetPeer* peer, NetPacketPtr packet, std::deque<Event>& events);
    void handleHello(std::uint64_t serial, Peer& entry, const ENetPacket& packet, std::deque<Event>& events);
    void handleDisconnect(ENetPeer* peer, std::deque<Event>& events);
    void dropExpiredHellos();
    bool dropOldestSilent(const enet_uint32* host, const std::string& why);
    void dropPeer(std::uint64_t serial, const std::string& why);
    void dispatch(std::deque<Event>& events);
    void answerConnect(std::uint64_t serial, std::uint32_t code, std::deque<Event>& events);
    void answerSearch(const ENetAddress& to);
    void disconnectAllAndWait();
    std::size_t countHalfOpen() const;
    std::size_t countHalfOpenFrom(enet_uint32 host) const;
    static std::uint64_t serialOf(const ENetPeer* peer);
    void takeSearchQuery(const ENetHost& host);
    std::uint32_t getTick() const;
    static int interceptDatagram(ENetHost* host, ENetEvent* event);

    NetSessionServerHandler& mHandler;
    const std::uint64_t mLocalToken;

    mutable std::mutex mMutex;                     // every ENet call on mHost, and all below
    ENetHost* mHost = nullptr;
    StringW mSessionName;
    NetDescriptionBytes mDescription{};
    std::unique_ptr<NetHandshakeGuard> mHandshakes;   // made and released with mHost
    std::map<std::uint64_t, Peer> mPeers;          // by connection serial
    std::map<NetPlayerId, std::uint64_t> mSerialByPlayer;
    std::vector<ENetAddress> mSearchQueries;       // filled by the intercept hook during a service call
    std::uint64_t mNextSerial = 1;
    NetPlayerId mNextPlayer = NET_PLAYER_ID_BASE;
    std::uint32_t mHelloTimeoutMs = NET_HELLO_TIMEOUT_MS;
    std::uint32_t mPeerTimeoutMinimumMs = NET_PEER_TIMEOUT_MIN_MS;
    std::uint32_t mPeerTimeoutMaximumMs = NET_PEER_TIMEOUT_MAX_MS;
    std::function<std::uint32_t()> mTickSource;
    NetSourceRateLimit mSearchLimit{NET_SEARCH_ANSWERS_PER_SOURCE, NET_SEARCH_SOURCES, 1000};
    NetLogCounter mRefusedSearches;
    NetLogCounter mForeignSearches;
    NetRepeatedLog mRepeatedLog;                   // lines a stranger can make us repeat

    // Made and released under mMutex with mHost (senders wake it); the thread
    // itself only reads it.
    std::unique_ptr<NetServiceThread> mThread;
};
