/*
 * Drives a NetClient by hand: a message is encoded to bytes, passed to onReceive, and the outcome
 * is read from the client's getters, from what the listener recorded and from the captured log
 * lines. A cycle runs once play has started and the number of packets named in its end message is
 * held; packets and end message may come in either order. Players are looked up by their place in
 * the list, while messages name them by number, and the tests leave gaps in the numbers to keep
 * the two apart. The fixture's clock stands still unless a test moves it, which decides when a
 * repeated log line may appear again.
 */
#include "NetClientTestSupport.h"
#include "NetField.h"

#include "OgreExt/Exception.h"

#include <atomic>

using namespace clienttest;

namespace
{
// A client without a connection, fed blocks as if the server had sent them.
class NetClientFixture : public ::testing::Test
{
protected:
    NetClientFixture()
    {
        client.addListener(&listener);
        // The client asks for the time through this lambda, so it reads the fixture's counter and
        // not the machine's clock. The lambda holds this, so the counter must live as long as the
        // client.
        client.setTickSource([this] { return ticks.load(); });
    }

    // Going through the encoder means a message takes the same path as received bytes, type field
    // included. The tests look at the client right after this returns, so they rely on onReceive
    // having handled the block by then.
    void inject(const NetMessage& message)
    {
        const Bytes bytes = encodeMessage(message);
        client.onReceive(bytes.data(), bytes.size());
    }
    // The playerId is kept apart from the number, so 3 gives 103 and a lookup by the wrong one of
    // the two finds nothing. The new player is not ready and is human unless isAI says otherwise.
    void addPlayer(std::uint32_t number, const std::string& name, std::int32_t team = 0, bool isAI = false)
    {
        NetMsgPlayerCreated created;
        created.number = number;
        created.playerId = 100 + number;
        created.name = utf8ToUtf16(name);
        created.description.team = team;
        created.description.isAI = isAI;
        inject(created);
    }
    // Needs no player record with that number: the tests also use it to name a player the client
    // does not hold.
    void setOwnNumber(std::uint32_t number)
    {
        NetMsgPlayerId own;
        own.number = number;
        inject(own);
    }
    // The second argument is the number of packets the cycle is said to hold, not how many were
    // relayed. With a higher number than the client holds, the cycle stays unready.
    void closeCycle(std::uint32_t cycle, std::uint32_t packets) { inject(cycleEnd(cycle, packets)); }
    // command() has no parameter for the position, so it is set afterwards. The tag is the single
    // payload byte by which a test recognises the command when it runs; the default kind shows up
    // in the client log as DataType 3.
    void relay(std::uint32_t cycle, std::int32_t pos, std::uint8_t tag, std::uint16_t kind = 3)
    {
        NetDataPacket packet = command(cycle, kind, tag);
        packet.pos = pos;
        inject(packet);
    }
    void startPlaying()
    {
        inject(NetMsgStartPlaying());
    }
    // Runs the current cycle as the tactical level does; false when not ready.
    bool runCycle()
    {
        // Both conditions are asked first, so an incomplete cycle is neither processed nor
        // counted. endCycle moves the current cycle on and must follow processMessages, because
        // the listener stamps a command with the cycle that is current while it runs.
        if (!client.isPlaying() || !client.isCycleReady())
            return false;
        client.processMessages();
        client.endCycle();
        return true;
    }
    std::vector<RanCommand> ran()
    {
        // The copy is made under the recorder's lock, so the test can go through it while the
        // listener is free to record more.
        return listener.read<std::vector<RanCommand>>([&] { return listener.ran; });
    }
    // Lines the host can repeat are logged once a second at most: each case
    // of a table comes a second after the one before.
    void aSecondLater() { ticks += 1000; }

    std::atomic<std::uint32_t> ticks{0};
    // Both log captures stand before the client, so they exist when it is built and are still
    // there for lines written while it is destroyed.
    LogLines log;
    EngineLogs logs;
    // Outlives the client, whose threads may be telling it something until
    // the client's destructor has returned.
    RecordingListener listener{&client};
    // Declared last, so it is built last and destroyed first. The listener above has already taken
    // its address, which is allowed as long as it only stores the pointer until the client exists.
    NetClient client;
};

using NetClientCycles = NetClientFixture;
using NetClientPlayers = NetClientFixture;
using NetClientTrail = NetClientFixture;
}

