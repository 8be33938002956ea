#pragma once

#include "NetClientListener.h"
#include "NetGameDescription.h"
#include "NetHostInfo.h"
#include "NetPlayerInfo.h"
#include "NetRepeatedLog.h"
#include "NetSessionClient.h"
#include "NetWaitClock.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class NetDataPacket;
class NetMessage;
class NetMsgChat;
class NetMsgPing;
class NetMsgPlayerCreated;
class NetMsgPlayerDescription;
class NetMsgPlayerReady;
class NetMsgEndServerCycle;
class NetPlayerDescription;

struct NetClientOptions
{
    StringW playerName = u"Default player";
    StringW hostName;                        // empty: search the local network
    std::uint32_t port = NET_DEFAULT_PORT;   // 0: no port given
};

struct NetClientError
{
    int code = 0;   // 0: no error
    std::string text;
};

// Every machine's end of a network game, the host's included: searches for
// hosts, connects to one, keeps the players and the game description as the
// server reports them, sends the lobby's actions and the tactical commands,
// and stores the command packets the server relays until the tactical level
// executes their cycle, in the server's order.  theNetClient is null in
// single play, which is how the whole program tells single from network play.
//
// Lock-step: a command sent in cycle c is moved by the server to c + 2 and
// numbered there; a cycle may run once the server has closed it (message 15)
// and all its packets have arrived.
//
// Threads: one re-entrant lock guards all state.  The session layer calls the
// handler operations on its service thread, and they call the listeners with
// the lock held; the main thread takes the lock for queries, sends, cycles.
// The destructor and close() must not be called with the lock held.
class NetClient : public NetSessionClientHandler
{
public:
    enum ErrorCode
    {
        ERROR_INIT = 4,
        ERROR_ENUMERATE = 5,
        ERROR_CONNECT = 6,
        ERROR_TIMED_OUT = 10,
        ERROR_CONNECTION_LOST = 12,
        ERROR_HOST_ENDED = 13,
        ERROR_SEND = 14
    };
    // A command sent in cycle c runs in cycle c + CYCLE_DELAY.
    static constexpr std::int32_t CYCLE_DELAY = 2;
    // Packets run ahead of the current cycle by a few cycles at most; one for
    // a cycle further ahead comes from a faulty host and is not kept.
    static constexpr std::int32_t MAX_CYCLES_AHEAD = 100;
    // Commands one player sends in one cycle, far above what any hand or
    // computer player gives; a cycle keeps at most this many per player.
    static constexpr std::size_t MAX_PACKETS_PER_PLAYER = 256;
    // What one stored packet costs, its fixed-size chunk, map entry and
    // share counter included.
    static constexpr std::size_t HELD_BYTES_PER_PACKET = 2176;
    // The packets of every cycle not yet played together: the window and the
    // per-cycle count alone still let a host fill hundreds of megabytes.  An
    // honest game holds a few dozen packets at a time; a packet past the
    // budget is dropped, and its cycle never completes.
    static constexpr std::size_t MAX_HELD_BYTES = 4u << 20;
    // The connection timer's steps; the attempt fails after all of them.
    static constexpr std::uint32_t CONNECT_STEP_MS = 100;
    static constexpr std::uint32_t CONNECT_STEPS = 100;
    static const char* const LOG_NAME;

    // Sets theNetClient.  Throws the engine exception (9) when the network
    // cannot be initialised.
    NetClient();
    ~NetClient() override;
    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;

    // Leaves the session; nothing the layer delivers is handled afterwards.
    void close();
    // Each listener at most once, told in the order of registration.
    void addListener(NetClientListener* listener);
    void removeListener(NetClientListener* listener);

