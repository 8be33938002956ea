// The action panel's button sets and how a button is dressed.

#include "TLUIActionPanel.h"

#include "TLShip.h"
#include "TLUIAccess.h"
#include "TLUIActionUnits.h"
#include "TLUnit.h"
#include "TLUnitHost.h"

#include "OgreExt/ButtonGuiElement.h"
#include "OgreExt/GuiManager.h"

#include <OgreOverlayManager.h>

#include <algorithm>

// The position of a class is a contract: it is the slot of its button, the number stored as the
// button's action and the index of its byte in getPriorityTargets. Reordering the list would put
// priorities under the wrong pictures.
const std::array<const char*, 8> TLUIActionPanel::PRIORITY_CLASSES = {
    "Fighter", "Bomber", "Scout", "Avianosec", "Linkor", "Esminec", "Submarine", "Transport"};

namespace
{
const char* const BUTTON_MATERIALS = "TL/Button/";
const char* const UNIT_ICON_MATERIALS = "TL/GUI/Main/UnitIcon";
const char* const BACK_HINT = "IDS_HINT_TAKEOFF_HANGAR_BACK";
const int BACK_SLOT = 8;
// Priorities run from 1 to 9; the menu shows them as 10 minus the value.
const int PRIORITY_CEILING = 10;

const char* lit(bool on, const char* light, const char* plain) { return on ? light : plain; }

// The first three fixed buttons are the activities 1 to 3, the next three
// the distances 1 to 3.
const std::size_t STANCE_BUTTONS = 6;
const std::size_t ACTIVITY_BUTTONS = 0;
// The button index is this offset plus the stance minus 1, so distance 2 is fixed button 3 + 1 =
// 4.
const std::size_t DISTANCE_BUTTONS = 3;
// Without owned units the panel shows the middle stance.
const std::int32_t MIDDLE_STANCE = 2;

// The overlay manager is tested first because GUI elements cannot be looked up before it exists.
// An element of another type gives null as well, so callers test the result.
OgreExt::ButtonElement* stanceButton(std::size_t index)
{
    if (Ogre::OverlayManager::getSingletonPtr() == nullptr)
        return nullptr;
    return dynamic_cast<OgreExt::ButtonElement*>(
        OgreExt::GuiManager::getSingleton().findGuiElement(TLUIActionPanel::FIXED_BUTTONS[index]));
}

// The stance every unit has; 0 when they differ.
std::int32_t sharedStance(const std::vector<TLUnit*>& units, std::int32_t AIUnit::*stance)
{
    // The member pointer lets one function compare either the activity or the distance. Stances 2,
    // 2, 3 give 0, which pressStanceButton ignores, so a mixed set shows no button pressed.
    if (units.empty())
        return MIDDLE_STANCE;
    const std::int32_t first = units.front()->*stance;
    for (const TLUnit* unit : units)
        if (unit->*stance != first)
            return 0;
    return first;
}

void pressStanceButton(std::size_t firstButton, std::int32_t stance)
{
    if (stance < 1 || stance > 3)
        return;
    if (OgreExt::ButtonElement* button = stanceButton(firstButton + static_cast<std::size_t>(stance - 1)))
        button->setPressState(true);
}

// A unit that is not a TLShip is taken to be at periscope depth, the same value showShipButtons
// uses for an empty set.
int shipDepth(const TLUnit& unit)
{
    const auto* ship = dynamic_cast<const TLShip*>(&unit);
    return ship != nullptr ? ship->SubmarineStatus : TLShip::SS_PERISCOPE;
}
}

// The common path for dressing a grid button. A slot out of range or without a button is passed
// over silently. A disabled button is still shown with its pictures, but without hint, caption or
// listener.
void TLUIActionPanel::showActionButton(const Dressing& dressing)
{
    OgreExt::ButtonGuiElement* button =
        dressing.slot >= 0 && dressing.slot < SLOT_COUNT ? mSlots[static_cast<std::size_t>(dressing.slot)] : nullptr;
    if (button == nullptr)
        return;
    // Slots are reused by different button sets, so the old texts go first; a disabled button or
    // one without a count would otherwise keep them.
    button->setCaptionW(StringW());
    button->setToolTip(StringW());
    if (!button->isEnabled())
        detachListener(button);
    else
    {
        button->setEnabled(true);
        attachListener(button);
        dressHintAndCaption(*button, dressing);
        mButtonActions[button->getName()] = dressing.action;
    }
    // With the prefix, "Stop" becomes "TL/Button/Stop". Unit pictures come with their full name
    // and the flag off.
    dressMaterials(*button, dressing.prefix ? BUTTON_MATERIALS + dressing.action : dressing.action);
    button->show();
    button->setPressState(false);
}

