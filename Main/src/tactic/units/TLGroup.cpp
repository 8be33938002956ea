// Membership, selection, focus and the clicks of a group's button.

#include "TLGroup.h"

#include "AIOrdersQueue.h"
#include "ScriptContext.h"
#include "TLGroupView.h"
#include "TLSelectionMark.h"
#include "TLSelectionMarkManager.h"
#include "TLUnit.h"
#include "Log.h"
#include "TLUnitHost.h"
#include "TLUnitInterfaceView.h"
#include "TLUnitManager.h"

#include "OgreExt/ActionEvent.h"

#include <OgreSceneNode.h>

#include <algorithm>

namespace
{
// DirectInput codes of the two Shift keys.
constexpr int KEY_LEFT_SHIFT = 42;
constexpr int KEY_RIGHT_SHIFT = 54;
constexpr float FOCUS_DISTANCE_BEYOND_RADIUS = 15.0f;
// The order description by which markGroupMoveLeader() recognises the leading unit; it must match
// the queue's text exactly.
const char* const GROUP_MOVE_LEADER = "AIOGroupMove.AICMoveTo";

// Without a host the local player counts as number 0.
int groupLocalPlayer()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getMyPlayerNum() : 0;
}

bool groupShiftHeld()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && (host->isKeyDown(KEY_LEFT_SHIFT) || host->isKeyDown(KEY_RIGHT_SHIFT));
}

// A unit the player may select as a member of the group.
bool isGroupSelectable(const TLUnit& unit)
{
    return (unit.Flags & TLUnit::UF_SELECTABLE) != 0;
}
}

// The listener member is already built when the body runs, so createButton() may register it.
TLGroup::TLGroup(std::int32_t id) : mId(id) { createButton(); }

// An open airstrip group is closed first, while the view can still be handed a live group. The
// button goes next, because it holds a pointer to the listener that dies with this object.
TLGroup::~TLGroup()
{
    if (mIsAirstripGroup && mAirstripSelected)
        setAirstripSelected(false);
    destroyButton();
}

// Membership is by pointer. The icon is left alone here; it changes at the next updateIconName().
bool TLGroup::addUnit(AIUnit* unit)
{
    if (std::find(mUnits.begin(), mUnits.end(), unit) != mUnits.end())
        return false;
    mUnits.push_back(unit);
    updateHasShip();
    return true;
}

bool TLGroup::removeUnit(AIUnit* unit)
{
    const auto found = std::find(mUnits.begin(), mUnits.end(), unit);
    if (found == mUnits.end())
        return false;
    mUnits.erase(found);
    updateHasShip();
    return true;
}

// Counts afresh over the whole list, so one rule serves joining and leaving. Null, dead and
// inactive members do not count.
void TLGroup::updateHasShip()
{
    mHasShip = std::any_of(mUnits.begin(), mUnits.end(), [](AIUnit* unit) {
        if (unit == nullptr || unit->isDead() || !unit->isShip())
            return false;
        // Only tactical units carry the inactive flag.
        const auto* tactical = dynamic_cast<const TLUnit*>(unit);
        return tactical == nullptr || (tactical->Flags & TLUnit::UF_INACTIVE) == 0;
    });
}

// The cast also yields null for a null member or a unit that is not tactical, so callers need a
// single test. Units that have left the battle still pass; select() checks that flag itself.
TLUnit* TLGroup::livingUnit(AIUnit* member)
{
    auto* unit = dynamic_cast<TLUnit*>(member);
    if (unit == nullptr || unit->isDead() || (unit->Flags & TLUnit::UF_INACTIVE) != 0)
        return nullptr;
    return unit;
}

// An airstrip group counts as one as long as its first member is not null. Elsewhere the flags
// decide and isDead() is not asked: five selectable units, one inactive and one that left the
// battle, give 3.
std::int32_t TLGroup::getUnitsCount() const
{
    if (mIsAirstripGroup)
        return !mUnits.empty() && mUnits.front() != nullptr ? 1 : 0;
    return static_cast<std::int32_t>(std::count_if(mUnits.begin(), mUnits.end(), [](AIUnit* member) {
        const auto* unit = dynamic_cast<const TLUnit*>(member);
        return unit != nullptr && (unit->Flags & (TLUnit::UF_INACTIVE | TLUnit::UF_LEFT_BATTLE)) == 0 &&
               unit->isSelectable();
    }));
}

// One unselected unit settles the answer, while dead or unselectable ones are passed over: with
// one of three dead and the other two selected the group is selected. The flag `any` keeps a group
// with no eligible unit from counting as selected.
bool TLGroup::isSelected() const
{
    if (mIsAirstripGroup)
        return mAirstripSelected;
    const int player = groupLocalPlayer();
    bool any = false;
    for (AIUnit* member : mUnits)
    {
        const TLUnit* unit = livingUnit(member);
        if (unit == nullptr || !isGroupSelectable(*unit))
            continue;
        if (!unit->isSelected(player))
            return false;
        any = true;
    }
    return any;
}

void TLGroup::select()
{
    if (mIsAirstripGroup)
    {
        TLUnitHost* host = TLUnitHost::get();
        // When the host reports that it sent the command, nothing is opened here; without a host,
        // or when it declines, the group opens at once.
        if (host == nullptr || !host->sendAirstripGroupSelection(groupLocalPlayer(), mId))
            selectFromNetForAirstripGroup();
        return;
    }
    if (theTLUnitManager == nullptr)
        return;
    const int player = groupLocalPlayer();
    // Selecting runs commands that may change the group meanwhile.
    const std::vector<AIUnit*> units = mUnits;
    for (AIUnit* member : units)
    {
        const TLUnit* unit = livingUnit(member);
        if (unit != nullptr && isGroupSelectable(*unit) && (unit->Flags & TLUnit::UF_LEFT_BATTLE) == 0)
            theTLUnitManager->selectUnitByName(player, unit->getNameRef());
    }
    // Comes after the selecting, since it recolours marks looked up by unit name. The script runs
    // last and so meets the finished selection.
    markGroupMoveLeader();
    theTLUnitManager->playSelectionSound();
    runScriptOnSelect();
}