// The ends of cycles 0 and 1 are delivered before play starts, so the start of play is what the
// first runCycle lacks. Cycle 2 has no end yet, and asking whether it is ready must answer false
// without logging an error.
TEST_F(NetClientCycles, firstTwoCyclesRunAtOnceAndTheThirdWaitsForTheServer)
{
    closeCycle(0, 0);
    closeCycle(1, 0);
    EXPECT_FALSE(runCycle()) << "cycles wait for the start of play";
    startPlaying();
    EXPECT_TRUE(runCycle());
    EXPECT_TRUE(runCycle());
    EXPECT_EQ(2, client.getCurrentCycle());
    EXPECT_FALSE(client.isCycleReady());
    EXPECT_FALSE(log.contains("Cannot find messages"));
    closeCycle(2, 0);
    EXPECT_TRUE(runCycle());
    EXPECT_TRUE(ran().empty());
}

// Packets arrive as 7002, 1, 5 and must run as 1, 5, 7002, giving tags 10, 20, 30. The positions
// have wide gaps, so readiness can only rest on the count of three, not on an unbroken sequence.
TEST_F(NetClientCycles, cycleRunsOnlyWithAllItsPacketsAndInAscendingPos)
{
    startPlaying();
    closeCycle(0, 3);
    relay(0, 7002, 30);
    relay(0, 1, 10);
    EXPECT_FALSE(client.isCycleReady()) << "one packet of the three is missing";
    relay(0, 5, 20);
    ASSERT_TRUE(runCycle());
    std::vector<std::uint8_t> tags;
    for (const RanCommand& each : ran())
    {
        EXPECT_EQ(0, each.cycle);
        tags.push_back(each.bytes.at(0));
    }
    EXPECT_EQ((std::vector<std::uint8_t>{10, 20, 30}), tags);
}

// After five empty cycles the current one is 5, and the packet for 7 comes two cycles early and
// before that cycle's end. Cycles 5 and 6 must run without handing it over; the third run delivers
// it.
TEST_F(NetClientCycles, packetsOfALaterCycleWaitForIt)
{
    startPlaying();
    for (std::uint32_t cycle = 0; cycle < 5; ++cycle)
    {
        closeCycle(cycle, 0);
        ASSERT_TRUE(runCycle());
    }
    relay(7, 0, 77);
    closeCycle(5, 0);
    closeCycle(6, 0);
    closeCycle(7, 1);
    ASSERT_TRUE(runCycle());
    ASSERT_TRUE(runCycle());
    EXPECT_TRUE(ran().empty());
    ASSERT_TRUE(runCycle());
    ASSERT_EQ(1u, ran().size());
    EXPECT_EQ(7, ran()[0].cycle);
    EXPECT_EQ(77, ran()[0].bytes.at(0));
}

