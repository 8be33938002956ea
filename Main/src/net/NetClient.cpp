/*
 * Keeps the player's side of a network game in step with the host. enumerateHosts() fills the list
 * of hosts, connect() starts an attempt against a timer, and messages then pass from onReceive()
 * through the factory to receive(), which updates players and descriptions or stores data packets
 * by cycle. The game asks isCycleReady(), runs processMessages() and finishes with endCycle(),
 * which moves on to the next cycle. Callbacks, timer and game can be on different threads, so
 * shared state sits behind the recursive mLock; closing the session and waiting for a timer that
 * may need the lock happen outside it.
 */
#include "NetClient.h"

#include "Log.h"
#include "NetDataPacket.h"
#include "NetField.h"
#include "NetMessageFactory.h"
#include "NetMessages.h"
#include "NetPlayerPayload.h"
#include "NetStartupThread.h"
#include "OgreExt/Exception.h"
#include "OgreExt/LockedLog.h"
#include "Thread.h"

#include <OgreLogManager.h>

#include <algorithm>
#include <stdexcept>

// Set and cleared by the client itself, so that other code, such as the host's start-up thread,
// can reach the current client; null while there is none.
NetClient* theNetClient = nullptr;

const char* const NetClient::LOG_NAME = "../NetworkClientLog.log";

namespace
{
// The engine exception's number for a player the client does not know.
const int PLAYER_NOT_FOUND = 9;

std::string text(const StringW& wide)
{
    return utf16ToUtf8(wide);
}

// One log for the whole run: every client of the run appends to it.  The
// engine's log serialises the writes; this lock keeps two threads from both
// creating it.
Ogre::Log& findOrCreateClientLog(Ogre::LogManager& logs)
{
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    // getLog() throws for a name it does not know, which is how the first call of a run gets to
    // create the log.
    try
    {
        return *logs.getLog(NetClient::LOG_NAME);
    }
    catch (const Ogre::Exception&)
    {
        return *OgreExt::createLockedLog(logs, NetClient::LOG_NAME, false);
    }
}
}

// Gives a connection attempt its time-out: the layer's own time-out for an
// unreachable host is longer and not what the player is promised.
class NetClient::ConnectionTimer : public Thread
{
public:
    explicit ConnectionTimer(NetClient& client) : mClient(client) {}
    ~ConnectionTimer() override { terminate(0); }

    // Before every start.
    void arm(NetWaitClockRef clock)
    {
        // The clock is not atomic, so it may change only while the thread is not running;
        // connect() asks isFinished() first. Both flags go down so that the outcome of the last
        // attempt cannot end this one.
        mClock = std::move(clock);
        mCompleted = false;
        mToldTimeOut = false;
    }
    void complete() { mCompleted = true; }
    // The time-out has been told and run() is returning: waiting for it
    // holds nobody up and takes no lock.
    bool hasToldTimeOut() const { return mToldTimeOut; }

protected:
    // 1: the attempt completed in time; 2: timed out; 0: the client went away.
    std::int32_t run() override
    {
        // The whole time-out is CONNECT_STEPS times CONNECT_STEP_MS. Waiting in steps lets a stop
        // request be noticed in between. Completion is asked about first, so a completed attempt
        // gives 1 even if a stop was requested too.
        for (std::uint32_t step = 0; step < CONNECT_STEPS; ++step)
        {
            mClock->wait(*this, CONNECT_STEP_MS, [this] { return mCompleted.load(); });
            if (mCompleted)
                return 1;
            if (isStopRequested())
                return 0;
        }
        // The flag goes up before the client's lock is let go: a player who
        // hears of the time-out and connects again at once must find this
        // thread ending, not still counting, or the retry is refused.
        std::lock_guard<std::recursive_mutex> lock(mClient.mLock);
        // An answer that arrives after the last check does not change the outcome:
        // onConnectComplete() waits for this thread, gets 2 and gives the connection up.
        mClient.connectTimedOut();
        mToldTimeOut = true;
        return 2;
    }

private:
    NetClient& mClient;
    NetWaitClockRef mClock;
    std::atomic<bool> mCompleted{false};
    std::atomic<bool> mToldTimeOut{false};
};

