// The player's orders in a network battle: each machine's record runs two
// cycles after it was given, on this machine and every other, for the units
// of the player it names.

#include "TLLoopbackBattle.h"

#include "AIOrder.h"
#include "AIOrdersQueue.h"
#include "MoveRecordingUnit.h"
#include "NetDataChunk.h"
#include "TLRectQuery.h"
#include "TLSendToPointCommand.h"
#include "TLSendToPointOrders.h"
#include "TLUIPanelRecords.h"
#include "TLUIPanelSender.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include "OgreExt/Math.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// An order that keeps running until it is taken from its queue.
class StandingOrder : public AIOrder
{
public:
    int update() override { return 1; }
    const std::string& getName() const override
    {
        static const std::string name = "StandingOrder";
        return name;
    }
};

class TacticLevelNetworkOrdersTest : public LoopbackBattleTest
{
protected:
    // The battle with one guest, at cycle 3; the host's player and the
    // guest's as the battle knows them.
    void start()
    {
        startGame(1, false);
        ASSERT_TRUE(runCyclesUntil(3));
        hostPlayer = static_cast<std::int32_t>(host->getLocalPlayerIndex());
        guestPlayer = static_cast<std::int32_t>(guests[0]->getLocalPlayerIndex());
        ASSERT_NE(hostPlayer, guestPlayer);
    }
    // A ship of `player`, selected by `selector` (-1: by nobody).
    MoveRecordingUnit& addShip(const std::string& name, std::int32_t player, std::int32_t selector,
                            const Ogre::Vector3& position)
    {
        MoveRecordingUnit& unit = addRecordingShip(env.module->getUnitRoot(), name, player, position);
        theTLUnitManager->addActiveUnit(&unit);
        if (selector >= 0)
            theTLUnitManager->selectUnitFromNet(selector, name);
        return unit;
    }
    static std::unique_ptr<NetDataChunk> pointRecord(std::int32_t player, const Ogre::Vector3& point)
    {
        TLSendToPointCommand command;
        command.player = player;
        command.worldPoint = true;
        command.point = point;
        auto chunk = std::make_unique<NetDataChunk>();
        chunk->player = static_cast<std::uint8_t>(player);
        EXPECT_TRUE(command.write(*chunk));
        return chunk;
    }
    // The random positions the executor logged, in order: its first line's
    // and its last line's for every record it ran.
    std::vector<std::uint16_t> loggedRandomPositions()
    {
        const std::string function = TLSendToPointOrders::FUNCTION;
        std::vector<std::uint16_t> positions;
        for (const auto& [line, level] : log.lines())
        {
            for (const std::string& head : {function + ". random = ", function + " End. random = "})
            {
                const std::size_t at = line.find(head);
                if (at != std::string::npos && level == 2)
                    positions.push_back(static_cast<std::uint16_t>(std::atoi(line.c_str() + at + head.size())));
            }
        }
        return positions;
    }

    std::int32_t hostPlayer = 0;
    std::int32_t guestPlayer = 0;
};
}

// Both machines give an order in the same cycle: nothing moves until two
// cycles later, then each player's units go where his record says and no
// others.  The executor logs where the shared numbers stood as it began and
// ended, which the peers' logs compare.
TEST_F(TacticLevelNetworkOrdersTest, sendToPointRecordsRunTwoCyclesLaterForTheirOwnPlayers)
{
    start();
    MoveRecordingUnit& hostShip = addShip("HostShip", hostPlayer, hostPlayer, {0, 0, 0});
    MoveRecordingUnit& guestShip = addShip("GuestShip", guestPlayer, guestPlayer, {100, 0, 0});
    MoveRecordingUnit& guestSecond = addShip("GuestSecond", guestPlayer, guestPlayer, {300, 0, 0});
    // Another player's unit in the guest's selection takes no order from him.
    theTLUnitManager->selectUnitFromNet(guestPlayer, "HostShip");
    const std::int32_t cycle = host->getCurrentCycle();
    TLSendToPointCommand hostOrder;
    hostOrder.player = hostPlayer;
    hostOrder.worldPoint = true;
    hostOrder.point = Ogre::Vector3(-500, 0, 40);
    env.module->sendUnitsToPoint(hostOrder);
    const auto guestRecord = pointRecord(guestPlayer, Ogre::Vector3(1000, 0, 2000));
    log.clear();
    ASSERT_TRUE(
        runCycle([&](std::size_t guest) { guestSendsChunk(*guests[guest], NMDT_SEND_UNITS_TO_POINT, *guestRecord); }));
    ASSERT_TRUE(runCycle());
    EXPECT_TRUE(hostShip.moves.empty());
    EXPECT_TRUE(guestShip.moves.empty());
    EXPECT_TRUE(loggedRandomPositions().empty());

    ASSERT_TRUE(runCycle());
    EXPECT_EQ((std::vector<std::int32_t>{cycle + 2, cycle + 2}), cyclesOfKind(NMDT_SEND_UNITS_TO_POINT));
    EXPECT_EQ(std::vector<Ogre::Vector3>{hostOrder.point}, hostShip.moves);
    // The guest's two ships keep their places around the point.
    EXPECT_EQ(std::vector<Ogre::Vector3>{Ogre::Vector3(900, 0, 2000)}, guestShip.moves);
    EXPECT_EQ(std::vector<Ogre::Vector3>{Ogre::Vector3(1100, 0, 2000)}, guestSecond.moves);
    // A move draws one number per unit (the host's record one, the guest's
    // two, in the order the session gave them), and the second record began
    // where the first ended.
    const std::vector<std::uint16_t> positions = loggedRandomPositions();
    ASSERT_EQ(4u, positions.size());
    std::vector<int> draws{static_cast<std::uint16_t>(positions[1] - positions[0]),
                           static_cast<std::uint16_t>(positions[3] - positions[2])};
    std::sort(draws.begin(), draws.end());
    EXPECT_EQ((std::vector<int>{1, 2}), draws);
    EXPECT_EQ(positions[1], positions[2]);
}

