/*
 * Keeps the local player's bar in step with the selection. Selection changes just set a flag; a
 * later update() acts on it through rebuild(), which returns the previously placed elements to
 * their pools and then fills either the information panel or a row of buttons. Between calls units
 * are remembered by name and looked up again at each use, so a unit that has gone yields null
 * instead of a dangling pointer. Clicks arrive in actionPerformed(), which turns the picture's
 * name back into a unit and then changes the selection through the unit manager or the focus kept
 * here.
 */
#include "TLUIUnitBar.h"

#include "TLSelectionMark.h"
#include "TLUIAccess.h"
#include "TLUIActionPanel.h"
#include "TLUIHost.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUserInterface.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/GuiManager.h"

#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

namespace
{
// Mouse buttons in a click event's modifiers.
const int LEFT_BUTTON = 0x10;
const int RIGHT_BUTTON = 0x20;
const char* const ACTION_BUTTONS = "TL/Main/ActionButtons";

// Without a host the game counts as single play, so focus handling still works there.
bool singlePlay()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host == nullptr || !host->hasNetClient();
}

// Falls back to player 0 without a host, which makes "UnitBar0" the local bar in that case.
int localPlayer()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getMyPlayerNum() : 0;
}

// An empty name means "no unit" and is answered before the manager is asked; mFocusedUnit relies
// on this when there is no focus.
TLUnit* unitNamed(const std::string& name)
{
    if (name.empty() || theTLUnitManager == nullptr)
        return nullptr;
    return theTLUnitManager->getUnit(name).get();
}

// Null both for a missing element and for an overlay element that cannot hold children, so callers
// need a single check.
Ogre::OverlayContainer* asContainer(OgreExt::GuiElement* element)
{
    return element != nullptr ? dynamic_cast<Ogre::OverlayContainer*>(element->getOverlayElement()) : nullptr;
}
}

// The unit manager holds a plain pointer to this bar from here on; the destructor has to take it
// back.
TLUIUnitBar::TLUIUnitBar(int playerId) : TLUIElement("UnitBar" + std::to_string(playerId)), mPlayerId(playerId)
{
    mUnitPanel = TLGuiElementHandle(TLUIAccess::findElement(UNIT_PANEL));
    if (theTLUnitManager != nullptr)
        theTLUnitManager->addSelectionListener(this);
    for (int slot = 0; slot < 2; ++slot)
    {
        // Slot 0 gives "TL/Main/UnitInfo/Weapon1" and slot 1 "TL/Main/UnitInfo/Weapon2"; the count
        // is looked up under the same name plus "/Count".
        const std::string name = std::string(UNIT_INFO) + "/Weapon" + std::to_string(slot + 1);
        mWeaponIcons[slot] = TLGuiElementHandle(TLUIAccess::findElement(name));
        mWeaponCounts[slot] = TLGuiElementHandle(TLUIAccess::findElement(name + "/Count"));
    }
    mFocusMarker = TLGuiElementHandle(TLUIAccess::findElement(FOCUS_MARKER));
    // Until a selection fills it the panel is an empty box over the battle
    // that would take the player's clicks on the ships under it.
    TLUIAccess::setShown(mUnitPanel.get(), false);
    TLUIAccess::setShown(mFocusMarker.get(), false);
    createInfoBars();
    mStatusIcons = TLUIUnitStatusIcon::createAll();
}

TLUIUnitBar::~TLUIUnitBar()
{
    // Elements the engine already destroyed with its overlays are not
    // touched again.
    if (TLUIAccess::guiExists())
    {
        TLUIAccess::setShown(mFocusMarker.get(), false);
        // Order matters: this moves the placed elements into the free lists, which are all that
        // destroyPools() goes through. Swapped, the elements still on the panel would outlive the
        // bar.
        releaseUsedElements();
        destroyPools();
        destroyInfoBars();
    }
    // Done whether or not the GUI still exists, since the manager would otherwise go on notifying
    // a destroyed bar.
    if (theTLUnitManager != nullptr)
        theTLUnitManager->removeSelectionListener(this);
}

