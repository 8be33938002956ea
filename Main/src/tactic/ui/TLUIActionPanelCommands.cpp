// The action panel's commands: how they leave the panel and what they do on
// every machine for the player recorded in them.

#include "TLUIActionPanel.h"

#include "AIOrdersQueue.h"
#include "Log.h"
#include "NetDataChunk.h"
#include "ScriptContext.h"
#include "TLAirUnit.h"
#include "TLShip.h"
#include "TLUIActionUnits.h"
#include "TLUIPanelSender.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUserInterface.h"

#include "OgreExt/Exception.h"

#include <OgreColourValue.h>

#include <algorithm>
#include <memory>

namespace
{
// Commands leave here as payloads and come back as calls on the panel. The send methods write a
// record into a NetDataChunk, and sendPayload offers it to the panel sender. If there is no sender
// or it declines, the same payload goes through readCommand and runs at once, so both routes end
// in the same executors. An executor takes the player from the command and changes only units that
// player owns, except for the autotakeoff switch. Texts, menu modes and the refresh are kept to
// the machine whose local player gave the command.
const int STOP_LINE = -1;
const int FIRE_LINE = 13;
const int AUTOLANDING_LINE = 7;
const int KAMIKAZE_LINE = 9;
const int DISTANCE_LINE = 20;
const int ACTIVITY_LINE = 21;
const std::uint8_t LOWEST_PRIORITY = 1;
// With LOWEST_PRIORITY this bounds what changePriority stores.
const std::uint8_t HIGHEST_PRIORITY = 9;

// Without a host the local player counts as 0, the same fallback the senders use, so commands
// given without a host still count as local.
bool isLocalPlayer(std::int32_t player)
{
    const TLUnitHost* host = TLUnitHost::get();
    return (host != nullptr ? host->getMyPlayerNum() : 0) == player;
}

void showPanelText(const std::string& key, int line)
{
    if (TLUnitHost* host = TLUnitHost::get())
        host->showText(key, line);
}

// An empty key adds an empty line: the stance messages clear their line
// for a value no button gives.
void addPanelMessage(const std::string& key, int line)
{
    if (TLUnitHost* host = TLUnitHost::get())
        host->addMessage(key.empty() ? StringW() : host->getTacticalText(key), line, Ogre::ColourValue::Red);
}

// The kamikaze and autolanding setters require this flag as well as the TLAirUnit class.
bool isPanelAircraft(const TLUnit& unit) { return (unit.Flags & TLUnit::UF_IS_PLANE) != 0; }

// Orders the unit was given are dropped, except an exclusive one in front.
void clearOrders(TLUnit& unit)
{
    if (AIOrdersQueue* queue = unit.getOrdersQueue())
        queue->clear(true);
}

// Drops the unit's orders, movement, landing state, protection duty and targets. It leaves the
// permission to fire alone, which is what holdFire takes away.
void stopUnit(TLUnit& unit)
{
    clearOrders(unit);
    unit.stop(1, 0);
    unit.resetLandingState();
    unit.IsUserTarget = false;
    unit.stopAttackPosition(true);
    unit.setProtectedUnitName(std::string());
    unit.setGunTarget(nullptr);
}

// Also drops the orders, so a later "Canfire" gives back the permission to fire but not what the
// unit was told to do before.
void holdFire(TLUnit& unit)
{
    unit.attackUnit(nullptr, true);
    unit.stopAttackPosition(true);
    unit.disableFire();
    unit.setGunTarget(nullptr);
    clearOrders(unit);
}

// Units that are not ships are passed over, so a depth action is harmless for a mixed selection.
void setDepth(TLUnit& unit, std::int32_t depth)
{
    if (auto* ship = dynamic_cast<TLShip*>(&unit))
        ship->setSubmarineDepth(depth);
}

// The submarine depth an action asks for; -1 for another action.
std::int32_t depthOf(const std::string& action)
{
    // Both spellings of a button's action ask for the same depth, so pressing the highlighted or
    // the plain one makes no difference.
    if (action == "SubSurface" || action == "SubSurfaceLight")
        return 0;
    if (action == "SubPeriscope" || action == "SubPeriscopeLight")
        return 1;
    if (action == "SubMaxDepth" || action == "SubMaxDepthLight")
        return 2;
    return -1;
}

// Looked up each time a command runs instead of being captured by it, so a waiting command never
// holds a pointer to a panel that has since been destroyed.
TLUIActionPanel* registryPanel()
{
    return theTLUserInterface != nullptr
               ? theTLUserInterface->getElementAs<TLUIActionPanel>(TLUIActionPanel::ELEMENT_NAME)
               : nullptr;
}
}

