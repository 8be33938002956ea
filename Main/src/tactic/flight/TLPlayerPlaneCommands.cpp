// The player-plane commands: how a pilot's change travels to every machine
// and what each command does when it runs there.

#include "TLPlayerPlaneController.h"

#include "Log.h"
#include "OgreExt/Math.h"
#include "TLAirUnit.h"
#include "TLCannonUnit.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitCockpit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitMovableComponentManager.h"

#include <algorithm>
#include <cmath>

namespace
{
const char* const EXECUTOR = "TLPlayerPlaneController::executePostponedMessage";
const char* const READER = "TLPlayerPlaneController::PostponedDataFromNet::initFromData";
constexpr int NEW_LINE = -1;
constexpr int LINE_THRUST = 0;
constexpr int LINE_RATE_OF_FIRE = 1;
constexpr int LINE_WEAPON = 4;
constexpr int LINE_FLAPS = 24;
// These limits are tested against the present force before a step is taken, while the throttle is
// clamped after its step; the two values are stepped side by side but stored apart.
constexpr float THRUST_FORCE_LIMIT = 40000.0f;
constexpr float THRUST_FORCE_STEP = 100.0f;
constexpr float THROTTLE_STEP = 0.05f;
constexpr float FLAPS_STEP = 0.25f;

TLUnitHost* commandHost()
{
    return TLUnitHost::get();
}

// True only while a network client exists and its logging is switched on, so single play writes
// none of the command traces.
bool isNetworkLogged()
{
    return commandHost() != nullptr && commandHost()->hasNetClient() && commandHost()->isNetworkLogging();
}

// `own` is true on the machine whose player gave the command; elsewhere the command still changes
// the aircraft but prints nothing.
void show(const char* key, bool own, int line = NEW_LINE)
{
    if (own && commandHost() != nullptr)
        commandHost()->showText(key, line);
}

// The cast cuts the fraction off, so 0.75 would become "0". Callers multiply fractions by 100 or
// 1000 first, and 0.75 is then logged as "750".
std::string whole(float value)
{
    return std::to_string(static_cast<int>(value));
}

// One value of the synchronised stream that every machine takes alike.
void discardDraw()
{
    // The value itself is thrown away; what counts is that the stream moves on by one. A draw made
    // on one machine and not on another would shift every later value there, so no draw may depend
    // on `own`.
    OgreExt::Math::UnitRandom();
}

// A unit without moving parts reads as flaps fully up.
float flapsState(const TLUnit& unit)
{
    return unit.MovableComponents != nullptr ? unit.MovableComponents->getCurrentState("flaps") : 0.0f;
}

bool hasWheels(const TLUnit& unit)
{
    return unit.MovableComponents != nullptr && unit.MovableComponents->hasComponentSet("wheels");
}

// `none` is the kind to assume when no cockpit is active, which lets the caller decide what an
// aircraft without one may do.
int activeCockpitKind(const TLUnit& unit, int none)
{
    const TLUnitCockpit* cockpit = unit.getActiveCockpit();
    return cockpit != nullptr ? cockpit->kind : none;
}
}

// An empty string means the command may run. The finite check turns away infinities as well as
// NaN, since runControlCommand() stores the value straight into throttle and control surfaces.
std::string TLPlayerPlaneCommand::findFault() const
{
    if (type < 0 || type >= TYPE_COUNT)
        return "its type " + std::to_string(type) + " is no player-plane command";
    if (!std::isfinite(value))
        return "its value is not a number";
    return std::string();
}

// Turns a command that names its unit into a record that points to it. An unknown or empty name
// leaves `unit` null, and a dead unit is logged but kept; receiveMessageFromNet() is what refuses
// both.
void TLPlayerPlaneController::PostponedDataFromNet::initFromData(const TLPlayerPlaneCommand& command)
{
    player = command.player;
    type = command.type;
    value = command.value;
    unitName = command.unitName;
    key = command.key;
    // Cleared before the early return below, so a record without a unit name is known by its null
    // pointer.
    unit = nullptr;
    // The position in the random stream goes into the line, so logs of two machines can be laid
    // side by side to find where their draws parted.
    if (isNetworkLogged())
        logWarning(READER, " type = " + std::to_string(type) + " unName = " + unitName +
                               " random = " + std::to_string(OgreExt::Math::GetRandomPos()));
    if (unitName.empty())
        return;
    unit = theTLUnitManager != nullptr ? theTLUnitManager->getUnit(unitName, false).get() : nullptr;
    if (unit == nullptr)
        logError(READER, "initFromData if (unit == 0)");
    else if (unit->isDead())
        logError(READER, "initFromData unit->isDead ()");
}

