/*
 * Plays a network game inside one process: a server, the host's client and two joiners, linked
 * over loopback. startGame brings the machines into the lobby; the tests then take them through
 * ready, loaded and playing, and runCycles gives them turns until each has finished its cycles.
 * Executed commands draw random numbers and make unique names from process-wide tables, so each
 * turn's command processing is bracketed by enterTables and leaveTables. The main test compares
 * the commands run and the debug trail across the machines to show that they stay in lock-step.
 */
#include "NetClientTestSupport.h"

#include "HostInitializer.h"
#include "NetDebugInfo.h"
#include "NetJoinConnector.h"
#include "OgreExt/Math.h"
#include "QMCC.h"

#include <deque>

using namespace clienttest;

namespace
{
// The cycle at which runCycles stops a machine, so cycles 0 to 49 are run. Commands given in 48
// and 49 would be due in 50 and 51 and are not run.
constexpr std::int32_t CYCLES = 50;
// The cycle in which the host gives three commands at once.
constexpr std::uint8_t BURST_CYCLE = 3;

// Lets NetDebugInfo write its trail. The main test installs it only for the dumps at its end; the
// client's own log lines are checked before that.
class LoggingOn : public NetDebugSwitch
{
public:
    bool isNetworkLogging() const override { return true; }
    bool isMainMenuActive() const override { return false; }
};

// Runs a command as a battle would: it draws from the synchronised random
// table and names a unit, as many times as the command says.
class ExecutingListener : public RecordingListener
{
public:
    using RecordingListener::RecordingListener;
    void onDataReceived(std::uint16_t kind, const NetDataChunk& chunk) override
    {
        RecordingListener::onDataReceived(kind, chunk);
        // The third byte is the command's index within its cycle, so index 0 draws once, 1 twice
        // and 2 three times; commands run in a different order or number thus change the tables. A
        // shorter chunk draws once, and a byte of 255 would wrap round to no draw.
        const std::uint8_t repeats = chunk.size > 2 ? static_cast<std::uint8_t>(chunk.data[2] + 1) : 1;
        for (std::uint8_t i = 0; i < repeats; ++i)
        {
            OgreExt::Math::UnitRandom();
            QMCC::makeUniqueName();
        }
    }
};

// One machine of the game: its client, what its listener saw, and its own
// lock-step tables.  The machines share a process, and so the engine's one
// random table and one name counter: each machine's are put in place for its
// turns and put aside after, so that each counts only what it ran itself.
struct Machine
{
    std::unique_ptr<NetClient> client;
    std::unique_ptr<ExecutingListener> listener;
    std::uint32_t number = 0;
    std::uint16_t randomPos = 0;
    int uniqueNames = 0;

