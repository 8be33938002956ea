/*
 * Runs a listening NetServer on loopback and checks its lobby, its start, its pings and its answer
 * to messages it must refuse or drop. Clients from connect talk to it over real sessions, so what
 * they send takes effect later and needs waitForCount, waitForPlayerCount or barrier before a
 * check. inject and setReady instead call onReceive on the test's own thread, so their effect on
 * the server can be checked at once. A missing reaction is proved by a barrier first: its chat
 * follows the earlier traffic, so an unwanted message would already be there. Several tests depend
 * on the lobby staying open, which one unready player or one unacknowledged description is enough
 * to ensure.
 */
#include "NetServerTestSupport.h"

#include <algorithm>
#include <cstdio>

using namespace servertest;

using NetServerLobby = NetServerFixture;

TEST_F(NetServerLobby, numbersStartAtZeroAndALeaversNumberGoesToTheNextPlayer)
{
    TestClient* host = connect("Host", true);
    TestClient* second = connect("Second", false);
    ASSERT_TRUE(host && second);
    EXPECT_EQ(0u, host->number);
    EXPECT_EQ(1u, second->number);

    // The session is closed but the client stays in the fixture's list, so a barrier from here on
    // would wait for a chat that can't reach it; leave is the call for tests that need barriers
    // afterwards.
    second->session.close();
    // The server hears of the departure on its own time. Connecting Third before the player is
    // gone could find number 1 still taken.
    ASSERT_TRUE(waitForPlayerCount(1));
    ASSERT_TRUE(host->waitForCount(NMT_PLAYER_REMOVED, 1));
    EXPECT_EQ(1u, static_cast<const NetMsgPlayerRemoved&>(*host->messagesOfType(NMT_PLAYER_REMOVED)[0]).number);

    TestClient* third = connect("Third", false);
    ASSERT_TRUE(third);
    EXPECT_EQ(1u, third->number);
}

TEST_F(NetServerLobby, cooperativeGameNeverGivesNumberOneAndPutsEveryoneInTeamZero)
{
    NetGameDescription description;
    description.setGameType(NGT_COOPERATIVE);
    // The game type is set before anyone joins, because numbers and teams are given out at
    // joining.
    server->setGameDescription(description);
    ASSERT_TRUE(connect("Host", true));
    ASSERT_TRUE(connect("Second", false));
    addComputer();
    std::vector<std::uint32_t> numbers;
    for (const NetPlayerInfo& info : players())
    {
        numbers.push_back(info.number);
        EXPECT_EQ(0, info.description.team);
    }
    // The host takes 0, Second skips 1 and takes 2, and the computer takes 3.
    EXPECT_EQ((std::vector<std::uint32_t>{0, 2, 3}), numbers);
}

TEST_F(NetServerLobby, newPlayerJoinsTheLowestTeamWithFewestPlayers)
{
    struct Case
    {
        const char* name;
        std::vector<int> teams;   // of the players already present
        int expected;
    };
    // With teams 0, 0 and 1 taken, team 2 is the lowest empty one. With 0 and 9, the 9 falls
    // outside the counted teams, so team 1 is the lowest empty one.
    const Case cases[] = {
        {"teams 0 and 1", {0, 1}, 2},
        {"teams 0, 0 and 1", {0, 0, 1}, 2},
        {"teams 1 and 2", {1, 2}, 0},
        {"team outside the range is not counted", {0, 9}, 1},
    };
    TestClient* host = connect("Host", true);
    ASSERT_TRUE(host);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Empties the lobby down to the host between cases. The host joined first and so is never
        // at the back; kicking him is refused, and the loop would not end if he were.
        while (players().size() > 1)
            server->kick(players().back().name);
        // The host's team is set like a computer player's, through messages 5.
        std::vector<std::uint32_t> numbers = {host->number};
        // The computers are created before any team is set, so the teams the server picks for them
        // don't matter: the loop below overwrites them.
        for (std::size_t i = 1; i < c.teams.size(); ++i)
            numbers.push_back(addComputer().number);
        for (std::size_t i = 0; i < c.teams.size(); ++i)
        {
            NetMsgPlayerDescription change;
            change.number = numbers[i];
            change.description.isAI = i != 0;
            change.description.team = c.teams[i];
            // The host's client is the sender for the computers too, since it may speak for them.
            // The change is in place when inject returns, so the next computer is placed by the
            // new teams.
            inject(host->id, change);
        }
        // The computer added for this check is an extra player beyond the case's list; the kicks
        // at the start of the next case remove it.
        EXPECT_EQ(c.expected, addComputer().description.team);
    }
}

