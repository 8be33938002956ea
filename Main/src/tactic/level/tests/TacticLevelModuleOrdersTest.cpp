/*
 * Checks how a send-to-point order becomes unit moves, whether it arrives as a peer's record or is
 * given locally in single play. Units that record their moves are put into the shared unit manager
 * and selected for a player, since the order finds its units through that player's selection. The
 * tests then hand the module a record or a command and read the recorded moves. A record too short
 * for its kind must move nothing and leave a log line.
 */
#include "TacticLevelModule.h"

#include "AIOGroupMove.h"
#include "Log.h"
#include "MoveRecordingUnit.h"
#include "NetDataChunk.h"
#include "ObjectAttribute.h"
#include "TLCommandLayer.h"
#include "TLLevelTestSupport.h"
#include "TLSendToPointCommand.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Becomes the log sink on construction and puts the previous one back on destruction, so nested
// instances have to end in reverse order. Lines are kept here and not passed on.
class OrderLogLines : public LogSink
{
public:
    OrderLogLines() : mPrevious(getLogSink()) { setLogSink(this); }
    ~OrderLogLines() override { setLogSink(mPrevious); }
    void write(const std::string& line, int) override { lines.push_back(line); }
    bool has(const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;

private:
    LogSink* mPrevious;
};

class TacticLevelModuleOrdersTest : public ActiveLevelTest
{
protected:
    MoveRecordingUnit& addUnit(const std::string& name, std::int32_t player)
    {
        auto* unit = new MoveRecordingUnit(name, makeObjectAttribute("orders_" + name), module->getUnitRoot());
        // The returned reference outlives this ref, so it relies on the manager keeping the unit.
        TLUnitRef ref(unit);
        unit->PlayerID = player;
        unit->Flags = TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE | TLUnit::UF_SHIP;
        theTLUnitManager->add(ref);
        theTLUnitManager->selectUnitFromNet(player, name);
        return *unit;
    }
    static std::unique_ptr<NetDataChunk> sendTo(std::uint8_t player, const Ogre::Vector3& point)
    {
        auto chunk = std::make_unique<NetDataChunk>();
        chunk->player = player;
        TLSendToPointCommand command;
        command.worldPoint = true;
        command.point = point;
        EXPECT_TRUE(command.write(*chunk));
        return chunk;
    }

};
}

// A peer's record orders the units of the player it names, and no others.
TEST_F(TacticLevelModuleOrdersTest, ReceivedRecordOrdersItsPlayersUnits)
{
    // This unit is selected too, so its empty move list shows that the record's player number
    // decides who moves.
    MoveRecordingUnit& mine = addUnit("Mine", 0);
    MoveRecordingUnit& theirs = addUnit("Theirs", 2);
    module->onDataReceived(NMDT_SEND_UNITS_TO_POINT, *sendTo(2, Ogre::Vector3(700, 0, 800)));
    EXPECT_TRUE(mine.moves.empty());
    ASSERT_EQ(1u, theirs.moves.size());
    EXPECT_EQ(Ogre::Vector3(700, 0, 800), theirs.moves[0]);
}

TEST_F(TacticLevelModuleOrdersTest, ShortRecordIsDroppedAndLogged)
{
    MoveRecordingUnit& theirs = addUnit("Theirs", 2);
    OrderLogLines log;
    auto chunk = sendTo(2, Ogre::Vector3(700, 0, 800));
    // One byte less than the command wrote is enough to make the record short.
    --chunk->size;
    // The counter is shared by the process, so the test compares it with its value before
    // delivery, not with a fixed number.
    const std::uint32_t groups = AIOGroupMove::getGroupCounter();
    module->onDataReceived(NMDT_SEND_UNITS_TO_POINT, *chunk);
    EXPECT_TRUE(theirs.moves.empty());
    EXPECT_EQ(groups, AIOGroupMove::getGroupCounter());
    EXPECT_TRUE(log.has("nmdtSendUnitsToPoint (kind 11) of player 2 in cycle 0 dropped: its payload is short"));

    auto rect = std::make_unique<NetDataChunk>();
    rect->size = 100;
    module->onDataReceived(NMDT_SEND_IN_ATTACK_BY_RECT, *rect);
    EXPECT_TRUE(log.has("nmdtSendInAttackByRect (kind 12) of player 0 in cycle 0 dropped: its payload is short"));
}

// Single play gives the order at once, through the same record.
TEST_F(TacticLevelModuleOrdersTest, SinglePlayRunsTheOrderAtOnce)
{
    MoveRecordingUnit& mine = addUnit("Mine", 0);
    TLSendToPointCommand command;
    command.worldPoint = true;
    command.point = Ogre::Vector3(-300, 0, 50);
    // No frame is run in between: the move must be there when the call returns.
    module->sendUnitsToPoint(command);
    ASSERT_EQ(1u, mine.moves.size());
    EXPECT_EQ(command.point, mine.moves[0]);
}
