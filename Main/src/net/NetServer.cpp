/*
 * Hosts a session: it admits and numbers players, relays what they say in the lobby, starts the
 * game once everyone is ready, and then closes the lock-step cycles one by one. A received block
 * passes the drop and rate tests in onReceive(), is handled at once or waits for the description
 * reader, and reaches its handler through receive(). Handlers check who sent it, change the state
 * and broadcast the result. The session layer, the ping thread, the reader and the program's own
 * calls share that state under one recursive lock, so methods may call each other while holding
 * it, but waiting for one of those threads must happen outside it.
 */
#include "NetServer.h"

#include "Log.h"
#include "NetDataPacket.h"
#include "NetMessageFactory.h"
#include "NetPlayerPayload.h"
#include "NetStartupThread.h"
#include "OgreExt/Exception.h"
#include "Thread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

NetServer* theNetServer = nullptr;

namespace
{
const std::string DASHES_50(50, '-');
const std::string DASHES_77(77, '-');

// The engine exception's number for a cycle record that does not exist.
const int CLIENT_NOT_FOUND = 7;

// The identifier of the last computer player, for the whole program run: the
// next one continues from it so names rotate through the table.
bool gHasLastAiId = false;
// Holds a real identifier only once gHasLastAiId is true.
NetPlayerId gLastAiId = 0;

std::string text(const StringW& wide)
{
    return utf16ToUtf8(wide);
}
}

// Broadcasts pings while the game runs; never killed, close() stops and joins it.
class NetServer::PingThread : public Thread
{
public:
    explicit PingThread(NetServer& server) : mServer(server) {}
    // Ends the thread while this derived object is still whole, since run() uses mServer.
    ~PingThread() override { terminate(0); }

protected:
    std::int32_t run() override
    {
        for (;;)
        {
            // Sleeping comes first, so the first ping goes out one interval after the start. The
            // stop request is tested between the sleep and the ping, so a thread told to stop
            // while asleep sends nothing more.
            sleep(PING_INTERVAL_MS);
            if (isStopRequested())
                return 0;
            mServer.sendPing();
        }
    }

private:
    NetServer& mServer;
};

NetServer::NetServer(const TextSource& texts)
    : mTexts(texts),
      mReader([this](NetPlayerId sender, NetMessageRef message) { onDescriptionRead(sender, std::move(message)); }),
      mSession(*this),
      mPingThread(std::make_unique<PingThread>(*this))
{
    theNetServer = this;
    // The free numbers are used as a stack, filled from the top down: with 8 players it holds 7 to
    // 0, and the first player gets 0.
    for (std::uint32_t number = MAX_PLAYERS; number-- > 0;)
        mFreeNumbers.push_back(number);
    mDescription.setGameType(NGT_SIMULATOR);
    mDescription.setPlayerCount(0);
    if (!ensureEnetInitialized())
        setError(ERROR_INIT, "Cannot initialize server - the network library could not start");
    if (mError.code != 0)
    {
        // A constructor that throws gets no destructor call, so the global pointer must be cleared
        // here or it would point at a dead object.
        theNetServer = nullptr;
        QM_THROW(9, "Cannot initialize DirectPlay. " + mError.text, "NetServer::NetServer");
    }
}

NetServer::~NetServer()
{
    // A start-up thread may be inside one of our calls: it must be gone
    // before anything here is.
    NetStartupThread::stopAll();
    close();
    // Another server may have been constructed since and taken the pointer over; then it stays.
    if (theNetServer == this)
        theNetServer = nullptr;
}

// This and the getters like it copy under the lock, so the caller holds no reference to state that
// other threads change.
void NetServer::getServerOptions(NetServerOptions& options) const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    options = mOptions;
}

void NetServer::setServerOptions(const NetServerOptions& options)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mOptions = options;
}

void NetServer::getGameDescription(NetGameDescription& description) const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    description = mDescription;
}

// The player count in the caller's description does not matter, as pushGameDescription() sets it
// from the list before the rules go out.
void NetServer::setGameDescription(const NetGameDescription& description)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mDescription = description;
    pushGameDescription();
}

// A second call while listening does nothing. Failures do not throw: they are kept for getError(),
// and the server stays not listening with its lobby closed.
void NetServer::listen()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mListening)
        return;
    logInfo("NetServer::listen", "Begin listening");
    // The session takes a 16-bit port, and the cast below would silently wrap a larger one: 65537
    // would become port 1.
    if (mOptions.port > 0xFFFFu)
    {
        setError(ERROR_LISTEN, "Cannot set port - port " + std::to_string(mOptions.port) + " is out of range");
        return;
    }
    NetDescriptionBytes bytes;
    std::copy(mDescription.data(), mDescription.data() + NetGameDescription::SIZE, bytes.begin());
    const NetResult result = mSession.host(static_cast<std::uint16_t>(mOptions.port), mOptions.sessionName, bytes);
    if (result != NetResult::Ok)
    {
        setError(ERROR_LISTEN, std::string("Cannot create host - ") + getNetResultName(result));
        return;
    }
    mListening = true;
    mLobbyOpen = true;
    // close() ends the reader, so a server that listens again has to start it again; a reader
    // still running is left alone.
    if (mReader.isFinished())
        mReader.start();
    logInfo("NetServer::listen", "Begin listening OK");
}

bool NetServer::isListening() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mListening;
}

std::uint16_t NetServer::getPort() const
{
    return mSession.getPort();
}

void NetServer::getError(NetServerError& error) const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    error = mError;
}

bool NetServer::isStarted() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mStarted;
}

// Only the latest error is kept. Callers may already hold the lock.
void NetServer::setError(int code, const std::string& message)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mError.code = code;
    mError.text = message;
    logError("NetServer::setError", message);
}

void NetServer::close()
{
    // Neither wait may happen under the lock: the layer's thread and the ping
    // thread both take it.  The layer goes first so that no handler can start
    // the ping thread again behind our back.
    mSession.close();
    mPingThread->terminate(0);
    // The reader's callback, onDescriptionRead(), takes the lock as well, so this wait too must
    // come before it.
    mReader.terminate(0);
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mReader.clear();
    mWaitingForReader.clear();
    mPlayers.clear();
    mPositionById.clear();
    mClientInfoByCycle.clear();
    mListening = false;
    mLobbyOpen = false;
    mLocalPlayer = 0;
}