// A null `unit` stands for the aircraft of the local player. True says only that the command was
// passed on, not that it ran or was accepted.
bool TLPlayerPlaneController::sendCommand(std::int32_t type, float value, TLUnit* unit)
{
    TLPlayerPlaneCommand command;
    command.player = static_cast<std::int8_t>(TLPlayerPlaneController::myPlayerNum());
    command.type = type;
    command.value = value;
    if (unit == nullptr && commandHost() != nullptr)
        unit = commandHost()->getPlayerUnit(TLPlayerPlaneController::myPlayerNum());
    // The unit travels by name, because a pointer means nothing on another machine. With no unit
    // found the name stays empty and the command is refused when it runs.
    if (unit != nullptr)
        command.unitName = unit->getNameRef();
    ++mCommandCounter;
    // Gives each player his own range of keys. The third command of player 2 gets 2 *
    // KEYS_PER_PLAYER + 3, which sorts after everything from player 1. This holds while the
    // counter stays below KEYS_PER_PLAYER.
    command.key = TLPlayerPlaneController::myPlayerNum() * TLPlayerPlaneCommand::KEYS_PER_PLAYER + mCommandCounter;
    // The level sends it, or runs it now in single play; without a level
    // it runs here.
    if (commandHost() == nullptr || !commandHost()->sendPlayerPlaneCommand(command))
        onNetMessage(command);
    return true;
}

// Single play runs the command at once and returns its outcome. In a network battle it waits for
// executePostponedMessages(), and true then means only that it was queued.
bool TLPlayerPlaneController::onNetMessage(const TLPlayerPlaneCommand& command)
{
    PostponedDataFromNet record;
    record.initFromData(command);
    if (!TLPlayerPlaneController::isNetworkBattle())
        return receiveMessageFromNet(record);
    mPostponed.emplace(record.key, record);
    return true;
}

// Runs what has gathered since the last call. A command that is refused does not hold up the ones
// behind it, as the results are not looked at.
bool TLPlayerPlaneController::executePostponedMessages()
{
    // Keys order every machine's commands alike: player by player, each in
    // the order his machine sent them.
    for (const auto& [key, record] : mPostponed)
        receiveMessageFromNet(record);
    // The queue and the counter are reset together, so the next batch numbers its keys from 1
    // again and stays inside each player's range.
    mPostponed.clear();
    mCommandCounter = 0;
    return true;
}

bool TLPlayerPlaneController::receiveMessageFromNet(const PostponedDataFromNet& record)
{
    if (record.unit == nullptr)
    {
        logError(EXECUTOR, std::string(EXECUTOR) + "if (unit == 0)");
        return false;
    }
    // Tested again although initFromData() has looked already: in a network battle the unit can
    // die between the arrival of a command and its turn, even through an earlier command of the
    // same batch.
    if (record.unit->isDead())
    {
        logError(EXECUTOR, std::string(EXECUTOR) + " unit->isDead ()");
        return false;
    }
    // The returned text is only for the log. An empty one means that no command was carried out.
    const std::string text = runCommand(record);
    if (!text.empty() && isNetworkLogged())
        if (LogSink* sink = getLogSink())
            sink->write(text + "  " + std::to_string(OgreExt::Math::GetRandomPos()), 3);
    return true;
}

// Offers the command to the controls first and to the weapons second. An empty text from
// runControlCommand() means "not one of mine", so each command handled there has to return some
// text.
std::string TLPlayerPlaneController::runCommand(const PostponedDataFromNet& record)
{
    TLPlaneUnitData* data = record.unit->getPlaneData();
    if (data == nullptr)
    {
        logError(EXECUTOR, record.unitName + " has no flight data");
        return std::string();
    }
    // Decides only about messages, sounds and input devices of this machine. Changes to the
    // aircraft itself must stay outside of it, or the machines would disagree.
    const bool own = record.player == TLPlayerPlaneController::myPlayerNum();
    if (record.type < 0 || record.type >= TLPlayerPlaneCommand::TYPE_COUNT)
    {
        logUnknownType(record.type);
        return std::string();
    }
    const std::string text = runControlCommand(record, *data, own);
    return !text.empty() ? text : runWeaponCommand(record, *data, own);
}