// Every bar adds its own rows to the information panel; only the local
// player's ever shows them.
void TLUIUnitBar::createInfoBars()
{
    Ogre::OverlayContainer* info = asContainer(TLUIAccess::findElement(UNIT_INFO));
    if (info == nullptr)
        return;
    OgreExt::GuiManager& gui = OgreExt::GuiManager::getSingleton();
    const std::pair<const char*, std::vector<TLGuiElementHandle>*> kinds[] = {
        {"TL/UnitInfo/UnitHealthRedButton", &mInfoRedBars}, {"TL/UnitInfo/UnitHealthGreenButton", &mInfoGreenBars}};
    // Each row adds one bar to both lists, so index i in either list is the bar at INFO_ROWS_Y[i].
    // Red is added before green at the same place, which leaves the green level over its
    // background.
    for (float y : INFO_ROWS_Y)
    {
        for (const auto& [templateName, bars] : kinds)
        {
            // Both kinds use the same prefix; the shared counter keeps the names apart, also
            // between bars.
            const std::string name = "UnitHealthRedButton" + std::to_string(msElementCounter++) + "_" + getName();
            OgreExt::GuiElement* bar = gui.createGuiElementFromTemplate(templateName, "", name);
            Ogre::OverlayElement* overlay = bar->getOverlayElement();
            overlay->setPosition(INFO_BAR_LEFT, y);
            overlay->setWidth(INFO_BAR_WIDTH);
            overlay->hide();
            info->addChild(overlay);
            bars->push_back(TLGuiElementHandle(bar));
        }
    }
}

void TLUIUnitBar::destroyInfoBars()
{
    for (auto* bars : {&mInfoRedBars, &mInfoGreenBars})
    {
        // A handle whose element the engine has already destroyed gives null and is skipped.
        for (const TLGuiElementHandle& bar : *bars)
            if (OgreExt::GuiElement* element = bar.get())
                OgreExt::GuiManager::getSingleton().destroyGuiElement(element);
        bars->clear();
    }
}

// The bar of player -1 stands for no machine's player.
bool TLUIUnitBar::isLocalBar() const { return mPlayerId >= 0 && mPlayerId == localPlayer(); }

// The raw pointers are meant for the current update only; anything kept longer is stored by name.
// Without a unit manager the list is empty, which the rebuild treats as no selection.
std::vector<TLUnit*> TLUIUnitBar::selectedUnits() const
{
    std::vector<TLUnit*> units;
    if (theTLUnitManager == nullptr)
        return units;
    for (const auto& entry : theTLUnitManager->getSelection(mPlayerId).getMembers())
        units.push_back(entry.second.get());
    return units;
}

void TLUIUnitBar::update(bool force)
{
    if (!isLocalBar())
        return;
    ++msRebuildCounter;
    const std::vector<TLUnit*> selection = selectedUnits();
    // Runs on every call, ahead of the rebuild check, so the text follows the unit's state between
    // two rebuilds.
    if (selection.size() == 1)
        updateMoreUnitInfo(*selection.front());
    // The focused unit has left the battle's registry: nothing may use it.
    if (!mFocusedUnit.empty() && getFocusedUnit() == nullptr)
        mFocusedUnit.clear();
    // After a rebuild resets the counter to 0, calls 1 to 49 return here and the 50th rebuilds,
    // unless a force or a pending request comes sooner.
    if (!force && !mNeedsRebuild && msRebuildCounter < REBUILD_PERIOD)
        return;
    rebuild(selection);
}

void TLUIUnitBar::rebuild(const std::vector<TLUnit*>& selection)
{
    msRebuildCounter = 0;
    TLUIAccess::setShown(mFocusMarker.get(), false);
    // Old elements go back before new ones are taken, so that this rebuild can reuse them. The
    // name map is cleared with them, because a reused button keeps its name but may stand for
    // another unit.
    releaseUsedElements();
    mButtonUnits.clear();
    if (OgreExt::GuiElement* retreat = TLUIAccess::findElement(RETREAT_BUTTON))
    {
        const TLUnitHost* host = TLUnitHost::get();
        TLUIAccess::setShown(retreat, host == nullptr || !host->isRetreatingDisabled());
    }
    showInfoPanel(selection.size());
    TLUIAccess::setShown(mUnitPanel.get(), false);
    if (!applyActionPanel(selection.size()))
        return;
    // One unit shows the information panel instead of a button.
    if (TLUIAccess::findElement(UNIT_INFO) != nullptr && selection.size() == 1)
        fillUnitInfo(*selection.front());
    else
        buildButtons(selection);
    // dressPicture() fills the map, so the panel reappears only if a button got its picture; with
    // none it stays hidden and leaves clicks to the battle.
    TLUIAccess::setShown(mUnitPanel.get(), !mButtonUnits.empty());
    mNeedsRebuild = false;
}

void TLUIUnitBar::showInfoPanel(std::size_t count)
{
    OgreExt::GuiElement* info = TLUIAccess::findElement(UNIT_INFO);
    if (info == nullptr)
        return;
    if (count == 1)
    {
        TLUIAccess::setShown(info, true);
        if (msMoreUnitInfoShown)
            TLUIAccess::setShown(TLUIAccess::findElement(MORE_UNIT_INFO), true);
        return;
    }
    TLUIAccess::setShown(info, false);
    TLUIAccess::setShown(TLUIAccess::findElement(MORE_UNIT_INFO), false);
}

