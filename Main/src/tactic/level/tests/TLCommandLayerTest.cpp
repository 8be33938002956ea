/*
 * Checks the path of a tactical command through TLCommandLayer. On the sending side a writer fills
 * a chunk, and the row's routes together with the host's state decide whether the command runs
 * here, goes out as a packet or is let go. On the receiving side the row's decoder reads the chunk
 * first and returns an action, which runs only if the reading succeeded; otherwise the command is
 * dropped with a logged reason. A fake host supplies the state and keeps the packets, a log sink
 * keeps the lines, and the last test puts the interface's own rows on the same layer.
 */
#include "TLCommandLayer.h"

#include "Log.h"
#include "NetDataPacket.h"
#include "TLInterfaceCommands.h"
#include "TLMovementMenu.h"
#include "TLUIPanelRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Takes the place of the global log sink for as long as it lives and then puts the earlier one
// back, so several of these must end in the reverse order of their making.
class CommandLogLines : public LogSink
{
public:
    // The earlier sink is fetched in the initialiser, before the body replaces it; the other way
    // round the object would later restore itself.
    CommandLogLines() : mPrevious(getLogSink()) { setLogSink(this); }
    ~CommandLogLines() override { setLogSink(mPrevious); }
    void write(const std::string& line, int level) override { lines.emplace_back(line, level); }
    // Matches any part of a line; level 0 accepts a line of whatever level.
    bool has(const std::string& text, int level = 0) const
    {
        for (const auto& [line, lineLevel] : lines)
            if (line.find(text) != std::string::npos && (level == 0 || level == lineLevel))
                return true;
        return false;
    }
    std::vector<std::pair<std::string, int>> lines;

private:
    LogSink* mPrevious;
};

// The name and number in the form that opens the layer's messages about a command, such as
// "nmdtActionPanel (kind 5)".
std::string commandKindText(std::uint16_t kind)
{
    return std::string(TLCommandLayer::getKindName(kind)) + " (kind " + std::to_string(kind) + ")";
}

// Answers the layer's questions from plain fields, so a test can change the program's state
// between two calls.
class FakeCommandHost : public TLCommandHost
{
public:
    bool hasNetClient() const override { return client; }
    bool isHost() const override { return host; }
    bool isMainMenuActive() const override { return mainMenu; }
    bool isDeactivated() const override { return deactivated; }
    bool isNetworkLogging() const override { return logging; }
    std::int32_t getCurrentCycle() const override { return cycle; }
    // The packet comes by reference, so a copy is kept for the checks made after the call has
    // returned.
    void send(NetDataPacket& packet) override { sent.push_back(std::make_shared<NetDataPacket>(packet)); }

    bool client = false;
    bool host = false;
    bool mainMenu = false;
    bool deactivated = false;
    bool logging = false;
    std::int32_t cycle = 0;
    std::vector<std::shared_ptr<NetDataPacket>> sent;
};

// A layer whose rows record what they ran: the kind, the player byte and
// one 32-bit field.
class TLCommandLayerTest : public testing::Test
{
protected:
    struct Run
    {
        std::uint16_t kind;
        int player;
        std::int32_t value;
    };

    // The decoder does the reading and the returned action does the recording, so an entry in runs
    // proves that the action ran and not just that the payload was read. The text the action
    // returns is what the log may show. A failed ASSERT_TRUE leaves only this helper, not the test
    // that called it.
    void addRow(std::uint16_t kind, unsigned routes)
    {
        ASSERT_TRUE(layer.registerRow(kind, routes, [this, kind](TLCommandReader& in) {
            const int player = in.getPlayer();
            const auto value = in.read<std::int32_t>();
            return TLCommandAction([this, kind, player, value] {
                runs.push_back({kind, player, value});
                return "ran " + std::to_string(value);
            });
        }));
    }
    void send(std::uint16_t kind, std::uint8_t player, std::int32_t value)
    {
        layer.send(kind, player, [value](TLCommandWriter& out) { out.write(value); });
    }
    // The first four bytes read as the int32 7, the value the receiving tests expect. The pattern
    // has eight bytes, so no more than 8 may be asked for.
    static NetDataChunk chunkOf(std::uint8_t player, std::size_t bytes)
    {
        NetDataChunk chunk;
        chunk.player = player;
        const std::uint8_t pattern[8] = {7, 0, 0, 0, 9, 9, 9, 9};
        chunk.putData(chunk.data, pattern, bytes);
        return chunk;
    }