NetClient::NetClient()
    : mWaitClock(getRealNetWaitClock()), mSession(*this), mConnectionTimer(std::make_unique<ConnectionTimer>(*this))
{
    theNetClient = this;
    mDescription.setGameType(NGT_SIMULATOR);
    mDescription.setPlayerCount(0);
    logInfo("NetClient::initDirectPlay", "Initializing DirectPlay");
    const NetResult result = ensureEnetInitialized() ? mSession.initialize() : NetResult::SocketFailed;
    if (result != NetResult::Ok)
    {
        setError(ERROR_INIT, std::string("Cannot init client - ") + getNetResultName(result));
        // No destructor runs for an object whose constructor throws, so the pointer has to be
        // cleared here or it would be left pointing at a dead object.
        theNetClient = nullptr;
        QM_THROW(9, "Cannot initialize DirectPlay.", "NetClient::NetClient");
    }
    logInfo("NetClient::initDirectPlay", "Initializing DirectPlay OK");
}

NetClient::~NetClient()
{
    // A start-up thread may be inside one of our calls: it must be gone
    // before anything here is.
    NetStartupThread::stopAll();
    close();
    // close() has let the lock go. A timer that reaches its time-out now can take it, finds
    // mClosing set and leaves without telling the listeners.
    mConnectionTimer->terminate(0);
    if (theNetClient == this)
        theNetClient = nullptr;
}

void NetClient::close()
{
    // Raised before the session is closed, so that handlers arriving meanwhile turn back at their
    // first check, and enumerateHosts() and connect() start nothing new.
    mClosing = true;
    // Not under the lock: the layer waits for its thread, whose handlers take it.
    mSession.close();
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mEnumerating = false;
    forgetHost();
    mConnected = false;
    clearPlayers();
    // Told last, when the list is already empty, so a listener that asks for the players sees the
    // new state.
    tellListeners([](NetClientListener& listener) { listener.playersChanged(); });
}

void NetClient::addListener(NetClientListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Null is ignored, and so is a second registration, so a listener hears an event once.
    if (listener && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void NetClient::removeListener(NetClientListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

std::vector<NetClientListener*> NetClient::copyListeners() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mListeners;
}

// A listener may add or remove listeners while it is told.
template <typename Call> void NetClient::tellListeners(Call call)
{
    // The loop walks a copy, so a change to mListeners counts from the next event on. The callers
    // in this class hold mLock: a listener runs under it and may call the client again from the
    // same thread, but must not wait for another thread that needs the lock.
    for (NetClientListener* listener : copyListeners())
        call(*listener);
}

void NetClient::setError(int code, const std::string& message)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Holds the latest error only. Where listeners are told of a failure, the error is set first,
    // so they can read the reason with getError().
    mError.code = code;
    mError.text = message;
    logError("NetClient::setError", message);
}

void NetClient::setWaitClock(NetWaitClockRef clock)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Null brings back the real clock. connect() hands the clock to the timer, so a change takes
    // effect with the next attempt.
    mWaitClock = clock ? std::move(clock) : getRealNetWaitClock();
}

// ---------------------------------------------------------------- queries

void NetClient::getClientOptions(NetClientOptions& options) const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    options = mOptions;
}

void NetClient::setClientOptions(const NetClientOptions& options)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mOptions = options;
}

void NetClient::getGameDescription(NetGameDescription& description) const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    description = mDescription;
}

std::size_t NetClient::getFoundHostCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mFoundHosts.size();
}

NetHostInfoRef NetClient::getFoundHost(std::size_t index) const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // at() throws std::out_of_range past the end, and HostInitializer::findOwnServer() relies on
    // that to notice the end of the list. The returned reference keeps the host alive when a new
    // search clears the list.
    return mFoundHosts.at(index);
}

NetHostInfoRef NetClient::getConnectedHost() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mConnectedHost;
}

std::size_t NetClient::getPlayerCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mPlayers.size();
}

std::size_t NetClient::getHumanPlayerCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return static_cast<std::size_t>(std::count_if(mPlayers.begin(), mPlayers.end(), [](const auto& entry) {
        return !entry.second->description.isAI;
    }));
}

// The index is a place in mPlayers, not a player's number: with players 0 and 2 in the list, index
// 1 gives player 2. A place past the end gives null, unlike getFoundHost(), which throws.
NetPlayerInfoRef NetClient::getPlayer(std::size_t index) const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (index >= mPlayers.size())
        return nullptr;
    return std::next(mPlayers.begin(), static_cast<std::ptrdiff_t>(index))->second;
}

bool NetClient::isHumanPlayer(std::size_t index) const
{
    const NetPlayerInfoRef player = getPlayer(index);
    return player && !player->description.isAI;
}

NetPlayerInfoRef NetClient::getLocalPlayer() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return findPlayer(mOwnNumber);
}