// The function runs under the lock and in the middle of a walk through the list. It may call the
// server's getters, but it must not add or remove players, nor wait for a thread that needs the
// lock.
void NetServer::forEachPlayer(const std::function<void(const NetPlayerInfo&)>& function) const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (const NetPlayerInfoRef& player : mPlayers)
        function(*player);
}

std::int32_t NetServer::getCurrentCycle() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mCurrentCycle;
}

std::vector<NetCycleRecord> NetServer::getClientInfoByCycle() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mClientInfoByCycle;
}

void NetServer::setTickSource(std::function<std::uint32_t()> tickSource)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mTickSource = std::move(tickSource);
}

namespace
{
// The cast keeps the low 32 bits, so the value wraps to 0 about every 49.7 days. Compare two ticks
// by unsigned subtraction, not by which is larger.
std::uint32_t steadyMilliseconds()
{
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}
}

// Pings are stamped and measured with this one clock; a source exchanged between a ping and its
// reply spoils that measurement.
std::uint32_t NetServer::getTick() const
{
    return mTickSource ? mTickSource() : steadyMilliseconds();
}

void NetServer::setLimitTickSource(std::function<std::uint32_t()> tickSource)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Copied here and moved in the next line: the order matters, since a moved-from function would
    // leave the rate limits without their source.
    mLimitTickSource = tickSource;
    mRepeatedLog.setTickSource(std::move(tickSource));
}

// Under mLock.
std::uint32_t NetServer::getLimitTick() const
{
    return mLimitTickSource ? mLimitTickSource() : steadyMilliseconds();
}

// ---------------------------------------------------------------- players

std::uint32_t NetServer::onIndicateConnect(const StringW& name, bool isLocalClient)
{
    // Gives 0 to accept or the reason for refusal, tested in the order lobby closed, no room, name
    // taken.
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!mLobbyOpen)
        return REFUSE_LOBBY_CLOSED;
    // A cooperative game never gives number 1, so it can run out of numbers
    // before the list is full.
    if (mPlayers.size() >= MAX_PLAYERS || mFreeNumbers.empty() ||
        (mFreeNumbers.size() == 1 && mFreeNumbers.back() == 1 && mDescription.getGameType() == NGT_COOPERATIVE))
        return REFUSE_FULL;
    // kick() finds a player by his name alone, so a newcomer may not bring one already in the
    // list, a computer player's included.
    for (const NetPlayerInfoRef& player : mPlayers)
    {
        if (player->name == name)
            return REFUSE_NAME_TAKEN;
    }
    // The layer creates an accepted player right after this answer, before
    // any other connection's event.
    mAcceptedLocalClient = isLocalClient;
    return 0;
}

void NetServer::onCreatePlayer(NetPlayerId player, const StringW& name)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mAcceptedLocalClient)
        mLocalPlayer = player;
    // The mark serves one player only. Left set, it would make the next one to connect the host.
    mAcceptedLocalClient = false;
    createPlayer(player, name, false);
}

void NetServer::createAiPlayer(bool* changed)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // createPlayer() reports a failure only through setError(), so success is read from the growth
    // of the list.
    const std::size_t before = mPlayers.size();
    if (before < MAX_PLAYERS)
    {
        const NetPlayerId id = makeAiPlayerId();
        // The table's keys count from 1. Were there 10 names, id 23 would give 23 % 10 + 1 = 4,
        // and the next id the fifth name.
        const std::string key = "IDS_AIPLAYER_" + std::to_string(id % COMPUTER_NAME_COUNT + 1);
        createPlayer(id, mTexts.getText(key), true);
    }
    if (changed)
        *changed = mPlayers.size() > before;
}

// The first identifier is random and later ones count up from the last given, past any that are
// taken. With 5 given last and a player numbered 6 present, the result is 7.
NetPlayerId NetServer::makeAiPlayerId()
{
    NetPlayerId id = gHasLastAiId ? gLastAiId + 1 : static_cast<NetPlayerId>(std::rand());
    // Besides player numbers, a made-up id must never be "all players" nor
    // fall into the layer's range, or a message meant for nobody would reach
    // real clients.
    for (;;)
    {
        // Tested on every turn, since the ++id below can also step out of the range.
        if (id == NET_ALL_PLAYERS || id >= NET_PLAYER_ID_BASE)
            id = 1;
        if (!findPlayerByNumber(id) && !findPlayerById(id))
            break;
        ++id;
    }
    gHasLastAiId = true;
    gLastAiId = id;
    return id;
}

// Takes the number on top of the stack, which is the one freed last if any was. In a fresh
// cooperative game the first call gives 0; the second finds 1 on top, discards it and gives 2.
// When none is left, `number` stays as it was.
bool NetServer::takeFreeNumber(std::uint32_t& number)
{
    if (!mFreeNumbers.empty() && mFreeNumbers.back() == 1 && mDescription.getGameType() == NGT_COOPERATIVE)
        mFreeNumbers.pop_back();   // number 1 is never given in a cooperative game
    if (mFreeNumbers.empty())
        return false;
    number = mFreeNumbers.back();
    mFreeNumbers.pop_back();
    return true;
}

