#pragma once

// The "pilots" part of the lock-step peer: in the cooperative sample battle
// each machine's player flies one of his side's two fighters, the host the
// first and the guest the second.  Both machines hand both fighters to the
// battle's player-plane controller before the first frame, as the plane
// camera hands a fighter to the player who takes it; from then on each
// machine steers only its own player's fighter, by player-plane commands
// that every machine runs in one order.  Both send in the same cycles, so
// one network frame often holds commands of both players.

#include "TLPilotHands.h"

#include "NetClient.h"
#include "TacticLevelModule.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitPlayerSlots.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace peer_pilots
{
const char* const FIGHTERS[] = {"Fighter1", "Fighter2"};

// Which player sits in which fighter: the seat table the plane camera will
// keep; until then the peer's own.  Both machines install the same one.
class FighterSeats : public TLUnitPlayerSlots
{
public:
    // The players' numbers, host first.
    explicit FighterSeats(std::vector<std::int32_t> players) : mPlayers(std::move(players)) {}

    std::int32_t getPlanePlayerSlot(const TLUnit& unit) const override
    {
        for (std::size_t i = 0; i < mPlayers.size() && i < std::size(FIGHTERS); ++i)
            if (unit.getNameRef() == FIGHTERS[i])
                return mPlayers[i];
        return unit.getPlayerId();
    }
    std::int32_t getShipPlayerSlot(const TLUnit& unit) const override { return unit.getPlayerId(); }

    // The fighter `player` flies; null for none.
    const char* fighterOf(std::int32_t player) const
    {
        for (std::size_t i = 0; i < mPlayers.size() && i < std::size(FIGHTERS); ++i)
            if (mPlayers[i] == player)
                return FIGHTERS[i];
        return nullptr;
    }

private:
    std::vector<std::int32_t> mPlayers;
};

// The players of the game by number, the host (the lowest) first.
inline std::vector<std::int32_t> playerNumbers(const NetClient& client)
{
    std::vector<std::int32_t> numbers;
    for (std::size_t i = 0; i < client.getPlayerCount(); ++i)
        if (const NetPlayerInfoRef player = client.getPlayer(i))
            numbers.push_back(static_cast<std::int32_t>(player->number));
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

class Pilots
{
public:
    // Every STICK_EVERY cycles the stick holds the fighter at HOLD_HEIGHT.
    static constexpr std::int32_t STICK_EVERY = 5;
    static constexpr float HOLD_HEIGHT = 550.0f;

    Pilots(TacticLevelModule& level, const NetClient& client) : mLevel(level), mSeats(playerNumbers(client))
    {
        TLUnitPlayerSlots::install(&mSeats);
    }
    ~Pilots() { TLUnitPlayerSlots::install(nullptr); }
    Pilots(const Pilots&) = delete;
    Pilots& operator=(const Pilots&) = delete;

    // Both fighters go to the player-plane controller; false when the
    // battle has no controller or a fighter.
    bool takeOver()
    {
        TLPlayerPlaneController* pilot = pilot_hands::battlePilot();
        if (pilot == nullptr)
            return false;
        for (const char* name : FIGHTERS)
        {
            TLUnit* fighter = mLevel.getUnitManager()->getUnit(name, false).get();
            if (fighter == nullptr)
                return false;
            fighter->setController(pilot);
        }
        return mSeats.fighterOf(mLevel.getMyPlayerNum()) != nullptr;
    }

    // This machine's player's commands after the cycle just run.
    void play(std::int32_t cycle)
    {
        using Cmd = TLPlayerPlaneCommand;
        TLPlayerPlaneController* pilot = pilot_hands::battlePilot();
        TLUnit* fighter = ownFighter();
        if (pilot == nullptr || fighter == nullptr || fighter->isDead())
            return;
        const auto send = [&](std::int32_t type, float value) { pilot->sendCommand(type, value, fighter); };
        // The host flies the first fighter; the two pilots' hands differ.
        const bool host = fighter->getNameRef() == FIGHTERS[0];
        for (const PlannedCommand& command : plan())
            if (command.cycle == cycle)
                send(command.type, host ? command.hostValue : command.guestValue);
        if (cycle % STICK_EVERY == 0)
            send(Cmd::ELEVATOR, pilot_hands::stickFor(*fighter, HOLD_HEIGHT));
    }

    // Each fighter's pilot and controls, for the outputs' end.
    void write(std::ostream& output) const
    {
        for (const char* name : FIGHTERS)
        {
            output << "pilot: " << name;
            const TLUnit* fighter = unit(name);
            if (fighter == nullptr)
            {
                output << " gone\n";
                continue;
            }
            const TLUnitController* controller = fighter->getController();
            output << " " << (controller != nullptr ? controller->getName() : std::string("-"))
                   << (fighter->isDead() ? " dead" : " alive");
            if (const TLPlaneUnitData* data = fighter->getPlaneData())
                output << " throttle " << data->rigidBody.throttle << " wheels " << data->wheels << " salvo "
                       << data->salvo << " height " << fighter->getPosition().y;
            output << "\n";
        }
    }

private:
    struct PlannedCommand
    {
        std::int32_t cycle;
        std::int32_t type;
        float hostValue;
        float guestValue;
    };
    // Both players' hands by the cycle: the gear twice (one opening draws),
    // the bays, three commands in one cycle, the sticks, the trigger and
    // the flaps.
    static const std::vector<PlannedCommand>& plan()
    {
        using Cmd = TLPlayerPlaneCommand;
        static const std::vector<PlannedCommand> commands = {
            {5, Cmd::SET_THRUST, 0.9f, 0.85f},  {100, Cmd::GEAR, 0, 0},          {101, Cmd::GEAR, 0, 0},
            {150, Cmd::BAYS, 0, 0},             {200, Cmd::SWITCH_VOLLEY, 0, 0}, {200, Cmd::DROP_BOMB, 0, 0},
            {200, Cmd::THRUST_UP, 0, 0},        {300, Cmd::AILERON, 0.2f, -0.2f}, {315, Cmd::AILERON, 0, 0},
            {400, Cmd::RUDDER, 0.5f, -0.5f},    {410, Cmd::RUDDER, 0, 0},        {450, Cmd::FIRE, 100, 100},
            {470, Cmd::FIRE, -100, -100},       {500, Cmd::FLAPS_DOWN, 0, 0},    {520, Cmd::FLAPS_UP, 0, 0},
        };
        return commands;
    }

    TLUnit* unit(const char* name) const { return mLevel.getUnitManager()->getUnit(name, false).get(); }
    TLUnit* ownFighter() const
    {
        const char* name = mSeats.fighterOf(mLevel.getMyPlayerNum());
        return name != nullptr ? unit(name) : nullptr;
    }

    TacticLevelModule& mLevel;
    FighterSeats mSeats;
};
} // namespace peer_pilots
