// The action panel's and the movement menu's commands in the level's
// command table, and the way the panel gives them.

#include "TLCommandLayer.h"
#include "TLMovementMenu.h"
#include "TLUIActionPanel.h"
#include "TLUIPanelSender.h"
#include "TacticLevelModule.h"

// Hands the panel's payloads to the command layer, which decides between
// running them now and sending them.
class ModulePanelSender : public TLUIPanelSender
{
public:
    explicit ModulePanelSender(TLCommandLayer& layer) : mLayer(layer) { install(this); }
    ~ModulePanelSender() override
    {
        if (get() == this)
            install(nullptr);
    }

    bool sendPanelCommand(std::uint16_t kind, const NetDataChunk& payload) override
    {
        mLayer.send(kind, payload.player, [&payload](TLCommandWriter& out) {
            for (std::uint16_t i = 0; i < payload.size && i < NetDataChunk::MAX_DATA; ++i)
                out.write(payload.data[i]);
        });
        return true;
    }

private:
    TLCommandLayer& mLayer;
};

namespace
{
// The subsystem reads the payload itself; a record no sender writes is
// dropped with its reason on every machine alike.
TLCommandDecoder interfaceRow(std::function<std::function<void()>(const NetDataChunk&, std::string&)> read)
{
    return [read](TLCommandReader& in) {
        std::string error;
        std::function<void()> run = read(in.getChunk(), error);
        if (!run)
        {
            in.reject(error);
            return TLCommandAction();
        }
        return TLCommandAction([run] {
            run();
            return std::string();
        });
    };
}

TLCommandDecoder panelRow(std::uint16_t kind)
{
    return interfaceRow([kind](const NetDataChunk& chunk, std::string& error) {
        return TLUIActionPanel::readCommand(kind, chunk, error);
    });
}
}

void TacticLevelModule::registerPanelCommands()
{
    mCommands->registerRow(NMDT_ACTION_PANEL, TLCR_PLAIN, panelRow(NMDT_ACTION_PANEL));
    // The stances go out whenever a client exists, the main menu's battle
    // included.
    mCommands->registerRow(NMDT_ACTION_PANEL_ON_ACTIVITY, TLCR_NETWORK_WITH_ANY_CLIENT,
                           panelRow(NMDT_ACTION_PANEL_ON_ACTIVITY));
    mCommands->registerRow(NMDT_ACTION_PANEL_ON_DISTANCE, TLCR_NETWORK_WITH_ANY_CLIENT,
                           panelRow(NMDT_ACTION_PANEL_ON_DISTANCE));
    mCommands->registerRow(NMDT_SET_PRIORITY_FOR_UNIT, TLCR_PLAIN, panelRow(NMDT_SET_PRIORITY_FOR_UNIT));
    mCommands->registerRow(NMDT_MOVEMENT_MENU, TLCR_PLAIN, interfaceRow(&TLMovementMenu::onCommandFromNet));
    mPanelSender = std::make_unique<ModulePanelSender>(*mCommands);
}
