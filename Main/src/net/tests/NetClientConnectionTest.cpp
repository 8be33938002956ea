/*
 * Drives a NetClient over loopback through the ways a connection attempt can end: accepted,
 * refused, lost, timed out, or accepted too late. The fixture pairs the client with a server whose
 * recorder sets the refusal code and notes what arrives. Callbacks come from other threads, so a
 * test waits on the listener or the recorder before it asserts. The attempt's time-out runs on a
 * ManualClock that the tests advance, while the session's peer time-out is set separately. Later
 * tests cover cycle packets, the end of an established session, destruction of a client and
 * malformed player data.
 */
#include "NetClientTestSupport.h"

#include "NetSessionServer.h"

using namespace clienttest;

namespace
{
// A client connecting to a bare session server that the test steers.
class NetClientConnection : public ::testing::Test
{
protected:
    NetClientConnection()
    {
        client.addListener(&listener);
        // Set before any connect, so that an attempt's time-out depends on advance() and not on
        // how fast the machine runs.
        client.setWaitClock(clock);
    }
    // The server closes while every member still exists; the members then go in reverse order, the
    // client first.
    ~NetClientConnection() override { server.close(); }

    // Hosts on port 0 and returns the port the server reports, so no fixed number is needed. The
    // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    std::uint16_t hostServer()
    {
        EXPECT_EQ(NetResult::Ok, server.host(0, u"Test session", nettest::makeDescription(1)));
        return server.getPort();
    }
    std::vector<int> results()
    {
        return listener.read<std::vector<int>>([&] { return listener.connectResults; });
    }
    // Counts all results since the fixture was made, not new ones, so a test with several attempts
    // must raise the number each time.
    bool waitForResults(std::size_t count)
    {
        return listener.waitFor([&] { return listener.connectResults.size() >= count; });
    }
    NetClientError error()
    {
        NetClientError result;
        client.getError(result);
        return result;
    }

    LogLines log;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Declared before the server, which is built on it and must not outlive it.
    nettest::ServerRecorder recorder;
    NetSessionServer server{recorder};
    // Outlives the client, whose threads may be telling it something until
    // the client's destructor has returned.
    RecordingListener listener{&client};
    NetClient client;
};
}

TEST_F(NetClientConnection, refusalIsToldOnceWithTheServersCode)
{
    const std::uint32_t codes[] = {NetServer::REFUSE_FULL, NetServer::REFUSE_NAME_TAKEN,
                                   NetServer::REFUSE_LOBBY_CLOSED};
    const std::uint16_t port = hostServer();
    std::size_t told = 0;
    for (const std::uint32_t code : codes)
    {
        SCOPED_TRACE(code);
        recorder.refusalCode = code;
        client.connect(hostAt(port));
        // Results pile up across attempts: the first refusal needs one in the list, the second
        // two, the third three.
        ASSERT_TRUE(waitForResults(++told));
        EXPECT_EQ(0, results().back());
        // Takes the error the listener recorded with the callback, not the one the client holds
        // now.
        const NetClientError seen = listener.read<NetClientError>([&] { return listener.connectErrors.back(); });
        EXPECT_EQ(static_cast<int>(code), seen.code);
        EXPECT_EQ("Connection failed.", seen.text);
        EXPECT_EQ(nullptr, client.getConnectedHost());
        EXPECT_FALSE(client.isConnected());
    }
    // waitForResults is content with more than it asked for, so this is the check that no refusal
    // was told twice.
    EXPECT_EQ(told, results().size());
}

TEST_F(NetClientConnection, portWhereNothingListensIsALostConnection)
{
    LoopbackPort nothing(false);
    // The manual clock stands still in this test, so only the session's own peer time-out can end
    // the attempt; small limits keep the real wait short.
    client.getSession().setPeerTimeout(200, 400);
    client.connect(hostAt(nothing.port()));
    ASSERT_TRUE(waitForResults(1));
    EXPECT_EQ((std::vector<int>{0}), results());
    EXPECT_EQ(NetClient::ERROR_CONNECTION_LOST, error().code);
    EXPECT_EQ("Connection lost.", error().text);
}