// What the pilot flies with: the sticks, the engine, gear, bays and flaps.
std::string TLPlayerPlaneController::runControlCommand(const PostponedDataFromNet& record, TLPlaneUnitData& data,
                                                       bool own)
{
    TLUnit* unit = record.unit;
    float& throttle = data.rigidBody.throttle;
    switch (record.type)
    {
    case TLPlayerPlaneCommand::THRUST_UP:
        if (data.thrustForce <= THRUST_FORCE_LIMIT)
            data.thrustForce += THRUST_FORCE_STEP;
        // Clamped after the step: a throttle of 0.98 would reach 1.03 and is held at 1.
        throttle = std::min(throttle + THROTTLE_STEP, 1.0f);
        showThrust(unit, data, own);
        return "net_pg_up. fThrustForce = " + whole(data.thrustForce);
    case TLPlayerPlaneCommand::THRUST_DOWN:
        // A force smaller than one step is left as it is, so it cannot fall below zero.
        if (data.thrustForce >= THRUST_FORCE_STEP)
            data.thrustForce -= THRUST_FORCE_STEP;
        throttle = std::max(throttle - THROTTLE_STEP, 0.0f);
        showThrust(unit, data, own);
        return "net_pg_down. fThrustForce = " + whole(data.thrustForce);
    case TLPlayerPlaneCommand::SET_THRUST:
        throttle = record.value;
        showThrust(unit, data, own);
        return "net_set_thrust " + whole(record.value * 1000.0f);
    case TLPlayerPlaneCommand::GEAR:
        return moveGear(unit, data, own);
    case TLPlayerPlaneCommand::BAYS:
        return moveBays(unit, data, own);
    case TLPlayerPlaneCommand::ELEVATOR:
        // The three stick commands carry a position, not a step: each replaces the one before, and
        // repeating a command changes nothing.
        data.elevators = record.value;
        return "net_elevator_changed";
    case TLPlayerPlaneCommand::AILERON:
        data.ailerons = record.value;
        return "net_aileron_changed";
    case TLPlayerPlaneCommand::RUDDER:
        data.rudders = record.value;
        return "net_rudder_changed to: " + whole(record.value);
    case TLPlayerPlaneCommand::FLAPS_UP:
        return moveFlaps(unit, data, own, false);
    case TLPlayerPlaneCommand::FLAPS_DOWN:
        return moveFlaps(unit, data, own, true);
    case TLPlayerPlaneCommand::TO_KEYBOARD:
        // ModeControl and the joystick callback belong to this machine's controller, so another
        // player's switch must not touch them. The isFired flag belongs to the aircraft and is
        // cleared on every machine.
        if (own)
        {
            show("IDS_SWITCH_CONTROLLER_TO_KEYBOARD", true);
            ModeControl = 0;
            if (commandHost() != nullptr)
                commandHost()->setJoystickCallback(nullptr, nullptr);
        }
        data.isFired = false;
        return "net_switch_to_keyboard";
    case TLPlayerPlaneCommand::TO_JOYSTICK:
        if (own)
        {
            // The callback is handed `this`, so it has to be taken back when the local pilot
            // leaves; _notifyRemove() does that.
            show("IDS_SWITCH_CONTROLLER_TO_JOYSTICK", true);
            ModeControl = 1;
            if (commandHost() != nullptr)
                commandHost()->setJoystickCallback(&TLPlayerPlaneController::onJoystickEvent, this);
        }
        data.isFired = false;
        return "net_switch_to_joystick";
    default:
        return std::string();
    }
}

