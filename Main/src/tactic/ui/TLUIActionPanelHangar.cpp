// Airfields on the action panel: the carrier buttons, the hangar with its
// aircraft types, automatic take-off and the take-off command.

#include "TLUIActionPanel.h"

#include "Log.h"
#include "TLAirstripUnit.h"
#include "TLGroup.h"
#include "TLUIAccess.h"
#include "TLUIActionUnits.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"

#include "OgreExt/ButtonGuiElement.h"

#include <map>
#include <memory>

namespace
{
const char* const UNIT_ICON = "TL/GUI/Main/UnitIcon";
const char* const HANGAR_HINT = "IDS_HINT_TAKEOFF_UNIT_FROM_HANGAR";
const int AUTOTAKEOFF_LINE = 8;
const int HANGAR_AUTOTAKEOFF_SLOT = 7;
const int HANGAR_BACK_SLOT = 8;
// clickHangar looks at the control key first, so a click with both keys held asks for ten
// aircraft, not five.
const std::uint32_t TAKEOFF_WITH_CONTROL = 10;
const std::uint32_t TAKEOFF_WITH_SHIFT = 5;
// Selections hold every player's units; this asks for all of them.
const std::int32_t SELECTED_BY_ANYONE = 100;

// Without a host the local player counts as player 0, so ownership tests and takeoff records still
// have a number to work with.
std::int32_t hangarPlayer()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getMyPlayerNum() : 0;
}

// Commands travel between machines; else they run where they are given.
bool commandsTravel()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && host->hasNetClient() && !host->isMainMenuActive();
}

// Two aircraft classes have a button picture of a wider class.
std::string hangarClass(const TLUnit& plane)
{
    const std::string unitClass = TLUIActionUnits::className(plane);
    if (unitClass == "Pikir")
        return "Fighter";
    if (unitClass == "TorpedoBomber")
        return "Bomber";
    return unitClass;
}

// One hangar button's worth of aircraft: the first one met lends its picture and name, the count
// becomes the caption. The pointer owns nothing.
struct ParkedType
{
    TLUnit* first = nullptr;
    int count = 0;
};

// The parked aircraft of the airstrips by template, in byte order.
std::map<std::string, ParkedType> parkedTypes(const std::vector<TLUnit*>& owned)
{
    std::map<std::string, ParkedType> types;
    std::vector<TLUnit*> planes;
    for (TLUnit* unit : owned)
        for (TLUnit* strip : TLUIActionUnits::airstripsOf(*unit))
            if (const auto* airstrip = dynamic_cast<const TLAirstripUnit*>(strip))
                airstrip->collectParkedPlanes(planes, false, false);
    for (TLUnit* plane : planes)
    {
        // The first plane of a template creates its entry with a null pointer and count 0. Planes
        // of templates A, B, A end as A with 2 and B with 1, each keeping the first plane met.
        ParkedType& type = types[plane->TemplateName];
        if (type.first == nullptr)
            type.first = plane;
        ++type.count;
    }
    return types;
}

// Both names belong to one button, plain while some strip is off and lit while all are on, so a
// click on either means a toggle.
bool isAutotakeoffAction(const std::string& action)
{
    return action == "Autotakeoff" || action == "AutotakeoffLight";
}
}

// The group holds AI units, so its first member is looked up by name to reach the TLUnit. The
// result is null without a group, a manager or a first member, and callers must test it.
TLUnit* TLUIActionPanel::groupLeader() const
{
    if (mAirstripGroup == nullptr || theTLUnitManager == nullptr)
        return nullptr;
    const std::vector<AIUnit*>& members = mAirstripGroup->getUnits();
    if (members.empty() || members.front() == nullptr)
        return nullptr;
    return theTLUnitManager->getUnit(members.front()->getName()).get();
}

// Types fill the slots from 0 upwards in the order of parkedTypes, so a type moves to another slot
// when one sorting before it appears or runs out. Types beyond HANGAR_TYPES get no button.
void TLUIActionPanel::showHangarPanel(const std::vector<TLUnit*>& owned)
{
    TLUIAccess::setShown(TLUIAccess::findElement(CONTAINER), true);
    int slot = 0;
    for (const auto& [templateName, type] : parkedTypes(owned))
    {
        if (slot >= HANGAR_TYPES)
            break;
        dressHangarPlane(slot, *type.first, type.count);
        // showActionButton has just stored the picture's name as the button's action. It is
        // replaced by the template name, which clickHangar hands to the takeoff command, so this
        // must stay after the dressing.
        if (OgreExt::ButtonGuiElement* button = mSlots[static_cast<std::size_t>(slot)])
            mButtonActions[button->getName()] = templateName;
        ++slot;
    }
    bool holdsAirstrip = false;
    // Only the unit's own flag counts here: a carrier whose strips are sub-units does not bring up
    // the button. It is also left out when commands travel, since clickHangar toggles only where
    // commands run locally.
    for (const TLUnit* unit : owned)
        holdsAirstrip = holdsAirstrip || (unit->Flags & TLUnit::UF_AIRSTRIP) != 0;
    if (holdsAirstrip && !commandsTravel())
        showAutotakeoffButton(HANGAR_AUTOTAKEOFF_SLOT, owned);
    showActionButton({HANGAR_BACK_SLOT, "Back", "IDS_HINT_TAKEOFF_HANGAR_BACK"});
}