TEST_F(NetClientConnection, silentHostTimesOutOnTheTimersClockAndIsToldOnce)
{
    LoopbackPort silent(true);
    client.getSession().setPeerTimeout(1500, 3000);
    client.connect(hostAt(silent.port()));
    // One step covers the whole attempt without real waiting, so the timer ends it before the peer
    // limits set above do.
    clock->advance(NetClient::CONNECT_STEP_MS * NetClient::CONNECT_STEPS);
    ASSERT_TRUE(waitForResults(1));
    EXPECT_EQ(NetClient::ERROR_TIMED_OUT, error().code);
    EXPECT_EQ("Connection timed out.", error().text);
    EXPECT_EQ(10000u, clock->elapsed());
    // The attempt is given up with the time-out: the next one starts at once.
    client.connect(hostAt(hostServer()));
    ASSERT_TRUE(waitForResults(2));
    // Both attempts stay in the list in order: 0 for the one that failed, 1 for the one that
    // connected.
    EXPECT_EQ((std::vector<int>{0, 1}), results());
    EXPECT_TRUE(client.isConnected());
}

namespace
{
// Holds every connecting player's admission until the test opens it.
class GatedRecorder : public nettest::ServerRecorder
{
public:
    // Blocks the server's calling thread until open(). The wait gives up the lock, so the test can
    // still call waitArrived() and open(). The base class is called after the lock's scope has
    // ended. The gate does not shut again, so a later connect passes straight through.
    std::uint32_t onIndicateConnect(const StringW& name, bool isLocalClient) override
    {
        {
            std::unique_lock<std::mutex> lock(mGateLock);
            ++mArrived;
            // One condition variable serves both directions, the test waiting for an arrival and
            // this thread waiting for the gate, hence notify_all.
            mGateChanged.notify_all();
            mGateChanged.wait(lock, [&] { return mOpen; });
        }
        return ServerRecorder::onIndicateConnect(name, isLocalClient);
    }
    // An arrival before the call counts too, since mArrived never goes down. Returns false when
    // nobody came within WAIT_MS.
    bool waitArrived()
    {
        std::unique_lock<std::mutex> lock(mGateLock);
        return mGateChanged.wait_for(lock, std::chrono::milliseconds(nettest::WAIT_MS), [&] { return mArrived > 0; });
    }
    // May be called more than once: the test opens the gate itself and its scope guard does so
    // again on the way out.
    void open()
    {
        std::lock_guard<std::mutex> lock(mGateLock);
        mOpen = true;
        mGateChanged.notify_all();
    }

private:
    std::mutex mGateLock;
    std::condition_variable mGateChanged;
    int mArrived = 0;
    bool mOpen = false;
};
}

TEST_F(NetClientConnection, acceptArrivingAfterTheTimeOutLeavesNoSessionAndTheRetryConnects)
{
    GatedRecorder gated;
    NetSessionServer slow(gated);
    ASSERT_EQ(NetResult::Ok, slow.host(0, u"Slow session", nettest::makeDescription(4)));
    // Before the server closes, on every way out of the test.
    const std::shared_ptr<void> opener(nullptr, [&](void*) { gated.open(); });
    client.getSession().setPeerTimeout(5000, 15000);
    client.connect(hostAt(slow.getPort()));
    // Without this wait the clock could run out before the request reached the server, and there
    // would be no late accept to test.
    ASSERT_TRUE(gated.waitArrived());
    clock->advance(NetClient::CONNECT_STEP_MS * NetClient::CONNECT_STEPS);
    ASSERT_TRUE(waitForResults(1));
    EXPECT_EQ(NetClient::ERROR_TIMED_OUT, error().code);

    // The late accept: the player is made on the server, then learns that the
    // client has gone, and whatever it sent is handled by nobody.
    gated.open();
    ASSERT_TRUE(gated.waitForCount(nettest::ServerEvent::Create, 1));
    NetMsgPlayerCreated created;
    created.name = u"Late";
    const Bytes block = encodeMessage(created);
    // The result is not checked, because the client's departure may reach the server before this
    // send.
    slow.sendTo(gated.playerNamed(u"Default player"), block.data(), block.size());
    EXPECT_TRUE(gated.waitForCount(nettest::ServerEvent::Destroy, 1)) << "the timed-out client left";
    EXPECT_FALSE(client.isConnected());
    // The player named Late would show up here if the old attempt's messages were still handled.
    EXPECT_EQ(0u, client.getPlayerCount());

    client.connect(hostAt(slow.getPort()));
    ASSERT_TRUE(waitForResults(2));
    EXPECT_EQ((std::vector<int>{0, 1}), results());
    EXPECT_TRUE(client.isConnected());
    slow.close();
}