// Enters a player into the list and tells everyone. Runs under mLock, and the newcomer's messages
// go out in a fixed order: his creation, his own number, the rules, then the players already
// there.
void NetServer::createPlayer(NetPlayerId id, const StringW& name, bool isAI)
{
    logInfo("NetServer::createPlayer", "Creating player");
    std::uint32_t number = 0;
    // The size is tested first, so no number is taken from the stack for a player who is then
    // refused.
    if (mPlayers.size() >= MAX_PLAYERS || !takeFreeNumber(number))
    {
        setError(ERROR_CREATE_PLAYER, "Cannot create player '" + text(name) + "' - the session is full");
        // Only a human has a connection to drop; a computer player's id belongs to nobody in the
        // session layer.
        if (!isAI)
            mSession.destroyClient(id);
        return;
    }
    auto player = std::make_shared<NetPlayerInfo>();
    player->number = number;
    player->playerId = id;
    player->name = name;
    player->description.isAI = isAI;
    // The team is chosen before he enters the list, so his own default team does not count. In a
    // cooperative game everyone is on team 0.
    player->description.team = mDescription.getGameType() == NGT_COOPERATIVE ? 0 : chooseTeam();
    mPlayers.push_back(player);
    rebuildIdMap();

    NetMsgPlayerCreated created;
    created.number = player->number;
    created.playerId = player->playerId;
    created.name = player->name;
    created.ready = player->ready;
    created.description = player->description;
    broadcast(created);
    NetMsgPlayerId own;
    own.number = number;
    own.playerId = id;
    // Goes out for a computer player as well, without a special case, because sendTo() with a
    // made-up id reaches nobody.
    sendTo(id, own);
    NetMsgGameDescription description;
    description.description = mDescription;
    sendTo(id, description);
    // The broadcast above told the others about the newcomer; this tells him about them. He is
    // skipped, as that broadcast already covered him.
    for (const NetPlayerInfoRef& other : mPlayers)
    {
        if (other == player)
            continue;
        NetMsgPlayerCreated present;
        present.number = other->number;
        present.playerId = other->playerId;
        present.name = other->name;
        present.ready = other->ready;
        present.description = other->description;
        sendTo(id, present);
    }
    pushGameDescription();
    logInfo("NetServer::createPlayer", "Creating player OK");
}

// Gives the team with the fewest players, computer players included, and the lowest such team on a
// tie: counts of 2, 1 and 1 give team 1. Players whose team lies outside the range are not
// counted.
int NetServer::chooseTeam() const
{
    if (TEAM_COUNT < 2)
        return 0;
    int counts[TEAM_COUNT] = {};
    for (const NetPlayerInfoRef& player : mPlayers)
    {
        const std::int32_t team = player->description.team;
        if (team >= 0 && team < TEAM_COUNT)
            ++counts[team];
    }
    return static_cast<int>(std::min_element(counts, counts + TEAM_COUNT) - counts);
}

// createPlayer() calls this and removePlayer() does not, so a departure leaves the other players'
// positions, and with them their packet ranges, as they were until a player is next added.
void NetServer::rebuildIdMap()
{
    mPositionById.clear();
    for (std::size_t i = 0; i < mPlayers.size(); ++i)
        mPositionById[mPlayers[i]->playerId] = static_cast<std::int32_t>(i);
}

// Takes the player out of the list but does not free his number: announceRemoval() does, so the
// two belong together. The index must be a valid one.
NetPlayerInfoRef NetServer::removePlayer(std::size_t index)
{
    // A reference of its own keeps the record alive after the erase, for the caller to announce.
    const NetPlayerInfoRef player = mPlayers[index];
    mPlayers.erase(mPlayers.begin() + static_cast<std::ptrdiff_t>(index));
    // A later player gets this number: he must not inherit acknowledgements
    // or a "loaded" he never sent.
    mPendingVersions.erase(player->number);
    mLoadedPlayers.erase(player->number);
    if (player->playerId == mLocalPlayer && !player->description.isAI)
        mLocalPlayer = 0;
    return player;
}

// Must follow removePlayer(), so that the description pushed here counts the players without him.
// His number goes on top of the stack: when player 3 leaves, the next to join gets 3.
void NetServer::announceRemoval(const NetPlayerInfo& player)
{
    NetMsgPlayerRemoved removed;
    removed.number = player.number;
    broadcast(removed);
    pushGameDescription();
    mFreeNumbers.push_back(player.number);
}

// Called by the session layer when a player is gone, whether he left or was kicked. His records
// are released first, then he leaves the list, then the cycles and the start are tested again
// without him.
void NetServer::onDestroyPlayer(NetPlayerId id)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    logInfo("NetServer::destroyPlayer", "Destroying player");
    const auto found = std::find_if(mPlayers.begin(), mPlayers.end(),
                                    [id](const NetPlayerInfoRef& player) { return player->playerId == id; });
    if (found == mPlayers.end())
    {
        logInfo("NetServer::destroyPlayer", "Destroying player host ignored");
        return;
    }
    logClientInfoByCycle();
    logInfo("NetServer::destroyPlayer", DASHES_50);
    logInfo("NetServer::destroyPlayer", "Updating info for player with DPNID=" + std::to_string(id));
    logInfo("NetServer::destroyPlayer", DASHES_50);
    // His records stay in the list, so the packets he did send still count in their cycles;
    // marking them ready keeps the cycles from waiting for an end he will not send.
    for (NetCycleRecord& record : mClientInfoByCycle)
    {
        if (record.mPlayerDPNID == id)
            record.mReadyForNextCycle = true;
    }
    logClientInfoByCycle();
    // What he sent and is still being read goes with him.
    mWaitingForReader.erase(id);
    const NetPlayerInfoRef player = removePlayer(static_cast<std::size_t>(found - mPlayers.begin()));
    // The cycles that waited only for him close now, as far as the delay
    // lets the remaining players' records be complete.
    for (std::int32_t i = 0; i < CYCLE_DELAY; ++i)
    {
        // Each close moves mCurrentCycle on, so the next turn tests the following cycle. Before
        // the start isCycleComplete() is false, so a departure from the lobby closes nothing.
        if (isCycleComplete(mCurrentCycle))
            sendNetMsgEndServerCycle();
    }
    announceRemoval(*player);
    logInfo("NetServer::destroyPlayer", "Destroying player OK");
    // He may have been the last one the others waited for: before the start through his ready flag
    // or acknowledgement, after it through his "loaded".
    if (!mStarted)
        startGameIfReady();
    else
        startPlayingIfAllLoaded();
}

// A computer player is removed here directly. For a human only the connection is ended, and
// onDestroyPlayer() does the rest; the host himself cannot be kicked.
void NetServer::kick(const StringW& name)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    logInfo("NetServer::kick", "Kicking player " + text(name));
    const auto found = std::find_if(mPlayers.begin(), mPlayers.end(),
                                    [&name](const NetPlayerInfoRef& player) { return player->name == name; });
    if (found == mPlayers.end())
    {
        logWarning("NetServer::kick", "Unable to kick player '" + text(name) + "' - no such player!");
        return;
    }
    // Copied before the removal, because the erase makes `found` invalid.
    const NetPlayerInfoRef player = *found;
    if (player->description.isAI)
    {
        removePlayer(static_cast<std::size_t>(found - mPlayers.begin()));
        announceRemoval(*player);
    }
    else if (mLocalPlayer != 0 && player->playerId == mLocalPlayer)
    {
        logWarning("NetServer::kick", "Unable to kick server!");
        return;
    }
    else
        mSession.destroyClient(player->playerId);   // the layer's destroy-player call removes him
    logInfo("NetServer::kick", "Kicking player OK");
    // The one removed may have been the only player not ready.
    startGameIfReady();
}

