/*
 * Runs the hosting end of a session: a service thread alternates between collecting what ENet has
 * under mMutex and telling the handler with the mutex released. A connection passes from
 * AwaitingHello to Indicated, and by the handler's answer to Player or Refused. mPeers holds every
 * tracked connection by serial, and mSerialByPlayer points into it for players only, so both must
 * change together. Search queries bypass ENet's connections: the intercept hook queues their
 * senders, and dispatch answers them. Owner threads may send at any time while hosting, but
 * close() must stop the service thread before it takes the mutex.
 */
#include "NetSessionServer.h"

#include "Log.h"
#include "NetAddress.h"

#include <random>
#include <thread>

namespace
{
// ENet's intercept hook gets only the host; the server servicing it on this
// thread is found through here.
thread_local NetSessionServer* tServicing = nullptr;

// Bounds what the intercept hook can queue in one turn; queries beyond it are dropped without a
// line in the log.
constexpr std::size_t MAX_SEARCHES_PER_TURN = 64;

std::uint64_t makeToken()
{
    std::random_device device;
    std::uint64_t token = 0;
    // Zero is excluded because a NetHello whose token was never set carries 0, and such a client
    // must not pass for the local one.
    while (token == 0)
        token = static_cast<std::uint64_t>(device()) << 32 | device();
    return token;
}

std::string describe(const ENetAddress& address)
{
    return utf16ToUtf8(NetAddress(address).getURL());
}
}

NetSessionServer::NetSessionServer(NetSessionServerHandler& handler)
    : mHandler(handler), mLocalToken(makeToken())
{
}

// May take as long as close() does, including its wait for peers to confirm the disconnect.
NetSessionServer::~NetSessionServer()
{
    close();
}

NetResult NetSessionServer::host(std::uint16_t port, const StringW& sessionName,
                                 const NetDescriptionBytes& description)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mHost)
        return NetResult::AlreadyActive;
    if (!ensureEnetInitialized())
        return NetResult::SocketFailed;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    // One channel for everything keeps a peer's accept and blocks in a single order. The slots
    // number 32 + 256 = 288, so handshakes not yet finished do not use up the places meant for
    // peers; the last two zeros set no bandwidth limit.
    mHost = enet_host_create(&address, NET_MAX_PEERS + NET_MAX_HANDSHAKES, 1, 0, 0);
    if (!mHost)
    {
        logError("NetSessionServer::host", "cannot bind port " + std::to_string(port));
        return NetResult::SocketFailed;
    }
    // Set before the thread starts, so the very first serviced datagram already passes the hook.
    mHost->intercept = &NetSessionServer::interceptDatagram;
    limitHostBuffers(mHost);
    mHandshakes = std::make_unique<NetHandshakeGuard>(*mHost);
    mSessionName = sessionName;
    mDescription = description;
    // The mutex is still held here, so the new thread's first turn waits in serviceTurn until this
    // method has returned.
    mThread = std::make_unique<NetServiceThread>(mHost->socket, [this] { return serviceTurn(); });
    if (!mThread->start())
    {
        logError("NetSessionServer::host", "cannot start the service thread");
        // Undone in reverse order: the thread was given the host's socket and the guard was built
        // on the host, so the host goes last.
        mThread.reset();
        mHandshakes.reset();
        enet_host_destroy(mHost);
        mHost = nullptr;
        return NetResult::SocketFailed;
    }
    logInfo("NetSessionServer::host", "hosting on port " + std::to_string(mHost->address.port));
    return NetResult::Ok;
}

bool NetSessionServer::isHosting() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mHost != nullptr;
}

std::uint16_t NetSessionServer::getPort() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mHost ? mHost->address.port : 0;
}

// Later search answers carry the new values, since answerSearch reads both under the same mutex. A
// following host() replaces them.
void NetSessionServer::setApplicationDesc(const StringW& sessionName, const NetDescriptionBytes& description)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSessionName = sessionName;
    mDescription = description;
}