    // Rebuilds the table from the client's seed and reaches the old position by repeating that
    // many draws. The client must therefore know its seed by now, and each call to this needs a
    // leaveTables() before another machine's turn.
    void enterTables() const
    {
        OgreExt::Math::buildRandTable(client->getSeed());
        for (std::uint32_t i = 0; i < randomPos; ++i)
            OgreExt::Math::UnitRandom();
        QMCC::makeUniqueName(uniqueNames);
    }
    void leaveTables()
    {
        randomPos = OgreExt::Math::GetRandomPos();
        // Here the call reads the name counter back into uniqueNames through its last argument.
        QMCC::makeUniqueName(QMCC::NEXT_NAME, true, &uniqueNames);
    }
};

// A host and two joiners in one process, on the loopback address: the host
// starts through HostInitializer, the joiners search by address and port and
// join through NetJoinConnector, as the front end does.
class NetClientLoopback : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Left to itself, a Machine would destroy its listener before its client, as members go in
        // reverse order. Dropping the client first keeps the listener alive for whatever the
        // client still tells it.
        for (Machine& machine : machines)
            machine.client.reset();
        server.reset();
    }

    Machine& addMachine()
    {
        machines.emplace_back();
        Machine& machine = machines.back();
        machine.client = std::make_unique<NetClient>();
        machine.listener = std::make_unique<ExecutingListener>(machine.client.get());
        machine.client->addListener(machine.listener.get());
        // All machines share this clock and no test here advances it.
        machine.client->setWaitClock(clock);
        machine.client->getSession().setSearchTiming(2, 50, 100);
        return machine;
    }
    void waitConnected(Machine& machine)
    {
        ASSERT_TRUE(machine.listener->waitFor([&] { return !machine.listener->connectResults.empty(); }));
        ASSERT_EQ(1, machine.listener->read<int>([&] { return machine.listener->connectResults[0]; }));
        // The result may be told before the client has its own player's entry, and the number is
        // taken from that entry.
        ASSERT_TRUE(eventually([&] { return machine.client->getLocalPlayer() != nullptr; }));
        machine.number = machine.client->getLocalPlayer()->number;
    }
    // A failed ASSERT only returns from this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. Each machine is connected before the next is added, which makes the
    // player numbers follow the order in machines: 0 for the host, then 1 and 2.
    void startGame()
    {
        server = std::make_unique<NetServer>(texts);
        Machine& host = addMachine();
        HostInitializer starter;
        starter.setup(u"Loopback game", 0, NGT_SIMULATOR, u"Host");
        ASSERT_TRUE(starter.restart());
        waitConnected(host);
        for (const char16_t* name : {u"Joiner one", u"Joiner two"})
        {
            Machine& joiner = addMachine();
            NetClientOptions options;
            // Reads the present options first, so that only the host name and port are changed.
            joiner.client->getClientOptions(options);
            options.hostName = u"127.0.0.1";
            options.port = server->getPort();
            joiner.client->setClientOptions(options);
            joiner.client->enumerateHosts();
            ASSERT_TRUE(eventually([&] { return joiner.client->getFoundHostCount() == 1; }));
            NetJoinConnector connector;
            connector.setup(0, server->getPort(), name);
            ASSERT_TRUE(connector.restart());
            waitConnected(joiner);
        }
    }
    // Messages reach each machine in their own time, so the whole pass is repeated until a single
    // pass finds the condition true on every machine.
    bool allSee(const std::function<bool(NetClient&)>& condition)
    {
        return eventually([&] {
            for (Machine& machine : machines)
            {
                if (!condition(*machine.client))
                    return false;
            }
            return true;
        });
    }
    // The tactical level's turn on one machine; false when its cycle is not ready.
    bool runCycle(Machine& machine)
    {
        NetClient& client = *machine.client;
        if (!client.isPlaying() || !client.isCycleReady())
            return false;
        // Only processMessages() runs commands, through the listener, so the tables need to be
        // this machine's just for that call.
        machine.enterTables();
        client.processMessages();
        machine.leaveTables();
        const std::int32_t cycle = client.getCurrentCycle();
        const int commands = machine.number == 0 && cycle == BURST_CYCLE ? 3 : 1;
        for (int i = 0; i < commands; ++i)
        {
            NetDataChunk chunk;
            // Player number, cycle given and index within the cycle: the main test reads these
            // back to check who gave a command and when, and the index also sets the number of
            // draws.
            const std::uint8_t payload[3] = {static_cast<std::uint8_t>(machine.number),
                                             static_cast<std::uint8_t>(cycle), static_cast<std::uint8_t>(i)};
            chunk.putData(chunk.data, payload, sizeof payload);
            NetDataPacket packet(static_cast<std::uint32_t>(cycle), static_cast<std::uint16_t>(10 + machine.number),
                                 chunk);
            client.send(packet);
        }
        // Comes after the last send, because the end of the cycle reports how many packets were
        // given in it.
        client.endCycle();
        return true;
    }
    bool runCycles()
    {
        // The limit is real time for the whole run, not for one cycle.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nettest::WAIT_MS);
        for (;;)
        {
            bool allDone = true;
            bool progressed = false;
            for (Machine& machine : machines)
            {
                if (machine.client->getCurrentCycle() >= CYCLES)
                    continue;
                allDone = false;
                // runCycle() stands on the left so that it is called even when an earlier machine
                // has already progressed; the other way round, || would skip it.
                progressed = runCycle(machine) || progressed;
            }
            if (allDone)
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Sleeps only when no machine could move, which leaves time for the closing of the
            // next cycle to arrive.
            if (!progressed)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<RanCommand> ran(Machine& machine)
    {
        return machine.listener->read<std::vector<RanCommand>>([&] { return machine.listener->ran; });
    }
    std::vector<std::string> dumpLines(Machine& machine)
    {
        // NetDebugInfo is given no client, so the global one is switched to this machine's for the
        // dump and put back after.
        NetClient* const previous = theNetClient;
        theNetClient = machine.client.get();
        machine.enterTables();
        logs.clear();
        {
            // The inner block ends this object's life before the tables are put aside, so whatever
            // it writes, on creation or destruction, shows this machine's counts.
            NetDebugInfo scope("Ships move");
        }
        machine.leaveTables();
        theNetClient = previous;
        return logs.mainLines();
    }

    LogLines log;
    EngineLogs logs;
    servertest::FakeTexts texts;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<NetServer> server;
    // A deque, because adding a machine at the end leaves references to the earlier ones valid.
    std::deque<Machine> machines;
};
}