// Needs the caller to hold mLock. An unknown number throws, with source as the place named in the
// exception, so callers need not check the returned index.
std::size_t NetClient::indexOfNumber(std::uint32_t number, const char* source) const
{
    const auto found = mPlayers.find(number);
    if (found == mPlayers.end())
        QM_THROW(PLAYER_NOT_FOUND, "Player is not found!", source);
    return static_cast<std::size_t>(std::distance(mPlayers.begin(), found));
}

// In a cooperative game with players 0 and 2, player 2 stands at index 1 but gets 2 back, while
// player 0 gets 0 either way. In the other games the place in the list is returned. Throws while
// the own number is not in the list.
std::size_t NetClient::getLocalPlayerIndex() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const std::size_t index = indexOfNumber(mOwnNumber, "NetClient::getLocalPlayerIndex");
    // A cooperative game never gives number 1, and its battle knows the
    // players by number.
    if (mDescription.getGameType() == NGT_COOPERATIVE && index != 0)
        return mOwnNumber;
    return index;
}

std::size_t NetClient::getPlayerIndex(const NetPlayerInfo& player) const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return indexOfNumber(player.number, "NetClient::getPlayerIndex");
}

void NetClient::getError(NetClientError& error) const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    error = mError;
}

bool NetClient::isStarted() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mStarted;
}

bool NetClient::isPlaying() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mPlaying;
}

bool NetClient::isConnected() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mConnected;
}

std::uint32_t NetClient::getSeed() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mSeed;
}

std::int32_t NetClient::getCurrentCycle() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mCurrentCycle;
}

// Takes no lock itself; the callers hold it. An unknown number gives null, which the message
// handlers have to check because the numbers come from the host.
NetPlayerInfoRef NetClient::findPlayer(std::uint32_t number) const
{
    const auto found = mPlayers.find(number);
    return found == mPlayers.end() ? nullptr : found->second;
}

void NetClient::clearPlayers()
{
    mPlayers.clear();
}

void NetClient::forgetHost()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mConnectedHost.reset();
}

// ---------------------------------------------------------------- searching

void NetClient::enumerateHosts()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mEnumerating || mClosing)
        return;
    // List and keys are cleared together: a key left behind would make onHostFound() take the same
    // host for a repeat and leave it out of the new list.
    mFoundHosts.clear();
    mFoundHostKeys.clear();
    tellListeners([](NetClientListener& listener) { listener.hostListChanged(); });
    logInfo("NetClient::enumerateHosts", "Starting host enumeration.");
    // The option is wider than a real port; without this check the cast below would turn 65536
    // into 0.
    if (mOptions.port > 0xFFFFu)
    {
        setError(ERROR_ENUMERATE, "Cannot add address component - port " + std::to_string(mOptions.port) +
                                      " is out of range");
        return;
    }
    const NetResult result = mSession.startSearch(mOptions.hostName, static_cast<std::uint16_t>(mOptions.port));
    if (result != NetResult::Ok)
    {
        setError(ERROR_ENUMERATE, std::string("Cannot start enumeration - ") + getNetResultName(result));
        return;
    }
    // Set only once the search has started, so a failed start can be tried again at once. The lock
    // is still held, so an onSearchComplete() on another thread cannot clear the flag before it is
    // set.
    mEnumerating = true;
    logInfo("NetClient::enumerateHosts", "Starting host enumeration OK");
}

void NetClient::cancelHostEnumeration()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // The flag is left for onSearchComplete() to clear; until then enumerateHosts() does nothing.
    if (mEnumerating)
        mSession.cancelSearch();
}

bool NetClient::isEnumerating() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mEnumerating;
}

void NetClient::onHostFound(const NetFoundHost& found)
{
    // Asked twice: here, so that a callback during closing does not wait for the lock, and again
    // under it, because closing may have begun during the wait.
    if (mClosing)
        return;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mClosing)
        return;
    // A host answers every query of a search.
    const StringW key = found.hostAddress.getURL();
    if (!mFoundHostKeys.insert(key).second)
        return;
    auto host = std::make_shared<NetHostInfo>();
    host->sessionName = found.sessionName;
    host->hostAddress = found.hostAddress;
    host->deviceAddress = found.deviceAddress;
    std::copy(found.description.begin(), found.description.end(), host->description.data());
    mFoundHosts.push_back(host);
    tellListeners([](NetClientListener& listener) { listener.hostListChanged(); });
}

void NetClient::onSearchComplete()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mEnumerating = false;
}

// ---------------------------------------------------------------- connecting

void NetClient::setLocalToken(std::uint64_t token)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mSession.setLocalToken(token);
}

