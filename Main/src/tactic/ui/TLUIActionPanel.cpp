/*
 * Fills the battle screen's grid of action buttons to suit what the local player has selected.
 * Changes such as a new airstrip group or the priority mode only mark the panel as stale; update()
 * then clears the grid and rebuilds it, for the selected units or, when there are none, for the
 * remembered airstrip group. One listener object serves the fixed buttons for the panel's whole
 * life and the grid buttons only while they are in use. Apart from that, the panel keeps a script
 * and keys for each action and can save them to and load them from an attribute object.
 */
#include "TLUIActionPanel.h"

#include "ConfigValues.h"
#include "Log.h"
#include "TLGroup.h"
#include "TLUIActionUnits.h"
#include "TLUIAccess.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitInterfaceView.h"
#include "TLUnitManager.h"

#include "OgreExt/ButtonGuiElement.h"
#include "OgreExt/GuiManager.h"

#include <OgreOverlayManager.h>

// Row by row from the top left, so a position is row * 3 + column: row 1, column 2 gives 5, the
// Right button.
const std::array<const char*, TLUIActionPanel::SLOT_COUNT> TLUIActionPanel::GRID_BUTTONS = {
    "TL/Main/ActionBtn/TopLeft",    "TL/Main/ActionBtn/Top",    "TL/Main/ActionBtn/TopRight",
    "TL/Main/ActionBtn/Left",       "TL/Main/ActionBtn/Center", "TL/Main/ActionBtn/Right",
    "TL/Main/ActionBtn/BottomLeft", "TL/Main/ActionBtn/Bottom", "TL/Main/ActionBtn/BottomRight"};

const std::array<const char*, 7> TLUIActionPanel::FIXED_BUTTONS = {
    "TL/Main/ActionBtn/UpperLeft1",  "TL/Main/ActionBtn/UpperLeft2",  "TL/Main/ActionBtn/UpperLeft3",
    "TL/Main/ActionBtn/UpperRight1", "TL/Main/ActionBtn/UpperRight2", "TL/Main/ActionBtn/UpperRight3",
    "TL/Main/ActionBtn/UpperCenter"};

namespace
{
// A data set may leave the panel's buttons out.
OgreExt::GuiElement* findPanelElement(const char* name) { return TLUIAccess::findElement(name); }
}

TLUIActionPanel::TLUIActionPanel() : TLUIElement(ELEMENT_NAME)
{
    if (theTLUnitManager != nullptr)
        theTLUnitManager->addSelectionListener(this);
    // Attached once here and kept until the destructor, unlike the grid buttons, which
    // hideGridButtons detaches before each rebuild.
    for (const char* name : FIXED_BUTTONS)
        attachListener(findPanelElement(name));
}

TLUIActionPanel::~TLUIActionPanel()
{
    // The buttons belong to the overlays and can outlive the panel, so they must not keep a
    // pointer to its listener.
    for (const char* name : FIXED_BUTTONS)
        detachListener(findPanelElement(name));
    // The slots point to elements of the overlay system; once that is gone they must not be
    // followed.
    if (TLUIAccess::guiExists())
    {
        hideGridButtons();
        mSlots.fill(nullptr);
    }
    if (theTLUnitManager != nullptr)
        theTLUnitManager->removeSelectionListener(this);
}

void TLUIActionPanel::init(const AttributeRef& config)
{
    (void)config;
    // Emptied first because addButton only fills free slots; a second init would otherwise find
    // none and log an error for every position.
    if (TLUIAccess::guiExists())
        mSlots.fill(nullptr);
    for (int position = 0; position < SLOT_COUNT; ++position)
        addButton(position);
}

// Puts the button of this grid position into the first free slot, which need not have the same
// number. An element that is missing, or is no button, leaves its slot null and therefore free: if
// position 0 is not found, position 1 lands in slot 0. Code that goes from slot to position must
// not assume they are equal.
void TLUIActionPanel::addButton(int position)
{
    if (position < 0 || position >= SLOT_COUNT)
        return;
    for (OgreExt::ButtonGuiElement*& slot : mSlots)
        if (slot == nullptr)
        {
            slot = dynamic_cast<OgreExt::ButtonGuiElement*>(findPanelElement(GRID_BUTTONS[position]));
            return;
        }
    logError("TLUIActionPanel::addButton", "NewPos>9");
}