NetResult NetSessionServer::sendTo(NetPlayerId player, const std::uint8_t* data, std::size_t size)
{
    if (size > NET_MAX_BLOCK_SIZE)
    {
        logError("NetSessionServer::sendTo", "block of " + std::to_string(size) + " bytes not sent: above the limit");
        return NetResult::BlockTooLarge;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mHost)
        return NetResult::NotActive;
    std::vector<ENetPeer*> targets;
    if (player == NET_ALL_PLAYERS)
    {
        // Only accepted players are in this map, so a broadcast passes over connections still
        // waiting for their answer. Its serials are always present in mPeers, which is why at()
        // cannot throw.
        for (const auto& [id, serial] : mSerialByPlayer)
            targets.push_back(mPeers.at(serial).peer);
    }
    else
    {
        const auto found = mSerialByPlayer.find(player);
        if (found == mSerialByPlayer.end())
            return NetResult::NoSuchPlayer;
        targets.push_back(mPeers.at(found->second).peer);
    }
    // One packet serves all targets: ENet counts a reference for each peer that queues it.
    ENetPacket* packet = enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE);
    if (!packet)
        return NetResult::SendFailed;
    // One failing peer does not stop the others from getting the block, yet the result is then
    // SendFailed. A broadcast with no players sends nothing and returns Ok.
    bool failed = false;
    for (ENetPeer* peer : targets)
        failed |= enet_peer_send(peer, 0, packet) != 0;
    // ENet owns the packet once a peer holds it; nobody holds it otherwise.
    if (packet->referenceCount == 0)
        enet_packet_destroy(packet);
    // enet_peer_send only queues; the service thread's next turn puts the block on the wire.
    mThread->wake();
    return failed ? NetResult::SendFailed : NetResult::Ok;
}

// Knows a player from the moment he is accepted until his connection is removed. That removal
// comes before the handler hears of it, so inside onDestroyPlayer the name can no longer be had
// here; on false, name is unchanged.
bool NetSessionServer::getPlayerName(NetPlayerId player, StringW& name) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mSerialByPlayer.find(player);
    if (found == mSerialByPlayer.end())
        return false;
    name = mPeers.at(found->second).name;
    return true;
}

NetResult NetSessionServer::destroyClient(NetPlayerId player)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mSerialByPlayer.find(player);
    if (!mHost || found == mSerialByPlayer.end())
        return NetResult::NoSuchPlayer;
    // The player stays in both maps until ENet reports the disconnect; handleDisconnect then
    // removes him and queues the onDestroyPlayer call.
    enet_peer_disconnect(mPeers.at(found->second).peer, NET_DISCONNECT_KICKED);
    enet_host_flush(mHost);
    return NetResult::Ok;
}

NetResult NetSessionServer::close()
{
    // The thread takes mMutex in its turns: stop it before taking the mutex.
    if (!NetServiceThread::stopFromOutside(mThread.get(), "NetSessionServer::close"))
        return NetResult::WrongThread;
    std::lock_guard<std::mutex> lock(mMutex);
    // Closing an object that does not host ends below with Ok, so a repeated close() does no harm.
    mThread.reset();
    if (!mHost)
        return NetResult::Ok;
    disconnectAllAndWait();
    // The guard refers to the host and must go before it.
    mHandshakes.reset();
    enet_host_destroy(mHost);
    mHost = nullptr;
    // Peers that did not confirm in time are still listed. Players are forgotten without
    // onDestroyPlayer, as nothing dispatches events any more.
    mPeers.clear();
    mSerialByPlayer.clear();
    mSearchQueries.clear();
    logInfo("NetSessionServer::close", "session closed");
    return NetResult::Ok;
}

// Applies to connections made from now on: handleConnect fixes a peer's hello deadline and ENet
// time-outs when it arrives.
void NetSessionServer::setTimeouts(std::uint32_t helloMs, std::uint32_t peerMinimumMs, std::uint32_t peerMaximumMs)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mHelloTimeoutMs = helloMs;
    mPeerTimeoutMinimumMs = peerMinimumMs;
    mPeerTimeoutMaximumMs = peerMaximumMs;
}