// Starts an attempt and returns without waiting for the host's answer, which reaches the listeners
// through onConnectComplete() or connectTimedOut(). If the attempt cannot even start, the error is
// set and the host forgotten, but connectResult() is not called from here.
void NetClient::connect(const NetHostInfoRef& host)
{
    if (!host)
        return;
    logInfo("NetClient::connect", "Establishing connection.");
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mClosing)
        return;
    // Set before the answer is known; the paths that fail forget it again.
    mConnectedHost = host;
    mSession.setPlayerName(mOptions.playerName);
    logInfo("NetClient::connect", "Creating connection timer");
    // A timer still counting belongs to the previous attempt; re-arming it
    // would let it report that attempt's time-out for this one.
    bool timerStarted = false;
    if (mConnectionTimer->hasToldTimeOut())
        mConnectionTimer->waitForFinish();
    if (mConnectionTimer->isFinished())
    {
        // The timer starts before the session connects, so an answer that comes at once already
        // finds a timer to complete.
        mConnectionTimer->arm(mWaitClock);
        timerStarted = mConnectionTimer->start();
    }
    if (!timerStarted)
    {
        setError(ERROR_CONNECT, "Cannot start connection - cannot start timer");
        forgetHost();
        return;
    }
    logInfo("NetClient::connect", "Connecting to " + text(host->hostAddress.getURL()));
    const NetResult result = mSession.connect(host->hostAddress);
    if (result != NetResult::Ok)
    {
        // No completion will come: the timer must not report a time-out later.
        mConnectionTimer->complete();
        setError(ERROR_CONNECT, std::string("Cannot start connection - ") + getNetResultName(result));
        forgetHost();
    }
}

void NetClient::connectTimedOut()
{
    // Under the lock like every other call, so that a listener that has been
    // removed is never called afterwards.  Nobody waits for this thread while
    // holding the lock.
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mClosing)
        return;
    // A late accept must not leave a session running that the game has
    // already reported as failed, nor block the player's next attempt.
    mSession.abandonConnection();
    forgetHost();
    setError(ERROR_TIMED_OUT, "Connection timed out.");
    tellListeners([](NetClientListener& listener) { listener.connectResult(0); });
}

void NetClient::onConnectComplete(const NetConnectResult& result)
{
    if (mClosing)
        return;
    logInfo("NetClient::connectComplete", "Connection started");
    // Ends the timer's wait early. The time-out may have been under way already, and the exit code
    // below tells which of the two came first.
    mConnectionTimer->complete();
    // Not under the lock: the timer's time-out path takes it.
    const std::int32_t exitCode = mConnectionTimer->waitForFinish();
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mClosing)
        return;
    // With 2 the time-out has won and connectTimedOut() has dealt with the failure. A connection
    // that succeeds late is therefore dropped without a second connectResult().
    if (exitCode != 1)
    {
        logError("NetClient::connectComplete", "mConnectionTimer.getExitCode() = " + std::to_string(exitCode));
        mSession.abandonConnection();
        forgetHost();
        return;
    }
    if (!result.success)
    {
        logError("NetClient::connectComplete", "FAILED(msg->hResultCode)");
        forgetHost();
        // The error first, so that a listener reads why.  Without the
        // server's refusal code the host was unreachable or broke off.
        if (result.hasReplyData)
            setError(static_cast<int>(result.replyData), "Connection failed.");
        else
            setError(ERROR_CONNECTION_LOST, "Connection lost.");
        tellListeners([](NetClientListener& listener) { listener.connectResult(0); });
        return;
    }
    // The flags of an earlier session are reset before the listeners hear of the new one. The own
    // number stays 0 until the host sends NMT_PLAYER_ID.
    mConnected = true;
    mStarted = false;
    mPlaying = false;
    mOwnNumber = 0;
    tellListeners([](NetClientListener& listener) { listener.connectResult(1); });
    logInfo("NetClient::connectComplete", "Connection OK");
}

void NetClient::onSessionTerminated(NetTerminateReason reason)
{
    if (mClosing)
        return;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mClosing)
        return;
    logInfo("NetClient::terminateSession", "Terminating session.");
    forgetHost();
    mConnected = false;
    // From here on, later callbacks, searches and connection attempts are turned away, just as
    // after close().
    mClosing = true;
    if (reason == NetTerminateReason::HostEnded)
        setError(ERROR_HOST_ENDED, "Host terminated session.");
    else
        setError(ERROR_CONNECTION_LOST, "Connection lost.");
    clearPlayers();
    // Two rounds: first the player list, which is empty by now, then the end itself, with the
    // error already in place for a listener that asks.
    tellListeners([](NetClientListener& listener) { listener.playersChanged(); });
    tellListeners([](NetClientListener& listener) { listener.sessionTerminated(); });
    logInfo("NetClient::terminateSession", "Session terminated.");
}