TEST_F(NetServerLobby, refusesTheNinthConnectionATakenNameAndAnyConnectionAfterTheStart)
{
    TestClient* host = connect("Host", true);
    ASSERT_TRUE(host);
    std::uint32_t refusal = 0;
    // A refused client is destroyed inside connect and never joins the fixture's list, so later
    // barriers don't wait for it.
    EXPECT_EQ(nullptr, connect("Host", false, &refusal));
    EXPECT_EQ(NetServer::REFUSE_NAME_TAKEN, refusal);

    std::vector<NetPlayerInfo> computers;
    // Seven computers and the host make eight players, which fills the game.
    for (int i = 0; i < 7; ++i)
        computers.push_back(addComputer());
    // Starts as true so that the check proves the server wrote false, not that it left the flag
    // alone.
    bool changed = true;
    server->createAiPlayer(&changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(nullptr, connect("Ninth", false, &refusal));
    EXPECT_EQ(NetServer::REFUSE_FULL, refusal);

    // Kicking computers 1 to 6 leaves the host and computers[0], the two players a start needs at
    // least.
    for (int i = 1; i < 7; ++i)
        server->kick(computers[i].name);
    setReady(host->id, host->number);
    // The last missing ready flag starts the game inside this call; no description was changed, so
    // no acknowledgement is outstanding.
    setReady(host->id, computers[0].number);
    ASSERT_TRUE(server->isStarted());
    EXPECT_EQ(nullptr, connect("Late", false, &refusal));
    EXPECT_EQ(NetServer::REFUSE_LOBBY_CLOSED, refusal);
}

TEST_F(NetServerLobby, cooperativeGameIsFullWhenItsSevenNumbersAreTaken)
{
    NetGameDescription description;
    description.setGameType(NGT_COOPERATIVE);
    server->setGameDescription(description);
    ASSERT_TRUE(connect("Host", true));
    // The host and six computers make seven. A game of another type would still have room for one
    // more, but here number 1 is never given out.
    for (int i = 0; i < 6; ++i)
        addComputer();
    std::uint32_t refusal = 0;
    EXPECT_EQ(nullptr, connect("Eighth", false, &refusal));
    EXPECT_EQ(NetServer::REFUSE_FULL, refusal);
    EXPECT_EQ(7u, players().size());
}

TEST_F(NetServerLobby, computerPlayersAreNamedByIdentifierModuloTwentyAndIdentifiersFollowEachOther)
{
    ASSERT_TRUE(connect("Host", true));
    const NetPlayerInfo first = addComputer();
    const NetPlayerInfo second = addComputer();
    for (const NetPlayerInfo& computer : {first, second})
    {
        EXPECT_TRUE(computer.description.isAI);
        EXPECT_FALSE(computer.ready);
        // FakeTexts returns the key it was asked for, so the name shows which text the server
        // chose. Identifier 41 gives 41 % 20 + 1 = 2, hence IDS_AIPLAYER_2; the result stays
        // within 1 to 20.
        EXPECT_EQ(utf8ToUtf16("Name of IDS_AIPLAYER_" + std::to_string(computer.playerId % 20 + 1)), computer.name);
        EXPECT_NE(NET_ALL_PLAYERS, computer.playerId);
        EXPECT_LT(computer.playerId, NET_PLAYER_ID_BASE);
    }
    // The next identifier follows, skipping only player numbers.
    NetPlayerId expected = first.playerId + 1;
    // Numbers 0 and 1 belong to the host and the first computer when the second is created. After
    // a first identifier of 7 the loop does nothing and 8 is expected; after 0 it would step from
    // 1 to 2.
    while (expected <= 1)
        ++expected;
    EXPECT_EQ(expected, second.playerId);
}

TEST_F(NetServerLobby, newPlayerLearnsHisNumberTheDescriptionAndEveryoneAlreadyPresent)
{
    TestClient* host = connect("Host", true);
    ASSERT_TRUE(host);
    const NetPlayerInfo computer = addComputer();
    TestClient* second = connect("Second", false);
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->waitForCount(NMT_PLAYER_CREATED, 3));
    std::vector<StringW> names;
    for (const NetMessageRef& message : second->messagesOfType(NMT_PLAYER_CREATED))
        names.push_back(static_cast<const NetMsgPlayerCreated&>(*message).name);
    // The order matters as well: the new player hears of himself first, then of the others in the
    // order they joined.
    EXPECT_EQ((std::vector<StringW>{u"Second", u"Host", computer.name}), names);
    ASSERT_TRUE(host->waitForCount(NMT_GAME_DESCRIPTION, 4));
    const auto descriptions = host->messagesOfType(NMT_GAME_DESCRIPTION);
    // Read from the newest description, as those sent before Second joined carry a smaller count.
    // Computers count as players: host, computer and Second make 3.
    EXPECT_EQ(3, static_cast<const NetMsgGameDescription&>(*descriptions.back()).description.getPlayerCount());
}