// The hint is put together as "<takeoff text> <visible name>, <type text>"; the last part is
// dropped when the host has no text for the class.
void TLUIActionPanel::dressHangarPlane(int slot, const TLUnit& plane, int parked)
{
    const std::string unitClass = hangarClass(plane);
    std::wstring name;
    plane.getVisibleName(name, false);
    StringW hint = TLUIAccess::text(HANGAR_HINT) + u" " + wideToUtf16(name);
    const TLUnitHost* host = TLUnitHost::get();
    const std::string typeKey = "IDS_ADD_INFO_UNIT_TYPE_" + unitClass;
    if (host != nullptr && host->hasTacticalText(typeKey))
        hint += u", " + host->getTacticalText(typeKey);
    // The picture name is already complete, so the prefix flag is false and showActionButton adds
    // no button folder in front of it.
    showActionButton({slot, UNIT_ICON + unitClass, HANGAR_HINT, parked, false, hint});
}

// A single strip that is off among the player's units gives false. With no strip to look at the
// answer is true, so an empty set counts as on.
bool TLUIActionPanel::isAutotakeoffOn(std::int32_t player, const std::vector<TLUnit*>& set) const
{
    for (TLUnit* unit : set)
        if (unit != nullptr && TLUIActionUnits::isOwnedBy(*unit, player))
            for (const TLUnit* strip : TLUIActionUnits::airstripsOf(*unit))
            {
                const auto* airstrip = dynamic_cast<const TLAirstripUnit*>(strip);
                if (airstrip != nullptr && !airstrip->AutotakeoffEnabled)
                    return false;
            }
    return true;
}

bool TLUIActionPanel::toggleAutotakeoff(std::int32_t player, const std::vector<TLUnit*>& set)
{
    // The new state is worked out once, before any strip is written, so that all strips end up
    // alike. A set with one strip on and one off counts as not on, so both go on; the next call
    // turns both off.
    const bool on = !isAutotakeoffOn(player, set);
    for (TLUnit* unit : set)
        if (unit != nullptr)
            for (TLUnit* strip : TLUIActionUnits::airstripsOf(*unit))
                if (auto* airstrip = dynamic_cast<TLAirstripUnit*>(strip))
                    airstrip->AutotakeoffEnabled = on;
    if (player == hangarPlayer() && theTLUnitManager != nullptr)
        theTLUnitManager->onSelectionChanged();
    return true;
}

// Packs the command into a record, then either sends it or runs it here through
// tryToAirplaneTakeoffFromNet. When it is sent, true means only that the command is on its way,
// not that an aircraft was found.
bool TLUIActionPanel::tryToAirplaneTakeoff(const std::string& templateName, std::uint32_t count)
{
    TLUITakeoffRecord record;
    record.player = hangarPlayer();
    record.templateName = templateName;
    record.count = count;
    // The leader travels as a name because a pointer means nothing on another machine. Without a
    // group the name stays empty, which the receiving method takes as no leader.
    if (mAirstripGroup != nullptr && !mAirstripGroup->getUnits().empty() && mAirstripGroup->getUnits().front())
        record.groupUnitName = mAirstripGroup->getUnits().front()->getName();
    if (commandsTravel())
    {
        sendTakeoff(record);
        return true;
    }
    return tryToAirplaneTakeoffFromNet(record.player, templateName, count, record.groupUnitName);
}

