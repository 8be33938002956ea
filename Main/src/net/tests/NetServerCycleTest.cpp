/*
 * Checks how the server numbers and relays packets and closes cycles, driven by the packets and
 * end-of-cycle messages of two humans. A client's cycle n is the server's cycle n + 2, so cycles 0
 * and 1 are already closed when play begins in cycle 2. Results of inject are checked at once,
 * while messages given to send need a barrier or a wait before the server's reaction can be
 * checked.
 */
#include "NetServerTestSupport.h"

#include <set>

using namespace servertest;

namespace
{
// Host (list position 0), a computer player (1) and a second human (2), in a
// started game whose current cycle is 2.
class NetServerCycles : public NetServerFixture
{
protected:
    // The order of joining sets the list positions that the packet numbers are computed from:
    // without the computer the second human is at 1 instead of 2. The host sets the computer
    // ready.
    void startGame(bool withComputer = true)
    {
        host = connect("Host", true);
        ASSERT_TRUE(host);
        if (withComputer)
            computer = addComputer().number;
        second = connect("Second", false);
        ASSERT_TRUE(second);
        if (withComputer)
            setReady(host->id, computer);
        setReady(host->id, host->number);
        setReady(second->id, second->number);
        ASSERT_TRUE(server->isStarted());
        ASSERT_EQ(2, server->getCurrentCycle());
    }
    // Returns all closings the client has received so far, so cycles 0 and 1, closed at the start,
    // head the lists that the tests compare.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> closedCycles(TestClient& client)
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> closed;
        for (const NetMessageRef& message : client.messagesOfType(NMT_END_SERVER_CYCLE))
        {
            const auto& end = static_cast<const NetMsgEndServerCycle&>(*message);
            closed.emplace_back(end.cycle, end.packets);
        }
        return closed;
    }
    // The second value is the number the server assigned, not the pos the sender put in.
    std::vector<std::pair<std::uint32_t, std::int32_t>> relayedPackets(TestClient& client)
    {
        std::vector<std::pair<std::uint32_t, std::int32_t>> relayed;
        for (const NetMessageRef& message : client.messagesOfType(NMT_DATA_PACKET))
        {
            const auto& data = static_cast<const NetDataPacket&>(*message);
            relayed.emplace_back(data.cycle, data.pos);
        }
        return relayed;
    }

    TestClient* host = nullptr;
    TestClient* second = nullptr;
    std::uint32_t computer = 0;
};

using Closed = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Relayed = std::vector<std::pair<std::uint32_t, std::int32_t>>;
}

TEST_F(NetServerCycles, packetMovesTwoCyclesAheadAndIsNumberedBySendersListPosition)
{
    startGame();
    // Ending client cycles 0 and 1 closes server cycles 2 and 3 and makes 4 current. The computer
    // sends no end message and is not waited for.
    for (std::uint32_t cycle : {0u, 1u})
    {
        inject(host->id, endCycle(cycle, 0));
        inject(second->id, endCycle(cycle, 0));
    }
    ASSERT_EQ(4, server->getCurrentCycle());
    // Cycle 5 becomes 7, and pos 0 to 3 become 14000 to 14003: list position 2 times 7000, plus
    // pos.
    for (std::int32_t pos = 0; pos < 4; ++pos)
        second->send(packet(5, pos));
    ASSERT_TRUE(host->waitForCount(NMT_DATA_PACKET, 4));
    EXPECT_EQ((Relayed{{7, 14000}, {7, 14001}, {7, 14002}, {7, 14003}}), relayedPackets(*host));
    EXPECT_TRUE(log.contains(" Cycle: 7 Pos: 14003 DataType: 3 Player: " + std::to_string(second->id) +
                             " PlayerNum: 2"));
}

TEST_F(NetServerCycles, packetForAClosedCycleIsDroppedWithAWarning)
{
    startGame();
    for (std::uint32_t cycle : {0u, 1u})
    {
        inject(host->id, endCycle(cycle, 0));
        inject(second->id, endCycle(cycle, 0));
    }
    // Client cycle 1 is server cycle 3, one behind the current 4.
    second->send(packet(1, 0));
    barrier(*second);
    EXPECT_TRUE(log.contains("WARNING: In function NetServer::receiveDataPacket: Message from previous cycle. "
                             "Current cycle: 4 from cycle: 3 player: 2"));
    EXPECT_TRUE(relayedPackets(*second).empty());
}