TEST_F(NetClientConnection, packetsOfACycleGoOutNumberedAndTheCycleEndCountsThem)
{
    client.connect(hostAt(hostServer()));
    ASSERT_TRUE(waitForResults(1));
    ASSERT_EQ((std::vector<int>{1}), results());
    for (std::uint8_t tag = 0; tag < 3; ++tag)
    {
        // The test sets no position on the packets; the ones it expects below are looked up in
        // what the server received.
        NetDataPacket packet = command(0, 4, tag);
        client.send(packet);
    }
    client.endCycle();
    // Four blocks: the three packets and the end of the cycle.
    ASSERT_TRUE(recorder.waitForCount(nettest::ServerEvent::Receive, 4));
    std::vector<std::int32_t> positions;
    std::uint32_t counted = 0;
    for (const nettest::ServerEvent& event : recorder.snapshot())
    {
        // The snapshot also holds other events, such as the player's Create, which have no message
        // to decode.
        if (event.kind != nettest::ServerEvent::Receive)
            continue;
        const NetMessageRef message = NetMessageFactory(event.data.data(), event.data.size());
        ASSERT_TRUE(message);
        if (message->getType() == NMT_DATA_PACKET)
            positions.push_back(static_cast<const NetDataPacket&>(*message).pos);
        else if (message->getType() == NMT_END_CLIENT_CYCLE)
            counted = static_cast<const NetMsgEndClientCycle&>(*message).packets;
    }
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2}), positions);
    EXPECT_EQ(3u, counted);
    EXPECT_EQ(0, error().code);
}

TEST_F(NetClientConnection, secondAttemptWhileTheFirstIsTimedIsRefusedLocally)
{
    LoopbackPort silent(true);
    client.getSession().setPeerTimeout(1500, 3000);
    client.connect(hostAt(silent.port()));
    client.connect(hostAt(silent.port()));
    // Read without waiting: the refusal is already in place when connect() returns.
    EXPECT_EQ(NetClient::ERROR_CONNECT, error().code);
    EXPECT_EQ("Cannot start connection - cannot start timer", error().text);
    // The first attempt still ends once, by its own timer.
    clock->advance(NetClient::CONNECT_STEP_MS * NetClient::CONNECT_STEPS);
    ASSERT_TRUE(waitForResults(1));
    EXPECT_EQ(NetClient::ERROR_TIMED_OUT, error().code);
    // Two calls to connect() but one result: the local refusal shows in getError() and is not told
    // to the listener.
    EXPECT_EQ((std::vector<int>{0}), results());
}

TEST_F(NetClientConnection, endOfAnEstablishedSessionIsToldAndNothingIsHandledAfterIt)
{
    struct Case
    {
        const char* name;
        bool hostEnds;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"connection lost", false, NetClient::ERROR_CONNECTION_LOST, "Connection lost."},
        {"host ended", true, NetClient::ERROR_HOST_ENDED, "Host terminated session."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        nettest::ServerRecorder sessionRecorder;
        NetSessionServer session(sessionRecorder);
        ASSERT_EQ(NetResult::Ok, session.host(0, u"Game", nettest::makeDescription(2)));
        RecordingListener gameListener;   // outlives the client
        NetClient gameClient;
        gameClient.addListener(&gameListener);
        gameClient.setWaitClock(clock);
        gameClient.connect(hostAt(session.getPort()));
        ASSERT_TRUE(gameListener.waitFor([&] { return !gameListener.connectResults.empty(); }));
        ASSERT_EQ(1, gameListener.read<int>([&] { return gameListener.connectResults[0]; }));
        EXPECT_TRUE(gameClient.isConnected());

        // The client may hear the accept before the server's handler has
        // heard of the player: the player is named only once it has.
        ASSERT_TRUE(sessionRecorder.waitForCount(nettest::ServerEvent::Create, 1));
        // close() ends the session from the host's side, while destroyClient() removes just this
        // player, which the client has to report as a lost connection.
        if (c.hostEnds)
            session.close();
        else
            session.destroyClient(sessionRecorder.playerNamed(u"Default player"));
        ASSERT_TRUE(gameListener.waitFor([&] { return gameListener.terminations == 1; }));
        NetClientError seen;
        gameClient.getError(seen);
        EXPECT_EQ(c.code, seen.code);
        EXPECT_EQ(c.text, seen.text);
        EXPECT_FALSE(gameClient.isConnected());

        // The baseline is taken after the termination was told, so any further change must come
        // from the late block.
        const int changes = gameListener.read<int>([&] { return gameListener.playerChanges; });
        NetMsgPlayerCreated late;
        late.name = u"Late";
        const Bytes block = encodeMessage(late);
        // Handed to the client directly, so the block surely comes after the end of the session,
        // whatever the network's timing.
        gameClient.onReceive(block.data(), block.size());
        EXPECT_EQ(0u, gameClient.getPlayerCount());
        EXPECT_EQ(changes, gameListener.read<int>([&] { return gameListener.playerChanges; }));
        // The end of a session is told as a termination and adds no second connect result.
        EXPECT_EQ((std::vector<int>{1}), gameListener.read<std::vector<int>>([&] { return gameListener.connectResults; }));
        session.close();
    }
}