// Under mMutex, with the service thread gone.
void NetSessionServer::disconnectAllAndWait()
{
    // Searches go unanswered from here on, since nothing would dispatch them.
    mHost->intercept = nullptr;
    for (auto& [serial, entry] : mPeers)
        enet_peer_disconnect(entry.peer, NET_DISCONNECT_HOST_ENDED);
    enet_host_flush(mHost);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(NET_CLOSE_GRACE_MS);
    ENetEvent event;
    // Ends when every peer has confirmed, the grace is over or ENet reports an error. Each pass
    // waits 10 ms at most, so the deadline is overrun only slightly.
    while (!mPeers.empty() && Clock::now() < deadline && enet_host_service(mHost, &event, 10) >= 0)
    {
        // No handler will see these blocks, but a received packet belongs to whoever took the
        // event and must still be released.
        if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
        else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            mPeers.erase(serialOf(event.peer));
    }
}

// The mutex covers collecting only. Handlers called by dispatch may therefore use sendTo and the
// other locking methods without deadlock.
bool NetSessionServer::serviceTurn()
{
    std::deque<Event> events;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        collectEvents(events);
    }
    // Noted before dispatch, which empties the queue.
    const bool found = !events.empty();
    dispatch(events);
    return found;
}

// Under mMutex.
void NetSessionServer::collectEvents(std::deque<Event>& events)
{
    // Valid only around enet_host_service, the one place where ENet calls the hook.
    tServicing = this;
    ENetEvent event;
    // The cap keeps a busy line from holding the mutex without end; what remains waits for the
    // next turn. The zero time-out below means ENet never sleeps while owners wait for the mutex.
    for (int count = 0; count < NET_MAX_EVENTS_PER_TURN; ++count)
    {
        const int result = enet_host_service(mHost, &event, 0);
        if (result <= 0)
            break;
        handleEnetEvent(event, events);
    }
    tServicing = nullptr;
    // Queued after the connection events, so players are served before searchers. The hook cannot
    // ask the handler itself, because it runs with the mutex held.
    for (const ENetAddress& from : mSearchQueries)
    {
        Event query;
        query.kind = EventKind::SearchQuery;
        query.from = from;
        events.push_back(std::move(query));
    }
    mSearchQueries.clear();
    // Comes after the servicing, so a hello read in this same turn still beats its deadline.
    dropExpiredHellos();
    mHandshakes->sweep(Clock::now());
}

void NetSessionServer::handleEnetEvent(const ENetEvent& event, std::deque<Event>& events)
{
    switch (event.type)
    {
    case ENET_EVENT_TYPE_CONNECT:
        handleConnect(event.peer);
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        handleBlock(event.peer, NetPacketPtr(event.packet), events);
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        handleDisconnect(event.peer, events);
        break;
    case ENET_EVENT_TYPE_NONE:
        break;
    }
}

// A connection that says nothing holds a place that an honest player, who
// sends his hello at once, needs: when the places are taken, the oldest
// silent one makes room, first among the newcomer's own address.  Silent
// sockets from any mix of addresses then delay a player by a round trip at
// most, where refusing the newcomer locked him out for as long as they stayed.
void NetSessionServer::handleConnect(ENetPeer* peer)
{
    // The newcomer is not in mPeers yet, so the counts are of the others. A fifth half-open
    // connection from one address replaces a silent one of that address and never costs another
    // address its place. In both branches one leaves for one that comes, so the totals do not
    // grow.
    bool roomMade = true;
    if (countHalfOpenFrom(peer->address.host) >= NET_MAX_HALF_OPEN_PER_SOURCE)
        roomMade = dropOldestSilent(&peer->address.host, "too many connections without hello from one address");
    else if (countHalfOpen() >= NET_MAX_HALF_OPEN || mPeers.size() >= NET_MAX_PEERS)
        roomMade = dropOldestSilent(nullptr, "too many connections without hello");
    if (!roomMade)
    {
        mRepeatedLog.warning("NetSessionServer::handleConnect",
                             "too many connections waiting for an answer; dropping " + describe(peer->address));
        // Never entered in mPeers and not reported by ENet afterwards, so there is nothing to
        // clean up.
        enet_peer_disconnect_now(peer, NET_DISCONNECT_PLAIN);
        return;
    }
    // ENet reuses its peer slots, so a pointer could come to mean a different connection. The
    // serial is not reused and lets a late answer find its own connection or none.
    const std::uint64_t serial = mNextSerial++;
    peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(serial));
    enet_peer_timeout(peer, 0, mPeerTimeoutMinimumMs, mPeerTimeoutMaximumMs);
    keepFullWindow(peer);
    Peer entry;
    entry.peer = peer;
    entry.helloDeadline = Clock::now() + std::chrono::milliseconds(mHelloTimeoutMs);
    mPeers[serial] = entry;
}