void TLUIActionPanel::sendPayload(std::uint16_t kind, const NetDataChunk& payload)
{
    TLUIPanelSender* sender = TLUIPanelSender::get();
    if (sender != nullptr && sender->sendPanelCommand(kind, payload))
        return;
    // No level takes commands: the command runs here and now.
    std::string error;
    // The local run decodes the payload just as a received one is decoded, so it passes the same
    // checks. A rejected payload gives an empty function and nothing runs.
    const std::function<void()> run = readCommand(kind, payload, error);
    if (run)
        run();
}

// The template is defined in this source file, so code elsewhere should send through the plain
// wrappers below, which instantiate it here.
template <class Record>
void TLUIActionPanel::sendRecord(std::uint16_t kind, const Record& record)
{
    auto payload = std::make_unique<NetDataChunk>();
    // Only the writing is guarded. An exception thrown while a command runs locally in sendPayload
    // is not caught here.
    try
    {
        TLUIPanelRecords::write(*payload, record);
    }
    catch (const Ogre::Exception& error)
    {
        // A name or action too long for one command.
        logError("TLUIActionPanel::sendRecord",
                 "Command of kind " + std::to_string(kind) + " not given: " + error.getDescription());
        return;
    }
    sendPayload(kind, *payload);
}

void TLUIActionPanel::sendAction(const TLUIActionRecord& record) { sendRecord(ACTION_KIND, record); }

void TLUIActionPanel::sendTakeoff(const TLUITakeoffRecord& record) { sendRecord(TAKEOFF_KIND, record); }

void TLUIActionPanel::sendStance(std::uint16_t kind, std::uint32_t value)
{
    const TLUnitHost* host = TLUnitHost::get();
    auto payload = std::make_unique<NetDataChunk>();
    // The player is narrowed to one byte, and readCommand takes it back from the chunk's player
    // field.
    TLUIPanelRecords::writeStance(*payload, static_cast<std::uint8_t>(host != nullptr ? host->getMyPlayerNum() : 0),
                                  value);
    sendPayload(kind, *payload);
}

void TLUIActionPanel::sendPriorityChange(const TLUnit& unit, std::uint32_t classIndex, std::int32_t step)
{
    const TLUnitHost* host = TLUnitHost::get();
    TLUIPriorityRecord record;
    record.player = host != nullptr ? host->getMyPlayerNum() : 0;
    // The unit travels by name, since a pointer means nothing on another machine; readCommand's
    // action looks the name up when it runs.
    record.unitName = unit.getName();
    record.classIndex = classIndex;
    record.step = step;
    sendRecord(PRIORITY_KIND, record);
}

