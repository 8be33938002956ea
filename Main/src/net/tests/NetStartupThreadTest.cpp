/*
 * Runs the host and join starters against live clients and servers in this process, and checks the
 * outcome through listeners, log lines and stored options. The starters are handed no client or
 * server, only names, ports or a row, so they work on the ones the test has constructed. Each test
 * calls setup before restart, and what happens on other threads is waited for before it is
 * checked. The polling tests replace the wait clock, so that time moves only when the test
 * advances it.
 */
#include "NetClientTestSupport.h"

#include "HostInitializer.h"
#include "NetJoinConnector.h"
#include "NetSessionServer.h"

#include <algorithm>

using namespace clienttest;

namespace
{

// The fixture outlives the locals of a test body, so the texts lent to each NetServer stay valid
// until that server is gone.
class NetStartupHostInitializer : public ::testing::Test
{
protected:
    LogLines log;
    servertest::FakeTexts texts;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

class NetStartupJoinConnector : public ::testing::Test
{
protected:
    // The body runs after all members are constructed, so the client is ready to take the listener
    // although it is declared last.
    NetStartupJoinConnector() { client.addListener(&listener); }

    // As the layer reports a search's answer.
    void found(NetSessionServer& server, const StringW& name)
    {
        NetFoundHost host;
        host.sessionName = name;
        // The servers are hosted with port 0, so the address has to be built from the port each
        // one actually got.
        host.hostAddress = NetAddress(nettest::loopback(server.getPort()));
        client.onHostFound(host);
    }