TEST_F(NetClientConnection, noListenerIsToldAfterTheDestructorReturns)
{
    const std::uint16_t port = hostServer();
    auto leaving = std::make_unique<NetClient>();
    RecordingListener leavingListener;
    leaving->addListener(&leavingListener);
    leaving->setWaitClock(clock);
    leaving->connect(hostAt(port));
    ASSERT_TRUE(leavingListener.waitFor([&] { return !leavingListener.connectResults.empty(); }));
    leaving.reset();
    const int changes = leavingListener.read<int>([&] { return leavingListener.playerChanges; });
    // The server ends the session after the client went: nobody may hear of it.
    server.close();
    // Runs the whole attempt time off the shared clock, so that a timer left behind by the client
    // would have its chance to fire.
    clock->advance(NetClient::CONNECT_STEP_MS * NetClient::CONNECT_STEPS);
    EXPECT_EQ(changes, leavingListener.read<int>([&] { return leavingListener.playerChanges; }));
    EXPECT_EQ(0, leavingListener.read<int>([&] { return leavingListener.terminations; }));
}

// A hostile host's player creations whose forces nest forty thousand levels
// behind a form that hides them from a plain reading: each is refused, the
// refusal is logged, the players are made without forces, and the session
// goes on.
TEST_F(NetClientConnection, forcesNestedBehindACharacterReferenceFromTheHostAreRefusedAndTheClientGoesOn)
{
    client.connect(hostAt(hostServer()));
    ASSERT_TRUE(waitForResults(1));
    ASSERT_EQ((std::vector<int>{1}), results());
    const NetPlayerId player = recorder.playerNamed(u"Default player");
    // Serves as the next player number and as the count sent so far: 0, 1 and 2 go to the nested
    // forms and 3 to the plain player, so the client must end with 3 + 1 = 4 players.
    std::uint32_t number = 0;
    for (const char* form : {"&#x<q v=\"x41;", "&#<q v=\"#65;", "<q v=\"&#x\"x41;\">"})
    {
        const Bytes block = descriptionBlockWithForcesText(NMT_PLAYER_CREATED, forcesNestedBehind(form), number++);
        ASSERT_EQ(NetResult::Ok, server.sendTo(player, block.data(), block.size()));
    }
    // Sent last and without forces: once it is counted as well, the three before it have been made
    // too.
    NetMsgPlayerCreated after;
    after.number = number;
    const Bytes block = encodeMessage(after);
    ASSERT_EQ(NetResult::Ok, server.sendTo(player, block.data(), block.size()));
    ASSERT_TRUE(eventually([&] { return client.getPlayerCount() == number + 1; }));
    // A host can repeat a refusal at will, so the first is written at once
    // and the rest are counted (at most a line a second).
    std::size_t refused = 0;
    for (const std::string& line : log.lines())
        if (line == "WARNING: In function NetClient::createPlayer: forces text has elements nested deeper than 256 "
                    "levels; the player has no forces")
            ++refused;
    EXPECT_GE(refused, 1u);
    EXPECT_LE(refused, number);
    EXPECT_TRUE(client.isConnected());
}