// The unit that leads the group's move stands out with the white mark.
void TLGroup::markGroupMoveLeader() const
{
    if (theTLSelectionMarkManager == nullptr)
        return;
    for (AIUnit* member : mUnits)
    {
        const auto* unit = dynamic_cast<const TLUnit*>(member);
        const AIOrdersQueue* queue = unit != nullptr ? unit->getOrdersQueue() : nullptr;
        if (queue == nullptr || queue->getDescription() != GROUP_MOVE_LEADER)
            continue;
        // A leader without a mark is passed over and the search goes on; the first one with a mark
        // ends it, so at most one mark is changed.
        if (TLSelectionMark* mark = theTLSelectionMarkManager->getMark(unit->getObjectName()))
        {
            mark->setMaterial(unit->getSelectionMaterial(true));
            return;
        }
    }
}

void TLGroup::runScriptOnSelect() const
{
    const TLUnitHost* host = TLUnitHost::get();
    ScriptContext* context = host != nullptr ? host->getScriptContext() : nullptr;
    if (!mScriptOnSelect.empty() && context != nullptr)
        context->doString(mScriptOnSelect);
}

void TLGroup::selectFromNetForAirstripGroup()
{
    // Any other group keeps its state, because the open flag has meaning only for airstrips.
    if (!mIsAirstripGroup)
    {
        logError("TLGroup::selectFromNetForAirstripGroup", "!if (mIsAirstripGroup && getUnitsCount () >= 0)");
        return;
    }
    setAirstripSelected(true);
}

// The action panel follows the open airstrip group.
void TLGroup::setAirstripSelected(bool selected)
{
    // Set before the view is told, so that a view asking isSelected() gets the new answer.
    mAirstripSelected = selected;
    if (const TLUnitInterfaceView* view = TLUnitInterfaceView::get())
        view->onAirstripGroupChanged(*this);
}

void TLGroup::unselect(std::int32_t player)
{
    // The open state belongs to the local interface, so the player number plays no part here. An
    // already closed group returns without notifying anyone.
    if (mIsAirstripGroup)
    {
        if (!mAirstripSelected)
            return;
        setAirstripSelected(false);
        if (theTLUnitManager != nullptr)
            theTLUnitManager->onSelectionChanged();
        return;
    }
    if (theTLUnitManager == nullptr)
        return;
    // Unselecting may send commands whose execution changes the group.
    const std::vector<AIUnit*> units = mUnits;
    for (AIUnit* member : units)
    {
        // livingUnit() is deliberately not the filter: dead or inactive units that are still
        // selected must be unselected too.
        const auto* unit = dynamic_cast<const TLUnit*>(member);
        if (unit != nullptr && unit->isSelected(player))
            theTLUnitManager->unselectUnit(player, unit->getNameRef());
    }
}

void TLGroup::focusCamera()
{
    TLGroupView* view = TLGroupView::get();
    if (view == nullptr)
        return;
    for (AIUnit* member : mUnits)
    {
        const TLUnit* unit = livingUnit(member);
        if (unit == nullptr)
            continue;
        const Ogre::SceneNode* node = unit->getSceneNode();
        // The node's derived orientation includes the turns of its parent nodes; the unit's own
        // orientation stands in when it has no node.
        const Ogre::Quaternion turn = node != nullptr ? node->_getDerivedOrientation() : unit->getOrientation();
        const Ogre::Vector3 along = turn * Ogre::Vector3::UNIT_X;
        // The camera stands behind the unit by its radius plus 15. A unit at (100, 0, 0) with
        // radius 10 and no turn is seen from (75, 0, 0), looking along +X.
        const Ogre::Vector3 back = turn * (Ogre::Vector3::UNIT_X * (unit->BoundingRadius + FOCUS_DISTANCE_BEYOND_RADIUS));
        view->focusActiveCamera(along, unit->getPosition() - back);
        return;
    }
}

void TLGroup::onButtonAction(const OgreExt::ActionEvent* event)
{
    if (event == nullptr)
        return;
    const int modifiers = event->getModifiers();
    // The left button is tested first, so an event carrying both masks is handled as a left click.
    if ((modifiers & OgreExt::InputEvent::BUTTON0_MASK) != 0)
    {
        const bool shift = groupShiftHeld();
        // Read once before anything changes, as the branches below alter the selection it
        // describes.
        const bool selected = isSelected();
        if (shift && selected)
            unselectGroup(groupLocalPlayer());
        else if (selected)
            focusCamera();
        else if (theTLUnitManager != nullptr)
        {
            // Without Shift the earlier selection is dropped before the group is selected; the
            // other order would drop the group's units as well.
            if (!shift)
                theTLUnitManager->unselectAll(groupLocalPlayer());
            selectGroup();
            // Announced once, after the whole group is done; select() itself does not call it, not
            // even for an airstrip group.
            theTLUnitManager->onSelectionChanged();
        }
    }
    else if ((modifiers & OgreExt::InputEvent::BUTTON1_MASK) != 0)
        focusCamera();
}