// Hands the rules to the session as its description and sends the same bytes to the players. It
// has to run after each change to the rules or to the number of players, or the two would show an
// old state.
void NetServer::pushGameDescription()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mDescription.setPlayerCount(static_cast<int>(mPlayers.size() % MAX_PLAYERS));
    NetDescriptionBytes bytes;
    std::copy(mDescription.data(), mDescription.data() + NetGameDescription::SIZE, bytes.begin());
    mSession.setApplicationDesc(mOptions.sessionName, bytes);
    NetMsgGameDescription message;
    message.description = mDescription;
    broadcast(message);
}

std::size_t NetServer::countHumans() const
{
    return static_cast<std::size_t>(std::count_if(mPlayers.begin(), mPlayers.end(), [](const NetPlayerInfoRef& p) {
        return !p->description.isAI;
    }));
}

// Takes effect only before the start: the seed is read once, when the start message is made.
// Without it the clock provides one.
void NetServer::setStartSeed(std::uint32_t seed)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mStartSeed = seed;
}

// Called under mLock after every event that could have fulfilled the last condition. It starts the
// game when at least two players are present, all are ready, no description is being read and
// every description sent out has been acknowledged.
void NetServer::startGameIfReady()
{
    // Ready flags keep arriving after the start; the game starts once, and
    // not before every description sent has been read.
    if (mStarted || mPlayers.size() < 2 || !mWaitingForReader.empty())
        return;
    for (const NetPlayerInfoRef& player : mPlayers)
    {
        if (!player->ready)
            return;
    }
    // A number left in a set is a description that this player has not confirmed. After version 5
    // went to players 0 and 2, both sets hold 5, and the start waits until both are empty.
    for (const auto& [number, versions] : mPendingVersions)
    {
        if (!versions.empty())
            return;
    }
    mLobbyOpen = false;
    mStarted = true;
    // Done while the list is still the one the battle starts with, and before any command can be
    // checked against these numbers.
    fixBattleNumbers();
    NetMsgStartGame start;
    if (mStartSeed)
        start.seed = *mStartSeed;
    else
    {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        start.seed = static_cast<std::uint32_t>(std::rand());
    }
    broadcast(start);
    // The first cycle's records must exist before it is closed; each close then prepares the
    // cycles after it.
    addCycleRecords(mCurrentCycle);
    // The first CYCLE_DELAY cycles can hold no commands: close them at once.
    for (std::int32_t i = 0; i < CYCLE_DELAY; ++i)
        sendNetMsgEndServerCycle();
    // A "loaded" received before the start does not count for this battle.
    mLoadedPlayers.clear();
    mPlayingAnnounced = false;
    if (mPingThread->start())
        mPingThread->setPriority(Thread::PRIORITY_LOWEST);
}

bool NetServer::isPingThreadRunning() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return !mPingThread->isFinished();
}

void NetServer::sendPing()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    NetMsgPing ping;
    for (const NetPlayerInfoRef& player : mPlayers)
    {
        // Computer players have no connection to measure, so they do not appear in the message.
        if (!player->description.isAI)
            ping.pings[player->number] = player->ping;
    }
    // Read last, just before sending, so that the time taken to gather the list is not measured as
    // ping.
    ping.tick = getTick();
    broadcast(ping);
}

// The plain pointer given by this and the next method belongs to the list: use it only under mLock
// and only while the player stays in the list.
NetPlayerInfo* NetServer::findPlayerById(NetPlayerId id) const
{
    for (const NetPlayerInfoRef& player : mPlayers)
    {
        if (player->playerId == id)
            return player.get();
    }
    return nullptr;
}

NetPlayerInfo* NetServer::findPlayerByNumber(std::uint32_t number) const
{
    for (const NetPlayerInfoRef& player : mPlayers)
    {
        if (player->number == number)
            return player.get();
    }
    return nullptr;
}

// The result is true while the lobby is open, so after the start, and after close(), it is false.
bool NetServer::onEnumHostsQuery()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // One line per query would let a stranger fill the log.
    if (const std::uint32_t count = mSearchLog.add(getTick()))
        logInfo("NetServer::handleDirectPlayMessage",
                "DPN_MSGID_ENUM_HOSTS_QUERY x " + std::to_string(count));
    return mLobbyOpen;
}

void NetServer::sendTo(NetPlayerId player, const NetMessage& message)
{
    // write() is given no end to stop at, so each message's getSize() must match exactly what it
    // writes.
    std::vector<std::uint8_t> block(message.getSize());
    message.write(block.data());
    // Computer players' made-up ids reach nobody, as intended.
    mSession.sendTo(player, block.data(), block.size());
}

// ---------------------------------------------------------------- messages

void NetServer::onReceive(NetPlayerId sender, const std::uint8_t* data, std::size_t size)
{
    // Sorts a block into one of four ways: dropped, queued behind the sender's description, given
    // to the reader, or handled now. The dropping tests come first, so a block refused there takes
    // no room in the queue and no time of the reader.
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (isDroppedUnread(data, size) || isOverLobbyLimit(sender, data, size))
        return;
    if (mWaitingForReader.count(sender) != 0)
        waitBehindReading(sender, data, size);
    else if (isReadAside(data, size))
    {
        // The empty entry marks the sender as being read. Without it his next blocks would
        // overtake the description, and onDescriptionRead() would take him for gone.
        mWaitingForReader[sender];
        // The reader works after this call has returned, so it gets its own copy of the bytes.
        mReader.submit(sender, std::vector<std::uint8_t>(data, data + size));
    }
    else
        handleBlock(sender, data, size);
}