// Decoding happens now and the effect later. Each returned function holds copies of the decoded
// values, so the chunk may be gone by the time it is called.
std::function<void()> TLUIActionPanel::readCommand(std::uint16_t kind, const NetDataChunk& chunk,
                                                   std::string& error)
{
    error.clear();
    if (kind == ACTION_KIND)
    {
        TLUIActionRecord record;
        if (!TLUIPanelRecords::read(chunk, record, error))
            return {};
        return [record] {
            if (TLUIActionPanel* panel = registryPanel())
                panel->actionPerformedFromNet(record);
        };
    }
    if (kind == ACTIVITY_KIND || kind == DISTANCE_KIND)
    {
        std::uint32_t value = 0;
        if (!TLUIPanelRecords::readStance(chunk, value, error))
            return {};
        // Copied out because the function below must not refer to the chunk.
        const std::int32_t player = chunk.player;
        return [kind, player, value] {
            if (TLUIActionPanel* panel = registryPanel())
                kind == ACTIVITY_KIND ? panel->setActivityType(player, value) : panel->setDistanceType(player, value);
        };
    }
    if (kind == PRIORITY_KIND)
    {
        TLUIPriorityRecord record;
        if (!TLUIPanelRecords::read(chunk, record, error))
            return {};
        return [record] {
            TLUIActionPanel* panel = registryPanel();
            // A unit gone since the click is left out on every machine.
            const TLUnitRef unit = theTLUnitManager != nullptr ? theTLUnitManager->getUnit(record.unitName, false)
                                                                : TLUnitRef();
            if (panel != nullptr && unit)
                panel->changePriority(record.player, unit.get(), record.classIndex, record.step);
        };
    }
    if (kind == TAKEOFF_KIND)
    {
        TLUITakeoffRecord record;
        if (!TLUIPanelRecords::read(chunk, record, error))
            return {};
        return [record] {
            if (TLUIActionPanel* panel = registryPanel())
                panel->tryToAirplaneTakeoffFromNet(record.player, record.templateName, record.count,
                                                   record.groupUnitName);
        };
    }
    error = "kind " + std::to_string(kind) + " is not the action panel's";
    return {};
}

// Single-unit actions are applied to each owned unit, whole-set actions once. The script and the
// refresh come after the units, so they see the new state, and they also happen when the player
// owns none of the set.
void TLUIActionPanel::actionPerformedFromNet(const TLUIActionRecord& record)
{
    TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->hasNetClient())
        logWarning("TLUIActionPanel::MyEventListener::actionPerformedFromNet",
                   "TLUIActionPanel::MyEventListener::actionPerformedFromNet Action=" + record.action);
    const std::vector<TLUnit*> set = TLUIActionUnits::unitSet(record.player);
    // Cleared after the first owned unit, so "Stop" on three ships shows its text once, not three
    // times.
    bool messages = isLocalPlayer(record.player);
    for (TLUnit* unit : set)
    {
        if (unit == nullptr || !TLUIActionUnits::isOwnedBy(*unit, record.player))
            continue;
        // Whether this is a whole-set action depends on the name alone, so it succeeds at the
        // first owned unit or not at all. Asking inside the loop means that a set without an owned
        // unit does nothing.
        if (applyToSet(record.action, record.player, set, messages))
            break;
        applyAction(record.action, record.player, *unit, messages);
        messages = false;
    }
    runActionScript(record);
    // The panel listens for selection changes, so this gets its buttons rebuilt for the new state.
    if (isLocalPlayer(record.player) && theTLUnitManager != nullptr)
        theTLUnitManager->onSelectionChanged();
}

// The actions that treat the whole set at once; true when it was one.
bool TLUIActionPanel::applyToSet(const std::string& action, std::int32_t player, const std::vector<TLUnit*>& set,
                                 bool messages)
{
    if (action == "Autolanding" || action == "AutolandingLight")
    {
        // The plain name switches on and the "Light" name switches off; the kamikaze pair below
        // works the same way.
        const bool on = action == "Autolanding";
        setAutolanding(player, set, on);
        if (messages)
            addPanelMessage(on ? "IDS_AUTOLANDING_ENABLED" : "IDS_AUTOLANDING_DISABLED", AUTOLANDING_LINE);
        return true;
    }
    if (action == "Landing")
    {
        // With the last argument true the aircraft are sent home and `on` is not read.
        setAutolanding(player, set, true, true);
        if (messages)
            showPanelText("IDS_AUTOLANDING_IMMEDIATELY", STOP_LINE);
        return true;
    }
    if (action == "Autotakeoff" || action == "AutotakeoffLight")
    {
        // Both names do the same to the airstrips: the new state comes from their present one, and
        // the name only goes to the message.
        toggleAutotakeoff(player, set);
        if (messages)
            announceAutotakeoff(action);
        return true;
    }
    if (action == "Kamikadze" || action == "KamikadzeLight")
    {
        const bool on = action == "Kamikadze";
        setKamikaze(player, set, on);
        if (messages)
            showPanelText(on ? "IDS_KAMIKADZE_ENABLED" : "IDS_KAMIKADZE_DISABLED", KAMIKAZE_LINE);
        return true;
    }
    return false;
}

