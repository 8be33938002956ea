/*
 * Searches for hosts with plain datagrams and keeps one connection to a server, both over a single
 * ENet host. Calls from outside change state under mMutex. The service thread's turn collects ENet
 * events and search answers under that mutex, turns them into queued Events, and hands these to
 * the handler after releasing it. A connection goes from Idle through Connecting (ENet's
 * handshake) and AwaitingAccept (hello sent) to Connected. initialize() must succeed before a
 * search or a connection can start, and close() undoes it.
 */
#include "NetSessionClient.h"

#include "Log.h"

#include <algorithm>
#include <thread>

namespace
{
// ENet's intercept hook gets only the host; the client servicing it on this
// thread is found through here.
thread_local NetSessionClient* tServicing = nullptr;

// Answers past this number in one turn are swallowed, which bounds the events a flood of them can
// queue. collectEvents() restarts the count each turn.
constexpr std::size_t MAX_ANSWERS_PER_TURN = 64;
// More stale answers than this end the attempt as a lost connection.
constexpr std::uint32_t MAX_ATTEMPT_RESTARTS = 3;

std::string describe(const ENetAddress& address)
{
    return utf16ToUtf8(NetAddress(address).getURL());
}
}

NetSessionClient::NetSessionClient(NetSessionClientHandler& handler) : mHandler(handler)
{
}

NetSessionClient::~NetSessionClient()
{
    close();
}

NetResult NetSessionClient::initialize()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mHost)
        return NetResult::AlreadyActive;
    if (!ensureEnetInitialized())
        return NetResult::SocketFailed;
    // One peer slot and one channel, with no bandwidth limits. Having a single slot is why an old
    // connection must be fully cut before the next one can start.
    mHost = enet_host_create(nullptr, 1, 1, 0, 0);
    if (!mHost)
    {
        logError("NetSessionClient::initialize", "cannot create the client socket");
        return NetResult::SocketFailed;
    }
    // Searches may go to the broadcast address.
    enet_socket_set_option(mHost->socket, ENET_SOCKOPT_BROADCAST, 1);
    // The hook sees each datagram before ENet parses it, so search answers can share the socket
    // with the connection.
    mHost->intercept = &NetSessionClient::interceptDatagram;
    limitHostBuffers(mHost);
    // The first turn blocks on mMutex, held here, until this method returns; by then mThread is
    // set, which dispatch() relies on.
    mThread = std::make_unique<NetServiceThread>(mHost->socket, [this] { return serviceTurn(); });
    if (!mThread->start())
    {
        logError("NetSessionClient::initialize", "cannot start the service thread");
        mThread.reset();
        enet_host_destroy(mHost);
        mHost = nullptr;
        return NetResult::SocketFailed;
    }
    return NetResult::Ok;
}

NetResult NetSessionClient::startSearch(const StringW& hostName, std::uint16_t port)
{
    ENetAddress target{};
    target.port = port != 0 ? port : NET_DEFAULT_PORT;
    // Resolving may wait on a name server: not under the mutex.
    if (hostName.empty())
        target.host = ENET_HOST_BROADCAST;
    else if (enet_address_set_host(&target, utf16ToUtf8(hostName).c_str()) != 0)
    {
        logError("NetSessionClient::startSearch", "cannot resolve '" + utf16ToUtf8(hostName) + "'");
        return NetResult::InvalidAddress;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    // Tested only now because the name was resolved without the mutex, and the host may have been
    // closed or another search started meanwhile.
    if (!mHost)
        return NetResult::NotActive;
    if (mSearch.active)
        return NetResult::AlreadyActive;
    // mBroadcastHost is guarded by the mutex, so the broadcast address set above is replaced here
    // by the configured one.
    if (hostName.empty())
        target.host = mBroadcastHost;
    mSearch = Search();
    mSearch.active = true;
    mSearch.target = target;
    mSearch.broadcast = hostName.empty();
    mSearch.nextQuery = Clock::now();
    // The first query leaves on the caller's thread; advanceSearch() sends the rest from the
    // service thread.
    sendQuery();
    return NetResult::Ok;
}

void NetSessionClient::cancelSearch()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mSearch.active)
        return;
    // A cancelled search still ends with onSearchComplete, called on the service thread. Hosts
    // already queued are reported before it.
    finishSearch();
    mThread->wake();
}

bool NetSessionClient::isSearching() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSearch.active;
}