TEST_F(NetServerLobby, startNeedsTwoPlayersAllReadyAndEveryDescriptionAcknowledged)
{
    TestClient* host = connect("Host", true);
    ASSERT_TRUE(host);
    // The host stays ready from here on, so each later check is left with just the obstacle its
    // message names.
    setReady(host->id, host->number);
    EXPECT_FALSE(server->isStarted()) << "one player";

    TestClient* second = connect("Second", false);
    ASSERT_TRUE(second);
    NetMsgPlayerDescription change;
    change.number = second->number;
    change.description.team = 5;
    change.description.isAI = true;   // only the server says who is a computer
    second->send(change);
    // The relayed copy proves that the server has handled the change, and it brings the version an
    // acknowledgement must quote.
    ASSERT_TRUE(host->waitForCount(NMT_PLAYER_DESCRIPTION, 1));
    const NetMessageRef relayed = host->messagesOfType(NMT_PLAYER_DESCRIPTION)[0];
    const std::uint32_t version = static_cast<const NetMsgPlayerDescription&>(*relayed).version;
    EXPECT_FALSE(static_cast<const NetMsgPlayerDescription&>(*relayed).description.isAI);
    NetMsgPlayerDescriptionAck ack;
    ack.number = second->number;
    ack.version = version;
    // Second acknowledges its own change first, so that once it is ready the host's
    // acknowledgement is the only thing missing.
    inject(second->id, ack);
    EXPECT_FALSE(server->isStarted()) << "one player not ready";

    setReady(second->id, second->number);
    EXPECT_FALSE(server->isStarted()) << "the host has not acknowledged";
    // The number claims the host while the sender is still Second. If the server went by the
    // number alone, the game would start here.
    ack.number = host->number;
    inject(second->id, ack);
    EXPECT_FALSE(server->isStarted()) << "an acknowledgement in the host's name";
    inject(host->id, ack);
    EXPECT_TRUE(server->isStarted());
    EXPECT_EQ(5, player(second->number).description.team);
    EXPECT_FALSE(player(second->number).description.isAI);
}

TEST_F(NetServerLobby, startBroadcastsTheSeedThenClosesCyclesZeroAndOneEmpty)
{
    TestClient* host = connect("Host", true);
    ASSERT_TRUE(host);
    const NetPlayerInfo computer = addComputer();
    EXPECT_TRUE(server->onEnumHostsQuery()) << "the open lobby answers searches";
    setReady(host->id, computer.number);
    setReady(host->id, host->number);
    // Both cycle ends follow the start message, so once two have arrived the start message is
    // there too and the order can be examined.
    ASSERT_TRUE(host->waitForCount(NMT_END_SERVER_CYCLE, 2));
    // A single copy is taken because messages restores everything anew at each call; iterators
    // from two calls could not be compared.
    const auto messages = host->messages();
    const auto start = std::find_if(messages.begin(), messages.end(),
                                    [](const NetMessageRef& m) { return m && m->getType() == NMT_START_GAME; });
    ASSERT_NE(messages.end(), start);
    // Three entries are needed from the start message on: itself, the end of cycle 0 and the end
    // of cycle 1. The loop below reads start + 1 and start + 2 without another check.
    ASSERT_GE(messages.end() - start, 3);
    for (std::uint32_t cycle = 0; cycle < 2; ++cycle)
    {
        const NetMessageRef& next = *(start + 1 + cycle);
        ASSERT_EQ(NMT_END_SERVER_CYCLE, next->getType());
        EXPECT_EQ(cycle, static_cast<const NetMsgEndServerCycle&>(*next).cycle);
        EXPECT_EQ(0u, static_cast<const NetMsgEndServerCycle&>(*next).packets);
    }
    // Cycles 0 and 1 are closed at the start, so the first one still open is 2.
    EXPECT_EQ(2, server->getCurrentCycle());
    EXPECT_FALSE(server->onEnumHostsQuery()) << "a started session answers no searches";

    // Ready flags still arrive after the start; the game starts only once.
    setReady(host->id, host->number);
    // A second start message would have been sent before this chat, so after the barrier the count
    // below can be trusted to include it.
    barrier(*host);
    EXPECT_EQ(1u, host->messagesOfType(NMT_START_GAME).size());
    EXPECT_EQ(2, server->getCurrentCycle());
}