// The tests run from named actions through depths to the menu modes. A name that fits none, such
// as the class index of a priority click, ends in applyMode and is ignored there.
void TLUIActionPanel::applyAction(const std::string& action, std::int32_t player, TLUnit& unit, bool messages)
{
    if (action == "Stop")
    {
        stopUnit(unit);
        if (messages)
            showPanelText("IDS_STOP_PRESSED", STOP_LINE);
    }
    else if (action == "Dontfire" || action == "DontfireLight")
    {
        // Unlike the kamikaze and autolanding pairs, both spellings hold fire here; "Canfire" and
        // "CanfireLight" likewise both allow it.
        holdFire(unit);
        if (messages)
            showPanelText("IDS_CANT_FIRE_PRESSED", FIRE_LINE);
    }
    else if (action == "Canfire" || action == "CanfireLight")
    {
        unit.enableFire();
        if (messages)
            showPanelText("IDS_CAN_FIRE_PRESSED", FIRE_LINE);
    }
    else if (action == "Throwtorpedo")
        unit.tryLaunchAmmo();
    else if (depthOf(action) >= 0)
        setDepth(unit, depthOf(action));
    else if (isLocalPlayer(player))
        applyMode(action);
}

// The priority menu is the commanding player's screen only.
void TLUIActionPanel::applyMode(const std::string& action)
{
    // Other actions must stop here, or an ordinary command would close an open menu.
    if (action != "SetPriority" && action != "Back" && action != "Takeoffhangar")
        return;
    // Both modes are set from the one action, so opening one menu closes the other and "Back"
    // closes both.
    mHangarMode = action == "Takeoffhangar";
    setPriorityMode(action == "SetPriority");
}

void TLUIActionPanel::runActionScript(const TLUIActionRecord& record) const
{
    // Needed keys must be held, but extra ones do no harm: a script that needs shift and control
    // stays silent with shift alone, while one that needs only shift runs with both.
    if (!record.scripted || (record.shiftNeeded && !record.shiftDown) || (record.ctrlNeeded && !record.ctrlDown))
        return;
    // The text is taken from this machine's own table by action name, so a script has to be set on
    // every machine where it should run.
    const auto found = mActionScripts.find(record.action);
    const TLUnitHost* host = TLUnitHost::get();
    ScriptContext* script = host != nullptr ? host->getScriptContext() : nullptr;
    if (found != mActionScripts.end() && !found->second.empty() && script != nullptr)
        script->doString(found->second);
}

void TLUIActionPanel::setKamikaze(std::int32_t player, const std::vector<TLUnit*>& set, bool on)
{
    // A dynamic_cast of a null pointer gives null, so empty entries drop out before the unit is
    // dereferenced.
    for (TLUnit* unit : set)
        if (auto* aircraft = dynamic_cast<TLAirUnit*>(unit))
            if (isPanelAircraft(*unit) && TLUIActionUnits::isOwnedBy(*unit, player))
                aircraft->IsKamikadzeEnabled = on;
}