TEST_F(NetClientLoopback, lobbyIsSharedByEveryMachine)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    EXPECT_EQ(0u, machines[0].number);
    ASSERT_TRUE(allSee([](NetClient& client) { return client.getPlayerCount() == 3; }));
    for (Machine& machine : machines)
    {
        EXPECT_EQ(u"Host", machine.client->getPlayer(0)->name);
        EXPECT_EQ(u"Joiner two", machine.client->getPlayer(2)->name);
        NetGameDescription description;
        machine.client->getGameDescription(description);
        EXPECT_EQ(NGT_SIMULATOR, description.getGameType());
    }

    for (Machine& machine : machines)
    {
        NetPlayerDescription description;
        // Gives teams 3, 4 and 5, different for each player, so a description stored under the
        // wrong player is noticed.
        description.team = static_cast<std::int32_t>(machine.number + 3);
        machine.client->sendPlayerDescription(*machine.client->getLocalPlayer(), description);
    }
    ASSERT_TRUE(allSee([](NetClient& client) {
        for (std::size_t i = 0; i < 3; ++i)
        {
            const NetPlayerInfoRef player = client.getPlayer(i);
            if (!player || player->description.team != static_cast<std::int32_t>(player->number + 3))
                return false;
        }
        return true;
    }));

    machines[1].client->sendChatMessage(u"Ahoy");
    for (Machine& machine : machines)
    {
        using Chats = std::vector<std::pair<std::uint32_t, StringW>>;
        // The sender is included: its own message comes back to it as well.
        ASSERT_TRUE(machine.listener->waitFor([&] { return !machine.listener->chats.empty(); }));
        EXPECT_EQ((Chats{{machines[1].number, u"Ahoy"}}), machine.listener->read<Chats>([&] { return machine.listener->chats; }));
    }

    machines[2].client->sendReady(machines[2].number, true);
    ASSERT_TRUE(allSee([&](NetClient& client) { return client.getPlayer(2)->ready; }));
    // One of three players is ready, which must not be enough to start.
    EXPECT_FALSE(machines[0].client->isStarted());
}

// A game played again from the seed it had: every machine starts from it.
TEST_F(NetClientLoopback, aFixedStartSeedReachesEveryMachine)
{
    constexpr std::uint32_t SEED = 4711;
    ASSERT_NO_FATAL_FAILURE(startGame());
    ASSERT_TRUE(allSee([](NetClient& client) { return client.getPlayerCount() == 3; }));
    // Set before anyone is ready, since the game starts once all three are.
    server->setStartSeed(SEED);
    for (Machine& machine : machines)
        machine.client->sendReady(machine.number, true);
    ASSERT_TRUE(allSee([](NetClient& client) { return client.isStarted(); }));
    for (Machine& machine : machines)
        EXPECT_EQ(SEED, machine.client->getSeed());
}

