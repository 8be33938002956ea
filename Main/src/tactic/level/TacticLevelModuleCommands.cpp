#include "TacticLevelModule.h"

#include "Log.h"
#include "NetClient.h"
#include "NetDataPacket.h"
#include "NetServer.h"
#include "TLCommandLayer.h"
#include "TLInterfaceCommands.h"

// What the command layer sees of the machine: the process's client and
// server, and the module's state.
class ModuleCommandHost : public TLCommandHost
{
public:
    explicit ModuleCommandHost(const TacticLevelModule& module) : mModule(module) {}

    bool hasNetClient() const override { return theNetClient != nullptr; }
    bool isHost() const override { return theNetServer != nullptr; }
    bool isMainMenuActive() const override { return mModule.isMainMenuActive(); }
    bool isDeactivated() const override { return mModule.isDeactivated(); }
    bool isNetworkLogging() const override { return mModule.isNetworkLogging(); }
    std::int32_t getCurrentCycle() const override
    {
        NetClient* client = theNetClient;
        return client != nullptr ? client->getCurrentCycle() : 0;
    }
    std::string buildSynchroString(const std::string& prefix) const override
    {
        return mModule.buildSynchroString(prefix);
    }
    void send(NetDataPacket& packet) override
    {
        NetClient* client = theNetClient;
        if (client == nullptr)
            return;
        // Before the game has started there is no cycle to carry it: the
        // server would refuse it, and the count of packets the client gives
        // for its first cycle would then never be met.
        if (!client->isStarted())
        {
            logWarning("TacticLevelModule::sendCommand", std::string(TLCommandLayer::getKindName(packet.kind)) +
                                                             " not sent: the network game has not started");
            return;
        }
        client->send(packet);
    }

private:
    const TacticLevelModule& mModule;
};

void TacticLevelModule::createCommandLayer()
{
    mCommandHost = std::make_unique<ModuleCommandHost>(*this);
    mCommands = std::make_unique<TLCommandLayer>(*mCommandHost);
    registerCommands();
}

// Each subsystem's rows join here, one call per family.
void TacticLevelModule::registerCommands()
{
    registerPauseAndSpeedCommands();
    registerSelectionCommands();
    registerOrderCommands();
    registerSynchroCommands();
    registerCounterCommands();
    registerCockpitCommands();
    registerPlayerPlaneCommands();
    registerDeployCommands();
    registerAimedUnitCommand();
    registerDirectControlCommands();
    registerShipCameraCommands();
    mInterfaceCommands = std::make_unique<TLInterfaceCommands>(*mCommands);
}

// The host's server relays a command only from the machine allowed to give
// it: no client may pause the game or act for another player.
void TacticLevelModule::installServerCommandChecks()
{
    if (NetServer* server = theNetServer)
        server->setCommandChecks(TLCommandLayer::getHostOnlyKinds(), TLCommandLayer::getSenderPlayerKinds());
}

void TacticLevelModule::onDataReceived(std::uint16_t kind, const NetDataChunk& chunk)
{
    mCommands->receive(kind, chunk);
}