void NetSessionServer::handleBlock(ENetPeer* peer, NetPacketPtr packet, std::deque<Event>& events)
{
    const std::uint64_t serial = serialOf(peer);
    const auto found = mPeers.find(serial);
    // Connections that are no longer tracked have no say; their block is dropped.
    if (found == mPeers.end())
        return;
    Peer& entry = found->second;
    switch (entry.state)
    {
    case PeerState::AwaitingHello:
        handleHello(serial, entry, *packet, events);
        break;
    case PeerState::Player:
        if (packet->dataLength > NET_MAX_BLOCK_SIZE)
        {
            // Copied first, because dropPeer erases the entry that holds it.
            const NetPlayerId player = entry.player;
            dropPeer(serial, "block of " + std::to_string(packet->dataLength) + " bytes is above the limit");
            // ENet reports nothing for a connection cut by dropPeer, so the player's end has to be
            // queued by hand.
            Event gone;
            gone.kind = EventKind::DestroyPlayer;
            gone.player = player;
            events.push_back(std::move(gone));
            break;
        }
        {
            Event received;
            received.player = entry.player;
            received.packet = std::move(packet);
            events.push_back(std::move(received));
        }
        break;
    case PeerState::Indicated:
    case PeerState::Refused:
        // A well-behaved client waits for the answer; anything else is noise.
        break;
    }
}

void NetSessionServer::handleHello(std::uint64_t serial, Peer& entry, const ENetPacket& packet,
                                   std::deque<Event>& events)
{
    NetHello hello;
    if (!decodeNetHello(packet.data, packet.dataLength, hello))
    {
        // The entry is gone after dropPeer, so it must not be touched past this point; the same
        // holds for the next check.
        dropPeer(serial, "malformed hello of " + std::to_string(packet.dataLength) + " bytes");
        return;
    }
    if (hello.application != NET_APPLICATION_ID)
    {
        dropPeer(serial, "hello of another application");
        return;
    }
    // Ends the hello deadline, which dropExpiredHellos applies to AwaitingHello only, and makes
    // handleBlock ignore further blocks until the handler has answered.
    entry.state = PeerState::Indicated;
    entry.name = hello.name;
    Event indicate;
    indicate.kind = EventKind::IndicateConnect;
    indicate.serial = serial;
    indicate.name = hello.name;
    indicate.isLocalClient = hello.token == mLocalToken;
    events.push_back(std::move(indicate));
}

void NetSessionServer::handleDisconnect(ENetPeer* peer, std::deque<Event>& events)
{
    const auto found = mPeers.find(serialOf(peer));
    // Cleared so that the slot's next connection does not carry an old serial.
    peer->data = nullptr;
    if (found == mPeers.end())
        return;
    // The handler knows only players. One that leaves earlier vanishes silently, and answerConnect
    // copes with its absence.
    if (found->second.state == PeerState::Player)
    {
        Event gone;
        gone.kind = EventKind::DestroyPlayer;
        gone.player = found->second.player;
        events.push_back(std::move(gone));
        mSerialByPlayer.erase(found->second.player);
    }
    mPeers.erase(found);
}

void NetSessionServer::dropExpiredHellos()
{
    const Clock::time_point now = Clock::now();
    // Gathered first, since dropPeer erases from the map being walked.
    std::vector<std::uint64_t> expired;
    for (const auto& [serial, entry] : mPeers)
    {
        if (entry.state == PeerState::AwaitingHello && now >= entry.helloDeadline)
            expired.push_back(serial);
    }
    for (std::uint64_t serial : expired)
        dropPeer(serial, "no hello within " + std::to_string(mHelloTimeoutMs) + " ms");
}

