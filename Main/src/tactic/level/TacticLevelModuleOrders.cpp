// The player's orders to his units as tactical commands: every machine reads
// the same record and gives the same orders.

#include "NetDataChunk.h"
#include "TLCommandLayer.h"
#include "TLRectQuery.h"
#include "TLSendToPointCommand.h"
#include "TLSendToPointOrders.h"
#include "TLUnitManager.h"
#include "TacticLevelModule.h"

#include <memory>

namespace
{
// Gives the send-to-point record its way from unit names to units. The result is a plain pointer
// that keeps no unit alive, and null when there is no unit manager.
TLUnit* findOrderedUnit(const std::string& name)
{
    return theTLUnitManager != nullptr ? theTLUnitManager->getUnit(name, false).get() : nullptr;
}
}

// The command layer must exist by now, as it is used here without the test the sending methods
// make.
void TacticLevelModule::registerOrderCommands()
{
    // Each row works in two steps: the decoder reads the record, and the action it returns gives
    // the orders when the layer runs it.
    mCommands->registerRow(NMDT_SEND_UNITS_TO_POINT, TLCR_PLAIN, [](TLCommandReader& in) {
        // Shared, because the action outlives this decoder and carries the record with it.
        auto command = std::make_shared<TLSendToPointCommand>();
        if (!command->read(in.getChunk(), findOrderedUnit))
        {
            in.reject("its payload is short");
            return TLCommandAction();
        }
        return TLCommandAction([command] {
            TLSendToPointOrders::execute(*command);
            return std::string("net: send units to point");
        });
    });
    mCommands->registerRow(NMDT_SEND_IN_ATTACK_BY_RECT, TLCR_PLAIN, [](TLCommandReader& in) {
        auto query = std::make_shared<TLRectQuery>();
        if (!readRectQuery(in.getChunk(), *query))
        {
            in.reject("its payload is short");
            return TLCommandAction();
        }
        // The sender casts the player to an unsigned byte; the signed cast brings negatives back,
        // so -1 travels as 255 and is -1 again here.
        const std::int32_t player = static_cast<std::int8_t>(in.getPlayer());
        return TLCommandAction([query, player] {
            if (theTLUnitManager != nullptr)
                theTLUnitManager->sendInAttackByRectFromNet(player, *query);
            return std::string("net: attack by rect");
        });
    });
}

bool TacticLevelModule::sendAttackByRectCommand(std::int32_t player, const TLRectQuery& query)
{
    // False means only that no command layer exists; true says the order was handed to the layer,
    // not that it has been carried out.
    if (!mCommands)
        return false;
    mCommands->send(NMDT_SEND_IN_ATTACK_BY_RECT, static_cast<std::uint8_t>(player),
                    [&query](TLCommandWriter& out) { appendRectQuery(out.getChunk(), query); });
    return true;
}

void TacticLevelModule::sendUnitsToPoint(const TLSendToPointCommand& command)
{
    if (!mCommands)
        return;
    // The record travels whole, or the command is not given (the layer logs
    // a record too long for a chunk).
    mCommands->send(NMDT_SEND_UNITS_TO_POINT, static_cast<std::uint8_t>(command.player),
                    [&command](TLCommandWriter& out) { command.append(out.getChunk()); });
}
