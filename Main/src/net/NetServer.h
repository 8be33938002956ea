#pragma once

#include "NetDescriptionReader.h"
#include "NetGameDescription.h"
#include "NetLogCounter.h"
#include "NetMessages.h"
#include "NetPlayerInfo.h"
#include "NetRepeatedLog.h"
#include "NetSessionServer.h"
#include "NetSourceRateLimit.h"
#include "TextSource.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class NetDataPacket;

struct NetServerOptions
{
    StringW sessionName = u"Default server";
    std::uint32_t port = NET_DEFAULT_PORT;   // 0: any free port
};

struct NetServerError
{
    int code = 0;   // 0: no error
    std::string text;
};

// The server's bookkeeping of one player in one lock-step cycle.  The names
// are the ones the cycle trail prints.
struct NetCycleRecord
{
    std::int32_t mCycle = 0;
    std::int32_t mMaxMessagesCount = -1;   // packets the player says it sent; -1 while unknown
    std::int32_t mMessagesCount = 0;       // packets of the player received so far
    std::uint32_t mPlayerDPNID = 0;
    bool mReadyForNextCycle = false;       // ended, a computer player, or gone
    std::int32_t mDroppedCount = 0;        // packets of the player the checks refused

    // Signed, so an unknown count never holds the cycle back.  A refused
    // packet counts as arrived: its sender counted it among those it sent.
    bool isComplete() const
    {
        return mReadyForNextCycle && mMessagesCount + mDroppedCount >= mMaxMessagesCount;
    }
};

// The host of a network game, on the machine that hosts only (theNetServer is
// null elsewhere).  It numbers players and gives them teams, admits or
// refuses connections, publishes the game description, relays lobby traffic,
// starts the game and drives the lock-step cycles: every command packet is
// moved CYCLE_DELAY cycles ahead, numbered, relayed to all, and a cycle is
// closed once every player has ended it.  The host's own client connects to
// this server like any other, with the server's token in its hello.
//
// Everything a client sends is relayed to every other machine, so the sender
// is always the connection the block came on, and every player number inside
// a message is checked against it.
//
// Threads: one re-entrant lock guards all state.  The session layer calls the
// handler operations on its service thread, the description reader handles
// the descriptions that carry forces (and what their senders sent after
// them) on its own, the ping thread broadcasts pings, the main thread calls
// the rest.  close() and the destructor must not be
// called with the lock held by the caller (they wait for the layer's thread).
class NetServer : public NetSessionServerHandler
{
public:
    enum ErrorCode { ERROR_INIT = 1, ERROR_LISTEN = 2, ERROR_CREATE_PLAYER = 3 };
    // What a refused client gets as reply data.
    static constexpr std::uint32_t REFUSE_FULL = 8;
    static constexpr std::uint32_t REFUSE_NAME_TAKEN = 9;
    static constexpr std::uint32_t REFUSE_LOBBY_CLOSED = 11;

    static constexpr std::size_t MAX_PLAYERS = 8;
    static constexpr int TEAM_COUNT = 8;
    // A command sent in client cycle c runs in cycle c + CYCLE_DELAY.
    static constexpr std::int32_t CYCLE_DELAY = 2;
    // Packet numbers of one player in one cycle: the server's pos is the
    // sender's list position × POS_RANGE + the sender's own pos.
    static constexpr std::int32_t POS_RANGE = 7000;
    static constexpr std::uint32_t PING_INTERVAL_MS = 5000;
    // Lobby messages one player may send per second: descriptions, and the
    // chats and ready flags relayed to everyone.  A player choosing forces
    // or typing sends far fewer.
    static constexpr std::uint32_t DESCRIPTIONS_PER_SECOND = 4;
    static constexpr std::uint32_t RELAYED_LOBBY_MESSAGES_PER_SECOND = 8;
    static constexpr int COMPUTER_NAME_COUNT = 20;
    // A description block longer than this carries forces or planes and is
    // read on the description reader's thread; a shorter one costs nothing.
    static constexpr std::size_t READ_ASIDE_SIZE = 64;
    // What one player's blocks may hold waiting behind his description
    // being read; a sender past it loses the excess.
    static constexpr std::size_t MAX_WAITING_BLOCKS = 256;
    static constexpr std::size_t MAX_WAITING_BYTES = 2 * NET_MAX_BLOCK_SIZE;