void NetSessionClient::setPlayerName(const StringW& name)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPlayerName = name;
}

void NetSessionClient::setLocalToken(std::uint64_t token)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mToken = token;
}

NetResult NetSessionClient::connect(const NetAddress& host)
{
    if (host.isEmpty())
        return NetResult::InvalidAddress;
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mHost)
        return NetResult::NotActive;
    if (mState != State::Idle)
        return NetResult::AlreadyActive;
    if (mPlayerName.size() > NET_MAX_NAME_UNITS)
    {
        logError("NetSessionClient::connect", "player name too long");
        return NetResult::InvalidName;
    }
    mConnectTarget = host.toEnet();
    // The restart allowance belongs to one connect() call, not to the client's lifetime.
    mAttemptRestarts = 0;
    if (!startPeer())
    {
        logError("NetSessionClient::connect", "cannot start connecting to " + utf16ToUtf8(host.getURL()));
        return NetResult::SocketFailed;
    }
    // Ok means only that the attempt has begun. Its outcome arrives later through
    // onConnectComplete.
    mState = State::Connecting;
    logInfo("NetSessionClient::connect", "Connecting to " + utf16ToUtf8(host.getURL()));
    return NetResult::Ok;
}

bool NetSessionClient::isConnected() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mState == State::Connected;
}

void NetSessionClient::abandonConnection()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mHost || mState == State::Idle)
        return;
    logInfo("NetSessionClient::abandonConnection", "giving up the connection");
    // Makes every event stamped with the old number stale. It has to come before the erase below,
    // which compares against it, and it also covers events a running dispatch() has already taken
    // out of mPending.
    ++mConnection;
    // Cut at once rather than politely: the host's one peer slot must be free
    // for the next connect(), and a late accept must find nobody waiting.
    enet_peer_disconnect_now(mPeer, NET_DISCONNECT_PLAIN);
    mPeer = nullptr;
    mState = State::Idle;
    mPending.erase(std::remove_if(mPending.begin(), mPending.end(),
                                  [this](const Event& event) { return isStale(event); }),
                   mPending.end());
    mThread->wake();
}

NetResult NetSessionClient::send(const std::uint8_t* data, std::size_t size)
{
    if (size > NET_MAX_BLOCK_SIZE)
    {
        logError("NetSessionClient::send", "block of " + std::to_string(size) + " bytes not sent: above the limit");
        return NetResult::BlockTooLarge;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    if (mState != State::Connected)
        return NetResult::NotActive;
    // ENet copies the data into the packet, so the caller may reuse its buffer as soon as this
    // returns.
    ENetPacket* packet = enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE);
    if (!packet)
        return NetResult::SendFailed;
    // ENet owns the packet only if the send succeeds; on failure it is still ours to destroy.
    if (enet_peer_send(mPeer, 0, packet) != 0)
    {
        enet_packet_destroy(packet);
        return NetResult::SendFailed;
    }
    mThread->wake();
    return NetResult::Ok;
}

NetResult NetSessionClient::close()
{
    // The thread takes mMutex in its turns: stop it before taking the mutex.
    if (!NetServiceThread::stopFromOutside(mThread.get(), "NetSessionClient::close"))
        return NetResult::WrongThread;
    std::lock_guard<std::mutex> lock(mMutex);
    mThread.reset();
    // A repeated close() ends here with Ok, so the destructor may call it after an explicit one.
    if (!mHost)
        return NetResult::Ok;
    leaveAndWait();
    enet_host_destroy(mHost);
    mHost = nullptr;
    mPeer = nullptr;
    mState = State::Idle;
    mSearch = Search();
    // Events not yet delivered are dropped: the handler hears nothing about a session that its own
    // side closed.
    mPending.clear();
    return NetResult::Ok;
}

void NetSessionClient::setSearchTiming(std::uint32_t queries, std::uint32_t intervalMs, std::uint32_t finalWaitMs)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Zero becomes one, in line with the query startSearch() sends in any case.
    mSearchQueries = queries > 0 ? queries : 1;
    mSearchIntervalMs = intervalMs;
    mSearchFinalWaitMs = finalWaitMs;
}

void NetSessionClient::setPeerTimeout(std::uint32_t minimumMs, std::uint32_t maximumMs)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPeerTimeoutMinimumMs = minimumMs;
    mPeerTimeoutMaximumMs = maximumMs;
}