// With cycle 0 done the current cycle is 1, so the kept range goes from 1 to 1 + MAX_CYCLES_AHEAD,
// both ends included.
TEST_F(NetClientCycles, packetsOutsideTheKeptCyclesAreDroppedWithALogLine)
{
    startPlaying();
    closeCycle(0, 0);
    ASSERT_TRUE(runCycle());
    struct Case
    {
        const char* name;
        std::uint32_t cycle;
        bool kept;
    };
    // The table takes both edges of the range and the first cycle beyond either one. 0xFFFFFFF0
    // would be -16 as a signed number; it must be refused and logged as 4294967280.
    const Case cases[] = {
        {"the current cycle", 1, true},
        {"the last cycle kept", 1 + NetClient::MAX_CYCLES_AHEAD, true},
        {"one cycle too far", 2 + NetClient::MAX_CYCLES_AHEAD, false},
        {"far beyond", 0xFFFFFFF0u, false},
        {"a cycle already run", 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        aSecondLater();
        log.clear();
        logs.clear();
        relay(c.cycle, 0, 1);
        EXPECT_EQ(!c.kept, log.contains("Packet for cycle " + std::to_string(c.cycle) + " dropped"));
        EXPECT_EQ(c.kept, logs.hasClientLine("Client: receiveDataPacket. Cycle: " + std::to_string(c.cycle) +
                                             " Pos: 0 DataType: 3"));
    }
    // The client goes on: the next cycle still runs.
    closeCycle(1, 1);
    // The one packet announced for cycle 1 is the one kept from the first case, so a dropped
    // packet counted by mistake would show here.
    EXPECT_TRUE(runCycle());
}

// The first packet already makes the cycle ready, yet until the cycle runs the second still takes
// its place. One command runs, with tag 2, so the replacement does not add to the count.
TEST_F(NetClientCycles, samePosTwiceKeepsTheLaterPacket)
{
    startPlaying();
    closeCycle(0, 1);
    relay(0, 4, 1);
    relay(0, 4, 2);
    EXPECT_TRUE(log.contains("Already have message with this pos: 4"));
    EXPECT_TRUE(logs.hasClientLine("Client: Already have message with this pos: 4"));
    ASSERT_TRUE(runCycle());
    ASSERT_EQ(1u, ran().size());
    EXPECT_EQ(2, ran()[0].bytes.at(0));
}

// send writes the position into the caller's packet, counting 0, 1, 2. The logged cycle is two
// above the packet's own, 5 giving 7 and 6 giving 8, while endCycle logs the client's current
// cycle, here 0. The whole log is compared, so an extra line or another order fails too.
TEST_F(NetClientCycles, sendsNumberPacketsPerCycleAndEndCycleCountsThem)
{
    for (std::uint8_t tag = 0; tag < 3; ++tag)
    {
        NetDataPacket packet = command(5, 9, tag);
        client.send(packet);
        EXPECT_EQ(tag, packet.pos);
    }
    client.endCycle();
    NetDataPacket next = command(6, 9, 0);
    client.send(next);
    EXPECT_EQ(0, next.pos) << "numbering starts again in the next cycle";
    const std::vector<std::string> expected = {
        "Client: send. Cycle: 7 DataType: 9 Pos: 0 Count: 1",
        "Client: send. Cycle: 7 DataType: 9 Pos: 1 Count: 2",
        "Client: send. Cycle: 7 DataType: 9 Pos: 2 Count: 3",
        "Client: endCycle. Cycle: 0 CountMessages: 3",
        "Client: send. Count: 3",
        "Client: send. Cycle: 8 DataType: 9 Pos: 0 Count: 1",
    };
    EXPECT_EQ(expected, logs.clientLines());
    // Not connected: every send failed, and said so.
    NetClientError error;
    client.getError(error);
    EXPECT_EQ(NetClient::ERROR_SEND, error.code);
    EXPECT_EQ("Cannot send data - NETERR_NOTACTIVE", error.text);
}

// The line is written before play starts and with none of the four packets received.
TEST_F(NetClientTrail, endOfServerCycleIsLogged)
{
    closeCycle(12, 4);
    EXPECT_EQ((std::vector<std::string>{"Client: !!!!!!!!!!! endServerCycle. Cycle: 12 Messages: 4"}),
              logs.clientLines());
}

TEST_F(NetClientTrail, malformedAndUnhandledBlocksAreLoggedByTypeAndTheClientGoesOn)
{
    struct Case
    {
        const char* name;
        Bytes block;
        std::string line;
    };
    const std::string restoreFailed =
        "WARNING: In function NetClient::receive: NetMessageFactory failed to restore message from buffer. "
        "Message type ID: ";
    const std::string unhandled = "ERROR: In function NetClient::receive: Ooops... Message has received, but client "
                                  "doesn't know how to handle it. Message ID = ";
    // The type is the first two bytes, low byte first: 63 00 is 99 and 10 00 is 16. A block of one
    // byte has no full type and is reported as 0, with the restore line and not the unhandled line
    // that a well-formed type 0 gets below.
    std::vector<Case> cases = {
        {"too short for a type", hexBytes("01"), restoreFailed + "0"},
        {"unknown type", hexBytes("63 00"), restoreFailed + "99"},
        {"packet cut short", hexBytes("10 00 05"), restoreFailed + "16"},
    };
    // Well-formed messages only the server reads, and type 0.
    for (std::uint16_t type : {0, 6, 9, 13, 14})
        cases.push_back({"unhandled", encodeMessage(*createNetMessage(type)), unhandled + std::to_string(type)});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        aSecondLater();
        log.clear();
        client.onReceive(c.block.data(), c.block.size());
        // Comparing the full list also proves that a block causes one line and no second
        // complaint.
        EXPECT_EQ((std::vector<std::string>{c.line}), log.lines());
    }
    addPlayer(0, "Host");
    EXPECT_EQ(1u, client.getPlayerCount());
}