TEST_F(NetServerLobby, startPlayingOnceEveryHumanHasLoaded)
{
    TestClient* host = connect("Host", true);
    TestClient* second = connect("Second", false);
    ASSERT_TRUE(host && second);
    const NetPlayerInfo computer = addComputer();
    setReady(host->id, computer.number);
    setReady(host->id, host->number);
    setReady(second->id, second->number);
    ASSERT_TRUE(server->isStarted());

    host->send(NetMsgPlayerLoaded());
    host->send(NetMsgPlayerLoaded());   // twice from one player still counts once
    // The loaded messages travel through the session. Without the barrier the empty list could
    // just mean that the server had not read them yet.
    barrier(*host);
    EXPECT_TRUE(host->messagesOfType(NMT_START_PLAYING).empty());
    second->send(NetMsgPlayerLoaded());
    // Two humans have reported and the computer never does, so the server must not wait for
    // computers.
    ASSERT_TRUE(host->waitForCount(NMT_START_PLAYING, 1));
    barrier(*second);
    EXPECT_EQ(1u, host->messagesOfType(NMT_START_PLAYING).size());
}

TEST_F(NetServerLobby, playerLeavingWhileTheBattleLoadsLetsTheOthersPlayOnceTheyHaveLoaded)
{
    TestClient* host = connect("Host", true);
    TestClient* loaded = connect("Loaded", false);
    TestClient* leaver = connect("Leaver", false);
    ASSERT_TRUE(host && loaded && leaver);
    setReady(host->id, host->number);
    setReady(loaded->id, loaded->number);
    setReady(leaver->id, leaver->number);
    ASSERT_TRUE(server->isStarted());

    host->send(NetMsgPlayerLoaded());
    barrier(*host);
    // leave destroys the client, so the pointer must not be used after this line. It also takes it
    // off the list that barrier waits on.
    leave(leaver);
    ASSERT_TRUE(waitForPlayerCount(2));
    // Once the player is gone from the list, the barrier lets anything his departure set off reach
    // the host before the check for silence.
    barrier(*host);
    EXPECT_TRUE(host->messagesOfType(NMT_START_PLAYING).empty()) << "one remaining player has not loaded yet";

    loaded->send(NetMsgPlayerLoaded());
    ASSERT_TRUE(host->waitForCount(NMT_START_PLAYING, 1));
    leave(loaded);
    ASSERT_TRUE(waitForPlayerCount(1));
    barrier(*host);
    EXPECT_EQ(1u, host->messagesOfType(NMT_START_PLAYING).size()) << "a later leave announces nothing again";
}

TEST_F(NetServerLobby, lastPlayerStillLoadingLeavingStartsThePlayForTheOthers)
{
    TestClient* host = connect("Host", true);
    TestClient* leaver = connect("Leaver", false);
    ASSERT_TRUE(host && leaver);
    setReady(host->id, host->number);
    setReady(leaver->id, leaver->number);
    ASSERT_TRUE(server->isStarted());

    host->send(NetMsgPlayerLoaded());
    barrier(*host);
    ASSERT_TRUE(host->messagesOfType(NMT_START_PLAYING).empty());
    // The host has already reported, so no further loaded message will come. The server has to
    // look at the condition again when a player leaves, or the host would wait for good.
    leave(leaver);
    EXPECT_TRUE(host->waitForCount(NMT_START_PLAYING, 1));
}