// A ready hint text wins over the key. A first count of 0 means no caption at all, whatever the
// second is; 7 and 3 give "7-3", 7 and 0 give "7".
void TLUIActionPanel::dressHintAndCaption(OgreExt::ButtonGuiElement& button, const Dressing& dressing)
{
    button.setToolTip(dressing.hintText.empty() ? TLUIAccess::text(dressing.hintKey) : dressing.hintText);
    if (dressing.firstCount == 0)
        return;
    std::string caption = std::to_string(dressing.firstCount);
    if (dressing.secondCount != 0)
        caption += "-" + std::to_string(dressing.secondCount);
    button.setCaptionW(utf8ToUtf16(caption));
}

// The base "TL/Button/Stop" yields "TL/Button/StopUP" and so on. Both pressed states share the
// DNHL material, so each base needs three materials, not four.
void TLUIActionPanel::dressMaterials(OgreExt::ButtonGuiElement& button, const std::string& base)
{
    button.setParameter("button_up_material", base + "UP");
    button.setParameter("button_down_material", base + "DNHL");
    button.setParameter("button_hilite_up_material", base + "UPHL");
    button.setParameter("button_hilite_down_material", base + "DNHL");
}

void TLUIActionPanel::refreshStanceButtons(const std::vector<TLUnit*>& set)
{
    // All six are released first, because pressing the shared stance does not release the one
    // pressed before.
    for (std::size_t i = 0; i < STANCE_BUTTONS; ++i)
        if (OgreExt::ButtonElement* button = stanceButton(i))
            button->setPressState(false);
    const TLUIActionUnits units(set);
    pressStanceButton(ACTIVITY_BUTTONS, sharedStance(units.getOwned(), &TLUnit::ActivityType));
    pressStanceButton(DISTANCE_BUTTONS, sharedStance(units.getOwned(), &TLUnit::DistanceType));
}

void TLUIActionPanel::showCommonButtons(const TLUIActionUnits& units)
{
    showActionButton({0, "Stop", "IDS_HINT_STOP"});
    // In a set where some units may fire and others may not, both facts are false and both buttons
    // stay plain.
    showActionButton({1, lit(units.noneMayFire, "DontfireLight", "Dontfire"), "IDS_HINT_DONTFIRE"});
    showActionButton({2, lit(units.allMayFire, "CanfireLight", "Canfire"), "IDS_HINT_CANFIRE"});
    if (units.attackPointPossible)
        showActionButton({6, "AttackPoint", "IDS_HINT_ATTACKPOINT"});
}

void TLUIActionPanel::showShipButtons(const TLUIActionUnits& units)
{
    showActionButton({8, "RotateToPoint", "IDS_HINT_ROTATE_TO_POINT"});
    const std::vector<TLUnit*>& ships = units.getOwned();
    // Depths are compared with the first ship's; the look stops at the first
    // that differs, and only the ships before it are asked for a torpedo.
    const int firstDepth = ships.empty() ? TLShip::SS_PERISCOPE : shipDepth(*ships.front());
    bool sameDepth = true;
    bool torpedo = false;
    // With depths periscope, periscope, surface the loop ends at the third ship: no depth button
    // is lit, and a torpedo only the third could launch brings up no button.
    for (const TLUnit* ship : ships)
    {
        if (shipDepth(*ship) != firstDepth)
        {
            sameDepth = false;
            break;
        }
        torpedo = torpedo || ship->canLaunchAmmo();
    }
    if (units.submarinesOnly)
    {
        const auto depthLit = [&](int depth) { return sameDepth && firstDepth == depth; };
        showActionButton({3, lit(depthLit(TLShip::SS_SURFACE), "SubSurfaceLight", "SubSurface"),
                          lit(depthLit(TLShip::SS_SURFACE), "IDS_HINT_SubSurfaceLight", "IDS_HINT_SubSurface")});
        showActionButton({4, lit(depthLit(TLShip::SS_PERISCOPE), "SubPeriscopeLight", "SubPeriscope"),
                          lit(depthLit(TLShip::SS_PERISCOPE), "IDS_HINT_SubPeriscopeLight", "IDS_HINT_SubPeriscope")});
        showActionButton({5, lit(depthLit(TLShip::SS_MAX_DEPTH), "SubMaxDepthLight", "SubMaxDepth"),
                          lit(depthLit(TLShip::SS_MAX_DEPTH), "IDS_HINT_SubMaxDepthLight", "IDS_HINT_SubMaxDepth")});
        showActionButton({7, "Protect", "IDS_HINT_PROTECT"});
    }
    // Slot 7 already holds "Protect" in a set of submarines only, so the torpedo moves to slot 6
    // there.
    if (torpedo)
        showActionButton({units.submarinesOnly ? 6 : 7, "Throwtorpedo", "IDS_HINT_THROW_TORPEDO"});
}