void NetServer::handleBlock(NetPlayerId sender, const std::uint8_t* data, std::size_t size)
{
    std::uint16_t type = 0;   // stays 0 for a block too short to hold one
    // Read on its own because a failed NetMessageFactory() gives only a null message, and the log
    // line needs the type.
    readNetMessageType(data, size, type);
    handleMessage(sender, NetMessageFactory(data, size), type);
}

// type: the block's, for the log when it held no message.
void NetServer::handleMessage(NetPlayerId sender, const NetMessageRef& message, std::uint16_t type)
{
    if (!message)
    {
        mRepeatedLog.warning("NetServer::receive",
                             "NetMessageFactory failed to restore message from buffer. Message type ID: " +
                                 std::to_string(type));
        return;
    }
    // A handler can throw on what a peer sent: receiveDataPacket() and endClientCycle() do so when
    // the sender has no record for the cycle.
    try
    {
        receive(sender, *message);
    }
    catch (const OgreExt::Exception& error)
    {
        // A peer's message must never take the layer's thread down: drop it.
        mRepeatedLog.error("NetServer::receive",
                           error.getDescription() + " (" + error.getSource() + "), message dropped");
    }
}

// Only descriptions above the size limit go to the reader; one of exactly READ_ASIDE_SIZE bytes is
// still handled on the spot.
bool NetServer::isReadAside(const std::uint8_t* data, std::size_t size)
{
    std::uint16_t type = 0;
    return size > READ_ASIDE_SIZE && readNetMessageType(data, size, type) && type == NMT_PLAYER_DESCRIPTION;
}

// His messages keep their order: a ready flag or an acknowledgement sent
// after a description must not overtake it.
void NetServer::waitBehindReading(NetPlayerId sender, const std::uint8_t* data, std::size_t size)
{
    // The sender must already have an entry, as onReceive() checks, since [] would otherwise
    // create one and mark him as being read. Both the number of blocks and their bytes are
    // bounded; a total of exactly MAX_WAITING_BYTES still fits, and past it only the new message
    // is lost.
    WaitingBlocks& waiting = mWaitingForReader[sender];
    if (waiting.blocks.size() >= MAX_WAITING_BLOCKS || waiting.bytes + size > MAX_WAITING_BYTES)
    {
        mRepeatedLog.warning("NetServer::receive", "Message from player id " + std::to_string(sender) +
                                                       " dropped: too much waits behind his description");
        return;
    }
    waiting.blocks.emplace_back(data, data + size);
    waiting.bytes += size;
}

// On the reader's thread.  The sender's blocks that waited are handled in
// order up to his next description, which goes to the reader in turn.
void NetServer::onDescriptionRead(NetPlayerId sender, NetMessageRef message)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // He left, or the server closed, while it was read.
    if (mWaitingForReader.count(sender) == 0)
        return;
    handleMessage(sender, message, NMT_PLAYER_DESCRIPTION);
    // The player list now shares the description's parts, whose counts are
    // plain integers: the message lets go of them under the lock, before any
    // other thread can copy the list, as the network thread's own messages do.
    message = NetMessageRef();
    for (;;)
    {
        // Looked up again on every turn, so that no iterator is kept across handleBlock().
        const auto waiting = mWaitingForReader.find(sender);
        if (waiting == mWaitingForReader.end())
            return;
        if (waiting->second.blocks.empty())
        {
            // From here on his blocks are handled directly again.
            mWaitingForReader.erase(waiting);
            break;
        }
        std::vector<std::uint8_t> block = std::move(waiting->second.blocks.front());
        waiting->second.blocks.pop_front();
        waiting->second.bytes -= block.size();
        // The entry stays while the reader has this one, so whatever he sends meanwhile joins the
        // queue behind the blocks left here.
        if (isReadAside(block.data(), block.size()))
        {
            mReader.submit(sender, std::move(block));
            return;
        }
        handleBlock(sender, block.data(), block.size());
    }
    // A ready flag or acknowledgement handled in the loop could not start the game, because
    // startGameIfReady() refuses while any sender has an entry. So it is asked again after the
    // entry is gone.
    startGameIfReady();
}

// The messages that carry a player's description: its forces cost inflating
// and parsing a tree, so one the server would ignore is dropped before any of
// it is read.  Only the server creates players.
bool NetServer::isDroppedUnread(const std::uint8_t* data, std::size_t size)
{
    std::uint16_t type = 0;
    // Too short to hold a type: let through, so that handleBlock() reports it as unreadable.
    if (!readNetMessageType(data, size, type))
        return false;
    if (type == NMT_PLAYER_CREATED)
    {
        mRepeatedLog.warning("NetServer::receive", "Player creation sent by a client dropped unread");
        return true;
    }
    if (type == NMT_PLAYER_DESCRIPTION && mStarted)
    {
        mRepeatedLog.info("NetServer::receive", "Player description after the start dropped unread");
        return true;
    }
    return false;
}

// A player's lobby messages cost the host's network thread (a description
// is inflated and parsed) and are relayed to everyone: past a few a second
// they come from a faulty or hostile machine, and each would delay every
// other player's messages.  Dropped unread, with a counted line.
bool NetServer::isOverLobbyLimit(NetPlayerId sender, const std::uint8_t* data, std::size_t size)
{
    std::uint16_t type = 0;
    if (!readNetMessageType(data, size, type))
        return false;
    // Descriptions have a limit of their own, while chat and ready flags share one, so a burst of
    // chat does not use up the room for descriptions. Other types keep a null limit and always
    // pass.
    NetSourceRateLimit* limit = nullptr;
    if (type == NMT_PLAYER_DESCRIPTION)
        limit = &mDescriptionLimit;
    else if (type == NMT_CHAT || type == NMT_PLAYER_READY)
        limit = &mRelayedLobbyLimit;
    // The test needs the limit clock, not the ping clock. It comes once per block, before the
    // block is queued or read.
    if (!limit || limit->admit(sender, getLimitTick()))
        return false;
    mRepeatedLog.warning("NetServer::receive", "Lobby message of type " + std::to_string(type) + " from player id " +
                                                   std::to_string(sender) + " dropped unread: above its rate");
    return true;
}