// The oldest connection still awaiting its hello, from that address or from
// any; false when there is none (the others wait for the handler's answer).
bool NetSessionServer::dropOldestSilent(const enet_uint32* host, const std::string& why)
{
    // Serials grow with each connection: the map's order is their age.
    for (const auto& [serial, entry] : mPeers)
    {
        if (entry.state == PeerState::AwaitingHello && (!host || entry.peer->address.host == *host))
        {
            // Returning at once matters: the erase has invalidated the loop's iterator.
            dropPeer(serial, why + ", the oldest of them");
            return true;
        }
    }
    return false;
}

// Cuts the connection without a handshake and forgets it; ENet reports no
// disconnect for it afterwards.
void NetSessionServer::dropPeer(std::uint64_t serial, const std::string& why)
{
    const auto found = mPeers.find(serial);
    if (found == mPeers.end())
        return;
    ENetPeer* peer = found->second.peer;
    // Queues no event. A caller that drops a player must tell the handler itself, as handleBlock
    // does.
    mRepeatedLog.warning("NetSessionServer::dropPeer", "dropping " + describe(peer->address) + ": " + why);
    if (found->second.state == PeerState::Player)
        mSerialByPlayer.erase(found->second.player);
    peer->data = nullptr;
    enet_peer_disconnect_now(peer, NET_DISCONNECT_PLAIN);
    mPeers.erase(found);
}

void NetSessionServer::dispatch(std::deque<Event>& events)
{
    // Once a stop is requested the remaining events are discarded, so a closing owner is not kept
    // waiting for the whole queue.
    while (!events.empty() && !mThread->isStopRequested())
    {
        // Taken off the queue before the handler runs, because answerConnect may put a new event
        // at the front.
        Event event = std::move(events.front());
        events.pop_front();
        switch (event.kind)
        {
        case EventKind::IndicateConnect:
            answerConnect(event.serial, mHandler.onIndicateConnect(event.name, event.isLocalClient), events);
            break;
        case EventKind::CreatePlayer:
            mHandler.onCreatePlayer(event.player, event.name);
            break;
        case EventKind::DestroyPlayer:
            mHandler.onDestroyPlayer(event.player);
            break;
        case EventKind::Receive:
            // The packet lives in event, so the data is gone when this pass of the loop ends.
            mHandler.onReceive(event.player, event.packet->data, event.packet->dataLength);
            break;
        case EventKind::SearchQuery:
            if (mHandler.onEnumHostsQuery())
                answerSearch(event.from);
            break;
        }
    }
}

void NetSessionServer::answerConnect(std::uint64_t serial, std::uint32_t code, std::deque<Event>& events)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mPeers.find(serial);
    // The peer may have gone while the handler decided.
    if (found == mPeers.end() || found->second.state != PeerState::Indicated)
        return;
    Peer& entry = found->second;
    // Zero accepts; any other code travels to the client as ENet's disconnect data.
    if (code != 0)
    {
        logInfo("NetSessionServer::answerConnect",
                "refusing '" + utf16ToUtf8(entry.name) + "' with code " + std::to_string(code));
        // The entry remains, and counts as half-open, until ENet reports the disconnect.
        entry.state = PeerState::Refused;
        enet_peer_disconnect(entry.peer, code);
        enet_host_flush(mHost);
        return;
    }
    const std::vector<std::uint8_t> accept = encodeNetAccept();
    ENetPacket* packet = enet_packet_create(accept.data(), accept.size(), ENET_PACKET_FLAG_RELIABLE);
    if (!packet || enet_peer_send(entry.peer, 0, packet) != 0)
    {
        // ENet did not take the packet, so it is still ours to release.
        if (packet)
            enet_packet_destroy(packet);
        dropPeer(serial, "cannot send the accept");
        return;
    }
    enet_host_flush(mHost);
    // All under one lock with the sending of the accept, so no sendTo can slip a game block in
    // ahead of it.
    entry.state = PeerState::Player;
    entry.player = mNextPlayer++;
    mSerialByPlayer[entry.player] = serial;
    // Before anything else still queued: the player's blocks may follow.
    Event created;
    // With a Receive of another player waiting, the queue becomes CreatePlayer, Receive. The new
    // player's own blocks come in a later turn at the earliest, since those sent while he was
    // Indicated were ignored.
    created.kind = EventKind::CreatePlayer;
    created.player = entry.player;
    created.name = entry.name;
    events.push_front(std::move(created));
}