// Added as 3, 0, 2, the players stand as Host, Second, Third at places 0, 1, 2. getPlayer and
// isHumanPlayer take the place, and a place past the end gives null.
TEST_F(NetClientPlayers, playersAreKeptInAscendingNumber)
{
    addPlayer(3, "Third", 1, true);
    addPlayer(0, "Host");
    addPlayer(2, "Second");
    ASSERT_EQ(3u, client.getPlayerCount());
    EXPECT_EQ(2u, client.getHumanPlayerCount());
    EXPECT_EQ(u"Host", client.getPlayer(0)->name);
    EXPECT_EQ(u"Third", client.getPlayer(2)->name);
    EXPECT_EQ(nullptr, client.getPlayer(3));
    EXPECT_FALSE(client.isHumanPlayer(2));
    EXPECT_TRUE(client.isHumanPlayer(1));
    EXPECT_EQ(1u, client.getPlayerIndex(*client.getPlayer(1)));

    NetMsgPlayerRemoved removed;
    // Here 2 is a player number, so Second goes, who stood at place 1, and not Third at place 2.
    // The listener is told the number as well.
    removed.number = 2;
    inject(removed);
    EXPECT_EQ(2u, client.getPlayerCount());
    EXPECT_EQ((std::vector<std::uint32_t>{2}), listener.read<std::vector<std::uint32_t>>([&] { return listener.removed; }));
}

TEST_F(NetClientPlayers, localPlayerIndexFollowsTheGameType)
{
    struct Case
    {
        const char* name;
        int gameType;
        std::uint32_t own;
        std::size_t expected;
    };
    // The numbers 0, 2, 3 leave out 1, so number and place differ from the second player on. In a
    // cooperative game the index is the number itself, 2 for number 2; in the other two types it
    // is the place in the list, 1 for number 2 and 2 for number 3.
    const Case cases[] = {
        {"cooperative, number 2", NGT_COOPERATIVE, 2, 2},
        {"cooperative, number 0", NGT_COOPERATIVE, 0, 0},
        {"simulator, number 2", NGT_SIMULATOR, 2, 1},
        {"planner, number 3", NGT_PLANNER, 3, 2},
    };
    addPlayer(0, "Host");
    addPlayer(2, "Second");
    addPlayer(3, "Third");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetMsgGameDescription description;
        description.description.setGameType(c.gameType);
        inject(description);
        setOwnNumber(c.own);
        EXPECT_EQ(c.expected, client.getLocalPlayerIndex());
        // The record itself is found by number whatever the game type, even where the index
        // differs from its place.
        EXPECT_EQ(c.own, client.getLocalPlayer()->number);
    }
}

TEST_F(NetClientPlayers, localPlayerIndexWithoutOwnRecordThrowsOnTheCallersThread)
{
    addPlayer(0, "Host");
    setOwnNumber(5);
    OgreExt::ScopedSilentMode silent;
    // A plain try block is used because the exception's number and text are checked, not just its
    // type.
    try
    {
        client.getLocalPlayerIndex();
        FAIL() << "no exception";
    }
    catch (const OgreExt::Exception& error)
    {
        EXPECT_EQ(9, error.getNumber());
        EXPECT_NE(std::string::npos, error.getDescription().find("Player is not found!"));
    }
    // In the same state the record lookup answers null where the index lookup throws, so callers
    // must handle the two differently.
    EXPECT_EQ(nullptr, client.getLocalPlayer());
}