void NetServer::receive(NetPlayerId sender, NetMessage& message)
{
    // The casts rely on the type and the class belonging together, as createNetMessage() pairs
    // them.
    switch (message.getType())
    {
    case NMT_PLAYER_DESCRIPTION:
        receivePlayerDescription(sender, static_cast<NetMsgPlayerDescription&>(message));
        break;
    case NMT_PLAYER_DESCRIPTION_ACK:
        receiveDescriptionAck(sender, static_cast<const NetMsgPlayerDescriptionAck&>(message));
        break;
    case NMT_PLAYER_READY:
        receiveReady(sender, static_cast<const NetMsgPlayerReady&>(message));
        break;
    case NMT_PLAYER_LOADED:
        receiveLoaded(sender);
        break;
    case NMT_CHAT:
        receiveChat(sender, static_cast<const NetMsgChat&>(message));
        break;
    case NMT_PING_REPLY:
        receivePingReply(sender, static_cast<const NetMsgPingReply&>(message));
        break;
    case NMT_END_CLIENT_CYCLE:
        endClientCycle(sender, static_cast<const NetMsgEndClientCycle&>(message));
        break;
    case NMT_DATA_PACKET:
        receiveDataPacket(sender, static_cast<NetDataPacket&>(message));
        break;
    default:
        // The types that only a server sends end up here too when a client sends them.
        mRepeatedLog.error("NetServer::receive",
                 "Ooops... Message has received, but server doesn't know how to handle it. Message ID = " +
                     std::to_string(message.getType()));
        break;
    }
}

// The number in a message is only the sender's claim. It holds if it is his own or, where the
// caller permits, if he is the host and it names a computer player. A true result also means that
// a player with this number exists, which is why the handlers use the lookup's pointer without
// testing it.
bool NetServer::isSenderAllowed(NetPlayerId sender, std::uint32_t number, bool hostMayActForComputer,
                                const char* what) const
{
    const NetPlayerInfo* own = findPlayerById(sender);
    if (own && own->number == number)
        return true;
    const NetPlayerInfo* target = findPlayerByNumber(number);
    // An mLocalPlayer of 0 means no host client is connected, so nobody may act for the computer
    // players.
    if (hostMayActForComputer && target && target->description.isAI && mLocalPlayer != 0 && sender == mLocalPlayer)
        return true;
    mRepeatedLog.warning("NetServer::receive", std::string(what) + " for player " + std::to_string(number) +
                                         " refused: sent by '" + (own ? text(own->name) : std::string("unknown")) +
                                         "' (id " + std::to_string(sender) + ")");
    return false;
}

void NetServer::receivePlayerDescription(NetPlayerId sender, NetMsgPlayerDescription& message)
{
    if (mStarted)
    {
        mRepeatedLog.info("NetServer::receive", "Player description after the start ignored");
        return;
    }
    if (!isSenderAllowed(sender, message.number, true, "Player description"))
        return;
    // A problem found while reading is only logged; the description is still taken and passed on.
    if (message.description.payload && !message.description.payload->getReadProblem().empty())
        mRepeatedLog.warning("NetServer::receive", message.description.payload->getReadProblem());
    NetPlayerInfo* player = findPlayerByNumber(message.number);
    // Whether a player is a computer is the server's to say: a client calling
    // itself one would be left out of the loading count and the cycle waits.
    message.description.isAI = player->description.isAI;
    player->description.team = message.description.team;
    // The record and the message now share one payload.
    player->description.payload = message.description.payload;
    // Replaces whatever version the client sent, so each change has its own number for the
    // acknowledgements.
    message.version = mVersionCounter;
    // Every human, the sender included, now owes an acknowledgement of this version. Computer
    // players are left out, as they could never send one and the start would wait for ever.
    for (const NetPlayerInfoRef& other : mPlayers)
    {
        if (!other->description.isAI)
            mPendingVersions[other->number].insert(mVersionCounter);
    }
    ++mVersionCounter;
    broadcast(message);
}

void NetServer::receiveDescriptionAck(NetPlayerId sender, const NetMsgPlayerDescriptionAck& message)
{
    // Acknowledging for someone else would start the game before he has the description.
    if (!isSenderAllowed(sender, message.number, false, "Description acknowledgement"))
        return;
    // Acknowledging a version twice, or one never sent, erases nothing and does no harm to the
    // others.
    const auto pending = mPendingVersions.find(message.number);
    if (pending != mPendingVersions.end())
        pending->second.erase(message.version);
    startGameIfReady();
}

void NetServer::receiveReady(NetPlayerId sender, const NetMsgPlayerReady& message)
{
    if (!isSenderAllowed(sender, message.number, true, "Ready flag"))
        return;
    // A flag of false is taken as well, so a player can withdraw until the game starts.
    findPlayerByNumber(message.number)->ready = message.ready;
    broadcast(message);
    startGameIfReady();
}

void NetServer::receiveLoaded(NetPlayerId sender)
{
    const NetPlayerInfo* player = findPlayerById(sender);
    // Counted once per player: a repeated "loaded" must not stand in for another's.
    if (!player || !mLoadedPlayers.insert(player->number).second)
        return;
    startPlayingIfAllLoaded();
}

// Asked on every "loaded" and on every leave: a player who leaves while the
// others wait for him must not keep them waiting for ever.
void NetServer::startPlayingIfAllLoaded()
{
    // Sizes can be compared because each number is in the set once and removePlayer() takes out
    // those who leave. Without the test for 0 humans, an empty set would count as everyone loaded.
    const std::size_t humans = countHumans();
    if (!mStarted || mPlayingAnnounced || humans == 0 || mLoadedPlayers.size() < humans)
        return;
    mPlayingAnnounced = true;
    broadcast(NetMsgStartPlaying());
}

void NetServer::receiveChat(NetPlayerId sender, const NetMsgChat& message)
{
    if (isSenderAllowed(sender, message.number, false, "Chat"))
        broadcast(message);
}

void NetServer::receivePingReply(NetPlayerId sender, const NetMsgPingReply& message)
{
    if (!isSenderAllowed(sender, message.number, false, "Ping reply"))
        return;
    // Cannot be null: with acting for others ruled out, isSenderAllowed() found the sender under
    // this very id.
    NetPlayerInfo* player = findPlayerById(sender);
    // Both ticks are the server's, so the client's clock plays no part. Unsigned subtraction also
    // holds across the wrap: 0x10 - 0xFFFFFFF0 is 32 ms.
    if (!player->description.isAI)
        player->ping = getTick() - message.tick;
}