    void getClientOptions(NetClientOptions& options) const;
    void setClientOptions(const NetClientOptions& options);
    void getGameDescription(NetGameDescription& description) const;
    std::size_t getFoundHostCount() const;
    // Throws std::out_of_range past the found hosts.
    NetHostInfoRef getFoundHost(std::size_t index) const;
    NetHostInfoRef getConnectedHost() const;
    std::size_t getPlayerCount() const;
    // Runs `read` with the lock held: the queries it makes (they lock again)
    // all see the session at one moment, whatever the service thread
    // delivers meanwhile.  Main thread only.
    template <typename Read> void readAtOnce(Read read) const
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        read();
    }
    std::size_t getHumanPlayerCount() const;
    // The index-th player in ascending number; null past the end.
    NetPlayerInfoRef getPlayer(std::size_t index) const;
    bool isHumanPlayer(std::size_t index) const;
    NetPlayerInfoRef getLocalPlayer() const;
    // Throws the engine exception (9) "Player is not found!" when absent.
    std::size_t getLocalPlayerIndex() const;
    std::size_t getPlayerIndex(const NetPlayerInfo& player) const;
    void getError(NetClientError& error) const;
    bool isStarted() const;
    bool isPlaying() const;
    bool isConnected() const;
    std::uint32_t getSeed() const;
    std::int32_t getCurrentCycle() const;
    // Makes the cycle's (empty) packet entry when the server has closed it.
    bool isCycleReady();

    void enumerateHosts();
    void cancelHostEnumeration();
    bool isEnumerating() const;
    // The host's own client presents the server's token to be known as the host.
    void setLocalToken(std::uint64_t token);
    void connect(const NetHostInfoRef& host);

    // Numbers a command packet (its pos) before sending it.
    void send(NetMessage& message);
    void sendChatMessage(const StringW& text);
    void sendReady(std::uint32_t number, bool ready);
    void sendLoaded();
    void sendPlayerDescription(const NetPlayerInfo& player, const NetPlayerDescription& description);
    // Main thread, once per cycle: hands the current cycle's packets to the
    // listeners in ascending pos, then ends the cycle.
    void processMessages();
    void endCycle();

    // The network client log: "Client: " + text.
    static void log(const std::string& text);

    // Tests drive the connection timer through their own clock.
    void setWaitClock(NetWaitClockRef clock);
    // Milliseconds for the log of lines the host can repeat; tests give a fixed clock.
    void setTickSource(NetRepeatedLog::TickSource ticks) { mRepeatedLog.setTickSource(std::move(ticks)); }
    // The bytes held for cycles not yet played (HELD_BYTES_PER_PACKET each).
    std::size_t getHeldBytes() const;
    // Tests shorten the layer's wait for a host that does not answer.
    NetSessionClient& getSession() { return mSession; }

    // The session layer's calls (service thread).
    void onHostFound(const NetFoundHost& host) override;
    void onSearchComplete() override;
    void onConnectComplete(const NetConnectResult& result) override;
    void onReceive(const std::uint8_t* data, std::size_t size) override;
    void onSessionTerminated(NetTerminateReason reason) override;

private:
    class ConnectionTimer;
    using PacketsByPos = std::map<std::int32_t, std::shared_ptr<NetDataPacket>>;

    void setError(int code, const std::string& text);
    std::vector<NetClientListener*> copyListeners() const;
    template <typename Call> void tellListeners(Call call);
    void forgetHost();
    void connectTimedOut();
    void clearPlayers();
    NetPlayerInfoRef findPlayer(std::uint32_t number) const;
    std::size_t indexOfNumber(std::uint32_t number, const char* source) const;

    void receive(NetMessage& message);
    void createPlayer(const NetMsgPlayerCreated& message);
    void removePlayer(std::uint32_t number);
    void updatePlayerDescription(const NetMsgPlayerDescription& message);
    void playerReadyToStart(const NetMsgPlayerReady& message);
    void receiveChatMessage(const NetMsgChat& message);
    void receivePing(const NetMsgPing& message);
    void endServerCycle(const NetMsgEndServerCycle& message);
    void receiveDataPacket(const NetDataPacket& packet);
    bool isCycleKept(std::int64_t cycle, const char* what);
    bool isDroppedUnread(const std::uint8_t* data, std::size_t size);
    bool isPacketHeld(const NetDataPacket& packet, const PacketsByPos& packets);
    void forgetPackets(std::int32_t cycle);
    void logReadProblem(const char* function, const NetPlayerDescription& description);

    mutable std::recursive_mutex mLock;   // everything below
    std::atomic<bool> mClosing{false};    // the handlers read it before the lock
    std::vector<NetClientListener*> mListeners;
    NetClientError mError;
    std::uint32_t mOwnId = 0;
    std::uint32_t mOwnNumber = 0;
    std::int32_t mCurrentCycle = 0;
    std::uint32_t mSentCount = 0;
    std::map<std::int32_t, PacketsByPos> mPackets;
    std::map<std::int32_t, std::uint16_t> mExpectedCounts;
    std::size_t mHeldBytes = 0;           // of mPackets
    mutable NetRepeatedLog mRepeatedLog;
    NetHostInfoRef mConnectedHost;
    bool mEnumerating = false;
    bool mConnected = false;
    bool mStarted = false;
    bool mPlaying = false;
    std::uint32_t mSeed = 0;
    NetClientOptions mOptions;
    NetGameDescription mDescription;
    std::vector<NetHostInfoRef> mFoundHosts;
    std::set<StringW> mFoundHostKeys;
    std::map<std::uint32_t, NetPlayerInfoRef> mPlayers;
    NetWaitClockRef mWaitClock;

    NetSessionClient mSession;
    std::unique_ptr<ConnectionTimer> mConnectionTimer;
};

// The one client of this process; null in single play.
extern NetClient* theNetClient;