TEST_F(NetClientPlayers, secondCreationReplacesTheRecordAndItsDescription)
{
    addPlayer(1, "First", 4);
    // Held across the second creation to show that a new record is put in place and the old one is
    // not altered.
    const NetPlayerInfoRef before = client.getPlayer(0);
    addPlayer(1, "Renamed", 6);
    ASSERT_EQ(1u, client.getPlayerCount());
    EXPECT_EQ(u"Renamed", client.getPlayer(0)->name);
    EXPECT_EQ(6, client.getPlayer(0)->description.team);
    EXPECT_EQ(u"First", before->name) << "a holder of the old record keeps it unchanged";
}

// The first chat names number 4, which no player has. Only the second may reach the listener, so
// the recorded list holds one entry.
TEST_F(NetClientPlayers, chatFromAnUnknownSenderIsLoggedAndToldToNoOne)
{
    addPlayer(0, "Host");
    NetMsgChat chat;
    chat.number = 4;
    chat.text = u"who am I";
    inject(chat);
    EXPECT_TRUE(log.contains("Can't find player!"));
    chat.number = 0;
    chat.text = u"hello";
    inject(chat);
    using Chats = std::vector<std::pair<std::uint32_t, StringW>>;
    EXPECT_EQ((Chats{{0, u"hello"}}), listener.read<Chats>([&] { return listener.chats; }));
}

TEST_F(NetClientPlayers, descriptionChangesUntilPlayStarts)
{
    addPlayer(0, "Host", 0);
    addPlayer(1, "Second", 1);
    NetMsgPlayerDescription change;
    change.number = 1;
    change.description.team = 5;
    change.version = 8;
    inject(change);
    EXPECT_EQ(5, client.getPlayer(1)->description.team);

    // An unknown number is logged and dropped; the client goes on.
    change.number = 6;
    inject(change);
    EXPECT_TRUE(log.contains("No player with number 6; description dropped"));

    // From here a change for a known player is ignored as well: team stays 5 although 7 is sent.
    // The listener's list must hold only the one accepted change, not the unknown number or the
    // late one.
    startPlaying();
    change.number = 1;
    change.description.team = 7;
    inject(change);
    EXPECT_EQ(5, client.getPlayer(1)->description.team);
    using Changes = std::vector<std::pair<std::uint32_t, std::int32_t>>;
    EXPECT_EQ((Changes{{1, 5}}), listener.read<Changes>([&] { return listener.descriptions; }));
}

// Number 2 stands at place 1, so the ready flag and the ping of 40 must turn up there. Starting
// the game sets the seed but not isPlaying, which takes the separate start-playing message. The
// ping for number 5 has no player and is passed over, and the host, not named in the list, keeps
// 0.
TEST_F(NetClientPlayers, readyFlagsSeedAndPings)
{
    addPlayer(0, "Host");
    addPlayer(2, "Second");
    NetMsgPlayerReady ready;
    ready.number = 2;
    ready.ready = true;
    inject(ready);
    EXPECT_TRUE(client.getPlayer(1)->ready);
    EXPECT_FALSE(client.getPlayer(0)->ready);

    NetMsgStartGame start;
    start.seed = 0xDEADBEEF;
    inject(start);
    EXPECT_TRUE(client.isStarted());
    EXPECT_FALSE(client.isPlaying());
    EXPECT_EQ(0xDEADBEEFu, client.getSeed());

    NetMsgPing ping;
    ping.pings = {{2, 40}, {5, 90}};
    ping.tick = 1234;
    inject(ping);
    EXPECT_EQ(0u, client.getPlayer(0)->ping);
    EXPECT_EQ(40u, client.getPlayer(1)->ping);
}