void NetSessionServer::answerSearch(const ENetAddress& to)
{
    std::lock_guard<std::mutex> lock(mMutex);
    NetSearchAnswer answer;
    answer.sessionName = mSessionName;
    answer.description = mDescription;
    const std::vector<std::uint8_t> bytes = encodeNetSearchAnswer(answer);
    ENetBuffer buffer;
    buffer.data = const_cast<std::uint8_t*>(bytes.data());
    buffer.dataLength = bytes.size();
    // Sent raw through the host's own socket, so the answer comes from the very port the searcher
    // queried and can connect to. The host cannot be gone here: close() destroys it only after the
    // service thread has stopped.
    if (enet_socket_send(mHost->socket, &to, &buffer, 1) < 0)
        logWarning("NetSessionServer::answerSearch", "cannot answer " + describe(to));
}

// Includes Indicated and Refused peers. If all 16 places are held by such peers, dropOldestSilent
// finds nobody to drop and the newcomer is turned away.
std::size_t NetSessionServer::countHalfOpen() const
{
    std::size_t count = 0;
    for (const auto& [serial, entry] : mPeers)
        count += entry.state != PeerState::Player ? 1 : 0;
    return count;
}

std::size_t NetSessionServer::countHalfOpenFrom(enet_uint32 host) const
{
    std::size_t count = 0;
    for (const auto& [serial, entry] : mPeers)
        count += entry.state != PeerState::Player && entry.peer->address.host == host ? 1 : 0;
    // The port is left out of the comparison: several sockets on one machine count together.
    return count;
}

std::uint64_t NetSessionServer::serialOf(const ENetPeer* peer)
{
    // A peer without data yields 0.
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(peer->data));
}

// Called by ENet for every datagram, inside enet_host_service, under mMutex.
int NetSessionServer::interceptDatagram(ENetHost* host, ENetEvent*)
{
    NetSessionServer* self = tServicing;
    if (!self)
        return 0;
    if (!hasNetSearchQueryTag(host->receivedData, host->receivedDataLength))
    {
        // The guard sees every datagram that is not a search before ENet does. Returning 0 then
        // lets ENet parse it as usual, while the 1 further down marks it as consumed.
        self->mHandshakes->takeDatagram(host->receivedData, host->receivedDataLength, host->receivedAddress,
                                        Clock::now());
        return 0;
    }
    self->takeSearchQuery(*host);
    return 1;
}

// Under mMutex.  A stranger can send these as fast as the line allows: what
// is refused is counted, and the count logged at most once a second.
void NetSessionServer::takeSearchQuery(const ENetHost& host)
{
    const std::uint32_t now = getTick();
    // Tested before the limit, so malformed or foreign queries do not use up the allowance of
    // their source address.
    if (!isNetSearchQuery(host.receivedData, host.receivedDataLength))
    {
        // add() counts each call but yields a number only when a report is due; zero means keep
        // quiet.
        if (const std::uint32_t count = mForeignSearches.add(now))
            logWarning("NetSessionServer::interceptDatagram",
                       "ignoring malformed or foreign searches, the latest from " + describe(host.receivedAddress) +
                           " (" + std::to_string(count) + " since the last report)");
        return;
    }
    if (!mSearchLimit.admit(host.receivedAddress.host, now))
    {
        if (const std::uint32_t count = mRefusedSearches.add(now))
            logWarning("NetSessionServer::interceptDatagram",
                       "not answering searches above the limit, the latest from " + describe(host.receivedAddress) +
                           " (" + std::to_string(count) + " since the last report)");
        return;
    }
    if (mSearchQueries.size() < MAX_SEARCHES_PER_TURN)
        mSearchQueries.push_back(host.receivedAddress);
}

void NetSessionServer::setTickSource(std::function<std::uint32_t()> tickSource)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Copied here and moved on the next line, so the search limits and the repeated log run on the
    // same clock.
    mTickSource = tickSource;
    mRepeatedLog.setTickSource(std::move(tickSource));
}

// Under mMutex.
std::uint32_t NetSessionServer::getTick() const
{
    if (mTickSource)
        return mTickSource();
    const auto sinceStart = Clock::now().time_since_epoch();
    // Cut to 32 bits, the count starts again from 0 after 2^32 ms, about 49.7 days.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}