    // Names computer players through texts (keys "IDS_AIPLAYER_1".."_20");
    // texts must outlive the server.  Throws the engine exception (9) when
    // the network cannot be initialised.
    explicit NetServer(const TextSource& texts);
    ~NetServer() override;
    NetServer(const NetServer&) = delete;
    NetServer& operator=(const NetServer&) = delete;

    void getServerOptions(NetServerOptions& options) const;
    void setServerOptions(const NetServerOptions& options);
    void getGameDescription(NetGameDescription& description) const;
    // Also publishes it to the clients and to host searches.
    void setGameDescription(const NetGameDescription& description);

    // The seed the game's synchronised numbers start from on every machine:
    // drawn from the clock when the game starts, unless fixed here so that a
    // game can be played again as it went.
    void setStartSeed(std::uint32_t seed);

    // Opens the session; a failure is stored as ERROR_LISTEN (getError).
    void listen();
    bool isListening() const;
    // The bound port; 0 while not listening.
    std::uint16_t getPort() const;
    // What the host's own client puts in its hello to be known as the host.
    std::uint64_t getLocalToken() const { return mSession.getLocalToken(); }

    // changed (may be null) tells whether the player list grew.
    void createAiPlayer(bool* changed = nullptr);
    void kick(const StringW& name);
    void forEachPlayer(const std::function<void(const NetPlayerInfo&)>& function) const;
    void getError(NetServerError& error) const;
    bool isStarted() const;
    // Ends the session: stops the layer and the ping thread, forgets players.
    void close();

    // Broadcasts every human's last ping and the tick to echo (the ping thread
    // calls it every PING_INTERVAL_MS once the game has started).
    void sendPing();
    bool isPingThreadRunning() const;
    // Milliseconds of a monotonic clock; tests give a fixed one.
    void setTickSource(std::function<std::uint32_t()> tickSource);
    // Milliseconds for the per-player lobby limits and the log of lines a
    // player can repeat; the steady clock unless a test gives its own.
    void setLimitTickSource(std::function<std::uint32_t()> tickSource);

    // What the tactical level checks of a command packet before it is
    // relayed: kinds only the host's own client may send, and kinds whose
    // player byte must be the sender's battle number (its index among the
    // players in ascending number when the game started).  Other kinds pass.
    void setCommandChecks(const std::set<std::uint16_t>& hostOnlyKinds,
                          const std::set<std::uint16_t>& senderPlayerKinds);

    // The cycle trail: every cycle record, to the information log.
    void logClientInfoByCycle() const;
    std::vector<NetCycleRecord> getClientInfoByCycle() const;
    std::int32_t getCurrentCycle() const;

    // The session layer's calls (service thread).
    std::uint32_t onIndicateConnect(const StringW& name, bool isLocalClient) override;
    void onCreatePlayer(NetPlayerId player, const StringW& name) override;
    void onDestroyPlayer(NetPlayerId player) override;
    void onReceive(NetPlayerId player, const std::uint8_t* data, std::size_t size) override;
    bool onEnumHostsQuery() override;

private:
    class PingThread;

    void setError(int code, const std::string& text);
    void createPlayer(NetPlayerId player, const StringW& name, bool isAI);
    bool takeFreeNumber(std::uint32_t& number);
    NetPlayerId makeAiPlayerId();
    int chooseTeam() const;
    void rebuildIdMap();
    // Forgets the player; announceRemoval tells the clients and frees his number.
    NetPlayerInfoRef removePlayer(std::size_t index);
    void announceRemoval(const NetPlayerInfo& player);
    void pushGameDescription();
    void startGameIfReady();
    std::size_t countHumans() const;

    NetPlayerInfo* findPlayerById(NetPlayerId player) const;
    NetPlayerInfo* findPlayerByNumber(std::uint32_t number) const;
    bool isSenderAllowed(NetPlayerId sender, std::uint32_t number, bool hostMayActForComputer,
                         const char* what) const;

