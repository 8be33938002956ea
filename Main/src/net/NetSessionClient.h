#pragma once

#include "NetAddress.h"
#include "NetRepeatedLog.h"
#include "NetServiceThread.h"
#include "NetSessionProtocol.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>

// One answer to a host search.  A host answers every query of a search, so
// the same host arrives several times; callers tell hosts apart by
// hostAddress.getURL().
struct NetFoundHost
{
    StringW sessionName;
    NetAddress hostAddress;    // where the answer came from: connect here
    NetAddress deviceAddress;  // our own socket the search went out on
    NetDescriptionBytes description{};
};

struct NetConnectResult
{
    bool success = false;
    // Set when the server refused: replyData is its refusal code.  Clear when
    // the host could not be reached or broke the handshake.
    bool hasReplyData = false;
    std::uint32_t replyData = 0;
};

enum class NetTerminateReason { HostEnded, ConnectionLost };

// What a NetSessionClient tells its owner: every call comes on the client's
// service thread, one at a time, in the order things happened, with the
// client's internal mutex released (a handler may send).
class NetSessionClientHandler
{
public:
    virtual ~NetSessionClientHandler() = default;
    virtual void onHostFound(const NetFoundHost& host) = 0;
    // Once per search: after its last query's wait, or after cancelSearch.
    virtual void onSearchComplete() = 0;
    // Exactly once per connect() that returned Ok, unless close() or
    // abandonConnection() came first.
    virtual void onConnectComplete(const NetConnectResult& result) = 0;
    // The block is valid only during the call.
    virtual void onReceive(const std::uint8_t* data, std::size_t size) = 0;
    // Once per successful connection, when it ends other than by close().
    virtual void onSessionTerminated(NetTerminateReason reason) = 0;
};

// The joining end of a network session, on ENet: searches for hosts, connects
// to one with the player's name, and carries blocks to and from the server,
// guaranteed and in order.  The game's messages are opaque to it.
//
// Connecting: ENet's connection is made first, then the client sends the
// layer's hello (application identifier, token, player name); the connection
// counts as made when the server's accept arrives.  A refusal arrives as
// ENet disconnect data and becomes the result's reply data.
//
// Searching: query datagrams go to the host name and port, or to the
// broadcast address when the host name is empty; answers are picked off the
// client's own ENet socket.  Only answers from the address searched count (a
// broadcast search: from the port searched, any host); anything else may be a
// stranger posing as the host.  The search sends a few queries some time apart,
// then waits a little longer for late answers before it completes.
//
// Threads: as NetSessionServer: one service thread calls the handler with the
// mutex released; every ENet call is made under the mutex; an owner's lock
// comes before it; close() must not be called from a handler or while holding
// a lock the handler takes.
class NetSessionClient
{
public:
    explicit NetSessionClient(NetSessionClientHandler& handler);
    // close().
    ~NetSessionClient();
    NetSessionClient(const NetSessionClient&) = delete;
    NetSessionClient& operator=(const NetSessionClient&) = delete;

    // Makes the client's socket and starts its service thread.
    NetResult initialize();

    // Empty hostName: broadcast on the local network.  Port 0: NET_DEFAULT_PORT.
    NetResult startSearch(const StringW& hostName, std::uint16_t port);
    // A running search completes (onSearchComplete) at once.
    void cancelSearch();
    bool isSearching() const;

    // What the next hello carries.
    void setPlayerName(const StringW& name);
    void setLocalToken(std::uint64_t token);
    // Starts connecting and returns; onConnectComplete tells the outcome.
    NetResult connect(const NetAddress& host);
    bool isConnected() const;
    // Gives up the connection being made or held, without a handler call:
    // nothing of it (its completion, blocks, end) is told afterwards, and
    // connect() may be called again at once.
    void abandonConnection();
    // Queues the block for the server and returns at once.
    NetResult send(const std::uint8_t* data, std::size_t size);
    // Leaves the session politely and releases the socket.  No handler call
    // happens after it returns.  From inside a handler it refuses (WrongThread).
    NetResult close();