void NetSessionClient::setBroadcastHost(std::uint32_t hostInNetworkOrder)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mBroadcastHost = hostInNetworkOrder;
}

// Under mMutex, with the service thread gone.
void NetSessionClient::leaveAndWait()
{
    mHost->intercept = nullptr;
    if (!mPeer || mState == State::Idle)
        return;
    enet_peer_disconnect(mPeer, NET_DISCONNECT_PLAIN);
    enet_host_flush(mHost);
    // A connection still being made is dropped by ENet at once.
    if (mPeer->state == ENET_PEER_STATE_DISCONNECTED)
        return;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(NET_CLOSE_GRACE_MS);
    ENetEvent event;
    // Each call waits at most 10 ms, so the deadline is overrun only slightly. Blocks that still
    // arrive are handed to us by ENet and must be destroyed, though nobody reads them.
    while (Clock::now() < deadline && enet_host_service(mHost, &event, 10) >= 0)
    {
        if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
        else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            return;
    }
    // The server did not answer in time; it will time us out.
    enet_peer_reset(mPeer);
}

bool NetSessionClient::serviceTurn()
{
    // The events move to a local queue so that the handler runs without mMutex. It may then call
    // send(), connect() or abandonConnection(), which lock that mutex themselves.
    std::deque<Event> events;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        collectEvents(events);
    }
    // Taken before dispatch(), which empties the queue.
    const bool found = !events.empty();
    dispatch(events);
    return found;
}

// Under mMutex.
void NetSessionClient::collectEvents(std::deque<Event>& events)
{
    tServicing = this;
    mAnswersThisTurn = 0;
    ENetEvent event;
    for (int count = 0; count < NET_MAX_EVENTS_PER_TURN; ++count)
    {
        // A timeout of 0 never blocks, which matters because the mutex is held; the waiting is
        // done in NetServiceThread.
        if (enet_host_service(mHost, &event, 0) <= 0)
            break;
        handleEnetEvent(event);
    }
    tServicing = nullptr;
    // Runs after the socket has been read, so answers received in this turn are queued ahead of
    // SearchComplete.
    advanceSearch();
    // Also picks up events queued by other threads, such as the one from cancelSearch().
    events.swap(mPending);
}

void NetSessionClient::handleEnetEvent(const ENetEvent& event)
{
    if (event.peer != mPeer)
    {
        // An event of another peer changes no state, but its packet still has to be freed.
        if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
        return;
    }
    switch (event.type)
    {
    case ENET_EVENT_TYPE_CONNECT:
        if (mState == State::Connecting)
        {
            // ENet's connection alone does not make a session: the server first needs the hello
            // with application id, token and name, and only its accept leads to Connected.
            keepFullWindow(mPeer);
            NetHello hello;
            hello.application = NET_APPLICATION_ID;
            hello.token = mToken;
            hello.name = mPlayerName;
            const std::vector<std::uint8_t> bytes = encodeNetHello(hello);
            ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
            if (packet && enet_peer_send(mPeer, 0, packet) != 0)
                enet_packet_destroy(packet);
            enet_host_flush(mHost);
            mState = State::AwaitingAccept;
        }
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        // The pointer takes ownership here, so each early return in handleBlock() frees the
        // packet.
        handleBlock(NetPacketPtr(event.packet));
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        handleDisconnect(event.data);
        break;
    case ENET_EVENT_TYPE_NONE:
        break;
    }
}

void NetSessionClient::handleBlock(NetPacketPtr packet)
{
    if (mState == State::Connected)
    {
        Event received;
        received.packet = std::move(packet);
        pushConnectionEvent(std::move(received));
        return;
    }
    if (mState != State::AwaitingAccept)
        return;
    // The first block after the hello must be the accept; anything else ends the attempt.
    if (!isNetAccept(packet->data, packet->dataLength))
    {
        logError("NetSessionClient::handleBlock", "the server broke the handshake; disconnecting");
        // Cutting at once frees the peer slot and raises no disconnect event, so the failure is
        // reported once, by failConnection().
        enet_peer_disconnect_now(mPeer, NET_DISCONNECT_PLAIN);
        failConnection(false, 0);
        return;
    }
    mState = State::Connected;
    Event complete;
    complete.kind = EventKind::ConnectComplete;
    complete.result.success = true;
    pushConnectionEvent(std::move(complete));
}