    bool isDroppedUnread(const std::uint8_t* data, std::size_t size);
    static bool isReadAside(const std::uint8_t* data, std::size_t size);
    void handleBlock(NetPlayerId sender, const std::uint8_t* data, std::size_t size);
    void handleMessage(NetPlayerId sender, const NetMessageRef& message, std::uint16_t type);
    void waitBehindReading(NetPlayerId sender, const std::uint8_t* data, std::size_t size);
    void onDescriptionRead(NetPlayerId sender, NetMessageRef message);
    bool isOverLobbyLimit(NetPlayerId sender, const std::uint8_t* data, std::size_t size);
    void receive(NetPlayerId sender, NetMessage& message);
    void receivePlayerDescription(NetPlayerId sender, NetMsgPlayerDescription& message);
    void receiveDescriptionAck(NetPlayerId sender, const NetMsgPlayerDescriptionAck& message);
    void receiveReady(NetPlayerId sender, const NetMsgPlayerReady& message);
    void receiveLoaded(NetPlayerId sender);
    void startPlayingIfAllLoaded();
    void receiveChat(NetPlayerId sender, const NetMsgChat& message);
    void receivePingReply(NetPlayerId sender, const NetMsgPingReply& message);
    void receiveDataPacket(NetPlayerId sender, NetDataPacket& packet);
    void endClientCycle(NetPlayerId sender, const NetMsgEndClientCycle& message);
    void fixBattleNumbers();
    bool isCommandAllowed(NetPlayerId sender, const NetDataPacket& packet) const;

    void addCycleRecords(std::int32_t cycle);
    bool isCycleComplete(std::int32_t cycle) const;
    std::int32_t countCycleMessages(std::int32_t cycle) const;
    NetCycleRecord* findCycleRecord(std::int32_t cycle, NetPlayerId player);
    void sendNetMsgEndServerCycle();

    void sendTo(NetPlayerId player, const NetMessage& message);
    void broadcast(const NetMessage& message) { sendTo(NET_ALL_PLAYERS, message); }
    std::uint32_t getTick() const;
    std::uint32_t getLimitTick() const;

    const TextSource& mTexts;

    mutable std::recursive_mutex mLock;   // everything below
    NetServerOptions mOptions;
    NetGameDescription mDescription;
    std::vector<NetPlayerInfoRef> mPlayers;                 // in order of creation
    std::map<NetPlayerId, std::int32_t> mPositionById;      // rebuilt after each creation only
    std::deque<std::uint32_t> mFreeNumbers;                 // taken from and returned to the back
    std::set<std::uint32_t> mLoadedPlayers;                 // numbers that sent "loaded" since the start
    NetServerError mError;
    std::int32_t mCurrentCycle = 0;
    std::int32_t mLastRecordCycle = 0;
    bool mListening = false;
    bool mStarted = false;
    bool mPlayingAnnounced = false;                         // "start playing" went out for this game
    std::optional<std::uint32_t> mStartSeed;                // fixed by setStartSeed
    std::atomic<bool> mLobbyOpen{false};                    // searches read it without the lock
    std::map<std::uint32_t, std::set<std::uint32_t>> mPendingVersions;   // player number → unacknowledged
    std::uint32_t mVersionCounter = 0;
    std::vector<NetCycleRecord> mClientInfoByCycle;
    NetPlayerId mLocalPlayer = 0;         // the host's own client; 0 while it is not connected
    bool mAcceptedLocalClient = false;    // the connection just accepted carried our token
    std::function<std::uint32_t()> mTickSource;
    std::function<std::uint32_t()> mLimitTickSource;
    NetLogCounter mSearchLog;                               // searches since the last line about them
    mutable NetRepeatedLog mRepeatedLog;                            // lines a player can make us repeat
    NetSourceRateLimit mDescriptionLimit{DESCRIPTIONS_PER_SECOND, MAX_PLAYERS * 4, 1000};
    NetSourceRateLimit mRelayedLobbyLimit{RELAYED_LOBBY_MESSAGES_PER_SECOND, MAX_PLAYERS * 4, 1000};
    std::set<std::uint16_t> mHostOnlyKinds;
    std::set<std::uint16_t> mSenderPlayerKinds;
    std::map<NetPlayerId, std::uint32_t> mBattleNumberById;   // fixed when the game starts
    // A player's blocks that came after his description now being read, in
    // order; a player is here while one of his descriptions is being read.
    struct WaitingBlocks
    {
        std::deque<std::vector<std::uint8_t>> blocks;
        std::size_t bytes = 0;
    };
    std::map<NetPlayerId, WaitingBlocks> mWaitingForReader;
    NetDescriptionReader mReader;

    NetSessionServer mSession;
    std::unique_ptr<PingThread> mPingThread;
};

// The one server of this process; null when the machine does not host.
extern NetServer* theNetServer;