// Walks the player's selection, then the group leader, and launches parked aircraft of the
// template until the count is reached. The result tells whether at least one matching aircraft was
// parked, not whether the full count flew.
bool TLUIActionPanel::tryToAirplaneTakeoffFromNet(std::int32_t player, const std::string& templateName,
                                                  std::uint32_t count, const std::string& groupUnitName)
{
    const char* function = "TLUIActionPanel::tryToAirplaneTakeoffFromNet";
    if (theTLUnitManager == nullptr)
        return false;
    std::vector<SharedRef<TLUnit>> candidates;
    theTLUnitManager->getSelection(player).getUnits(candidates, SELECTED_BY_ANYONE);
    if (!groupUnitName.empty())
        if (const TLUnitRef leader = theTLUnitManager->getUnit(groupUnitName))
            candidates.push_back(leader);
    const TLUnitHost* host = TLUnitHost::get();
    const bool client = host != nullptr && host->hasNetClient();
    if (client)
        logError(function, "tryToAirplaneTakeoffFromNet. CountSel = " + std::to_string(candidates.size())
                               + " Count:" + std::to_string(count));
    const bool local = player == hangarPlayer();
    bool found = false;
    std::uint32_t launched = 0;
    for (const SharedRef<TLUnit>& candidate : candidates)
    {
        // A command launches only what its player commands: a selection may
        // hold another side's carrier, and a peer may name any unit.
        if (!TLUIActionUnits::isOwnedBy(*candidate, player))
            continue;
        for (TLUnit* strip : TLUIActionUnits::airstripsOf(*candidate))
        {
            auto* airstrip = dynamic_cast<TLAirstripUnit*>(strip);
            std::vector<TLUnit*> parked;
            if (airstrip != nullptr)
                airstrip->collectParkedPlanes(parked, false, true);
            // For a strip that is not a TLAirstripUnit the list stays empty, so the loop body
            // never runs with a null airstrip.
            for (TLUnit* plane : parked)
            {
                if (plane->TemplateName != templateName)
                    continue;
                found = true;
                // A plane the airfield refuses still counts as launched.
                airstrip->launchPlane(plane);
                ++launched;
                if (client)
                    logWarning(function, "tryToAirplaneTakeoffFromNet. fly away name = " + plane->getName());
                // The count is shared by all strips. With 5 asked for, a strip holding 3 matches
                // and a second holding 4 launch 3 and 2, and the search ends there.
                if (launched >= count)
                {
                    mRefreshNeeded = mRefreshNeeded || local;
                    return true;
                }
            }
        }
    }
    // Reached when fewer aircraft were parked than asked for: 10 wanted and 4 found launches the 4
    // and still reports success. Only a command of the local player asks for this panel's refresh.
    if (launched > 0 && local)
        mRefreshNeeded = true;
    return found;
}

// Returns false when the click is not the hangar's, so the caller can treat it as another command.
// With units selected the hangar must be open or a group set; without them only a group will do.
bool TLUIActionPanel::clickHangar(const TLUIActionRecord& record, bool unitsSelected)
{
    const std::uint32_t count = record.ctrlDown ? TAKEOFF_WITH_CONTROL
                                : record.shiftDown ? TAKEOFF_WITH_SHIFT
                                                   : 1;
    if (unitsSelected)
    {
        // "Back" leaves the hangar through its command, once.
        if ((!mHangarMode && mAirstripGroup == nullptr) || (mHangarMode && record.action == "Back"))
            return false;
        return tryToAirplaneTakeoff(record.action, count);
    }
    if (mAirstripGroup == nullptr)
        return false;
    if (!commandsTravel() && isAutotakeoffAction(record.action))
    {
        if (record.player == hangarPlayer())
            announceAutotakeoff(record.action);
        std::vector<TLUnit*> leader;
        // A missing leader leaves the set empty, and the toggle then writes to no strip.
        if (TLUnit* unit = groupLeader())
            leader.push_back(unit);
        toggleAutotakeoff(record.player, leader);
        return true;
    }
    return tryToAirplaneTakeoff(record.action, count);
}

void TLUIActionPanel::announceAutotakeoff(const std::string& action) const
{
    // The action is the name the button bore before the click: "Autotakeoff" is shown while
    // automatic takeoff is off, so clicking it announces that it is now enabled.
    if (TLUnitHost* host = TLUnitHost::get())
        host->showText(action == "Autotakeoff" ? "IDS_AUTOTAKEOFF_ENABLED" : "IDS_AUTOTAKEOFF_DISABLED",
                       AUTOTAKEOFF_LINE);
}

// The hangar's script runs for what is clicked in the hangar; the record
// carries it, so that every machine runs it whatever its own panel shows.
void TLUIActionPanel::markHangarScript(TLUIActionRecord& record) const
{
    if (!mHangarMode || record.action == "Back" || isAutotakeoffAction(record.action))
        return;
    const auto script = mActionScripts.find("Takeoffhangar");
    if (script == mActionScripts.end() || script->second.empty())
        return;
    // This overwrites the template name, so a marked record no longer tells which aircraft was
    // clicked.
    record.action = "Takeoffhangar";
    record.scripted = true;
}