void NetSessionClient::handleDisconnect(std::uint32_t data)
{
    if (mState == State::Connected)
    {
        Event ended;
        ended.kind = EventKind::Terminated;
        // Only the host's own ending is told apart; every other code, a kick included, is reported
        // as a lost connection.
        ended.reason = data == NET_DISCONNECT_HOST_ENDED ? NetTerminateReason::HostEnded
                                                         : NetTerminateReason::ConnectionLost;
        pushConnectionEvent(std::move(ended));
        mPeer = nullptr;
        mState = State::Idle;
        return;
    }
    if (mState == State::Idle)
        return;
    // Before the accept: only a refusal carries a code of the game.
    const bool isRefusal = data != NET_DISCONNECT_PLAIN && data != NET_DISCONNECT_HOST_ENDED
        && data != NET_DISCONNECT_KICKED;
    // The server refuses only a hello, which goes out once ENet's connection
    // is made: a refusal before that is the server's late repeat of its
    // refusal of the previous attempt, which reached our one peer slot and
    // made ENet drop this attempt.  After such a restart, the server's late
    // answer to the dropped request may drop the new one too.  Either is
    // started anew, a few times at most, rather than told with the previous
    // attempt's code.
    if (mState == State::Connecting && (isRefusal || mAttemptRestarts > 0))
    {
        // Example: code 8 arrives while Connecting with no restarts so far; it counts as a
        // refusal, so the count becomes 1. If NET_DISCONNECT_PLAIN then cuts the new attempt, it
        // is no refusal, but the count above 0 restarts it too. The same plain code at count 0
        // would fail the connection straight away.
        if (!restartAttempt())
            failConnection(false, 0);
        return;
    }
    // A refusal with code 9 reaches the handler as reply data 9; a plain disconnect arrives with
    // no reply data.
    failConnection(isRefusal, data);
}

bool NetSessionClient::restartAttempt()
{
    // With a limit of 3, the first three cuts are retried and the fourth gives up.
    if (mAttemptRestarts >= MAX_ATTEMPT_RESTARTS)
    {
        logError("NetSessionClient::restartAttempt", "the connection was cut before it was made, too often; giving up");
        return false;
    }
    ++mAttemptRestarts;
    logWarning("NetSessionClient::restartAttempt",
               "an answer to an earlier attempt cut the connection being made to " + describe(mConnectTarget)
                   + "; connecting again");
    // The state stays Connecting and no event is queued, so the handler does not notice a restart.
    return startPeer();
}

// Under mMutex.
bool NetSessionClient::startPeer()
{
    // Null when the host has no free peer slot.
    mPeer = enet_host_connect(mHost, &mConnectTarget, 1, NET_CONNECT_DATA);
    if (!mPeer)
        return false;
    // Zero for the limit selects ENet's default.
    enet_peer_timeout(mPeer, 0, mPeerTimeoutMinimumMs, mPeerTimeoutMaximumMs);
    enet_host_flush(mHost);
    return true;
}

void NetSessionClient::failConnection(bool hasReply, std::uint32_t reply)
{
    Event complete;
    complete.kind = EventKind::ConnectComplete;
    complete.result.hasReplyData = hasReply;
    complete.result.replyData = hasReply ? reply : 0;
    // mConnection is not raised here, so this event stays current and is delivered unless
    // abandonConnection() comes first.
    pushConnectionEvent(std::move(complete));
    mPeer = nullptr;
    mState = State::Idle;
}

// Under mMutex.
void NetSessionClient::advanceSearch()
{
    if (!mSearch.active)
        return;
    const Clock::time_point now = Clock::now();
    // Two phases: queries at intervals, then a last wait for late answers. With 3 queries, 100 ms
    // between them and a final wait of 500 ms, queries leave at about 0, 100 and 200 ms and the
    // search completes at about 700 ms.
    if (mSearch.sent < mSearchQueries)
    {
        if (now >= mSearch.nextQuery)
            sendQuery();
    }
    else if (now >= mSearch.end)
        finishSearch();
}

// Under mMutex.
void NetSessionClient::sendQuery()
{
    const std::vector<std::uint8_t> bytes = encodeNetSearchQuery(NET_APPLICATION_ID);
    ENetBuffer buffer;
    buffer.data = const_cast<std::uint8_t*>(bytes.data());
    buffer.dataLength = bytes.size();
    if (enet_socket_send(mHost->socket, &mSearch.target, &buffer, 1) < 0 && mSearch.sent == 0)
        logWarning("NetSessionClient::sendQuery", "cannot send a search to " + describe(mSearch.target));
    // A query that could not be sent counts too, so a search over a dead network still comes to
    // its end.
    ++mSearch.sent;
    const Clock::time_point now = Clock::now();
    mSearch.nextQuery = now + std::chrono::milliseconds(mSearchIntervalMs);
    if (mSearch.sent >= mSearchQueries)
        mSearch.end = now + std::chrono::milliseconds(mSearchFinalWaitMs);
}