TEST_F(NetServerCycles, cycleClosesWhenEveryPlayerEndedItAndAllItsPacketsArrived)
{
    startGame();
    inject(host->id, packet(0, 0));
    inject(host->id, endCycle(0, 2));   // announces a packet still on its way
    inject(second->id, endCycle(0, 0));
    EXPECT_EQ(2, server->getCurrentCycle());
    // Both end messages are already in, so here the arrival of the last announced packet closes
    // the cycle.
    inject(host->id, packet(0, 1));
    EXPECT_EQ(3, server->getCurrentCycle());
    ASSERT_TRUE(second->waitForCount(NMT_END_SERVER_CYCLE, 3));
    EXPECT_EQ((Closed{{0, 0}, {1, 0}, {2, 2}}), closedCycles(*second));
    EXPECT_TRUE(log.contains("Cycle 2 ended with 2 message(s)"));
    EXPECT_TRUE(log.contains(" Cycle: 2 Player: " + std::to_string(host->id) + " Message count: 2"));
}

TEST_F(NetServerCycles, leavingPlayerClosesTheCyclesThatWaitedOnlyForHim)
{
    startGame(false);
    inject(host->id, endCycle(0, 0));
    inject(host->id, endCycle(1, 0));
    EXPECT_EQ(2, server->getCurrentCycle());
    second->session.close();
    // The closings are read after waiting for the removal notice alone, so they have to reach the
    // host before it.
    ASSERT_TRUE(host->waitForCount(NMT_PLAYER_REMOVED, 1));
    // Cycles 2 and 3 waited for him only; cycle 4 waits for the host.
    EXPECT_EQ((Closed{{0, 0}, {1, 0}, {2, 0}, {3, 0}}), closedCycles(*host));
    EXPECT_EQ(4, server->getCurrentCycle());
    EXPECT_TRUE(log.contains("Updating info for player with DPNID=" + std::to_string(second->id)));
}

TEST_F(NetServerCycles, recordsAreKeptForTheLastTenCyclesOnly)
{
    startGame();
    for (std::uint32_t cycle = 0; cycle <= 20; ++cycle)
    {
        inject(host->id, endCycle(cycle, 0));
        inject(second->id, endCycle(cycle, 0));
    }
    ASSERT_EQ(23, server->getCurrentCycle());
    std::map<std::int32_t, int> recordsByCycle;
    for (const NetCycleRecord& record : server->getClientInfoByCycle())
        ++recordsByCycle[record.mCycle];
    std::map<std::int32_t, int> expected;
    // Closing cycles 2 to 22 makes 23 current. The ten cycles kept run from six behind it, 17, to
    // three ahead, 26, with one record each for the host, the computer and the second human.
    for (std::int32_t cycle = 17; cycle <= 26; ++cycle)
        expected[cycle] = 3;
    EXPECT_EQ(expected, recordsByCycle);
}

TEST_F(NetServerCycles, missingCycleRecordIsLoggedAndTheServerGoesOn)
{
    host = connect("Host", true);
    second = connect("Second", false);
    ASSERT_TRUE(host && second);
    // Before the start no cycle has records.
    second->send(endCycle(0, 0));
    second->send(packet(0, 0));
    barrier(*second);
    EXPECT_TRUE(log.contains("ERROR: In function NetServer::receive: Client is not found "
                             "(NetServer::receiveEndCycleMessageFromClient)"));
    EXPECT_TRUE(log.contains("ERROR: In function NetServer::receive: Client is not found "
                             "(NetServer::receiveMessageFromClient)"));
    EXPECT_TRUE(relayedPackets(*host).empty());
    // Getting through a barrier with the host as well shows that the server still handles messages
    // after both errors.
    barrier(*host);
}

TEST_F(NetServerCycles, packetPosOutsideTheSendersRangeIsDropped)
{
    startGame();
    struct Case
    {
        std::int32_t pos;
        bool relayed;
    };
    // Valid pos runs from 0 to 6999. From list position 2, pos 7000 would become 21000, the first
    // number of position 3, and -1 would become 13999, the last of position 1.
    const Case cases[] = {{7000, false}, {-1, false}, {6999, true}, {0, true}};
    std::size_t relayedSoFar = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pos);
        log.clear();
        second->send(packet(0, c.pos));
        barrier(*second);
        const Relayed relayed = relayedPackets(*host);
        if (c.relayed)
        {
            ASSERT_EQ(relayedSoFar + 1, relayed.size());
            EXPECT_EQ(2 * NetServer::POS_RANGE + c.pos, relayed.back().second);
        }
        else
        {
            EXPECT_EQ(relayedSoFar, relayed.size());
            EXPECT_TRUE(log.contains("WARNING: In function NetServer::receiveDataPacket: Packet pos " +
                                     std::to_string(c.pos) + " out of range from player 2"));
        }
        relayedSoFar = relayed.size();
    }
}