// What the pilot fights with: guns, releases and the weapon choice.
std::string TLPlayerPlaneController::runWeaponCommand(const PostponedDataFromNet& record, TLPlaneUnitData& data,
                                                      bool own)
{
    TLUnit* unit = record.unit;
    switch (record.type)
    {
    case TLPlayerPlaneCommand::SWITCH_VOLLEY:
        // Flipped on every machine; only the text below is kept for the pilot who asked.
        data.salvo = !data.salvo;
        if (own && commandHost() != nullptr)
            commandHost()->addMessage(commandHost()->getTacticalText("IDS_RATE_OF_FIRE") + utf8ToUtf16(" ") +
                                   commandHost()->getTacticalText(data.salvo ? "IDS_VOLLEY" : "IDS_SINGLE_SHOT"),
                               LINE_RATE_OF_FIRE, Ogre::ColourValue::Red);
        return "net_switch_burst_mode";
    case TLPlayerPlaneCommand::DROP_BOMB:
        implDropBomb(unit);
        return "net_drop_bomb";
    case TLPlayerPlaneCommand::RELOAD_RACK:
        // The counter is tested here too, though rearmWhenAllowed() tests it before sending,
        // because it may have changed by the time the command runs. Without a reload left the
        // command does nothing but still returns its text.
        if (unit->ReloadCounter > 0)
        {
            data.createWeaponRack(data.rackVariant, ObjectAttributeRef());
            --unit->ReloadCounter;
        }
        return "net_reload_rack";
    case TLPlayerPlaneCommand::NEXT_BOMB:
    {
        TLUnitAmmo* ammo = unit->getAmmo();
        ammo->selectNextType(false);
        if (commandHost() != nullptr && commandHost()->getDebugControlUnits())
            commandHost()->addMessage(utf8ToUtf16("Current weapon:" + ammo->CurrentAvailableBomb), LINE_WEAPON,
                               Ogre::ColourValue::Red);
        return "net_set_next_bomb";
    }
    case TLPlayerPlaneCommand::RELOAD_GUNS:
        reloadGuns(unit);
        return "net_r_pressed";
    case TLPlayerPlaneCommand::FIRE:
        // The value is a switch, not a strength: above zero fires, anything else stops. The -100
        // sent by _notifyRemove() is therefore a cease-fire.
        fireGuns(unit, record.value);
        return "net_make_fire_by_space. " + whole(record.value);
    case TLPlayerPlaneCommand::SET_FIRED:
        data.isFired = record.value > 0.0f;
        return data.isFired ? "net_set_is_fired true" : "net_set_is_fired false";
    default:
        return std::string();
    }
}

// Exactly 1 counts as gear down; any other value counts as up, so the next command lowers it. The
// setting changes even on a unit without wheels, which merely gets no message.
std::string TLPlayerPlaneController::moveGear(TLUnit* unit, TLPlaneUnitData& data, bool own) const
{
    const bool shown = own && hasWheels(*unit);
    if (data.wheels == 1.0f)
    {
        data.wheels = 0.0f;
        show("IDS_CLOSE_WHEELS", shown);
    }
    else
    {
        // Lowering takes one draw and raising takes none. That keeps the machines in step because
        // the branch hangs on the aircraft's own setting, which the same commands have brought
        // about everywhere.
        discardDraw();
        data.wheels = 1.0f;
        show("IDS_OPEN_WHEELS", shown);
    }
    return "net_w_pressed";
}

// Asks for the opposite of the present bay setting and lets openBays() accept or refuse. The draws
// differ by outcome: one when refused, two when opening, three when closing.
std::string TLPlayerPlaneController::moveBays(TLUnit* unit, TLPlaneUnitData& data, bool own) const
{
    const bool open = data.bays != 1.0f;
    auto* plane = dynamic_cast<TLAirUnit*>(unit);
    // A unit that is no TLAirUnit is treated like one whose bays refuse to move.
    if (plane == nullptr || !plane->openBays(open))
    {
        discardDraw();
        show("IDS_NO_OPEN_BAYS", own);
        return "net_b_pressed";
    }
    discardDraw();
    discardDraw();
    if (open)
        show("IDS_BAYS_OPEN", own);
    else
    {
        discardDraw();
        show("IDS_BAYS_CLOSE", own);
    }
    return "net_b_pressed";
}

