// The players' selections: who selects what, the commands that carry each
// change to every machine, and the listeners told of the local player's.

#include "Log.h"
#include "TLAirUnit.h"
#include "TLGroupManager.h"
#include "TLSelectionListener.h"
#include "TLSelectionMarkManager.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <algorithm>

namespace
{
constexpr std::int32_t NEGATIVE_PLAYERS_SLOT = TLUnitManager::PLAYER_SLOTS - 1;

int localPlayer()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getMyPlayerNum() : 0;
}

// True when the level took the command for the network game.
bool sendToNetwork(TLUnitHost::SelectionCommand command, std::int32_t player, const std::string& name)
{
    TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && host->sendSelectionCommand(command, player, name);
}

void dropMark(TLUnit& unit)
{
    if (theTLSelectionMarkManager != nullptr)
        theTLSelectionMarkManager->removeMark(&unit);
}
}

TLUnitSelection& TLUnitManager::getSelection(std::int32_t player)
{
    if (player < 0)
        return mSelection[NEGATIVE_PLAYERS_SLOT];
    if (player >= static_cast<std::int32_t>(mSelection.size()))
    {
        if (LogSink* sink = getLogSink())
            sink->write("TLUnitManager::getSelection playerId < 0 || playerId >= (int)mSelection.size () = "
                            + std::to_string(player),
                        2);
        return mSelection[0];
    }
    return mSelection[player];
}

void TLUnitManager::selectUnitByName(std::int32_t player, const std::string& name)
{
    if (!sendToNetwork(TLUnitHost::SelectionCommand::SELECT, player, name))
        selectUnitFromNet(player, name);
}

void TLUnitManager::unselectUnit(std::int32_t player, const std::string& name)
{
    if (!sendToNetwork(TLUnitHost::SelectionCommand::UNSELECT, player, name))
        unselectUnitFromNet(player, name);
}

void TLUnitManager::unselectAll(std::int32_t player)
{
    if (!sendToNetwork(TLUnitHost::SelectionCommand::UNSELECT_ALL, player, std::string()))
        unselectAllFromNet(player);
    // The groups' buttons are the sender's interface: only its machine
    // updates them, and at once.
    if (TLGroupManager* groups = getPlayerGroupManager(player))
        groups->unselectAll(player);
}

void TLUnitManager::selectUnitFromNet(std::int32_t player, const std::string& name)
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->isOnlyDirectAction())
        return;
    const TLUnitRef unit = getUnit(name);
    // A player past the slots shares player 0's selection but not the
    // unit's own marks: the selection itself says whether the unit is in
    // it, or its flight would select it again without end.
    TLUnitSelection& selection = getSelection(player);
    if (unit && unit->isSelectable() && !unit->isSelected(player) && !selection.find(name)
        && unit->isVisibleForPlayer(player))
    {
        selection.add(unit);
        if ((unit->Flags & TLUnit::UF_IS_PLANE) != 0)
            selectFlightOf(player, *unit);
    }
    if (player == localPlayer())
        onSelectionChanged();
}

void TLUnitManager::selectFlightOf(std::int32_t player, const TLUnit& plane)
{
    const auto* air = dynamic_cast<const TLAirUnit*>(&plane);
    const std::string key = air != nullptr && !air->GroupLeaderName.empty() ? air->GroupLeaderName : plane.Name;
    // Chosen before any is selected: a selection run here in single play
    // starts the rule again for its own aircraft.
    std::vector<std::string> flight;
    for (const auto& [memberName, member] : mUnits)
    {
        const auto* other = dynamic_cast<const TLAirUnit*>(member.get());
        if (other != nullptr && (memberName == key || other->GroupLeaderName == key) && !other->isSelected(player))
            flight.push_back(memberName);
    }
    for (const std::string& memberName : flight)
    {
        const TLUnitRef member = getUnit(memberName);
        if (member && !member->isSelected(player))
            selectUnitByName(player, memberName);
    }
}

void TLUnitManager::unselectUnitFromNet(std::int32_t player, const std::string& name)
{
    TLUnitSelection& selection = getSelection(player);
    const TLUnitRef unit = selection.find(name);
    if (!unit)
        return;
    selection.remove(name);
    dropMark(*unit);
    onSelectionChanged();
}

void TLUnitManager::unselectAllFromNet(std::int32_t player)
{
    TLUnitSelection& selection = getSelection(player);
    for (const auto& [name, unit] : selection.getMembers())
        dropMark(*unit);
    for (const auto& [name, unit] : selection.getMembers())
        unit->unselect(selection.getPlayerId());
    selection.clear();
    onSelectionChanged();
}

void TLUnitManager::addSelectionListener(TLSelectionListener* listener)
{
    if (listener != nullptr
        && std::find(mSelectionListeners.begin(), mSelectionListeners.end(), listener) == mSelectionListeners.end())
        mSelectionListeners.push_back(listener);
}

void TLUnitManager::removeSelectionListener(TLSelectionListener* listener)
{
    mSelectionListeners.erase(std::remove(mSelectionListeners.begin(), mSelectionListeners.end(), listener),
                              mSelectionListeners.end());
}

void TLUnitManager::onSelectionChanged()
{
    // A listener may unregister itself while it is told.
    const std::vector<TLSelectionListener*> listeners = mSelectionListeners;
    for (TLSelectionListener* listener : listeners)
        if (std::find(mSelectionListeners.begin(), mSelectionListeners.end(), listener) != mSelectionListeners.end())
            listener->onSelectionChanged();
    TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->isEditorMode())
        host->onEditorSelectionChanged(getSelection(localPlayer()).empty());
}

void TLUnitManager::dropFromSelections(TLUnit& unit)
{
    for (std::int32_t player = -1; player < PLAYER_SLOTS - 1; ++player)
    {
        TLUnitSelection& selection = getSelection(player);
        if (!selection.find(unit.getNameRef()))
            continue;
        selection.remove(unit.getNameRef());
        dropMark(unit);
        onSelectionChanged();
    }
}