// The guest's rectangle, with the matrices of his camera: every machine
// finds the same targets in it, for his selected units alone.
TEST_F(TacticLevelNetworkOrdersTest, rectangleAttackOfAGuestRunsTwoCyclesLaterWithHisCamerasView)
{
    start();
    // An identity camera: a point (x, y, -10) shows at screen (x, y).
    MoveRecordingUnit& guestShip = addShip("GuestShip", guestPlayer, guestPlayer, {-0.8f, -0.8f, -10});
    MoveRecordingUnit& hostShip = addShip("HostShip", hostPlayer, hostPlayer, {0.2f, 0.2f, -10});
    MoveRecordingUnit& hostFar = addShip("HostFar", hostPlayer, -1, {0.9f, -0.9f, -10});
    // Ships the size of a few pixels on that screen.
    for (TLUnit* unit :
         {static_cast<TLUnit*>(&guestShip), static_cast<TLUnit*>(&hostShip), static_cast<TLUnit*>(&hostFar)})
        unit->BoundingRadius = 0.01f;
    guestShip.IsUserTarget = true;
    TLRectQuery query;
    query.rect = OgreExt::ScreenRect::fromCorners(0.0f, 0.0f, 0.5f, 0.5f);
    query.flagMask = TLUnit::UF_SELECTABLE;
    auto chunk = std::make_unique<NetDataChunk>();
    chunk->player = static_cast<std::uint8_t>(guestPlayer);
    appendRectQuery(*chunk, query);
    const std::int32_t cycle = host->getCurrentCycle();
    ASSERT_TRUE(
        runCycle([&](std::size_t guest) { guestSendsChunk(*guests[guest], NMDT_SEND_IN_ATTACK_BY_RECT, *chunk); }));
    ASSERT_TRUE(runCycle());
    EXPECT_TRUE(guestShip.EnemiesNames.empty());
    EXPECT_TRUE(guestShip.IsUserTarget);

    ASSERT_TRUE(runCycle());
    EXPECT_EQ(std::vector<std::int32_t>{cycle + 2}, cyclesOfKind(NMDT_SEND_IN_ATTACK_BY_RECT));
    EXPECT_EQ(std::vector<std::string>{"HostShip"}, guestShip.EnemiesNames);
    EXPECT_FALSE(guestShip.IsUserTarget);
    EXPECT_TRUE(hostShip.EnemiesNames.empty());
}

// The guest's Stop from his action panel stops his units here two cycles
// later: their queued orders go, unless an exclusive one leads; the local
// player's units and his panel's messages stay as they were.
TEST_F(TacticLevelNetworkOrdersTest, aGuestsStopClearsHisUnitsOrdersTwoCyclesLater)
{
    env.level.env.provider.resources["TacticLevel.st"]
        = synchroTableBytes(u"; table\r\nIDS_STOP_PRESSED\r\nStopped\r\n");
    start();
    struct Case
    {
        const char* name;
        std::int32_t player;
        bool exclusiveFront;
        std::size_t ordersLeft;
    };
    const Case cases[] = {
        {"GuestPlain", guestPlayer, false, 0},
        {"GuestExclusive", guestPlayer, true, 2},
        // Selected by the guest, owned by the host: not the guest's to stop.
        {"HostShip", hostPlayer, false, 2},
    };
    std::vector<MoveRecordingUnit*> units;
    for (const Case& c : cases)
    {
        MoveRecordingUnit& unit = addShip(c.name, c.player, guestPlayer, {0, 0, 0});
        unit.getOrdersQueue()->addOrder(new StandingOrder(), c.exclusiveFront);
        unit.getOrdersQueue()->addOrder(new StandingOrder(), false);
        units.push_back(&unit);
    }
    TLUIActionRecord stop;
    stop.player = guestPlayer;
    stop.action = "Stop";
    auto chunk = std::make_unique<NetDataChunk>();
    TLUIPanelRecords::write(*chunk, stop);
    const std::int32_t cycle = host->getCurrentCycle();
    ASSERT_TRUE(runCycle([&](std::size_t guest) { guestSendsChunk(*guests[guest], NMDT_ACTION_PANEL, *chunk); }));
    ASSERT_TRUE(runCycle());
    for (const MoveRecordingUnit* unit : units)
        EXPECT_EQ(2u, unit->getOrdersQueue()->getSize()) << unit->getName() << " before its cycle";

    ASSERT_TRUE(runCycle());
    EXPECT_EQ(std::vector<std::int32_t>{cycle + 2}, cyclesOfKind(NMDT_ACTION_PANEL));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].ordersLeft, units[i]->getOrdersQueue()->getSize()) << cases[i].name;
    auto stopShown = [this] {
        for (const TLMessage& line : env.module->getMessageLines().getLines())
            if (line.text == u"Stopped")
                return true;
        return false;
    };
    EXPECT_FALSE(stopShown());

    // The same action of the local player tells him so.
    stop.player = hostPlayer;
    theTLUnitManager->selectUnitFromNet(hostPlayer, "HostShip");
    auto own = std::make_unique<NetDataChunk>();
    TLUIPanelRecords::write(*own, stop);
    ASSERT_NE(nullptr, TLUIPanelSender::get());
    TLUIPanelSender::get()->sendPanelCommand(NMDT_ACTION_PANEL, *own);
    ASSERT_TRUE(runCyclesUntil(host->getCurrentCycle() + 3));
    EXPECT_EQ(0u, units[2]->getOrdersQueue()->getSize());
    EXPECT_TRUE(stopShown());
}