TEST_F(NetServerLobby, searchesAreLoggedAsACountAtMostOnceASecond)
{
    std::uint32_t now = 7000;
    // The clock now moves only when the test changes now, so the one-second limit can be hit to
    // the millisecond.
    server->setTickSource([&now] { return now; });
    const std::string line = "DPN_MSGID_ENUM_HOSTS_QUERY";
    auto lines = [&] {
        std::vector<std::string> found;
        for (const std::string& each : log.lines())
        {
            // Cuts off whatever the log puts before the message name, leaving the name and its
            // count to compare.
            if (each.find(line) != std::string::npos)
                found.push_back(each.substr(each.find(line)));
        }
        return found;
    };
    log.clear();
    struct Step
    {
        std::uint32_t advanceMs;
        int queries;
        std::vector<std::string> expected;
    };
    // At 7000 the first of 5 queries is logged as 1 and 4 are held back. At 7999 three more make
    // 7. At 8000 a full second has passed, so the next query logs 8. Two at 8500 wait until the
    // one at 12500, which logs 3.
    const Step steps[] = {
        {0, 5, {line + " x 1"}},
        {999, 3, {line + " x 1"}},
        {1, 1, {line + " x 1", line + " x 8"}},
        {500, 2, {line + " x 1", line + " x 8"}},
        {4000, 1, {line + " x 1", line + " x 8", line + " x 3"}},
    };
    for (const Step& step : steps)
    {
        now += step.advanceMs;
        for (int i = 0; i < step.queries; ++i)
            server->onEnumHostsQuery();
        EXPECT_EQ(step.expected, lines()) << "at " << now;
    }
}

TEST_F(NetServerLobby, kickRemovesComputersAndOtherHumansButNeverTheHostsOwnPlayer)
{
    TestClient* host = connect("Host", true);
    TestClient* second = connect("Second", false);
    ASSERT_TRUE(host && second);
    const NetPlayerInfo computer = addComputer();

    // The host's player carries the server's token here, and that is what makes the kick fail.
    server->kick(u"Host");
    EXPECT_TRUE(log.contains("WARNING: In function NetServer::kick: Unable to kick server!"));
    server->kick(u"Nobody");
    EXPECT_TRUE(log.contains("Unable to kick player 'Nobody' - no such player!"));
    EXPECT_EQ(3u, players().size());

    // A computer has no session to close, so it is gone when kick returns and its number is free
    // for Next. A human's removal has to be waited for, as below.
    server->kick(computer.name);
    EXPECT_EQ(2u, players().size());
    TestClient* next = connect("Next", false);
    ASSERT_TRUE(next);
    EXPECT_EQ(computer.number, next->number);

    server->kick(u"Second");
    ASSERT_TRUE(waitForPlayerCount(2));
    // The kicked client is told as well: its own session reports the end.
    EXPECT_TRUE(second->events.waitFor([&] { return !second->events.terminations.empty(); }));
    for (const NetPlayerInfo& info : players())
        EXPECT_NE(u"Second", info.name);
}

TEST_F(NetServerLobby, hostIsKnownByTokenNotByName)
{
    // A client without the token is an ordinary player, whatever it is called.
    TestClient* impostor = connect("Host", false);
    ASSERT_TRUE(impostor);
    // Nobody has joined with the token, so the server has no host player to protect and the name
    // alone must not shield this one.
    server->kick(u"Host");
    ASSERT_TRUE(waitForPlayerCount(0));
    EXPECT_FALSE(log.contains("Unable to kick server!"));
}

TEST(NetServer, listeningOnAPortInUseStoresErrorTwoAndStaysNotListening)
{
    // Declared first so that it is destroyed last and still collects lines while the servers below
    // shut down.
    LogLines log;
    servertest::FakeTexts texts;
    nettest::ServerRecorder events;
    NetSessionServer occupant(events);
    // Port 0 lets the system pick a free port; getPort then tells which one is occupied. The
    // fixture isn't used because its SetUp requires listening to succeed.
    ASSERT_EQ(NetResult::Ok, occupant.host(0, u"Occupant", NetDescriptionBytes{}));

    NetServer server(texts);
    NetServerOptions options;
    server.getServerOptions(options);
    EXPECT_EQ(u"Default server", options.sessionName);
    EXPECT_EQ(NET_DEFAULT_PORT, options.port);
    options.port = occupant.getPort();
    server.setServerOptions(options);
    server.listen();
    EXPECT_FALSE(server.isListening());
    NetServerError error;
    server.getError(error);
    EXPECT_EQ(NetServer::ERROR_LISTEN, error.code);
    // A position of 0 means that the text begins with these words; what follows them is left open.
    EXPECT_EQ(0u, error.text.find("Cannot create host - "));
    EXPECT_TRUE(log.contains("ERROR: In function NetServer::setError: Cannot create host - "));
    // The global pointer is set even though listening failed, so it says nothing about whether the
    // server is running.
    EXPECT_EQ(&server, theNetServer);
}