// The new target counts from where the flaps stand now, not from the last target. Flaps that have
// reached 0.1 on their way to 0.25 are sent to 0.35 by another press down.
std::string TLPlayerPlaneController::moveFlaps(TLUnit* unit, TLPlaneUnitData& data, bool own, bool down) const
{
    const float state = flapsState(*unit);
    data.flaps = down ? std::min(state + FLAPS_STEP, 1.0f) : std::max(state - FLAPS_STEP, 0.0f);
    if (own)
    {
        // Within 0.01 of the end the flaps count as arrived, so a part that stops at 0.995 brings
        // the "fully down" text and no sound.
        const bool moves = down ? state < 0.99f : state > 0.01f;
        if (moves)
            unit->playMovingPartSound("flaps", down ? 2 : 0);
        else
            show(down ? "IDS_FLAPS_FULLY_DOWN" : "IDS_FLAPS_FULLY_UP", true, LINE_FLAPS);
    }
    return std::string(down ? "net_c_pressed. flaps = " : "net_d_pressed. flaps = ") + whole(data.flaps * 1000.0f);
}

// What is reloaded depends on the seat: a gunner reloads the barrels of the gun he sits at, a
// pilot the aircraft's own guns, and any other seat nothing. An aircraft without an active cockpit
// counts as flown by the pilot.
void TLPlayerPlaneController::reloadGuns(TLUnit* unit) const
{
    const TLUnitCockpit* cockpit = unit->getActiveCockpit();
    const int kind = cockpit != nullptr ? cockpit->kind : TLUnitCockpit::PILOT;
    if (kind == TLUnitCockpit::GUNNER)
    {
        // `cockpit` cannot be null here, since a missing one was given the kind PILOT above. If
        // the seat has no cannon unit behind it, the cast yields null and nothing is reloaded.
        auto* gun = dynamic_cast<TLCannonUnit*>(cockpit->substitutedUnit);
        if (gun == nullptr)
            return;
        for (TLCannonUnit* barrel : gun->getGunBarrels())
        {
            if (barrel->isDead())
                continue;
            // Every living barrel starts its firing time afresh and plays the sound for its own
            // reload time, as barrels may differ.
            barrel->TimeFiringCurrent = 0.0f;
            barrel->playReloadSound(barrel->TimeReloading);
        }
        return;
    }
    if (kind == TLUnitCockpit::PILOT && unit->hasFlagsInTree(TLUnit::UF_PRIMARY_WEAPON))
    {
        unit->TimeFiringCurrent = 0.0f;
        unit->playReloadSound(unit->TimeReloading);
    }
}

// Follows the same seats as reloadGuns(): a gunner may fire in any case, a pilot only if some unit
// in the aircraft's tree is a primary weapon.
void TLPlayerPlaneController::fireGuns(TLUnit* unit, float value) const
{
    const int kind = activeCockpitKind(*unit, TLUnitCockpit::PILOT);
    if (kind == TLUnitCockpit::GUNNER ||
        (kind == TLUnitCockpit::PILOT && unit->hasFlagsInTree(TLUnit::UF_PRIMARY_WEAPON)))
        unit->fire(0, value > 0.0f ? 1 : 0);
}

void TLPlayerPlaneController::showThrust(TLUnit* unit, const TLPlaneUnitData& data, bool own) const
{
    if (own && commandHost() != nullptr)
        commandHost()->addMessage(commandHost()->getTacticalText("IDS_THRUST") + utf8ToUtf16(": ") +
                               utf8ToUtf16(whole(data.rigidBody.throttle * 100.0f) + "%"),
                           LINE_THRUST, Ogre::ColourValue::Red);
    // Done on every machine, not just the pilot's, because others hear this engine too.
    if (auto* plane = dynamic_cast<TLAirUnit*>(unit))
        plane->updateEngineSound();
}

// insert() reports whether the type was new to the set, so a second command of the same unknown
// type returns before anything is written.
void TLPlayerPlaneController::logUnknownType(std::int32_t type)
{
    // A peer that keeps sending one would fill the log: once per battle.
    if (!mUnknownTypesLogged.insert(type).second)
        return;
    const std::string stars(70, '*');
    logError(EXECUTOR, stars);
    logError(EXECUTOR, stars);
    logError(EXECUTOR, "unknown message in TLPlayerPlaneController::receiveMessageFromNet");
    logError(EXECUTOR, stars);
    logError(EXECUTOR, stars);
}