    LogLines log;
    // The client is not constructed yet when its address is passed here; the pointer may be stored
    // but not used until the constructor body runs.
    RecordingListener listener{&client};   // outlives the client
    NetClient client;
};
}

TEST_F(NetStartupHostInitializer, portZeroConnectsTheClientToTheBoundPort)
{
    NetServer server(texts);
    RecordingListener listener;   // outlives the client
    NetClient client;
    client.addListener(&listener);
    HostInitializer starter;
    starter.setup(u"My session", 0, NGT_COOPERATIVE, u"Profile name");
    ASSERT_TRUE(starter.restart());
    // The connection result arrives from another thread, so the test waits for it before reading
    // the first entry.
    ASSERT_TRUE(listener.waitFor([&] { return !listener.connectResults.empty(); }));
    EXPECT_EQ(1, listener.read<int>([&] { return listener.connectResults[0]; }));
    EXPECT_EQ(0, starter.waitForFinish());

    NetClientOptions options;
    client.getClientOptions(options);
    EXPECT_NE(0u, server.getPort());
    // Port 0 went into setup, yet the client's options must hold the port the server was really
    // bound to.
    EXPECT_EQ(server.getPort(), options.port);
    EXPECT_EQ(u"127.0.0.1", options.hostName);
    EXPECT_EQ(u"Profile name", options.playerName);
    NetServerOptions serverOptions;
    server.getServerOptions(serverOptions);
    EXPECT_EQ(u"My session", serverOptions.sessionName);
    NetGameDescription description;
    server.getGameDescription(description);
    EXPECT_EQ(NGT_COOPERATIVE, description.getGameType());
    // The player may appear later than the connection result, so its count is polled for.
    ASSERT_TRUE(eventually([&] { return client.getPlayerCount() == 1; }));
    EXPECT_EQ(u"Profile name", client.getPlayer(0)->name);
}

TEST_F(NetStartupHostInitializer, portInUseKeepsPollingUntilTheServerOrTheClientIsDestroyed)
{
    for (const bool destroyClient : {true, false})
    {
        SCOPED_TRACE(destroyClient ? "client destroyed" : "server destroyed");
        // The log is shared by both passes; without clearing it, the six waiting lines of the
        // first pass would spoil the exact counts of the second.
        log.clear();
        NetServer owner(texts);
        NetServerOptions taken;
        // Port 0 lets the system pick a free port, which this server then keeps occupied, so the
        // second server's attempt to listen on it must fail.
        taken.port = 0;
        owner.setServerOptions(taken);
        owner.listen();
        ASSERT_TRUE(owner.isListening());

        auto server = std::make_unique<NetServer>(texts);
        auto client = std::make_unique<NetClient>();
        HostInitializer starter;
        starter.setWaitClock(clock);
        starter.setup(u"Second session", owner.getPort(), NGT_SIMULATOR, u"Profile name");
        ASSERT_TRUE(starter.restart());
        // The first waiting line shows that the thread has reached its polling loop, which gives
        // the clock steps below a known starting count.
        ASSERT_TRUE(eventually([&] { return countLinesWith(log.lines(), "Waiting for connection") == 1; }));
        NetServerError error;
        server->getError(error);
        EXPECT_EQ(NetServer::ERROR_LISTEN, error.code);

        // Five poll periods add five lines to the one already logged, hence the count of 6 below.
        clock->advance(5 * HostInitializer::POLL_MS);
        ASSERT_TRUE(clock->waitUntilSpent());
        ASSERT_TRUE(eventually([&] { return countLinesWith(log.lines(), "Waiting for connection") == 6; }));
        EXPECT_FALSE(starter.isFinished());

        // The destructor joins the thread before anything of the object goes.
        if (destroyClient)
            client.reset();
        else
            server.reset();
        EXPECT_TRUE(starter.isFinished());
        // The run must end because its client or server went away, not because it got through to
        // connecting.
        EXPECT_EQ(0u, countLinesWith(log.lines(), "Connecting to local server"));
    }
}

TEST_F(NetStartupHostInitializer, startingAgainEndsThePreviousRunFirst)
{
    NetServer owner(texts);
    NetServerOptions taken;
    taken.port = 0;
    owner.setServerOptions(taken);
    owner.listen();
    NetServer server(texts);
    NetClient client;
    HostInitializer starter;
    starter.setWaitClock(clock);
    starter.setup(u"Session", owner.getPort(), NGT_SIMULATOR, u"Profile name");
    ASSERT_TRUE(starter.restart());
    ASSERT_TRUE(eventually([&] { return countLinesWith(log.lines(), "Waiting for connection") == 1; }));
    // Still polling: a plain second start would be refused, a restart is not.
    EXPECT_TRUE(starter.restart());
    // The options are set once per run, so a second line proves that the new run began and did not
    // merely leave the old one going.
    ASSERT_TRUE(eventually([&] { return countLinesWith(log.lines(), "Setting server options") == 2; }));
    EXPECT_FALSE(starter.isFinished());
}

TEST_F(NetStartupJoinConnector, joinsTheChosenRowWithTheProfileName)
{
    nettest::ServerRecorder firstRecorder;
    nettest::ServerRecorder secondRecorder;
    NetSessionServer first(firstRecorder);
    NetSessionServer second(secondRecorder);
    ASSERT_EQ(NetResult::Ok, first.host(0, u"First", nettest::makeDescription(1)));
    ASSERT_EQ(NetResult::Ok, second.host(0, u"Second", nettest::makeDescription(2)));
    found(first, u"First");
    found(second, u"Second");
    found(second, u"Second");
    ASSERT_EQ(2u, client.getFoundHostCount()) << "a host that answers again is listed once";

    NetJoinConnector connector;
    // Rows count from zero, so row 1 is "Second". 4321 is the client's own port setting, checked
    // in its options below; the session's port comes from the found host's address.
    connector.setup(1, 4321, u"Profile name");
    ASSERT_TRUE(connector.restart());
    EXPECT_EQ(0, connector.waitForFinish());
    ASSERT_TRUE(listener.waitFor([&] { return !listener.connectResults.empty(); }));
    EXPECT_EQ(1, listener.read<int>([&] { return listener.connectResults[0]; }));
    EXPECT_NE(0u, secondRecorder.playerNamed(u"Profile name"));
    // The session that was not chosen must not see even the start of a connection.
    EXPECT_EQ(0u, firstRecorder.count(nettest::ServerEvent::Indicate));
    EXPECT_EQ(u"Second", client.getConnectedHost()->sessionName);

    NetClientOptions options;
    client.getClientOptions(options);
    EXPECT_EQ(4321u, options.port);
    EXPECT_TRUE(options.hostName.empty());
    first.close();
    second.close();
}

// No host was reported, so row 5 lies outside an empty list. The thread still finishes normally
// with 0, and the refusal shows only in the log and in the missing connection.
TEST_F(NetStartupJoinConnector, rowPastTheFoundHostsIsLoggedWithoutAnAttempt)
{
    NetJoinConnector connector;
    connector.setup(5, 23456, u"Profile name");
    ASSERT_TRUE(connector.restart());
    EXPECT_EQ(0, connector.waitForFinish());
    EXPECT_TRUE(log.contains("No found host at row 5 of 0; not joining"));
    EXPECT_FALSE(log.contains("Establishing connection."));
    EXPECT_EQ(nullptr, client.getConnectedHost());
}