void TLUIActionPanel::showAircraftButtons(const TLUIActionUnits& units)
{
    // Both landing buttons need somewhere to land, so they appear only while the local side has an
    // airstrip anywhere in the battle.
    if (TLUIActionUnits::localSideOwnsAirstrip())
    {
        showActionButton({3, lit(units.allAutolanding, "AutolandingLight", "Autolanding"),
                          lit(units.allAutolanding, "IDS_HINT_AUTO_LANDING_DISABLE", "IDS_HINT_AUTO_LANDING_ENABLE")});
        showActionButton({7, "Landing", "IDS_HINT_LANDING_NOW"});
    }
    const TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->isKamikazeModeEnabled() && units.kamikazeCountry)
        showActionButton({4, lit(units.allKamikaze, "KamikadzeLight", "Kamikadze"),
                          lit(units.allKamikaze, "IDS_HINT_KAMIKADZE_DISABLE", "IDS_HINT_KAMIKADZE_ENABLE")});
    showActionButton({5, "Protect", "IDS_HINT_PROTECT"});
}

void TLUIActionPanel::showCarrierButtons(const TLUIActionUnits& units)
{
    // The hangar replaces the carrier's buttons. The grid is cleared before it is filled, so that
    // slots the hangar leaves unused show nothing from the previous set, and the return keeps the
    // carrier buttons from being drawn over it.
    if (mHangarMode || mAirstripGroup != nullptr)
    {
        hideGridButtons();
        showHangarPanel(units.getOwned());
        return;
    }
    if (units.anyShip)
        showActionButton({8, "RotateToPoint", "IDS_HINT_ROTATE_TO_POINT"});
    showAutotakeoffButton(3, units.getOwned());
    showActionButton({4, "Takeoffhangar", "IDS_HINT_TAKEOFF_HANGAR"});
}

// The lit name and the "disable" hint go together, as the button offers the opposite of the
// present state. Callers pass the slot: 3 among the carrier buttons, 7 in the hangar.
void TLUIActionPanel::showAutotakeoffButton(int slot, const std::vector<TLUnit*>& owned)
{
    const TLUnitHost* host = TLUnitHost::get();
    const bool allOn = isAutotakeoffOn(host != nullptr ? host->getMyPlayerNum() : 0, owned);
    showActionButton({slot, lit(allOn, "AutotakeoffLight", "Autotakeoff"),
                      lit(allOn, "IDS_HINT_AUTO_TAKEOFF_DISABLE", "IDS_HINT_AUTO_TAKEOFF_ENABLE")});
}

void TLUIActionPanel::showPriorityButtons(const std::vector<TLUnit*>& set)
{
    std::array<int, PRIORITY_CLASSES.size()> lowest{};
    std::array<int, PRIORITY_CLASSES.size()> highest{};
    // The extremes start at 10 and 0, outside the range 1 to 9, so the first owned unit replaces
    // both. Without owned units they stay there, and the first count becomes 10 - 10 = 0, which
    // leaves the buttons without captions.
    lowest.fill(PRIORITY_CEILING);
    const TLUIActionUnits units(set);
    for (const TLUnit* unit : units.getOwned())
    {
        std::array<std::uint8_t, PRIORITY_CLASSES.size()> priorities{};
        // The method writes through a bare pointer, so the array must have room for one byte per
        // priority class.
        unit->getPriorityTargets(priorities.data());
        for (std::size_t i = 0; i < priorities.size(); ++i)
        {
            lowest[i] = std::min(lowest[i], static_cast<int>(priorities[i]));
            highest[i] = std::max(highest[i], static_cast<int>(priorities[i]));
        }
    }
    showActionButton({BACK_SLOT, "Back", BACK_HINT});
    for (std::size_t i = 0; i < PRIORITY_CLASSES.size(); ++i)
        dressPriorityButton(static_cast<int>(i), lowest[i], highest[i]);
}

void TLUIActionPanel::dressPriorityButton(int index, int lowest, int highest)
{
    const std::string unitClass = PRIORITY_CLASSES[static_cast<std::size_t>(index)];
    const StringW hint = TLUIAccess::text("IDS_ATTACK_PRIORITY_SET_BEGIN") + u" " + TLUIAccess::text("IDS_UNIT_TYPE_" + unitClass)
                         + u". " + TLUIAccess::text("IDS_ATTACK_PRIORITY_SET_END1") + u" "
                         + TLUIAccess::text("IDS_ATTACK_PRIORITY_SET_END2");
    // Subtracting turns the order round: priorities 3 to 7 over the set give 10 - 3 = 7 and 10 - 7
    // = 3, shown as "7-3". When all units agree on 4, the second count is 0 and the caption is
    // just "6".
    Dressing dressing{index, UNIT_ICON_MATERIALS + unitClass, "", PRIORITY_CEILING - lowest, false, hint};
    dressing.secondCount = lowest == highest ? 0 : PRIORITY_CEILING - highest;
    showActionButton(dressing);
    // The picture's name, stored as the action by showActionButton, gives way to the class index,
    // so the "Scout" button carries "2". This has to follow the dressing.
    if (OgreExt::ButtonGuiElement* button = mSlots[static_cast<std::size_t>(index)])
        mButtonActions[button->getName()] = std::to_string(index);
}