// Under mMutex.
void NetSessionClient::finishSearch()
{
    // From here on interceptDatagram() discards answers and advanceSearch() does nothing, so a
    // search completes only once.
    mSearch.active = false;
    Event complete;
    complete.kind = EventKind::SearchComplete;
    mPending.push_back(std::move(complete));
}

// Under mMutex.
void NetSessionClient::pushConnectionEvent(Event event)
{
    event.connection = mConnection;
    mPending.push_back(std::move(event));
}

bool NetSessionClient::isStale(const Event& event) const
{
    // Search events carry no connection number, so giving up a connection must not discard them.
    const bool ofConnection = event.kind == EventKind::ConnectComplete || event.kind == EventKind::Receive
        || event.kind == EventKind::Terminated;
    return ofConnection && event.connection != mConnection;
}

// Under mMutex, during a search.
bool NetSessionClient::isFromSearched(const ENetAddress& from)
{
    const ENetAddress& target = mSearch.target;
    // A broadcast is answered from each host's own address, so only the port can be compared; a
    // directed search must match both.
    if (from.port == target.port && (mSearch.broadcast || from.host == target.host))
        return true;
    if (!mSearch.strayLogged)
    {
        logWarning("NetSessionClient::interceptDatagram",
                   "ignoring a search answer from " + describe(from) + ", which was not searched");
        // Logged once per search, since startSearch() begins with a fresh Search.
        mSearch.strayLogged = true;
    }
    return false;
}

void NetSessionClient::dispatch(std::deque<Event>& events)
{
    // Once a stop is requested, the remaining events are dropped and the thread can end.
    while (!events.empty() && !mThread->isStopRequested())
    {
        Event event = std::move(events.front());
        events.pop_front();
        // Checked right before the call, because an earlier handler call in this loop may have
        // abandoned the connection.
        if (isStale(event))
            continue;
        switch (event.kind)
        {
        case EventKind::HostFound:
            mHandler.onHostFound(event.host);
            break;
        case EventKind::SearchComplete:
            mHandler.onSearchComplete();
            break;
        case EventKind::ConnectComplete:
            mHandler.onConnectComplete(event.result);
            break;
        case EventKind::Receive:
            // The packet is destroyed when this event goes out of scope, so the data is valid only
            // during the call.
            mHandler.onReceive(event.packet->data, event.packet->dataLength);
            break;
        case EventKind::Terminated:
            mHandler.onSessionTerminated(event.reason);
            break;
        }
    }
}

// Called by ENet for every datagram, inside enet_host_service, under mMutex.
int NetSessionClient::interceptDatagram(ENetHost* host, ENetEvent*)
{
    NetSessionClient* self = tServicing;
    // Returning 0 leaves the datagram to ENet, while 1 marks it as consumed. Anything tagged as a
    // search answer is consumed, even if it is then ignored.
    if (!self || !hasNetSearchAnswerTag(host->receivedData, host->receivedDataLength))
        return 0;
    NetSearchAnswer answer;
    if (!decodeNetSearchAnswer(host->receivedData, host->receivedDataLength, answer))
    {
        self->mRepeatedLog.warning("NetSessionClient::interceptDatagram",
                                   "ignoring a malformed or foreign search answer from " +
                                       describe(host->receivedAddress));
        return 1;
    }
    if (!self->mSearch.active || !self->isFromSearched(host->receivedAddress) ||
        self->mAnswersThisTurn >= MAX_ANSWERS_PER_TURN)
        return 1;
    ++self->mAnswersThisTurn;
    Event found;
    found.kind = EventKind::HostFound;
    found.host.sessionName = answer.sessionName;
    found.host.hostAddress = NetAddress(host->receivedAddress);
    found.host.deviceAddress = NetAddress(host->address);
    found.host.description = answer.description;
    // Repeats are not filtered: a host that answers three queries is reported three times.
    self->mPending.push_back(std::move(found));
    return 1;
}
