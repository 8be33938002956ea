// A click on the action panel: turned into a command for the local player,
// never acted on here.

#include "TLUIActionPanel.h"

#include "ScriptContext.h"
#include "TLUIActionUnits.h"
#include "TLUIAccess.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/ButtonGuiElement.h"
#include "OgreExt/GuiManager.h"

#include <OgreOverlayManager.h>

#include <sstream>

namespace
{
// Button clicks arrive through MyEventListener and reach onClick. The first six fixed buttons are
// passed to onStanceButton, which updates their pressed look and sends a stance command. Other
// clicks fill a TLUIActionRecord with the player, the action and the keys held, and clickAction
// routes it. Cursor actions stay on this machine, priority clicks send one command per unit, and a
// click the hangar handles ends there. The remaining clicks leave through sendAction.
const char* const PRIORITY_BUTTON = "TL/Main/ActionBtn/UpperCenter";
// The unit manager's cursor modes that the next click on the battle takes.
const std::int32_t ATTACK_POINT_CURSOR = 1;
const std::int32_t PROTECT_CURSOR = 2;
const std::int32_t ROTATE_CURSOR = 3;
const std::int32_t PRIORITY_STEP_WITH_SHIFT = 5;
// Priorities are limited to 1 to 9 when the command runs, so a step of 9 reaches the end of the
// range from every starting value.
const std::int32_t PRIORITY_STEP_WITH_CONTROL = 9;

// Index into the fixed buttons; -1 for another element.
int fixedButtonIndex(const std::string& elementName)
{
    for (std::size_t i = 0; i < TLUIActionPanel::FIXED_BUTTONS.size(); ++i)
        if (elementName == TLUIActionPanel::FIXED_BUTTONS[i])
            return static_cast<int>(i);
    return -1;
}

void setCursorMode(std::int32_t mode)
{
    if (theTLUnitManager != nullptr)
        theTLUnitManager->ForcedCursorMode = mode;
}

// A priority button's action is its class index in decimal; false for
// any other text.
bool parseClassIndex(const std::string& action, std::uint32_t& index)
{
    // At most two digits pass, so std::stoul can neither throw nor overflow. The range is not
    // tested here: "12" gives index 12, which changePriority refuses.
    if (action.empty() || action.size() > 2 || action.find_first_not_of("0123456789") != std::string::npos)
        return false;
    index = static_cast<std::uint32_t>(std::stoul(action));
    return true;
}
}

void TLUIActionPanel::MyEventListener::actionPerformed(OgreExt::ActionEvent* event)
{
    if (event != nullptr)
        mPanel.onClick(event->getActionCommand(), event->getModifiers());
}

void TLUIActionPanel::setActionScript(const std::string& action, const std::string& script, const std::string& keys)
{
    if (action.empty())
        return;
    // An empty script is stored too and replaces the earlier one; onClick then treats the action
    // as having no script.
    mActionScripts[action] = script;
    mActionKeys[action] = keys;
}

void TLUIActionPanel::onClick(const std::string& elementName, int modifiers)
{
    const int fixed = fixedButtonIndex(elementName);
    // The seventh fixed button, index 6, and the grid buttons, index -1, go on to the action
    // record below.
    if (fixed >= 0 && fixed < 6)
    {
        onStanceButton(elementName);
        return;
    }
    const TLUnitHost* host = TLUnitHost::get();
    TLUIActionRecord record;
    record.player = host != nullptr ? host->getMyPlayerNum() : 0;
    if (elementName == PRIORITY_BUTTON)
        record.action = mPriorityMode ? "Back" : "SetPriority";
    else
        record.action = getButtonAction(elementName);
    // The keys are recorded at the click because the script check runs later, on machines whose
    // own keyboards say nothing about this click.
    record.shiftDown = TLUIAccess::isShiftDown();
    record.ctrlDown = TLUIAccess::isControlDown();
    const auto script = mActionScripts.find(record.action);
    record.scripted = script != mActionScripts.end() && !script->second.empty();
    if (record.scripted)
    {
        // Keys of "shift|ctrl" split into two pieces and set both needs; other pieces are ignored.
        std::istringstream keys(mActionKeys[record.action]);
        for (std::string piece; std::getline(keys, piece, '|');)
        {
            record.shiftNeeded = record.shiftNeeded || piece == "shift";
            record.ctrlNeeded = record.ctrlNeeded || piece == "ctrl";
        }
    }
    clickAction(record, modifiers);
}

void TLUIActionPanel::clickAction(TLUIActionRecord& record, int modifiers)
{
    if (record.action == "AttackPoint")
    {
        setCursorMode(ATTACK_POINT_CURSOR);
        // Runs on this machine only: a mission keeps it to the interface.
        runActionScript(record);
        return;
    }
    if (record.action == "Protect" || record.action == "RotateToPoint")
    {
        // Neither mode sends a command or runs a script from here.
        setCursorMode(record.action == "Protect" ? PROTECT_CURSOR : ROTATE_CURSOR);
        return;
    }
    const std::vector<TLUnit*> set = TLUIActionUnits::localUnitSet();
    std::uint32_t classIndex = 0;
    // Inside the priority menu clickHangar is not asked. After the priority commands the record is
    // still sent as an action, whose executor reports a selection change.
    if (!set.empty() && mPriorityMode && record.action != "Back")
    {
        if (parseClassIndex(record.action, classIndex))
            sendPriorityChanges(set, classIndex, record, modifiers);
    }
    else if (clickHangar(record, !set.empty()))
        return;
    // This may alter the record, so it has to come before sending.
    markHangarScript(record);
    sendAction(record);
}

void TLUIActionPanel::sendPriorityChanges(const std::vector<TLUnit*>& set, std::uint32_t classIndex,
                                          const TLUIActionRecord& record, int modifiers)
{
    std::int32_t step = (modifiers & OgreExt::InputEvent::BUTTON1_MASK) != 0 ? -1 : 1;
    if (record.shiftDown)
        step *= PRIORITY_STEP_WITH_SHIFT;
    // Control replaces the size and keeps the sign: a lowering click with both keys goes from -1
    // to -5 to -9, not -45.
    if (record.ctrlDown)
        step = step > 0 ? PRIORITY_STEP_WITH_CONTROL : -PRIORITY_STEP_WITH_CONTROL;
    for (const TLUnit* unit : set)
        if (unit != nullptr)
            sendPriorityChange(*unit, classIndex, step);
}

void TLUIActionPanel::onStanceButton(const std::string& elementName)
{
    const int index = fixedButtonIndex(elementName);
    if (index < 0 || index >= 6)
        return;
    // Three activity buttons, then three distance buttons.
    const int first = index < 3 ? 0 : 3;
    // Without an overlay manager only the pressed look is skipped; the command below is still
    // sent.
    if (Ogre::OverlayManager::getSingletonPtr() != nullptr)
        for (int i = first; i < first + 3; ++i)
            if (auto* button = dynamic_cast<OgreExt::ButtonElement*>(
                    OgreExt::GuiManager::getSingleton().findGuiElement(FIXED_BUTTONS[static_cast<std::size_t>(i)])))
                button->setPressState(i == index);
    // Each group counts from 1: index 4 is the second distance button, so 4 - 3 + 1 gives 2.
    const auto value = static_cast<std::uint32_t>(index - first + 1);
    sendStance(index < 3 ? ACTIVITY_KIND : DISTANCE_KIND, value);
}