void TLUIActionPanel::setAutolanding(std::int32_t player, const std::vector<TLUnit*>& set, bool on, bool landNow)
{
    for (TLUnit* unit : set)
        if (auto* aircraft = dynamic_cast<TLAirUnit*>(unit))
            if (isPanelAircraft(*unit) && TLUIActionUnits::isOwnedBy(*unit, player))
            {
                if (landNow)
                    aircraft->sendToLanding(nullptr, true, false);
                else
                    aircraft->IsAutolandingEnabled = on;
            }
}

void TLUIActionPanel::setActivityType(std::int32_t player, std::uint32_t value)
{
    // The fallback 3 is the active stance, the third message key.
    setStance(player, value, &TLUnit::ActivityType, 3,
              {"IDS_MESSAGE_AT_PASSIVE", "IDS_MESSAGE_AT_STOP", "IDS_MESSAGE_AT_ACTIVE"}, ACTIVITY_LINE);
}

void TLUIActionPanel::setDistanceType(std::int32_t player, std::uint32_t value)
{
    // The fallback 2 is the middle distance, the second message key.
    setStance(player, value, &TLUnit::DistanceType, 2,
              {"IDS_MESSAGE_DT_FAR", "IDS_MESSAGE_DT_MIDDLE", "IDS_MESSAGE_DT_NEAR"}, DISTANCE_LINE);
}

// The pointer to member lets activity and distance share one loop. `fallback` is stored for a
// value outside 1 to 3, and `keys` is ordered by value, so 2 shows keys[1].
void TLUIActionPanel::setStance(std::int32_t player, std::uint32_t value, std::int32_t AIUnit::*stance,
                                std::uint32_t fallback, const std::array<const char*, 3>& keys, int line)
{
    const bool fromButton = value >= 1 && value <= 3;
    const std::uint32_t stored = fromButton ? value : fallback;
    bool changed = false;
    for (TLUnit* unit : TLUIActionUnits::unitSet(player))
        if (unit != nullptr && TLUIActionUnits::isOwnedBy(*unit, player))
        {
            unit->*stance = static_cast<std::int32_t>(stored);
            // Means that an owned unit was reached, even if it already had this stance; without
            // one there is no message.
            changed = true;
        }
    if (!changed || !isLocalPlayer(player))
        return;
    // A value no button gives clears the line.
    addPanelMessage(fromButton ? keys[value - 1] : std::string(), line);
    mRefreshNeeded = true;
}

bool TLUIActionPanel::changePriority(std::int32_t player, TLUnit* unit, std::uint32_t classIndex, std::int32_t step)
{
    if (unit == nullptr)
        return true;
    // Checked when the command runs, since the unit may have changed hands after the click.
    if (!TLUIActionUnits::isOwnedBy(*unit, player))
    {
        logWarning("TLUIActionPanel::changePriority",
                   "Unit " + unit->getName() + " is not player " + std::to_string(player) + "'s");
        return true;
    }
    // The index came from another machine: only eight classes exist.
    if (classIndex >= PRIORITY_CLASSES.size())
    {
        logError("TLUIActionPanel::changePriority", "No unit class of priority index " + std::to_string(classIndex));
        return true;
    }
    std::array<std::uint8_t, PRIORITY_CLASSES.size()> priorities{};
    // The array needs one byte for each of the eight classes, as the call gets no size.
    unit->getPriorityTargets(priorities.data());
    // Summed in 64 bits, so no 32-bit step can overflow.
    const std::int64_t raised = static_cast<std::int64_t>(priorities[classIndex]) + step;
    // Only the limit in the step's direction applies: 7 + 5 is cut from 12 to 9, and 3 - 9 is
    // lifted from -6 to 1. Either way the result fits the byte it is cast to.
    const std::int64_t limited = step > 0 ? std::min<std::int64_t>(raised, HIGHEST_PRIORITY)
                                          : std::max<std::int64_t>(raised, LOWEST_PRIORITY);
    unit->setPriorityTarget(static_cast<int>(classIndex), static_cast<std::uint8_t>(limited));
    return true;
}