// Valid slots are 0 to 8, and even a valid one can give null when the overlays lack buttons.
OgreExt::ButtonGuiElement* TLUIActionPanel::getGUIElement(int slot) const
{
    if (slot < 0 || slot >= SLOT_COUNT)
    {
        logError("TLUIActionPanel::getGUIElement", " TLUIActionPanel::getGUIElement Pos too big");
        return nullptr;
    }
    return mSlots[static_cast<std::size_t>(slot)];
}

std::string TLUIActionPanel::getButtonAction(const std::string& elementName) const
{
    const auto found = mButtonActions.find(elementName);
    return found != mButtonActions.end() ? found->second : std::string();
}

void TLUIActionPanel::setPriorityMode(bool on)
{
    mPriorityMode = on;
    mRefreshNeeded = true;
}

void TLUIActionPanel::setAirstripGroup(TLGroup* group)
{
    const TLUnitHost* host = TLUnitHost::get();
    // The same group passed again is not unselected, since the test below demands that it is still
    // selected.
    if (mAirstripGroup != nullptr && mAirstripGroup != group)
        mAirstripGroup->unselect(host != nullptr ? host->getMyPlayerNum() : 0);
    // A group that is not selected, or is no airstrip group, is stored as null, so passing one
    // simply drops the old group.
    mAirstripGroup = group != nullptr && group->isSelected() && group->isAirstripGroup() ? group : nullptr;
    mRefreshNeeded = true;
}

bool TLUIActionPanel::hasAirstripGroup() const
{
    return mAirstripGroup != nullptr && mAirstripGroup->isAirstripGroup();
}

// Leaves mRefreshNeeded alone: refreshWithoutUnits and refreshWithUnits call this in the middle of
// a rebuild.
void TLUIActionPanel::forgetAirstripGroup()
{
    const TLUnitHost* host = TLUnitHost::get();
    if (mAirstripGroup != nullptr)
        mAirstripGroup->unselect(host != nullptr ? host->getMyPlayerNum() : 0);
    mAirstripGroup = nullptr;
    mHangarMode = false;
}

bool TLUIActionPanel::commandsGroupLeader(const TLUnit* leader) const
{
    const TLUnitHost* host = TLUnitHost::get();
    if (leader == nullptr || host == nullptr)
        return false;
    // Debug control lets the player command any leader, whoever owns it.
    return host->getDebugControlUnits() || leader->getPlayerId() == host->getMyPlayerNum();
}

void TLUIActionPanel::update()
{
    if (!mRefreshNeeded)
        return;
    // Done before the editor test, and the flag is still set then, so during the preview each call
    // hides the grid again.
    hideGridButtons();
    const TLUnitHost* host = TLUnitHost::get();
    // The objects editor's preview has no panel; the rebuild waits.
    if (host != nullptr && host->isObjectsEditorPreview())
        return;
    const std::vector<TLUnit*> set = TLUIActionUnits::localUnitSet();
    refreshStanceButtons(set);
    // Cleared before the rebuild, so that a request made while it runs survives until the next
    // update().
    mRefreshNeeded = false;
    const std::optional<bool> shown = set.empty() ? refreshWithoutUnits() : refreshWithUnits(set);
    // No value means the container stays as it is, shown or hidden.
    if (!shown.has_value())
        return;
    if (OgreExt::GuiElement* container = findPanelElement(CONTAINER))
    {
        if (*shown)
            container->getOverlayElement()->show();
        else
            container->getOverlayElement()->hide();
    }
}

std::optional<bool> TLUIActionPanel::refreshWithoutUnits()
{
    if (mAirstripGroup != nullptr)
    {
        // The hangar of an airfield the local player still commands stays
        // open; a lost one lets its group go.
        TLUnit* leader = groupLeader();
        if (commandsGroupLeader(leader))
            showHangarPanel({leader});
        else
            forgetAirstripGroup();
        return true;
    }
    // With neither units nor an airfield both modes end, so the next selection starts with its
    // ordinary buttons.
    mHangarMode = false;
    mPriorityMode = false;
    return false;
}