TEST_F(NetServerLobby, pingCarriesEveryHumansPingAndTheReplySetsItFromTheEchoedTick)
{
    TestClient* host = connect("Host", true);
    TestClient* second = connect("Second", false);
    ASSERT_TRUE(host && second);
    const NetPlayerInfo computer = addComputer();
    std::uint32_t now = 10000;
    server->setTickSource([&now] { return now; });

    server->sendPing();
    ASSERT_TRUE(second->waitForCount(NMT_PING, 1));
    // messagesOfType returns a temporary vector. Holding this reference to the message keeps it
    // alive for the plain C++ reference taken below.
    const NetMessageRef firstMessage = second->messagesOfType(NMT_PING)[0];
    const auto& first = static_cast<const NetMsgPing&>(*firstMessage);
    EXPECT_EQ(10000u, first.tick);
    EXPECT_EQ((std::map<std::uint32_t, std::uint32_t>{{host->number, 0}, {second->number, 0}}), first.pings);

    NetMsgPingReply reply;
    reply.number = second->number;
    // The server sent tick 10000, yet the reply echoes 9200. A result of 10000 - 9200 = 800 shows
    // that the ping is worked out from the echoed tick and not from a remembered sending time.
    reply.tick = 9200;
    second->send(reply);
    barrier(*second);
    EXPECT_EQ(800u, player(second->number).ping);

    now = 20000;
    // Pings reach the clients one round late: the 800 measured after the first message is carried
    // by the second.
    server->sendPing();
    ASSERT_TRUE(second->waitForCount(NMT_PING, 2));
    const NetMessageRef againMessage = second->messagesOfType(NMT_PING)[1];
    const auto& again = static_cast<const NetMsgPing&>(*againMessage);
    EXPECT_EQ((std::map<std::uint32_t, std::uint32_t>{{host->number, 0}, {second->number, 800}}), again.pings);
    EXPECT_EQ(0u, again.pings.count(computer.number));
}

TEST_F(NetServerLobby, closingStopsAndJoinsThePingThread)
{
    TestClient* host = connect("Host", true);
    ASSERT_TRUE(host);
    const NetPlayerInfo computer = addComputer();
    // The thread belongs to the running game, not to the lobby: it is absent until the start and
    // present right after it.
    EXPECT_FALSE(server->isPingThreadRunning());
    setReady(host->id, computer.number);
    setReady(host->id, host->number);
    ASSERT_TRUE(server->isStarted());
    EXPECT_TRUE(server->isPingThreadRunning());
    server->close();
    // Checked without any wait, because close must not return before the thread has ended.
    // TearDown calls close again, so a second call has to be harmless.
    EXPECT_FALSE(server->isPingThreadRunning());
    EXPECT_FALSE(server->isListening());
    EXPECT_TRUE(players().empty());
}