TEST_F(NetClientCycles, aCycleKeepsAtMostItsPlayersShareOfPackets)
{
    addPlayer(0, "Anna");
    addPlayer(1, "Bert");
    startPlaying();
    // The bound grows with the players known to the client, here two shares.
    const std::size_t most = 2 * NetClient::MAX_PACKETS_PER_PLAYER;
    // Ten positions more than fit are sent, so the last ten are dropped. The tag wraps at 256,
    // which does no harm as only the tag at position 0 is checked.
    for (std::size_t pos = 0; pos < most + 10; ++pos)
        relay(0, static_cast<std::int32_t>(pos), static_cast<std::uint8_t>(pos));
    EXPECT_TRUE(log.contains("Packet for cycle 0 dropped: the cycle holds " + std::to_string(most) + " packets"));
    // A position already held is still replaced at the bound.
    relay(0, 0, 99);
    // The cycle is closed with exactly the bound, so it runs only if the dropped packets and the
    // replacement left the count there. Position 0 sorts first, which is why front() must carry
    // 99.
    closeCycle(0, static_cast<std::uint32_t>(most));
    ASSERT_TRUE(runCycle());
    const std::vector<RanCommand> commands = ran();
    ASSERT_EQ(most, commands.size());
    EXPECT_EQ(99, commands.front().bytes.at(0));
}

// A creation outside the game is refused before its forces are read: they
// name a file, which reading them would refuse with a line of its own.
TEST_F(NetClientPlayers, onlyNumbersOfTheGameMakePlayers)
{
    struct Case { std::uint32_t number; bool made; };
    // The last number allowed is NET_MAX_PLAYERS - 1; the cases stand on both sides of that edge
    // and at the top of the unsigned range.
    const Case cases[] = {{0, true}, {NET_MAX_PLAYERS - 1, true}, {NET_MAX_PLAYERS, false}, {100000, false},
                          {0xFFFFFFFFu, false}};
    const Bytes withForces = descriptionBlockWithForcesText(
        NMT_PLAYER_CREATED, "<root><object name=\"F\"><include file=\"x.xml\"/></object></root>");
    std::size_t count = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.number);
        aSecondLater();
        log.clear();
        addPlayer(c.number, "P");
        // Grows only for numbers that make a player, so a refused one must leave the client's
        // count as it was.
        count += c.made ? 1 : 0;
        EXPECT_EQ(count, client.getPlayerCount());
        EXPECT_EQ(!c.made, log.contains("Player number " + std::to_string(c.number) + " is outside the game"));
        // The same number with forces: the block's number is its first field.
        Bytes block(withForces.begin(), withForces.begin() + 2);
        // An encoded number can take more than one byte, so it cannot be patched in place. The
        // block is rebuilt from the two type bytes, the new number and the rest from offset 3,
        // behind the one-byte number it came with.
        Bytes number(NetVarIntField::sizeOf(c.number));
        NetVarIntField::encode(number.data(), c.number);
        block = concat(concat(block, number), Bytes(withForces.begin() + 3, withForces.end()));
        log.clear();
        client.onReceive(block.data(), block.size());
        EXPECT_EQ(count, client.getPlayerCount());
        // The forces line must appear just for numbers in the game; for the others its absence
        // shows that the number was checked first. The log was cleared before, so lines of the
        // plain creation do not count.
        EXPECT_EQ(c.made, log.contains("forces text names a file to include"));
    }
}

// The forces name a file, which reading them refuses with a line of its own:
// once play has started the description is dropped before it is read.
TEST_F(NetClientPlayers, descriptionAfterTheStartIsDroppedBeforeItsForcesAreRead)
{
    addPlayer(0, "Anna");
    const Bytes block = descriptionBlockWithForcesText(
        NMT_PLAYER_DESCRIPTION, "<root><object name=\"F\"><include file=\"x.xml\"/></object></root>");
    // The lobby pass must come first, since the client stays in play once startPlaying has run.
    for (const bool playing : {false, true})
    {
        SCOPED_TRACE(playing ? "playing" : "in the lobby");
        if (playing)
            startPlaying();
        log.clear();
        client.onReceive(block.data(), block.size());
        EXPECT_EQ(!playing, log.contains("forces text names a file to include"));
        EXPECT_EQ(playing, log.contains("dropped unread"));
    }
}