std::optional<bool> TLUIActionPanel::refreshWithUnits(const std::vector<TLUnit*>& set)
{
    const bool shown = commandsSet(set);
    // The priority buttons replace all others, and the container is left untouched whatever
    // commandsSet answered.
    if (mPriorityMode)
    {
        showPriorityButtons(set);
        return std::nullopt;
    }
    const TLUnitHost* host = TLUnitHost::get();
    // Under debug control this starts out true, so the remembered group is kept whatever is
    // selected.
    bool airstripOnly = host != nullptr && host->getDebugControlUnits();
    if (!airstripOnly)
    {
        // One unit without the flag is enough to turn this false: yes, yes, no ends as false and
        // the group is let go. An empty set would leave it true, but update() sends only sets with
        // units here.
        airstripOnly = true;
        for (const TLUnit* unit : set)
            airstripOnly = airstripOnly && (unit->Flags & TLUnit::UF_AIRSTRIP) != 0;
    }
    if (mAirstripGroup != nullptr && !airstripOnly)
        forgetAirstripGroup();
    const TLUIActionUnits units(set);
    showCommonButtons(units);
    // Returns before mHangarMode is reset, so a carrier's open hangar can last through a refresh;
    // any other selection ends it.
    if (units.carrier)
    {
        showCarrierButtons(units);
        return shown;
    }
    mHangarMode = false;
    // A set that is neither all ships nor all aircraft keeps just the common buttons.
    if (units.shipsOnly)
        showShipButtons(units);
    else if (units.aircraftOnly)
        showAircraftButtons(units);
    return shown;
}

// The local side commands the selection, or the set is the unit its bar shows.
bool TLUIActionPanel::commandsSet(const std::vector<TLUnit*>& set) const
{
    if (theTLUnitManager != nullptr && theTLUnitManager->canCommandSelection())
        return true;
    const TLUnitHost* host = TLUnitHost::get();
    const TLUnitInterfaceView* view = TLUnitInterfaceView::get();
    const TLUnit* focused = view != nullptr ? view->getUnitBarUnit(host != nullptr ? host->getMyPlayerNum() : 0)
                                            : nullptr;
    // The unit in the bar counts only when it stands alone in the set; with a second unit selected
    // the answer is false.
    return focused != nullptr && set.size() == 1 && set.front() == focused;
}

// The slots keep their pointers, so a rebuild can show the same buttons again without looking them
// up.
void TLUIActionPanel::hideGridButtons()
{
    for (OgreExt::ButtonGuiElement* button : mSlots)
        if (button != nullptr)
        {
            button->hide();
            detachListener(button);
        }
}

void TLUIActionPanel::attachListener(OgreExt::GuiElement* element)
{
    if (element == nullptr)
        return;
    // Removed first, so that the listener is attached once.
    element->removeActionListener(&mListener);
    element->addActionListener(&mListener);
}

void TLUIActionPanel::detachListener(OgreExt::GuiElement* element)
{
    if (element != nullptr)
        element->removeActionListener(&mListener);
}

namespace
{
std::string valueOr(const std::map<std::string, std::string>& values, const std::string& key)
{
    const auto found = values.find(key);
    return found != values.end() ? found->second : std::string();
}

void writeText(const ObjectAttributeRef& object, const std::string& name, const std::string& value)
{
    if (const SharedRef<StringAttribute> text = getChildAttribute<StringAttribute>(object, name, true))
        text->setValue(value);
}
}

std::string TLUIActionPanel::getActionScript(const std::string& action) const
{
    return valueOr(mActionScripts, action);
}

std::string TLUIActionPanel::getActionKeys(const std::string& action) const
{
    return valueOr(mActionKeys, action);
}

void TLUIActionPanel::saveActionScripts(const ObjectAttributeRef& object) const
{
    if (!object)
        return;
    for (const auto& [action, script] : mActionScripts)
    {
        // Keys are written only along with a script; an action that has keys but an empty script
        // leaves nothing in the object.
        if (script.empty())
            continue;
        const ObjectAttributeRef child = getChildObject(object, action, true);
        // The name is stored as a text too, because loadActionScripts reads it from there and not
        // from the child's own name.
        writeText(child, "action", action);
        writeText(child, "func", script);
        writeText(child, "keys", getActionKeys(action));
    }
}

// Adds to what is already held: the maps are not cleared here, so actions the object does not
// mention keep their scripts and keys.
void TLUIActionPanel::loadActionScripts(const ObjectAttributeRef& object)
{
    if (!object)
        return;
    for (auto it = object->childrenBegin(); it != object->childrenEnd(); ++it)
    {
        // Children that are not objects become an empty reference and are passed over.
        const ObjectAttributeRef child =
            it->second && it->second->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(it->second) : ObjectAttributeRef();
        if (!child)
            continue;
        const std::string action = getStringValue(child->getChild("action"), "");
        // A child without an action name is ignored, while a missing func or keys is taken as
        // empty text.
        if (!action.empty())
            setActionScript(action, getStringValue(child->getChild("func"), ""),
                            getStringValue(child->getChild("keys"), ""));
    }
}