TEST_F(NetServerCycles, cycleTrailPrintsEveryRecord)
{
    startGame(false);
    // The expected lines spell out both ids as padded text, so the ids are pinned first.
    ASSERT_EQ(NET_PLAYER_ID_BASE, host->id);
    ASSERT_EQ(NET_PLAYER_ID_BASE + 1, second->id);
    inject(host->id, endCycle(0, 0));
    log.clear();
    server->logClientInfoByCycle();

    const std::string prefix = "NetServer::logClientInfoByCycle: ";
    const std::string dashes = prefix + std::string(77, '-');
    auto line = [&](const char* cycle, const char* max, const char* id, const char* ready) {
        return prefix + "mCycle=" + cycle + "   mMaxMessagesCount=" + max + "   mMessagesCount=0      mPlayerDPNID=" +
               id + "   mReadyForNextCycle=" + ready;
    };
    const char* hostId = "2147483648  ";
    const char* secondId = "2147483649  ";
    std::vector<std::string> expected = {dashes, prefix + "mClientInfoByCycle now contains 10 element(s)", dashes};
    for (const char* cycle : {"1   ", "2   ", "3   ", "4   ", "5   "})
    {
        // The ten records are cycles 1 to 5 for two players. Only the host's record for cycle 2
        // has an end message, which turns its maximum from -1 to the announced 0. Cycle 1 closed
        // at the start without end messages and keeps -1 and false.
        const bool ended = std::string(cycle) == "2   ";
        expected.push_back(line(cycle, ended ? "0   " : "-1  ", hostId, ended ? "true" : "false"));
        expected.push_back(line(cycle, "-1  ", secondId, "false"));
    }
    expected.push_back(dashes);
    EXPECT_EQ(expected, log.lines());
}

TEST_F(NetServerCycles, packetsPastTheRangeOfOneCycleAreNumberedByTheRunningCountAndLogged)
{
    startGame(false);
    const std::int32_t last = NetServer::POS_RANGE - 50;   // the first packet past the range
    for (std::int32_t pos = 0; pos <= last; ++pos)
        inject(second->id, packet(0, pos % NetServer::POS_RANGE));
    ASSERT_TRUE(host->waitForCount(NMT_DATA_PACKET, static_cast<std::size_t>(last) + 1));
    const Relayed relayed = relayedPackets(*host);
    // The second human is at list position 1 here, so pos 6949 becomes 13949. The next packet has
    // 6950 before it and gets 6950 itself, without the 7000 for his position. What counts is how
    // many packets came, not the pos they carry: a lone packet with pos 6999 is still numbered by
    // position.
    EXPECT_EQ(NetServer::POS_RANGE + last - 1, relayed[static_cast<std::size_t>(last) - 1].second);
    EXPECT_EQ(last, relayed.back().second);
    EXPECT_TRUE(log.contains("ERROR: In function NetServer::receiveDataPacket: pos >= 6950: 6950"));
    EXPECT_TRUE(log.contains("mClientInfoByCycle now contains"));
}

TEST_F(NetServerCycles, refusedCommandsAreNotRelayedYetTheirCycleCloses)
{
    // Kinds in the first list may come from the host only; for kinds in the second the player byte
    // must be the sender's own battle number. Kind 15 is in neither list and passes.
    server->setCommandChecks({10}, {7});
    startGame();
    // Battle numbers: the host 0, the computer 1, the second human 2.
    auto fromSecond = [&](std::int32_t pos, std::uint16_t kind, std::uint8_t player) {
        NetDataPacket command = packet(0, pos, kind);
        command.chunk.player = player;
        inject(second->id, command);
    };
    fromSecond(0, 10, 2);   // only the host pauses
    fromSecond(1, 7, 1);    // acting for the computer
    fromSecond(2, 7, 2);
    fromSecond(3, 15, 0);   // names any player
    inject(host->id, endCycle(0, 0));
    // All four packets are announced, and the two refused ones count towards closing the cycle.
    // The clients are told 2, the number relayed, and the relayed packets keep their own pos,
    // giving 14002 and 14003.
    inject(second->id, endCycle(0, 4));
    EXPECT_EQ(3, server->getCurrentCycle()) << "the refused packets count as arrived";
    ASSERT_TRUE(host->waitForCount(NMT_END_SERVER_CYCLE, 3));
    EXPECT_EQ((Closed{{0, 0}, {1, 0}, {2, 2}}), closedCycles(*host));
    EXPECT_EQ((Relayed{{2, 14002}, {2, 14003}}), relayedPackets(*host));
    EXPECT_TRUE(log.contains("Command of kind 10 from player 2 'Second' dropped: only the host gives it"));
    EXPECT_TRUE(log.contains("Command of kind 7 from player 2 'Second' dropped: its player byte 1 is not the "
                             "sender's battle number 2"));
}
