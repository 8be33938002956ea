#pragma once

#include "OgreExt/ScreenProjection.h"
#include "TLSendToPointCommand.h"
#include "TLSendToPointOrders.h"

#include <cstdint>
#include <string>
#include <utility>

class Profile;

// What the script functions that run a battle (pause, speed, players, the
// debug switch) need of the tactical level module.  The module lends one to
// its script facade.  Main thread only.
class TLBattleFlowHost
{
public:
    virtual ~TLBattleFlowHost() = default;

    virtual bool isPaused() const = 0;
    // The particle systems' own pause, beside the module manager's hold.
    virtual void pauseParticles(bool pause) = 0;
    // A network game: the pause and the speed travel as the host's commands.
    virtual bool hasNetClient() const = 0;
    // Nobody may pause or resume while units are being deployed.
    virtual bool isAnyDeployMode() const = 0;
    virtual void sendSetPause(bool pause) = 0;
    virtual void sendSetGameSpeed(float speed) = 0;
    virtual float getGameSpeed() const = 0;
    // "none" while the battle has no camera controllers.
    virtual std::string getActiveCameraControllerName() const = 0;
    virtual int getMyPlayerNum() const = 0;
    virtual int getPlayerCount() const = 0;
    virtual void setDebugControlUnits(bool on) = 0;
    virtual bool getDebugControlUnits() const = 0;
    // The battle ends with the next frame and starts anew from what was
    // handed over when it began.
    virtual void restartBattle() = 0;
    // Selection: every selection handler of the battle (units, buildings),
    // in registration order; the rectangle for the local player.
    virtual void selectByRect(const OgreExt::ScreenRect& rect, std::uint32_t flagMask, bool remove) = 0;
    virtual void unselectAll(int player) = 0;
    // The local player's selection attacks what the rectangle catches.
    virtual void attackByRect(const OgreExt::ScreenRect& rect, std::uint32_t flagMask)
    {
        (void)rect;
        (void)flagMask;
    }
    // Runs the command at once, or sends it to run on every machine.
    virtual void sendUnitsToPoint(const TLSendToPointCommand& command)
    {
        TLSendToPointCommand copy = command;
        TLSendToPointOrders::execute(copy);
    }
    // The script's switch that hides the battle interface.
    virtual bool isInterfaceDisabledByScript() const = 0;
    virtual void setInterfaceDisabled(bool disabled) = 0;

    // The rest answer as a battle without a network game, a profile or a
    // mission would.
    // Throws the engine exception when the network game has no base player.
    virtual int getNetworkBasePlayer() const { return -1; }
    virtual Profile* getCurrentProfile() const { return nullptr; }
    virtual void setRetreatingDisabled(bool /*disabled*/) {}
    virtual void setBaseOwner(int /*player*/, bool /*removeHeavyWeapons*/) {}
    virtual void addTechnology(int /*player*/, const std::string& /*name*/) {}
    virtual std::string getMissionName() const { return std::string(); }
    virtual void setMapName(const std::string& /*name*/) {}
    // A pair the mission hands to the campaign with the battle's statistics.
    virtual void addReward(const std::string& /*name*/, const std::string& /*text*/) {}
    // The battle's end: the result into the hand-over tree, the question
    // that leaves for the strategic map, the network battle's end test.
    virtual void writeBattleResult() {}
    virtual void exitToStrategicLevel() {}
    virtual int checkNetworkBattleEnd() { return -1; }
    // The simulator game gives the players back their lost aircraft; the
    // result as checkNetworkBattleEnd's.
    virtual int updateSimulatorGame() { return -1; }
    // 0 a plain battle, 1 from a base, 2 the objects editor's preview.
    virtual int getActivationMode() const { return 0; }
    // The mission's text keys of its victory and its defeat.
    virtual std::pair<std::string, std::string> getMissionTextKeys() const { return {}; }
    // Shows the battle's statistics, whose closing runs `code`; false when
    // there is no window to show.
    virtual bool showStatisticsThen(const std::string& /*code*/) { return false; }
    // The battle planner's time limit has run out; nothing without a placer.
    virtual void setPlannerTimeOff() {}
};