TEST_F(NetClientLoopback, threeMachinesRunTheSameCommandsInTheSameCycles)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    ASSERT_TRUE(allSee([](NetClient& client) { return client.getPlayerCount() == 3; }));
    for (Machine& machine : machines)
        machine.client->sendReady(machine.number, true);
    ASSERT_TRUE(allSee([](NetClient& client) { return client.isStarted(); }));
    const std::uint32_t seed = machines[0].client->getSeed();
    for (Machine& machine : machines)
    {
        // enterTables() builds each machine's table from this seed, so the trails compared below
        // can agree only if it is the same.
        EXPECT_EQ(seed, machine.client->getSeed());
        machine.client->sendLoaded();
    }
    ASSERT_TRUE(allSee([](NetClient& client) { return client.isPlaying(); }));

    // The server closed the first two cycles with the start: they need nobody.
    for (Machine& machine : machines)
    {
        EXPECT_TRUE(runCycle(machine));
        EXPECT_TRUE(runCycle(machine));
    }
    ASSERT_TRUE(runCycles());

    // The expected size is (50 - 2) * 3 + 2 = 146 commands; the first two cycles have none to run.
    const std::vector<RanCommand> reference = ran(machines[0]);
    EXPECT_EQ(reference, ran(machines[1]));
    EXPECT_EQ(reference, ran(machines[2]));
    // Every cycle from 2 to 49 runs one command per machine, the burst two more.
    EXPECT_EQ(static_cast<std::size_t>((CYCLES - 2) * 3 + 2), reference.size());
    std::vector<std::uint8_t> burst;
    for (const RanCommand& command : reference)
    {
        ASSERT_EQ(3u, command.bytes.size());
        EXPECT_EQ(command.bytes[1] + 2, command.cycle) << "a command runs two cycles after it was given";
        EXPECT_EQ(10 + command.bytes[0], command.kind);
        // The host's commands from the burst cycle, collected in the order they ran, must keep the
        // order they were given in.
        if (command.bytes[0] == 0 && command.bytes[1] == BURST_CYCLE)
            burst.push_back(command.bytes[2]);
    }
    EXPECT_EQ((std::vector<std::uint8_t>{0, 1, 2}), burst);

    // The host's third burst command: given in cycle 3 and sent for cycle 3 + 2 = 5, kind 10 + 0,
    // position 2 as the third of three.
    EXPECT_TRUE(logs.hasClientLine("Client: send. Cycle: 5 DataType: 10 Pos: 2 Count: 3"));
    EXPECT_TRUE(logs.hasClientLine("Client: endCycle. Cycle: 3 CountMessages: 3"));
    EXPECT_TRUE(logs.hasClientLine("Client: receiveDataPacket. Cycle: 5 Pos: 2 DataType: 10"));
    // Cycle 5 holds the three burst commands and one from each joiner, five in all.
    EXPECT_TRUE(logs.hasClientLine("Client: !!!!!!!!!!! endServerCycle. Cycle: 5 Messages: 5"));

    // Each machine's own trail: what it drew and named running the commands.
    LoggingOn loggingOn;
    NetDebugInfo::setSwitch(&loggingOn);
    const std::vector<std::string> host = dumpLines(machines[0]);
    ASSERT_EQ(4u, host.size());
    // One draw and name per command; the burst's second and third command
    // one and two more.
    const std::size_t draws = reference.size() + 1 + 2;
    // All 146 commands draw once, the second burst command once more and the third twice more: 146
    // + 1 + 2 = 149. Cycle 50 is where every machine stopped.
    EXPECT_EQ("Cycle: 50      Random: " + std::to_string(draws) + "      UniqStr: " + std::to_string(draws), host[1]);
    EXPECT_EQ(host, dumpLines(machines[1]));
    EXPECT_EQ(host, dumpLines(machines[2]));
    // A machine that drew once more than the others shows in its trail.
    machines[2].enterTables();
    // A draw outside any command; leaveTables() keeps it in this machine's position alone, so the
    // dump of machine 1 below still matches the host's.
    OgreExt::Math::UnitRandom();
    machines[2].leaveTables();
    EXPECT_NE(host, dumpLines(machines[2]));
    EXPECT_EQ(host, dumpLines(machines[1]));
    // The switch points at a local object and has to be taken out before that goes out of scope.
    NetDebugInfo::setSwitch(nullptr);
}