// ---------------------------------------------------------------- receiving

void NetClient::onReceive(const std::uint8_t* data, std::size_t size)
{
    if (mClosing || isDroppedUnread(data, size))
        return;
    // Restored before the lock is taken, so that unpacking a large message does not hold up the
    // game's calls.
    const NetMessageRef message = NetMessageFactory(data, size);
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mClosing)
        return;
    if (!message)
    {
        std::uint16_t type = 0;   // stays 0 for a block too short to hold one
        readNetMessageType(data, size, type);
        mRepeatedLog.warning("NetClient::receive",
                             "NetMessageFactory failed to restore message from buffer. Message type ID: " +
                                 std::to_string(type));
        return;
    }
    // Nothing the host sends may end the layer's thread.
    try
    {
        receive(*message);
    }
    catch (const std::exception& error)
    {
        mRepeatedLog.error("NetClient::receive", "Message of type " + std::to_string(message->getType()) +
                                                     " dropped: " + error.what());
    }
}

// A description's forces cost inflating and parsing a tree: a message that
// would be ignored is dropped before anything of it is read.  Its player's
// number comes first, so a creation for a number outside the game is too.
bool NetClient::isDroppedUnread(const std::uint8_t* data, std::size_t size)
{
    std::uint16_t type = 0;
    // Too short to hold a type: not judged here but left to onReceive(), which logs a message that
    // the factory cannot restore.
    if (!readNetMessageType(data, size, type))
        return false;
    if (type == NMT_PLAYER_CREATED)
    {
        std::uint32_t number = 0;
        // The number follows the two bytes of the type. One that cannot be decoded is not judged
        // here. Numbers from 0 to NET_MAX_PLAYERS - 1 pass, and NET_MAX_PLAYERS itself is the
        // first to be dropped.
        if (!NetVarIntField::decode(data + 2, data + size, number) || number < NET_MAX_PLAYERS)
            return false;
        mRepeatedLog.error("NetClient::createPlayer",
                           "Player number " + std::to_string(number) + " is outside the game; player not created");
        return true;
    }
    if (type != NMT_PLAYER_DESCRIPTION)
        return false;
    // The lock is let go again before the message is unpacked, so updatePlayerDescription() asks
    // mPlaying once more.
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!mPlaying)
        return false;
    mRepeatedLog.info("NetClient::updatePlayerDescription",
                      "Player description after the start of play dropped unread");
    return true;
}

void NetClient::receive(NetMessage& message)
{
    // Each cast relies on getType() naming the object's real class; a case paired with the wrong
    // class would be undefined behaviour. The handlers run under the lock taken by onReceive().
    switch (message.getType())
    {
    case NMT_PLAYER_CREATED:
        createPlayer(static_cast<const NetMsgPlayerCreated&>(message));
        break;
    case NMT_PLAYER_REMOVED:
        removePlayer(static_cast<const NetMsgPlayerRemoved&>(message).number);
        break;
    case NMT_PLAYER_ID:
        mOwnNumber = static_cast<const NetMsgPlayerId&>(message).number;
        mOwnId = static_cast<const NetMsgPlayerId&>(message).playerId;
        break;
    case NMT_GAME_DESCRIPTION:
        mRepeatedLog.info("NetClient::updateGameDescription", "Updating game description");
        mDescription = static_cast<const NetMsgGameDescription&>(message).description;
        tellListeners([](NetClientListener& listener) { listener.gameDescriptionChanged(); });
        break;
    case NMT_PLAYER_DESCRIPTION:
        updatePlayerDescription(static_cast<const NetMsgPlayerDescription&>(message));
        break;
    case NMT_PLAYER_READY:
        playerReadyToStart(static_cast<const NetMsgPlayerReady&>(message));
        break;
    case NMT_START_GAME:
        mRepeatedLog.info("NetClient::startGame", "Now we can start the game...");
        // Starting has two separate messages: this one brings the seed and sets mStarted, while
        // NMT_START_PLAYING sets mPlaying, after which player descriptions are final.
        mSeed = static_cast<const NetMsgStartGame&>(message).seed;
        mStarted = true;
        break;
    case NMT_START_PLAYING:
        mRepeatedLog.info("NetClient::startPlaying", "Now we can play...");
        mPlaying = true;
        break;
    case NMT_CHAT:
        receiveChatMessage(static_cast<const NetMsgChat&>(message));
        break;
    case NMT_PING:
        receivePing(static_cast<const NetMsgPing&>(message));
        break;
    case NMT_END_SERVER_CYCLE:
        endServerCycle(static_cast<const NetMsgEndServerCycle&>(message));
        break;
    case NMT_DATA_PACKET:
        receiveDataPacket(static_cast<const NetDataPacket&>(message));
        break;
    default:
        mRepeatedLog.error("NetClient::receive",
                           "Ooops... Message has received, but client doesn't know how to handle it. Message ID = " +
                               std::to_string(message.getType()));
        break;
    }
}