TEST_F(NetServerLobby, messagesActingForAnotherPlayerChangeNothingButTheRightfulSenderIsHeard)
{
    TestClient* host = connect("Host", true);
    TestClient* second = connect("Second", false);
    ASSERT_TRUE(host && second);
    const std::uint32_t computer = addComputer().number;
    std::uint32_t now = 5000;
    server->setTickSource([&now] { return now; });

    struct Case
    {
        const char* name;
        TestClient* wrong;   // sends first: must change nothing
        TestClient* right;   // then the rightful sender: must take effect
        std::function<void(TestClient&)> send;
        std::function<bool()> tookEffect;
    };
    const std::uint32_t hostNumber = host->number;
    // The senders put in a fixed number instead of their own. The same message therefore comes
    // once from Second and once from the host, and only the sender can make the difference.
    const Case cases[] = {
        {"another human's description", second, host,
         [&](TestClient& from) {
             NetMsgPlayerDescription change;
             change.number = hostNumber;
             change.description.team = 6;
             from.send(change);
         },
         [&] { return player(hostNumber).description.team == 6; }},
        {"another human's ready flag", second, host,
         [&](TestClient& from) {
             NetMsgPlayerReady ready;
             ready.number = hostNumber;
             ready.ready = true;
             from.send(ready);
         },
         [&] { return player(hostNumber).ready; }},
        {"a computer player's ready flag from another client than the host's", second, host,
         [&](TestClient& from) {
             NetMsgPlayerReady ready;
             ready.number = computer;
             ready.ready = true;
             from.send(ready);
         },
         [&] { return player(computer).ready; }},
        {"chat in another player's name", second, host,
         [&](TestClient& from) {
             NetMsgChat chat;
             chat.number = hostNumber;
             chat.text = u"in the host's name";
             from.send(chat);
         },
         [&] {
             // Looks at what Second received: a chat that is accepted is relayed to every client,
             // so a refused one must be missing here after the barrier.
             for (const NetMessageRef& m : second->messagesOfType(NMT_CHAT))
                 if (static_cast<const NetMsgChat&>(*m).text == u"in the host's name")
                     return true;
             return false;
         }},
        {"ping reply in another player's name", second, host,
         [&](TestClient& from) {
             NetMsgPingReply reply;
             reply.number = hostNumber;
             // With the clock held at 5000, an accepted reply gives 5000 - 4000 = 1000.
             reply.tick = 4000;
             from.send(reply);
         },
         [&] { return player(hostNumber).ping == 1000; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        c.send(*c.wrong);
        // The barrier's chat carries the sender's own number, so it passes where the forged
        // message was refused and shows that the sender is still served.
        barrier(*c.wrong);
        EXPECT_FALSE(c.tookEffect());
        EXPECT_TRUE(log.contains("refused: sent by 'Second'"));
        c.send(*c.right);
        barrier(*c.right);
        EXPECT_TRUE(c.tookEffect());
    }
    // The host and the computer are ready by now, but Second never was. That keeps the lobby open,
    // which the description and ready cases need.
    EXPECT_FALSE(server->isStarted());
}

TEST_F(NetServerLobby, malformedAndUnhandledMessagesAreDroppedAndTheServerGoesOn)
{
    TestClient* host = connect("Host", true);
    TestClient* second = connect("Second", false);
    ASSERT_TRUE(host && second);

    struct Case
    {
        std::string name;
        Bytes block;
        std::string line;
    };
    std::vector<Case> cases;
    const std::string restoreFailed =
        "WARNING: In function NetServer::receive: NetMessageFactory failed to restore message from buffer. "
        "Message type ID: ";
    // Only the server creates players: a client's creation is not even read.
    const std::string createdUnread =
        "WARNING: In function NetServer::receive: Player creation sent by a client dropped unread";
    // Every type with fields, cut one byte short of them.
    for (std::uint16_t type = NMT_PLAYER_CREATED; type <= NMT_LAST; ++type)
    {
        NetMessageRef message = createNetMessage(type);
        // Chat, ping and data packet get some content so that the missing byte falls into a text,
        // an entry or a payload.
        if (type == NMT_CHAT)
            static_cast<NetMsgChat&>(*message).text = u"cut";
        if (type == NMT_PING)
            static_cast<NetMsgPing&>(*message).pings[1] = 20;
        if (type == NMT_DATA_PACKET)
            message = NetMessageRef(new NetDataPacket(packet(0, 0)));
        Bytes block = encodeMessage(*message);
        // The type field takes two bytes. Cutting a message without fields would damage the type
        // itself and test something else.
        if (block.size() <= 2)
            continue;   // no fields to cut
        block.pop_back();
        cases.push_back({"type " + std::to_string(type) + " cut short", block,
                         type == NMT_PLAYER_CREATED ? createdUnread : restoreFailed + std::to_string(type)});
    }
    // Counts that claim more than the block holds.
    cases.push_back({"chat text count", hexBytes("0B 00 00 7F 61 00"), restoreFailed + "11"});
    cases.push_back({"ping entry count", hexBytes("0C 00 7F 00 00 00"), restoreFailed + "12"});
    Bytes oversized = encodeMessage(packet(0, 0));
    // The packet helper puts its 4 payload bytes at the end, with the two-byte size just before
    // them, so the size's low byte is 6 from the end. A change to the packet layout has to be
    // followed here.
    oversized[oversized.size() - 6] = 0xC8;   // chunk size 200 with 4 bytes behind it
    cases.push_back({"packet chunk size", oversized, restoreFailed + "16"});
    // Counts on 17 being the first unused type; a new message type would have to move this case
    // on.
    cases.push_back({"unknown type", hexBytes("11 00"), restoreFailed + "17"});
    // Well-formed messages of types only the server sends, and type 0.
    cases.push_back({"player creation", encodeMessage(NetMsgPlayerCreated()), createdUnread});
    for (std::uint16_t type : {0, 2, 3, 4, 8, 10, 12, 15})
    {
        // These blocks are restored without trouble and fail only for want of a handler, hence the
        // different line.
        cases.push_back({"unhandled type " + std::to_string(type), encodeMessage(*createNetMessage(type)),
                         "ERROR: In function NetServer::receive: Ooops... Message has received, but server doesn't "
                         "know how to handle it. Message ID = " + std::to_string(type)});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        second->send(c.block);
        // The first barrier makes sure the block has been handled before the log is read, and that
        // its sender is still connected. The second shows that the other player is served too.
        barrier(*second);
        barrier(*host);
        EXPECT_TRUE(log.contains(c.line));
    }
    EXPECT_EQ(2u, players().size());
}

// A description's forces cost inflating and parsing: those the server ignores
// must not be read at all.  The forces name a file, which a read would refuse
// with a line of its own.
TEST_F(NetServerLobby, descriptionsTheServerIgnoresAreDroppedBeforeTheirForcesAreRead)
{
    TestClient* host = connect("Host", true);
    ASSERT_TRUE(host);
    const std::string forces = "<root><object name=\"F\"><include file=\"x.xml\"/></object></root>";
    const std::string parsed = "forces text names a file to include";
    struct Case { const char* name; std::uint16_t type; bool start; bool read; };
    // The start comes last because it can't be undone: the other two cases need the open lobby.
    const Case cases[] = {
        {"description in the lobby", NMT_PLAYER_DESCRIPTION, false, true},
        {"player creation", NMT_PLAYER_CREATED, false, false},
        {"description after the start", NMT_PLAYER_DESCRIPTION, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.start)
        {
            // The host is alone until now, and a start needs a second player.
            const NetPlayerInfo computer = addComputer();
            setReady(host->id, computer.number);
            setReady(host->id, host->number);
            ASSERT_TRUE(host->waitForCount(NMT_START_GAME, 1));
        }
        log.clear();
        host->send(descriptionBlockWithForcesText(c.type, forces));
        barrier(*host);
        // The parser's complaint about the included file serves as the trace of a read. Together
        // with the next check, each case must show one of the two lines and not the other.
        EXPECT_EQ(c.read, log.contains(parsed));
        EXPECT_EQ(!c.read, log.contains("dropped unread"));
        // The test client reads what the server relays; the start waits for
        // the acknowledgement.
        for (const NetMessageRef& relayed : host->messagesOfType(NMT_PLAYER_DESCRIPTION))
        {
            // The list holds the relays of earlier cases too, so the same version may be
            // acknowledged again, even after the start; the server has to put up with that.
            NetMsgPlayerDescriptionAck ack;
            ack.number = host->number;
            ack.version = static_cast<const NetMsgPlayerDescription&>(*relayed).version;
            inject(host->id, ack);
        }
    }
}

// A joined player's description whose forces nest forty thousand levels behind
// a form that hides them from a plain reading: refused with a line, and the
// host goes on serving that player and the others.
TEST_F(NetServerLobby, forcesNestedBehindACharacterReferenceAreRefusedAndTheHostGoesOn)
{
    TestClient* host = connect("Host", true);
    TestClient* second = connect("Second", false);
    ASSERT_TRUE(host && second);
    for (const char* form : {"&#x<q v=\"x41;", "&#<q v=\"#65;", "<q v=\"&#x\"x41;\">"})
    {
        SCOPED_TRACE(form);
        // Cleared for each form, so that a refusal logged for one can't pass for the next.
        log.clear();
        // Second's own number is passed, since a description for another player would be refused
        // for its sender before the forces mattered.
        second->send(descriptionBlockWithForcesText(NMT_PLAYER_DESCRIPTION, forcesNestedBehind(form), second->number));
        barrier(*second);
        barrier(*host);
        EXPECT_TRUE(log.contains("WARNING: In function NetServer::receive: forces text has elements nested deeper "
                                 "than 256 levels; the player has no forces"));
    }
    // The refusal costs the player his forces, not his place: both are still in the lobby after
    // the three forms.
    EXPECT_EQ(2u, players().size());
}