    // The order of these members counts: the layer is built on the host and goes before it, and
    // the log goes last, so it is still listening while the layer is taken down.
    CommandLogLines log;
    FakeCommandHost host;
    TLCommandLayer layer{host};
    std::vector<Run> runs;
};
}

TEST_F(TLCommandLayerTest, senderRuleChoosesBetweenRunningSendingAndNothing)
{
    enum Outcome { RUNS, SENT, NOTHING };
    struct Case
    {
        const char* name;
        std::uint16_t kind;
        unsigned routes;
        bool client, host, mainMenu, deactivated;
        Outcome outcome;
    };
    // Kind 13 is host-only: with a client it goes out from the host and is let go elsewhere, but
    // single play and the main menu run it here. Being deactivated changes this only for a row
    // that asks to be kept local, and the last two routes override the main menu's rule, one by
    // sending and the other by doing nothing.
    const Case cases[] = {
        {"single play", 15, TLCR_PLAIN, false, false, false, false, RUNS},
        {"single play, host-only kind", 13, TLCR_PLAIN, false, false, false, false, RUNS},
        {"network", 15, TLCR_PLAIN, true, false, false, false, SENT},
        {"main menu", 15, TLCR_PLAIN, true, false, true, false, RUNS},
        {"main menu, host-only kind", 13, TLCR_PLAIN, true, false, true, false, RUNS},
        {"host-only kind on the host", 13, TLCR_PLAIN, true, true, false, false, SENT},
        {"host-only kind elsewhere", 13, TLCR_PLAIN, true, false, false, false, NOTHING},
        {"deactivated, plain row", 13, TLCR_PLAIN, true, false, false, true, NOTHING},
        {"deactivated, kept local", 10, TLCR_LOCAL_WHILE_DEACTIVATED, true, false, false, true, RUNS},
        {"kept local only when deactivated", 10, TLCR_LOCAL_WHILE_DEACTIVATED, true, true, false, false, SENT},
        {"any client, main menu", 6, TLCR_NETWORK_WITH_ANY_CLIENT, true, false, true, false, SENT},
        {"network only, single play", 33, TLCR_NETWORK_ONLY, false, false, false, false, NOTHING},
        {"network only, main menu", 33, TLCR_NETWORK_ONLY, true, false, true, false, NOTHING},
        {"network only, network", 33, TLCR_NETWORK_ONLY, true, false, false, false, SENT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A kind takes one row, and several cases share kinds 13, 15, 10 and 33, so each case
        // needs a layer of its own.
        TLCommandLayer fresh(host);
        runs.clear();
        host.sent.clear();
        log.lines.clear();
        host.client = c.client;
        host.host = c.host;
        host.mainMenu = c.mainMenu;
        host.deactivated = c.deactivated;
        // Logging is on so that the empty log at the end means something; with it off a command's
        // text would be missing anyway.
        host.logging = true;
        host.cycle = 41;
        ASSERT_TRUE(fresh.registerRow(c.kind, c.routes, [this, &c](TLCommandReader& in) {
            const int player = in.getPlayer();
            const auto value = in.read<std::int32_t>();
            return TLCommandAction([this, &c, player, value] {
                runs.push_back({c.kind, player, value});
                return std::string("ran");
            });
        }));
        fresh.send(c.kind, 2, [](TLCommandWriter& out) { out.write(std::int32_t(77)); });
        // Both counts are checked for each outcome, so a command that was sent must not have run
        // here as well, and one that was let go leaves neither trace.
        ASSERT_EQ(c.outcome == RUNS ? 1u : 0u, runs.size());
        ASSERT_EQ(c.outcome == SENT ? 1u : 0u, host.sent.size());
        if (c.outcome == RUNS)
        {
            EXPECT_EQ(2, runs[0].player);
            EXPECT_EQ(77, runs[0].value);
        }
        if (c.outcome == SENT)
        {
            EXPECT_EQ(41u, host.sent[0]->cycle);
            EXPECT_EQ(c.kind, host.sent[0]->kind);
            EXPECT_EQ(2, host.sent[0]->chunk.player);
            // Four bytes are the int32 alone: the player travels in the chunk's own field, not in
            // its data.
            EXPECT_EQ(4, host.sent[0]->chunk.size);
        }
        // Running at once is not a received command: nothing to log.
        EXPECT_TRUE(log.lines.empty());
    }
}

TEST_F(TLCommandLayerTest, onlyAssignedKindsTakeOneRowEach)
{
    const auto decoder = [](TLCommandReader&) { return TLCommandAction(); };
    EXPECT_FALSE(layer.registerRow(3, TLCR_PLAIN, decoder));
    EXPECT_FALSE(layer.registerRow(36, TLCR_PLAIN, decoder));
    // A refused row must not take the place: kind 7 without a decoder fails, and the next call can
    // still register it.
    EXPECT_FALSE(layer.registerRow(7, TLCR_PLAIN, nullptr));
    EXPECT_TRUE(layer.registerRow(7, TLCR_PLAIN, decoder));
    EXPECT_FALSE(layer.registerRow(7, TLCR_PLAIN, decoder));
    EXPECT_TRUE(log.has("Kind 3 is not a tactical command", 3));
    EXPECT_TRUE(log.has("nmdtActionPanelOnDistance (kind 7) has a row already", 3));
    EXPECT_TRUE(layer.hasRow(7));
    EXPECT_FALSE(layer.hasRow(3));
}

TEST_F(TLCommandLayerTest, kindsWithoutARowAreLoggedAsUnknownAndChangeNothing)
{
    addRow(15, TLCR_PLAIN);
    host.client = true;
    // Kind 7 is assigned but has no row here, and must be treated like the numbers that are not
    // assigned at all. The log is not emptied between rounds and is searched for parts of lines,
    // so 3 has to come before 36, whose message also contains the one for 3.
    for (std::uint16_t kind : {3, 7, 36, 65535})
    {
        SCOPED_TRACE(kind);
        layer.receive(kind, chunkOf(0, 4));
        EXPECT_TRUE(log.has("ERROR: In function TacticLevelModule::onDataReceived: !!!!! Unknown net message type: " +
                            std::to_string(kind)));
    }
    EXPECT_TRUE(runs.empty());
}

// The logging switch decides only about the text: the command runs either way.
TEST_F(TLCommandLayerTest, aReceivedCommandLogsItsTextOnlyWithNetworkLogging)
{
    addRow(15, TLCR_PLAIN);
    host.client = true;
    layer.receive(15, chunkOf(4, 4));
    ASSERT_EQ(1u, runs.size());
    EXPECT_EQ(4, runs[0].player);
    EXPECT_EQ(7, runs[0].value);
    EXPECT_FALSE(log.has("ran 7"));
    host.logging = true;
    layer.receive(15, chunkOf(4, 4));
    EXPECT_TRUE(log.has("ran 7", 2));
}

TEST_F(TLCommandLayerTest, aPayloadThatRunsShortOrIsRejectedIsDroppedWhole)
{
    // The rows read an int32, then a string; the string's count says more
    // than the payload holds in the second case.
    std::vector<std::string> ran;
    ASSERT_TRUE(layer.registerRow(11, TLCR_PLAIN, [&ran](TLCommandReader& in) {
        const auto number = in.read<std::int32_t>();
        const std::string name = in.readString();
        if (number < 0)
            in.reject("negative number");
        return TLCommandAction([&ran, name] {
            ran.push_back(name);
            return std::string();
        });
    }));
    host.client = true;
    host.cycle = 12;
    struct Case { const char* name; std::vector<std::uint8_t> payload; const char* fault; };
    // Numbers lie low byte first. The second payload holds the int32 1 and a count of 9 with two
    // characters behind it; the third claims 65535 characters. The last is complete, -1 and the
    // string "a", so only the row's own rule can refuse it.
    const Case cases[] = {
        {"two bytes", {1, 0}, "its payload is short"},
        {"count past the payload", {1, 0, 0, 0, 9, 0, 'a', 'b'}, "its payload is short"},
        {"count past the chunk", {1, 0, 0, 0, 0xff, 0xff, 'a'}, "its payload is short"},
        {"rejected", {0xff, 0xff, 0xff, 0xff, 1, 0, 'a'}, "negative number"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        NetDataChunk chunk;
        chunk.player = 1;
        chunk.putData(chunk.data, c.payload.data(), c.payload.size());
        layer.receive(11, chunk);
        EXPECT_TRUE(ran.empty());
        EXPECT_TRUE(log.has("nmdtSendUnitsToPoint (kind 11) of player 1 in cycle 12 dropped: " + std::string(c.fault), 3));
    }
    // The row still works after four drops, and ran holds nothing but this one name.
    NetDataChunk whole;
    TLCommandWriter(whole).write(std::int32_t(5)).writeString("ok");
    layer.receive(11, whole);
    EXPECT_EQ(std::vector<std::string>{"ok"}, ran);
}

TEST_F(TLCommandLayerTest, aReaderRunningPastTheChunkDropsTheCommandInsteadOfEndingTheCycle)
{
    // An executor of another subsystem that reads the chunk itself.
    ASSERT_TRUE(layer.registerRow(5, TLCR_PLAIN, [](TLCommandReader& in) {
        std::uint8_t byte = 0;
        // The address is the end of the chunk's data, so even a single byte lies past it. The
        // reader object is bypassed here, so the layer has to catch the overflow itself and turn
        // it into a drop.
        in.getChunk().getValue(in.getChunk().data + NetDataChunk::MAX_DATA, byte);
        return TLCommandAction([] { return std::string("never"); });
    }));
    addRow(15, TLCR_PLAIN);
    host.client = true;
    host.logging = true;
    EXPECT_NO_THROW(layer.receive(5, chunkOf(0, 4)));
    EXPECT_TRUE(log.has("nmdtActionPanel (kind 5) of player 0 in cycle 0 dropped: Buffer overflow!!!", 3));
    EXPECT_FALSE(log.has("never"));
    // The next command still runs, which shows that the failure ended one command and not the
    // receiving.
    layer.receive(15, chunkOf(0, 4));
    EXPECT_EQ(1u, runs.size());
}

TEST_F(TLCommandLayerTest, aCommandTooLongForAChunkIsNeitherSentNorRun)
{
    addRow(15, TLCR_PLAIN);
    for (bool client : {false, true})
    {
        SCOPED_TRACE(client);
        host.client = client;
        // The characters alone fill the chunk, and the string's count comes on top. Writing
        // happens before the route matters, so the result is the same with and without a client.
        layer.send(15, 0, [](TLCommandWriter& out) { out.writeString(std::string(NetDataChunk::MAX_DATA, 'x')); });
        EXPECT_TRUE(runs.empty());
        EXPECT_TRUE(host.sent.empty());
        EXPECT_TRUE(log.has("nmdtSetPlayerUnit (kind 15) not given: Buffer overflow!!!", 3));
    }
}

TEST_F(TLCommandLayerTest, theServerChecksHostOnlyKindsAndSenderPlayerBytes)
{
    // The sets are compared whole, so a kind added to or taken from either one has to be changed
    // here too. Kind 13 is in both.
    EXPECT_EQ((std::set<std::uint16_t>{10, 13, 34, 35}), TLCommandLayer::getHostOnlyKinds());
    std::set<std::uint16_t> sender;
    for (std::uint16_t kind : {4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 18, 19, 20, 22, 23, 24, 25, 26, 27, 28, 30, 31, 32, 33})
        sender.insert(kind);
    EXPECT_EQ(sender, TLCommandLayer::getSenderPlayerKinds());
    EXPECT_STREQ("nmdtSetPause", TLCommandLayer::getKindName(10));
    EXPECT_STREQ("nmdtAddDeath", TLCommandLayer::getKindName(35));
    // An unassigned kind gives an empty string and not null, which EXPECT_STREQ tells apart;
    // messages can therefore be built from it without a check.
    EXPECT_STREQ("", TLCommandLayer::getKindName(36));
}

// Making TLInterfaceCommands registers its five rows and makes it the current panel sender; the
// inner block ends its life so that the last line can see the sender withdrawn.
TEST(TLInterfaceCommandsTest, theInterfaceKindsFollowTheirRoutesAndDropHostileRecords)
{
    CommandLogLines log;
    FakeCommandHost host;
    TLCommandLayer layer(host);
    {
        TLInterfaceCommands commands(layer);
        EXPECT_EQ(TLUIPanelSender::get(), &commands);
        const std::uint16_t kinds[] = {5, 6, 7, 8, 14};
        for (std::uint16_t kind : kinds)
            EXPECT_TRUE(layer.hasRow(kind)) << kind;
        // The main menu's battle of a connected program: the stance still
        // goes out, byte for byte; the grid action stays on this machine.
        host.client = true;
        // Kind 6 goes out in spite of the main menu and kind 5 does not, so exactly one packet is
        // expected after both calls.
        host.mainMenu = true;
        NetDataChunk stance;
        TLUIPanelRecords::writeStance(stance, 1, 3);
        EXPECT_TRUE(commands.sendPanelCommand(6, stance));
        NetDataChunk action;
        TLUIActionRecord record;
        record.player = 1;
        record.action = "Stop";
        TLUIPanelRecords::write(action, record);
        EXPECT_TRUE(commands.sendPanelCommand(5, action));
        ASSERT_EQ(1u, host.sent.size());
        EXPECT_EQ(6, host.sent.front()->kind);
        EXPECT_EQ(1, host.sent.front()->chunk.player);
        // The sizes must agree before the bytes are compared, or memcmp could look beyond what was
        // written.
        ASSERT_EQ(stance.size, host.sent.front()->chunk.size);
        EXPECT_EQ(0, std::memcmp(stance.data, host.sent.front()->chunk.data, stance.size));
        // A peer's records that no sender writes: each is dropped with its
        // reason, and nothing is thrown.
        for (std::uint16_t kind : kinds)
        {
            NetDataChunk empty;
            empty.player = 1;
            EXPECT_NO_THROW(layer.receive(kind, empty));
            EXPECT_TRUE(log.has(commandKindText(kind) + " of player 1 in cycle 0 dropped: the payload ends early", 3))
                << kind;
        }
        // This record has its full length, so it passes the check that stopped the empty ones and
        // is dropped for its value alone.
        NetDataChunk notANumber;
        TLMovementMenu::writeCommand(notANumber, 1, std::numeric_limits<float>::quiet_NaN(), 4);
        layer.receive(14, notANumber);
        EXPECT_TRUE(log.has("nmdtMovementMenu (kind 14) of player 1 in cycle 0 dropped: its value is not a number", 3));
    }
    EXPECT_EQ(nullptr, TLUIPanelSender::get());
}