void NetClient::createPlayer(const NetMsgPlayerCreated& message)
{
    mRepeatedLog.info("NetClient::createPlayer", "Creating player");
    logReadProblem("NetClient::createPlayer", message.description);
    auto player = std::make_shared<NetPlayerInfo>();
    player->number = message.number;
    player->playerId = message.playerId;
    player->name = message.name;
    player->ready = message.ready;
    player->description = message.description;
    // A number already in use gets a new object in place of the old one; code that kept the old
    // reference goes on seeing the old data.
    mPlayers[message.number] = player;
    tellListeners([](NetClientListener& listener) { listener.playersChanged(); });
}

// The forces of a description that could not be read whole: once a second
// at most, since a host can send such descriptions without end.
void NetClient::logReadProblem(const char* function, const NetPlayerDescription& description)
{
    if (description.payload && !description.payload->getReadProblem().empty())
        mRepeatedLog.warning(function, description.payload->getReadProblem());
}

// Listeners hear who leaves while the player is still in the list, and playersChanged() follows
// after the erase. For an unknown number the first round is skipped and the erase does nothing,
// but playersChanged() is still told.
void NetClient::removePlayer(std::uint32_t number)
{
    if (const NetPlayerInfoRef player = findPlayer(number))
        tellListeners([&](NetClientListener& listener) { listener.playerRemoved(*player); });
    mPlayers.erase(number);
    tellListeners([](NetClientListener& listener) { listener.playersChanged(); });
}

void NetClient::updatePlayerDescription(const NetMsgPlayerDescription& message)
{
    // The battle has been set up from the descriptions; they are final.
    if (mPlaying)
        return;
    mRepeatedLog.info("NetClient::updatePlayerDescription", "Updating player description");
    logReadProblem("NetClient::updatePlayerDescription", message.description);
    const NetPlayerInfoRef player = findPlayer(message.number);
    if (!player)
    {
        mRepeatedLog.error("NetClient::updatePlayerDescription",
                           "No player with number " + std::to_string(message.number) + "; description dropped");
        return;
    }
    player->description = message.description;
    tellListeners([&](NetClientListener& listener) { listener.playerDescriptionChanged(*player); });
    // Reached only when the description was taken over. The number is this client's own, not the
    // described player's, and the version goes back as it came, so the answer can be matched to
    // the description it belongs to.
    NetMsgPlayerDescriptionAck ack;
    ack.number = mOwnNumber;
    ack.version = message.version;
    send(ack);
}

void NetClient::playerReadyToStart(const NetMsgPlayerReady& message)
{
    const NetPlayerInfoRef player = findPlayer(message.number);
    if (!player)
    {
        mRepeatedLog.error("NetClient::playerReadyToStart", "No player with number " + std::to_string(message.number));
        return;
    }
    player->ready = message.ready;
    tellListeners([](NetClientListener& listener) { listener.playersChanged(); });
}

void NetClient::receiveChatMessage(const NetMsgChat& message)
{
    const NetPlayerInfoRef sender = findPlayer(message.number);
    if (!sender)
    {
        mRepeatedLog.error("NetClient::receiveChatMessage", "Can't find player!");
        return;
    }
    tellListeners([&](NetClientListener& listener) { listener.chat(*sender, message.text); });
}

void NetClient::receivePing(const NetMsgPing& message)
{
    NetMsgPingReply reply;
    reply.number = mOwnNumber;
    reply.tick = message.tick;
    send(reply);
    for (auto& entry : mPlayers)
    {
        // A player for whom the host gives no value gets 0 rather than keeping an old ping.
        const auto ping = message.pings.find(entry.first);
        entry.second->ping = ping == message.pings.end() ? 0 : ping->second;
    }
}