// ---------------------------------------------------------------- cycles

void NetServer::addCycleRecords(std::int32_t cycle)
{
    // A cycle that already has its records is skipped, so callers may ask for the same one again.
    // Cycles must be asked for in ascending order.
    if (cycle <= mLastRecordCycle)
        return;
    for (const NetPlayerInfoRef& player : mPlayers)
    {
        NetCycleRecord record;
        record.mCycle = cycle;
        record.mPlayerDPNID = player->playerId;
        // Computer players send no end of cycle, so their records are ready from the beginning.
        record.mReadyForNextCycle = player->description.isAI;
        mClientInfoByCycle.push_back(record);
    }
    // Ten cycles are kept: the delay's worth ahead of the current one and a
    // few behind for late packets' warnings and the trail.
    const std::int32_t oldest = cycle - (CYCLE_DELAY + 7);
    mClientInfoByCycle.erase(std::remove_if(mClientInfoByCycle.begin(), mClientInfoByCycle.end(),
                                            [oldest](const NetCycleRecord& r) { return r.mCycle < oldest; }),
                             mClientInfoByCycle.end());
    mLastRecordCycle = cycle;
}

// True when no record of the cycle is still incomplete, and so also for a cycle without records.
bool NetServer::isCycleComplete(std::int32_t cycle) const
{
    if (!mStarted)
        return false;
    return std::all_of(mClientInfoByCycle.begin(), mClientInfoByCycle.end(),
                       [cycle](const NetCycleRecord& r) { return r.mCycle != cycle || r.isComplete(); });
}

// Includes the packets of players who have left since, because their records stay.
std::int32_t NetServer::countCycleMessages(std::int32_t cycle) const
{
    std::int32_t count = 0;
    for (const NetCycleRecord& record : mClientInfoByCycle)
    {
        if (record.mCycle == cycle)
            count += record.mMessagesCount;
    }
    return count;
}

// The pointer leads into the vector, and addCycleRecords() adds and erases there: do not use it
// after a call that may close a cycle.
NetCycleRecord* NetServer::findCycleRecord(std::int32_t cycle, NetPlayerId player)
{
    for (NetCycleRecord& record : mClientInfoByCycle)
    {
        if (record.mCycle == cycle && record.mPlayerDPNID == player)
            return &record;
    }
    return nullptr;
}

// Checks a command packet, moves it to the cycle in which it is to be executed, and relays it to
// everyone. The packet is changed in place, so the tests on what the client sent come before the
// rewriting.
void NetServer::receiveDataPacket(NetPlayerId sender, NetDataPacket& packet)
{
    const auto position = mPositionById.find(sender);
    if (position == mPositionById.end())
    {
        mRepeatedLog.warning("NetServer::receiveDataPacket",
                             "Packet from an unknown sender (id " + std::to_string(sender) + ")");
        return;
    }
    // A pos outside the sender's own range would pass for another player's packet.
    if (packet.pos < 0 || packet.pos >= POS_RANGE)
    {
        mRepeatedLog.warning("NetServer::receiveDataPacket", "Packet pos " + std::to_string(packet.pos) +
                                                                 " out of range from player " +
                                                                 std::to_string(position->second) + ", packet dropped");
        return;
    }
    // A command is executed CYCLE_DELAY cycles after the one it was given in. The sum is made in
    // 64 bits because the cycle is any 32-bit value a client sends, and near the top of the range
    // it would wrap to a small, valid-looking cycle.
    const std::int64_t target = static_cast<std::int64_t>(packet.cycle) + CYCLE_DELAY;
    // A target below the current cycle is already closed, with its number of packets announced to
    // the clients, so nothing can be added to it.
    if (target < mCurrentCycle || target > INT32_MAX)
    {
        mRepeatedLog.warning("NetServer::receiveDataPacket", "Message from previous cycle. Current cycle: " +
                                                                 std::to_string(mCurrentCycle) + " from cycle: " +
                                                                 std::to_string(target) + " player: " +
                                                                 std::to_string(position->second));
        return;
    }
    const std::int32_t cycle = static_cast<std::int32_t>(target);
    NetCycleRecord* record = findCycleRecord(cycle, sender);
    // Records reach only a few cycles ahead, so a client too far in front has none here.
    if (!record)
        QM_THROW(CLIENT_NOT_FOUND, "Client is not found", "NetServer::receiveMessageFromClient");
    if (!isCommandAllowed(sender, packet))
    {
        // The refused packet is counted apart from the relayed ones, and the cycle is tested at
        // once, since it may have been waiting for just this packet.
        ++record->mDroppedCount;
        if (isCycleComplete(mCurrentCycle))
            sendNetMsgEndServerCycle();
        return;
    }
    // Clients receive the cycle of execution, not the sender's. In the ordinary branch below, pos
    // is moved into the sender's own range as well: position 2 and pos 5 give 2 * POS_RANGE + 5,
    // so packets of two players do not collide.
    packet.cycle = static_cast<std::uint32_t>(cycle);
    const std::uint16_t sent = static_cast<std::uint16_t>(countCycleMessages(cycle));
    if (sent > POS_RANGE - 51)
    {
        // The whole trail, but only as often as the line: a sender can repeat it.
        if (mRepeatedLog.error("NetServer::receiveDataPacket", "pos >= 6950: " + std::to_string(sent)))
            logClientInfoByCycle();
        packet.pos = sent;
    }
    else
        packet.pos = position->second * POS_RANGE + packet.pos;
    // Counted before the cycle is tested below, so that the end message includes this packet.
    ++record->mMessagesCount;
    mRepeatedLog.info("NetServer::receiveDataPacket", " Cycle: " + std::to_string(cycle) +
                                                          " Pos: " + std::to_string(packet.pos) + " DataType: " +
                                                          std::to_string(packet.kind) + " Player: " +
                                                          std::to_string(sender) + " PlayerNum: " +
                                                          std::to_string(position->second));
    // Sent before the cycle may close, so the packet goes out ahead of the end message that counts
    // it.
    broadcast(packet);
    if (isCycleComplete(mCurrentCycle))
        sendNetMsgEndServerCycle();
}