    // Search pacing: queries, the time between them, and the wait after the last.
    void setSearchTiming(std::uint32_t queries, std::uint32_t intervalMs, std::uint32_t finalWaitMs);
    // ENet's time-out for a server that stops answering (and for connecting).
    void setPeerTimeout(std::uint32_t minimumMs, std::uint32_t maximumMs);
    // Where an empty host name searches; ENET_HOST_BROADCAST unless changed.
    void setBroadcastHost(std::uint32_t hostInNetworkOrder);

private:
    using Clock = std::chrono::steady_clock;

    enum class State { Idle, Connecting, AwaitingAccept, Connected };
    enum class EventKind { HostFound, SearchComplete, ConnectComplete, Receive, Terminated };

    struct Event
    {
        EventKind kind = EventKind::Receive;
        NetFoundHost host;
        NetConnectResult result;
        NetTerminateReason reason = NetTerminateReason::ConnectionLost;
        NetPacketPtr packet;
        std::uint64_t connection = 0;   // for events of a connection: which one
    };

    struct Search
    {
        bool active = false;
        ENetAddress target{};
        bool broadcast = false;
        bool strayLogged = false;      // one line per search, however many strays
        std::uint32_t sent = 0;
        Clock::time_point nextQuery;
        Clock::time_point end;
    };

    bool serviceTurn();
    void collectEvents(std::deque<Event>& events);
    void handleEnetEvent(const ENetEvent& event);
    void handleBlock(NetPacketPtr packet);
    void handleDisconnect(std::uint32_t data);
    void advanceSearch();
    void sendQuery();
    void finishSearch();
    bool isFromSearched(const ENetAddress& from);
    void failConnection(bool hasReply, std::uint32_t reply);
    // Starts ENet's connection of the current attempt again; false when it
    // has been started too often or cannot be.
    bool restartAttempt();
    // ENet's connection to mConnectTarget; false when ENet cannot start it.
    bool startPeer();
    void pushConnectionEvent(Event event);
    bool isStale(const Event& event) const;
    void dispatch(std::deque<Event>& events);
    void leaveAndWait();
    static int interceptDatagram(ENetHost* host, ENetEvent* event);

    NetSessionClientHandler& mHandler;

    mutable std::mutex mMutex;           // every ENet call on mHost, and all below
    ENetHost* mHost = nullptr;
    ENetPeer* mPeer = nullptr;
    State mState = State::Idle;
    StringW mPlayerName;
    std::uint64_t mToken = 0;
    Search mSearch;
    // Bumped when a connection is abandoned: its events still on their way
    // to the handler are recognised and dropped.  Read by dispatch without
    // the mutex.
    std::atomic<std::uint64_t> mConnection{0};
    std::deque<Event> mPending;          // made under the mutex, dispatched by the next turn
    std::size_t mAnswersThisTurn = 0;    // bounds what a flood of answers can queue
    NetRepeatedLog mRepeatedLog;          // lines a stranger's datagrams can make us repeat
    std::uint32_t mSearchQueries = 4;
    std::uint32_t mSearchIntervalMs = 250;
    std::uint32_t mSearchFinalWaitMs = 750;
    std::uint32_t mPeerTimeoutMinimumMs = NET_PEER_TIMEOUT_MIN_MS;
    std::uint32_t mPeerTimeoutMaximumMs = NET_PEER_TIMEOUT_MAX_MS;
    std::uint32_t mBroadcastHost = ENET_HOST_BROADCAST;
    // Where the current attempt connects, and how often it was started anew.
    ENetAddress mConnectTarget{};
    std::uint32_t mAttemptRestarts = 0;

    // Made and released under mMutex with mHost (senders wake it); the thread
    // itself only reads it.
    std::unique_ptr<NetServiceThread> mThread;
};