// A faulty host must not make the store grow without bound: keep only
// cycles that can still run and are not absurdly far ahead.
bool NetClient::isCycleKept(std::int64_t cycle, const char* what)
{
    // Compared in 64 bits so that the upper end cannot overflow. With 10 as the current cycle, 9
    // is refused, while 10 up to and including 10 + MAX_CYCLES_AHEAD are kept.
    if (cycle >= mCurrentCycle && cycle <= static_cast<std::int64_t>(mCurrentCycle) + MAX_CYCLES_AHEAD)
        return true;
    mRepeatedLog.error("NetClient::receive", std::string(what) + " for cycle " + std::to_string(cycle) +
                                                 " dropped: the current cycle is " + std::to_string(mCurrentCycle));
    return false;
}

void NetClient::endServerCycle(const NetMsgEndServerCycle& message)
{
    if (!isCycleKept(message.cycle, "End of cycle"))
        return;
    const auto cycle = static_cast<std::int32_t>(message.cycle);
    // May come before or after the cycle's packets, since isCycleReady() compares the two whenever
    // it is asked. A second end for the same cycle replaces the first count.
    mExpectedCounts[cycle] = static_cast<std::uint16_t>(message.packets);
    log("!!!!!!!!!!! endServerCycle. Cycle: " + std::to_string(cycle) + " Messages: " +
        std::to_string(message.packets));
}

// The window of cycles bounds the store only if each cycle is bounded too,
// and the cycles together by what they hold.
bool NetClient::isPacketHeld(const NetDataPacket& packet, const PacketsByPos& packets)
{
    // A packet for a position already taken replaces the one there, so it needs no new room and is
    // not counted again.
    if (packets.count(packet.pos) != 0)
        return true;
    // One player's share is allowed even while the player list is empty. With four players a cycle
    // holds up to 4 × MAX_PACKETS_PER_PLAYER.
    const std::size_t most = std::max<std::size_t>(mPlayers.size(), 1) * MAX_PACKETS_PER_PLAYER;
    if (packets.size() >= most)
    {
        mRepeatedLog.error("NetClient::receiveDataPacket", "Packet for cycle " + std::to_string(packet.cycle) +
                                                               " dropped: the cycle holds " + std::to_string(most) +
                                                               " packets already");
        return false;
    }
    // Each packet counts at a flat rate rather than by its real size, so adding and taking away
    // need only the number of packets.
    if (mHeldBytes + HELD_BYTES_PER_PACKET > MAX_HELD_BYTES)
    {
        mRepeatedLog.error("NetClient::receiveDataPacket", "Packet for cycle " + std::to_string(packet.cycle) +
                                                               " dropped: the cycles not yet played hold " +
                                                               std::to_string(mHeldBytes) + " bytes already");
        return false;
    }
    // Counted already here: after true the caller has to store the packet, or the total would stay
    // too high.
    mHeldBytes += HELD_BYTES_PER_PACKET;
    return true;
}

void NetClient::forgetPackets(std::int32_t cycle)
{
    const auto entry = mPackets.find(cycle);
    if (entry == mPackets.end())
        return;
    // After processMessages() the cycle is empty and nothing is taken away; for a cycle ended
    // without it, the bytes are given back here.
    mHeldBytes -= entry->second.size() * HELD_BYTES_PER_PACKET;
    mPackets.erase(entry);
}

std::size_t NetClient::getHeldBytes() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mHeldBytes;
}

void NetClient::receiveDataPacket(const NetDataPacket& packet)
{
    if (!isCycleKept(packet.cycle, "Packet"))
        return;
    PacketsByPos& packets = mPackets[static_cast<std::int32_t>(packet.cycle)];
    if (!isPacketHeld(packet, packets))
        return;
    // The newer packet wins: the clash is logged and the old packet overwritten below.
    if (packets.count(packet.pos) != 0)
    {
        const std::string line = "Already have message with this pos: " + std::to_string(packet.pos);
        mRepeatedLog.error("NetClient::receiveDataPacket", line);
        log(line);
    }
    // A copy, because the message itself goes away after onReceive(), while the packet waits for
    // its cycle.
    packets[packet.pos] = std::make_shared<NetDataPacket>(packet);
    log("receiveDataPacket. Cycle: " + std::to_string(packet.cycle) + " Pos: " + std::to_string(packet.pos) +
        " DataType: " + std::to_string(packet.kind));
}

// ---------------------------------------------------------------- sending and cycles

