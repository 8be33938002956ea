// The action panel's button sets and how a button is dressed.

#include "TLUIActionPanel.h"

#include "TLShip.h"
#include "TLUIActionUnits.h"
#include "TLUnit.h"
#include "TLUnitHost.h"

#include "OgreExt/ButtonGuiElement.h"
#include "OgreExt/GuiManager.h"

#include <OgreOverlayManager.h>

#include <algorithm>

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

StringW panelText(const std::string& key)
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getTacticalText(key) : utf8ToUtf16(key);
}

const char* lit(bool on, const char* light, const char* plain) { return on ? light : plain; }

int shipDepth(const TLUnit& unit)
{
    const auto* ship = dynamic_cast<const TLShip*>(&unit);
    return ship != nullptr ? ship->SubmarineStatus : TLShip::SS_PERISCOPE;
}
}

void TLUIActionPanel::showActionButton(const Dressing& dressing)
{
    OgreExt::ButtonGuiElement* button =
        dressing.slot >= 0 && dressing.slot < SLOT_COUNT ? mSlots[static_cast<std::size_t>(dressing.slot)] : nullptr;
    if (button == nullptr)
        return;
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
    dressMaterials(*button, dressing.prefix ? BUTTON_MATERIALS + dressing.action : dressing.action);
    button->show();
    button->setPressState(false);
}

void TLUIActionPanel::dressHintAndCaption(OgreExt::ButtonGuiElement& button, const Dressing& dressing)
{
    button.setToolTip(dressing.hintText.empty() ? panelText(dressing.hintKey) : dressing.hintText);
    if (dressing.firstCount == 0)
        return;
    std::string caption = std::to_string(dressing.firstCount);
    if (dressing.secondCount != 0)
        caption += "-" + std::to_string(dressing.secondCount);
    button.setCaptionW(utf8ToUtf16(caption));
}

void TLUIActionPanel::dressMaterials(OgreExt::ButtonGuiElement& button, const std::string& base)
{
    button.setParameter("button_up_material", base + "UP");
    button.setParameter("button_down_material", base + "DNHL");
    button.setParameter("button_hilite_up_material", base + "UPHL");
    button.setParameter("button_hilite_down_material", base + "DNHL");
}

void TLUIActionPanel::refreshStanceButtons(const std::vector<TLUnit*>& set)
{
    std::array<OgreExt::ButtonElement*, 6> stance{};
    for (std::size_t i = 0; i < stance.size(); ++i)
    {
        OgreExt::GuiElement* element = Ogre::OverlayManager::getSingletonPtr() != nullptr
                                           ? OgreExt::GuiManager::getSingleton().findGuiElement(FIXED_BUTTONS[i])
                                           : nullptr;
        stance[i] = dynamic_cast<OgreExt::ButtonElement*>(element);
        if (stance[i] != nullptr)
            stance[i]->setPressState(false);
    }
    const TLUIActionUnits units(set);
    // With no owned unit both count as the middle stance.
    int activity = 2;
    int distance = 2;
    if (!units.getOwned().empty())
    {
        activity = units.getOwned().front()->ActivityType;
        distance = units.getOwned().front()->DistanceType;
    }
    for (const TLUnit* unit : units.getOwned())
    {
        activity = unit->ActivityType == activity ? activity : 0;
        distance = unit->DistanceType == distance ? distance : 0;
    }
    if (activity >= 1 && activity <= 3 && stance[static_cast<std::size_t>(activity - 1)] != nullptr)
        stance[static_cast<std::size_t>(activity - 1)]->setPressState(true);
    if (distance >= 1 && distance <= 3 && stance[static_cast<std::size_t>(distance + 2)] != nullptr)
        stance[static_cast<std::size_t>(distance + 2)]->setPressState(true);
}

void TLUIActionPanel::showCommonButtons(const TLUIActionUnits& units)
{
    showActionButton({0, "Stop", "IDS_HINT_STOP"});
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
    if (torpedo)
        showActionButton({units.submarinesOnly ? 6 : 7, "Throwtorpedo", "IDS_HINT_THROW_TORPEDO"});
}

void TLUIActionPanel::showAircraftButtons(const TLUIActionUnits& units)
{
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

void TLUIActionPanel::showPriorityButtons(const std::vector<TLUnit*>& set)
{
    std::array<int, PRIORITY_CLASSES.size()> lowest{};
    std::array<int, PRIORITY_CLASSES.size()> highest{};
    lowest.fill(PRIORITY_CEILING);
    const TLUIActionUnits units(set);
    for (const TLUnit* unit : units.getOwned())
    {
        std::array<std::uint8_t, PRIORITY_CLASSES.size()> priorities{};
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
    const StringW hint = panelText("IDS_ATTACK_PRIORITY_SET_BEGIN") + u" " + panelText("IDS_UNIT_TYPE_" + unitClass)
                         + u". " + panelText("IDS_ATTACK_PRIORITY_SET_END1") + u" "
                         + panelText("IDS_ATTACK_PRIORITY_SET_END2");
    Dressing dressing{index, UNIT_ICON_MATERIALS + unitClass, "", PRIORITY_CEILING - lowest, false, hint};
    dressing.secondCount = lowest == highest ? 0 : PRIORITY_CEILING - highest;
    showActionButton(dressing);
    if (OgreExt::ButtonGuiElement* button = mSlots[static_cast<std::size_t>(index)])
        mButtonActions[button->getName()] = std::to_string(index);
}