// Hides the action buttons for an empty selection or in deploy mode, and shows them when the
// selection can be commanded outside deploy mode. In deploy mode with units selected it still
// returns true, so their buttons are built.
bool TLUIUnitBar::applyActionPanel(std::size_t count)
{
    const TLUnitHost* host = TLUnitHost::get();
    const bool deploying = host != nullptr && host->isDeployMode(localPlayer());
    OgreExt::GuiElement* container = TLUIAccess::findElement(ACTION_BUTTONS);
    if (count == 0 || deploying)
    {
        const TLUIActionPanel* panel = theTLUserInterface != nullptr
                                           ? theTLUserInterface->getElementAs<TLUIActionPanel>(TLUIActionPanel::ELEMENT_NAME)
                                           : nullptr;
        // An airfield's group keeps its commands without a selection.
        if (panel != nullptr && !panel->hasAirstripGroup())
            TLUIAccess::setShown(container, false);
        if (singlePlay())
        {
            restoreMark(getFocusedUnit());
            mFocusedUnit.clear();
        }
        if (count == 0)
            return false;
    }
    if (!deploying && theTLUnitManager != nullptr && theTLUnitManager->canCommandSelection())
        TLUIAccess::setShown(container, true);
    return true;
}

void TLUIUnitBar::restoreMark(TLUnit* unit) const
{
    if (unit != nullptr && unit->getSelectionMark() != nullptr)
        unit->getSelectionMark()->setMaterial(unit->getSelectionMaterial(false));
}

void TLUIUnitBar::setFocusedUnit(TLUnit* unit, bool markRebuild)
{
    if (isLocalBar())
    {
        // Must come before mFocusedUnit changes: the previous focus is found through the name
        // still stored there.
        restoreMark(getFocusedUnit());
        if (unit != nullptr && unit->getSelectionMark() != nullptr)
            unit->getSelectionMark()->setMaterial(unit->getSelectionMaterial(true));
    }
    // Moving or clearing an existing focus requests a rebuild even when markRebuild is false,
    // because the focus marker has to move or vanish.
    const bool hadFocus = !mFocusedUnit.empty();
    mFocusedUnit = unit != nullptr ? unit->getNameRef() : std::string();
    if (hadFocus || markRebuild)
        mNeedsRebuild = true;
}

TLUnit* TLUIUnitBar::getFocusedUnit() const { return unitNamed(mFocusedUnit); }

TLUnit* TLUIUnitBar::getButtonUnit(const std::string& pictureName) const
{
    const auto found = mButtonUnits.find(pictureName);
    return found != mButtonUnits.end() ? unitNamed(found->second) : nullptr;
}

void TLUIUnitBar::actionPerformed(OgreExt::ActionEvent* event)
{
    if (event == nullptr || !isLocalBar())
        return;
    // A unit that left since the rebuild has no button any more.
    TLUnit* unit = getButtonUnit(event->getActionCommand());
    if (unit != nullptr)
        onButtonClick(*unit, event->getModifiers());
}

// A plain click selects just this unit, Shift drops it from the selection, and Control focuses it
// or, on the focused unit, removes the focus. The right button is tested first, so modifiers
// holding both bits (0x30) move only the camera.
void TLUIUnitBar::onButtonClick(TLUnit& unit, int modifiers)
{
    // The right button only sends the overview camera to the unit; the
    // selection stays as it is.
    if ((modifiers & RIGHT_BUTTON) != 0)
    {
        TLUIHost::get().setGodViewTarget(&unit);
        return;
    }
    if ((modifiers & LEFT_BUTTON) == 0)
        return;
    // Read before the selection changes, so the final step judges the focus as it was at the
    // click.
    const bool focused = getFocusedUnit() == &unit;
    const int me = localPlayer();
    if (TLUIAccess::isControlDown())
    {
        if (!focused)
        {
            // In network play every bar's focus stays empty, so commands
            // that read the sender's focus agree on every machine.
            if (singlePlay())
                setFocusedUnit(&unit, true);
            return;
        }
    }
    else if (TLUIAccess::isShiftDown())
        theTLUnitManager->unselectUnit(me, unit.getNameRef());
    else
    {
        // The manager exists here: the unit came from getButtonUnit(), which finds nothing without
        // one.
        theTLUnitManager->unselectAll(me);
        theTLUnitManager->selectUnitByName(me, unit.getNameRef());
        theTLUnitManager->playSelectionSound();
    }
    // Reached by any left click on the focused unit, with Control, Shift or neither, so each of
    // them ends its focus in single play.
    if (focused && singlePlay())
    {
        restoreMark(&unit);
        mFocusedUnit.clear();
        mNeedsRebuild = true;
    }
}