// Replaces both sets. A kind found in neither is relayed without any test of its sender.
void NetServer::setCommandChecks(const std::set<std::uint16_t>& hostOnlyKinds,
                                 const std::set<std::uint16_t>& senderPlayerKinds)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mHostOnlyKinds = hostOnlyKinds;
    mSenderPlayerKinds = senderPlayerKinds;
}

// A client's battle number is what its NetClient::getLocalPlayerIndex gives:
// its index among the players in ascending number, or in a cooperative game
// (which never gives number 1, the computer's side) its number past the
// first.  A player leaving later must not shift the numbers in use.
void NetServer::fixBattleNumbers()
{
    // The map sorts the players by number, whatever order they joined in.
    std::map<std::uint32_t, NetPlayerId> idByNumber;
    for (const NetPlayerInfoRef& player : mPlayers)
        idByNumber[player->number] = player->playerId;
    const bool cooperative = mDescription.getGameType() == NGT_COOPERATIVE;
    mBattleNumberById.clear();
    std::uint32_t index = 0;
    for (const auto& [number, id] : idByNumber)
    {
        // Numbers 0, 2 and 5 become 0, 1 and 2 in an ordinary game, and stay 0, 2 and 5 in a
        // cooperative one. The first player gets 0 either way.
        mBattleNumberById[id] = cooperative && index != 0 ? number : index;
        ++index;
    }
}

// Applies two tests by the packet's kind: whether only the host may give it, and whether the
// player it names must be the sender. Each refusal writes its reason to the log.
bool NetServer::isCommandAllowed(NetPlayerId sender, const NetDataPacket& packet) const
{
    const NetPlayerInfo* own = findPlayerById(sender);
    const std::string who = "player " + (own ? std::to_string(own->number) + " '" + text(own->name) + "'"
                                             : "id " + std::to_string(sender));
    const std::string what = "Command of kind " + std::to_string(packet.kind) + " from " + who + " dropped: ";
    // Without a host client in the session these kinds are refused from everybody.
    if (mHostOnlyKinds.count(packet.kind) != 0 && (mLocalPlayer == 0 || sender != mLocalPlayer))
    {
        mRepeatedLog.warning("NetServer::receiveDataPacket", what + "only the host gives it");
        return false;
    }
    if (mSenderPlayerKinds.count(packet.kind) == 0)
        return true;
    // A sender without a battle number, one not in the list when the game started, is refused too.
    const auto battleNumber = mBattleNumberById.find(sender);
    if (battleNumber != mBattleNumberById.end() && battleNumber->second == packet.chunk.player)
        return true;
    mRepeatedLog.warning("NetServer::receiveDataPacket",
                         what + "its player byte " + std::to_string(packet.chunk.player) +
                             " is not the sender's battle number " +
                             (battleNumber != mBattleNumberById.end() ? std::to_string(battleNumber->second)
                                                                      : std::string("(none)")));
    return false;
}

// Notes how many packets the client sent in its cycle and that it is done with it. The shift by
// CYCLE_DELAY is the same as for packets, so both land on the same record.
void NetServer::endClientCycle(NetPlayerId sender, const NetMsgEndClientCycle& message)
{
    const std::int64_t target = static_cast<std::int64_t>(message.cycle) + CYCLE_DELAY;
    NetCycleRecord* record = target > INT32_MAX ? nullptr : findCycleRecord(static_cast<std::int32_t>(target), sender);
    if (!record)
        QM_THROW(CLIENT_NOT_FOUND, "Client is not found", "NetServer::receiveEndCycleMessageFromClient");
    record->mMaxMessagesCount = static_cast<std::int32_t>(message.packets);
    record->mReadyForNextCycle = true;
    mRepeatedLog.info("NetServer::endClientCycle", " Cycle: " + std::to_string(target) + " Player: " +
                                                       std::to_string(sender) + " Message count: " +
                                                       std::to_string(message.packets));
    // The announcement may arrive last, after all the packets, so it has to test the cycle as the
    // packets do.
    if (isCycleComplete(mCurrentCycle))
        sendNetMsgEndServerCycle();
}

// Closes the current cycle, telling every client how many packets to execute in it, and opens the
// next. It does not test whether the cycle is complete: callers do, except at the start, where the
// first cycles are closed empty.
void NetServer::sendNetMsgEndServerCycle()
{
    // Counted before mCurrentCycle moves on, or the next cycle's packets would be announced.
    const std::int32_t count = countCycleMessages(mCurrentCycle);
    mRepeatedLog.info("NetServer::sendNetMsgEndServerCycle", "Cycle " + std::to_string(mCurrentCycle) + " ended with " +
                                                                 std::to_string(count) + " message(s)");
    NetMsgEndServerCycle end;
    end.cycle = static_cast<std::uint32_t>(mCurrentCycle);
    end.packets = static_cast<std::uint32_t>(count);
    broadcast(end);
    ++mCurrentCycle;
    // Records must exist before a client's packets for a cycle arrive. When the current cycle
    // becomes 5, cycles 5 to 8 are asked for; 5 to 7 are there from the last close, so only 8 is
    // added.
    for (std::int32_t cycle = mCurrentCycle; cycle <= mCurrentCycle + 3; ++cycle)
        addCycleRecords(cycle);
}

// Writes one line for each record and four around them: 8 players over ten cycles make 84 lines,
// so it is not for every packet.
void NetServer::logClientInfoByCycle() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const char* function = "NetServer::logClientInfoByCycle";
    logInfo(function, DASHES_77);
    logInfo(function, "mClientInfoByCycle now contains " + std::to_string(mClientInfoByCycle.size()) + " element(s)");
    logInfo(function, DASHES_77);
    for (const NetCycleRecord& record : mClientInfoByCycle)
    {
        char line[256];
        std::snprintf(line, sizeof line,
                      "mCycle=%-4d   mMaxMessagesCount=%-4d   mMessagesCount=%-4d   mPlayerDPNID=%-12lu   "
                      "mReadyForNextCycle=%s",
                      record.mCycle, record.mMaxMessagesCount, record.mMessagesCount,
                      static_cast<unsigned long>(record.mPlayerDPNID), record.mReadyForNextCycle ? "true" : "false");
        logInfo(function, line);
    }
    logInfo(function, DASHES_77);
}
