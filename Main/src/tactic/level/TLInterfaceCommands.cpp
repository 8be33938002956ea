/*
 * Connects the battle screen's panel and movement menu to the command layer in both directions.
 * Outgoing, `sendPanelCommand` passes a finished payload to the layer's sender rule. Incoming, the
 * registered rows let the panel or menu decode the chunk into a function, which the layer runs
 * afterwards.
 */
#include "TLInterfaceCommands.h"

#include "TLCommandLayer.h"
#include "TLMovementMenu.h"
#include "TLUIActionPanel.h"

#include <functional>
#include <string>

namespace
{
using InterfaceReader = std::function<std::function<void()>(const NetDataChunk&, std::string&)>;

// The interface reads the payload itself; a record no sender writes is
// dropped with its reason on every machine alike.
TLCommandDecoder interfaceRow(InterfaceReader read, const std::string& logText = std::string())
{
    // Captures by value, because the layer keeps the decoder long after this call has returned.
    return [read, logText](TLCommandReader& in) {
        std::string error;
        std::function<void()> run = read(in.getChunk(), error);
        // Decoding changes nothing in the battle; a null function means refusal, and `error`
        // carries the reason to the layer.
        if (!run)
        {
            in.reject(error);
            return TLCommandAction();
        }
        return TLCommandAction([run, logText] {
            run();
            return logText;
        });
    };
}

TLCommandDecoder panelRow(std::uint16_t kind, const std::string& logText = std::string())
{
    return interfaceRow(
        [kind](const NetDataChunk& chunk, std::string& error) {
            return TLUIActionPanel::readCommand(kind, chunk, error);
        },
        logText);
}
}

TLInterfaceCommands::TLInterfaceCommands(TLCommandLayer& layer) : mLayer(layer)
{
    layer.registerRow(NMDT_ACTION_PANEL, TLCR_PLAIN, panelRow(NMDT_ACTION_PANEL));
    // The stances go out whenever a client exists, the main menu's battle
    // included.
    layer.registerRow(NMDT_ACTION_PANEL_ON_ACTIVITY, TLCR_NETWORK_WITH_ANY_CLIENT,
                      panelRow(NMDT_ACTION_PANEL_ON_ACTIVITY));
    layer.registerRow(NMDT_ACTION_PANEL_ON_DISTANCE, TLCR_NETWORK_WITH_ANY_CLIENT,
                      panelRow(NMDT_ACTION_PANEL_ON_DISTANCE));
    layer.registerRow(NMDT_SET_PRIORITY_FOR_UNIT, TLCR_PLAIN, panelRow(NMDT_SET_PRIORITY_FOR_UNIT));
    layer.registerRow(NMDT_TRY_TO_AIRPLANE_TAKEOFF, TLCR_PLAIN,
                      panelRow(NMDT_TRY_TO_AIRPLANE_TAKEOFF, "net: tryToAirplaneTakeoffFromNet"));
    layer.registerRow(NMDT_MOVEMENT_MENU, TLCR_PLAIN, interfaceRow(&TLMovementMenu::onCommandFromNet));
    // Installed last, so a command given through this sender finds its row already registered.
    install(this);
}

TLInterfaceCommands::~TLInterfaceCommands()
{
    // A sender installed later stays in place. The rows remain in the layer, which is possible
    // because they capture nothing of this object.
    if (get() == this)
        install(nullptr);
}

bool TLInterfaceCommands::sendPanelCommand(std::uint16_t kind, const NetDataChunk& payload)
{
    // The player goes as an argument because the layer writes that byte itself; the fields follow
    // byte for byte. The second bound stops the copy at MAX_DATA even if `size` claims more.
    mLayer.send(kind, payload.player, [&payload](TLCommandWriter& out) {
        for (std::uint16_t i = 0; i < payload.size && i < NetDataChunk::MAX_DATA; ++i)
            out.write(payload.data[i]);
    });
    return true;
}