void NetClient::send(NetMessage& message)
{
    // Numbering and sending happen under one lock; otherwise two threads could hand over packets
    // in an order other than that of their positions.
    std::lock_guard<std::recursive_mutex> lock(mLock);
    NetDataPacket* packet = nullptr;
    if (message.getType() == NMT_DATA_PACKET)
    {
        packet = static_cast<NetDataPacket*>(&message);
        // Positions start at 0 in each cycle, and only data packets use them up. The mask keeps 16
        // bits, so 65535 is followed by 0.
        packet->pos = static_cast<std::int32_t>(mSentCount & 0xFFFFu);
        ++mSentCount;
    }
    std::vector<std::uint8_t> block(message.getSize());
    message.write(block.data());
    const NetResult result = mSession.send(block.data(), block.size());
    // A failed send is recorded as the current error; no exception is thrown for it, and a data
    // packet has used up its position all the same.
    if (result != NetResult::Ok)
        setError(ERROR_SEND, std::string("Cannot send data - ") + getNetResultName(result));
    std::string line = "send.";
    if (packet)
    {
        // The delay is added to the logged number alone; the packet went out with its own cycle.
        line += " Cycle: " + std::to_string(static_cast<std::int64_t>(packet->cycle) + CYCLE_DELAY) +
                " DataType: " + std::to_string(packet->kind) + " Pos: " + std::to_string(packet->pos);
    }
    log(line + " Count: " + std::to_string(mSentCount));
}

void NetClient::sendChatMessage(const StringW& chatText)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    NetMsgChat chat;
    chat.number = mOwnNumber;
    chat.text = chatText;
    send(chat);
}

void NetClient::sendReady(std::uint32_t number, bool ready)
{
    NetMsgPlayerReady message;
    message.number = number;
    message.ready = ready;
    send(message);
}

void NetClient::sendLoaded()
{
    NetMsgPlayerLoaded loaded;
    send(loaded);
}

void NetClient::sendPlayerDescription(const NetPlayerInfo& player, const NetPlayerDescription& description)
{
    NetMsgPlayerDescription message;
    message.number = player.number;
    message.description = description;
    message.version = 0;
    send(message);
}

// False until the host's end of the cycle has told how many packets belong to it. With 3 expected,
// 2 stored packets are not enough and 3 are.
bool NetClient::isCycleReady()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const auto expected = mExpectedCounts.find(mCurrentCycle);
    if (expected == mExpectedCounts.end())
        return false;
    // The lookup with [] makes an empty entry for a cycle without packets, so that
    // processMessages() finds it and does not warn.
    return mPackets[mCurrentCycle].size() >= expected->second;
}

void NetClient::processMessages()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const auto entry = mPackets.find(mCurrentCycle);
    if (entry == mPackets.end())
    {
        logWarning("NetClient::processMessages",
                   "Cannot find messages for current cycle: " + std::to_string(mCurrentCycle));
        return;
    }
    // Moved out first: a listener may send, and nothing may change what runs.
    const PacketsByPos packets = std::move(entry->second);
    // Counted from the local packets, because the entry they came from has given them up.
    mHeldBytes -= packets.size() * HELD_BYTES_PER_PACKET;
    // A moved-from container may still hold anything; clearing makes it surely empty, so
    // forgetPackets() does not subtract the same packets again.
    entry->second.clear();
    for (const auto& stored : packets)
    {
        const NetDataPacket& packet = *stored.second;
        tellListeners([&](NetClientListener& listener) { listener.onDataReceived(packet.kind, packet.chunk); });
    }
    // The packets have left the store, so the old count would make isCycleReady() say no for a
    // cycle that has just run; with 0 it goes on saying yes until endCycle().
    mExpectedCounts[mCurrentCycle] = 0;
}

// Finishes the current cycle and steps to the next. After three data packets in cycle 7 the host
// is told cycle 7 with 3 packets, and the client goes on in cycle 8, counting from 0.
void NetClient::endCycle()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    log("endCycle. Cycle: " + std::to_string(mCurrentCycle) + " CountMessages: " + std::to_string(mSentCount));
    mExpectedCounts.erase(mCurrentCycle);
    forgetPackets(mCurrentCycle);
    // Built before the counters move on. send() counts data packets only, so this message does not
    // raise the number it reports.
    NetMsgEndClientCycle message;
    message.cycle = static_cast<std::uint32_t>(mCurrentCycle);
    message.packets = mSentCount & 0xFFFFu;
    send(message);
    ++mCurrentCycle;
    mSentCount = 0;
}

// ---------------------------------------------------------------- the client log

void NetClient::log(const std::string& line)
{
    Ogre::LogManager* logs = Ogre::LogManager::getSingletonPtr();
    // No log manager means there is nowhere to create the client log, and the line is dropped.
    if (logs == nullptr)
        return;
    try
    {
        findOrCreateClientLog(*logs).logMessage("Client: " + line, Ogre::LML_CRITICAL);
    }
    catch (...)
    {
        // A trail that cannot be written must not stop the game.
    }
}
