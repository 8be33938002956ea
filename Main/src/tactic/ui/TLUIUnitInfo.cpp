// The information panel of one selected unit: its picture, type, status
// icons, the first two kinds of ammunition it carries, its experience
// stars and its health, ammunition and fuel rows.

#include "TLUIUnitBar.h"

#include "Log.h"
#include "TLUIAccess.h"
#include "TLUIUnitLevels.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitDisplayText.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include "OgreExt/GuiElement.h"

#include <OgreOverlayElement.h>

#include <algorithm>
#include <string>

namespace
{
const char* const UPDATE_FUNCTION = "TLUIUnitBar::update";

// Null is returned after the warning, so callers still have to test the result. The status slots
// and the stars are looked up with findElement directly, and their absence goes unlogged.
OgreExt::GuiElement* requiredInfoElement(const std::string& name)
{
    OgreExt::GuiElement* element = TLUIAccess::findElement(name);
    if (element == nullptr)
        logWarning(UPDATE_FUNCTION, "Cannot find '" + name + "' GUI element!");
    return element;
}

// A unit without a template gets the manager's default one, so callers can read fields such as
// IconName without a null test.
const TLUnitTemplateInfo& basicParams(const TLUnit& unit)
{
    const TLUnitTemplateInfo* info = unit.getTemplateInfo();
    return info != nullptr ? *info : TLUnitManager::getDefaultTemplateInfo();
}

bool debugControlsOn()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && host->getDebugControlUnits();
}
}

void TLUIUnitBar::fillUnitInfo(TLUnit& unit)
{
    // The unit stays alive for the whole fill, whatever a text lookup runs.
    const TLUnitRef held = theTLUnitManager != nullptr ? theTLUnitManager->getUnit(unit.getNameRef()) : TLUnitRef();
    fillInfoIcon(unit);
    TLUIStatusSlots slots{};
    // Element names count from 1: slots[0] is "/Status1" and slots[3] is "/Status4". A missing
    // element leaves a null slot, which showUnitStatusIcons accepts.
    for (std::size_t i = 0; i < slots.size(); ++i)
        slots[i] = TLUIAccess::findElement(std::string(UNIT_INFO) + "/Status" + std::to_string(i + 1));
    showUnitStatusIcons(unit, mStatusIcons, slots);
    fillInfoType(unit);
    fillInfoWeapons(unit);
    fillInfoStars(unit);
    const float health = unit.getHealthFraction();
    // The hint's lower bound is 1: a fraction of 0.004 truncates to 0 percent and reads as 1. The
    // bar itself is drawn from the raw fraction.
    const unitlevel::Shown healthShown = unitlevel::read(health, 1);
    fillInfoRow(HEALTH_ROW, health, healthShown.percent, healthShown.full, "IDS_HEALTH_LEVEL");
    const unitlevel::Shown fuelShown = unitlevel::read(unit.FuelPercent, 1);
    fillInfoRow(FUEL_ROW, unit.FuelPercent, fuelShown.percent, fuelShown.full, "IDS_FUEL_LEVEL");
    // Any other kind keeps what an earlier fill left on the ammunition row.
    if ((unit.Flags & TLUnit::UF_IS_PLANE) != 0 || unit.isShip())
    {
        const float ammo = unit.getAmmo()->getAmmoFraction();
        // The lower bound is 0 here, so an empty store reads 0 percent, unlike health and fuel.
        unitlevel::Shown ammoShown = unitlevel::read(ammo, 0);
        const TLUnitHost* host = TLUnitHost::get();
        if (unit.isShip() && (host == nullptr || !host->isAmmunitionAccounted()))
            ammoShown = {100, true};
        // The clamp keeps both bar widths from going negative; together they fill exactly
        // INFO_BAR_WIDTH.
        fillInfoRow(AMMO_ROW, std::clamp(ammo, 0.0f, 1.0f), ammoShown.percent, ammoShown.full, "IDS_AMMO_LEVEL");
    }
    updateMoreUnitInfo(unit);
}

void TLUIUnitBar::fillInfoIcon(const TLUnit& unit)
{
    if (OgreExt::GuiElement* icon = requiredInfoElement(std::string(UNIT_INFO) + "/Icon"))
        setUnitBarMaterial(*icon, "TL/Icon/Unit/" + basicParams(unit).IconName);
}

void TLUIUnitBar::fillInfoType(const TLUnit& unit)
{
    OgreExt::GuiElement* type = requiredInfoElement(std::string(UNIT_INFO) + "/Type");
    if (type == nullptr)
        return;
    StringW caption = getUnitDisplayText(unit, false);
    if (debugControlsOn())
        caption += utf8ToUtf16(unit.getNameRef());
    type->setCaptionW(caption);
}

// The kinds in name order; only the first two have a slot.
void TLUIUnitBar::fillInfoWeapons(TLUnit& unit)
{
    // With a single kind the loop below does not reach the second slot, which would go on showing
    // the previous unit's icon. With two kinds the loop shows it again.
    TLUIAccess::setShown(mWeaponIcons[1].get(), false);
    const std::map<std::string, std::int32_t>& kinds = unit.getAmmo()->availableBombs;
    auto next = kinds.begin();
    bool anyLeft = false;
    // Slot and kind advance together, also on `continue`, so the second kind stays in the second
    // slot even when the first slot's elements are missing.
    for (int slot = 0; slot < 2 && next != kinds.end(); ++slot, ++next)
    {
        OgreExt::GuiElement* count = mWeaponCounts[slot].get();
        OgreExt::GuiElement* icon = mWeaponIcons[slot].get();
        if (count == nullptr || icon == nullptr)
        {
            logWarning(UPDATE_FUNCTION, "Oooops!!!");
            continue;
        }
        const std::string& name = next->first;
        TLUIAccess::setShown(icon, true);
        // One kind with a count left keeps both icons: counts 0 and 3 show both, with the first
        // reading "0".
        anyLeft = anyLeft || next->second != 0;
        // Runs before the template lookup below. If that still finds nothing, the icon keeps the
        // material it has.
        TLUnitManager::initBasicParamsForUnitFromFile(name, std::string());
        if (const TLUnitTemplateInfo* info = TLUnitManager::getTemplateInfo(name))
            setUnitBarMaterial(*icon, "TL/Icon/Ammo/" + info->IconName);
        count->setCaptionW(utf8ToUtf16(std::to_string(next->second)));
        StringW tooltip;
        const TLUnitHost* host = TLUnitHost::get();
        if (host != nullptr && host->getStrategicDescription(name, tooltip))
        {
            icon->setToolTip(tooltip);
            icon->getOverlayElement()->setEnabled(true);
        }
    }
    // Covers both an empty map and counts that are all zero. It comes after the loop because the
    // loop shows each icon it fills.
    if (!anyLeft)
        for (const TLGuiElementHandle& icon : mWeaponIcons)
            TLUIAccess::setShown(icon.get(), false);
}

void TLUIUnitBar::fillInfoStars(const TLUnit& unit)
{
    OgreExt::GuiElement* stars = TLUIAccess::findElement(std::string(UNIT_INFO) + "/ExperienceStars");
    if (stars == nullptr)
        return;
    // The product decides: 0.9 times 0.6 is 0.54, which gives the second star material. The bounds
    // are strict, so exactly 0.25 gives an empty name and hides the element.
    const std::string material = unitlevel::starMaterial(unit.ProfessionalismPercent * unit.Experience);
    TLUIAccess::setShown(stars, !material.empty());
    if (!material.empty())
        setUnitBarMaterial(*stars, material);
}

// Draws one level as two bars side by side, green from the left and red over the rest. `width` is
// a fraction from 0 to 1: at 0.75 the green bar takes three quarters of INFO_BAR_WIDTH and the red
// one the last quarter.
void TLUIUnitBar::fillInfoRow(InfoRow row, float width, int percent, bool full, const char* textId)
{
    // A row beyond either array gives null, and then neither bar is touched, so a half-updated
    // pair cannot appear.
    OgreExt::GuiElement* red = static_cast<std::size_t>(row) < mInfoRedBars.size() ? mInfoRedBars[row].get() : nullptr;
    OgreExt::GuiElement* green =
        static_cast<std::size_t>(row) < mInfoGreenBars.size() ? mInfoGreenBars[row].get() : nullptr;
    if (red == nullptr || green == nullptr)
        return;
    const StringW text = unitlevel::hint(textId, percent);
    const float missing = (1.0f - width) * INFO_BAR_WIDTH;
    // A level of 99 percent already counts as full, so the red bar goes although a sliver would
    // remain.
    TLUIAccess::setShown(red, !full);
    red->setToolTip(text);
    // The red bar's right edge is fixed; its left edge moves to where the green one ends, so
    // position and width must both come from `missing`.
    red->getOverlayElement()->setPosition(INFO_BAR_LEFT + INFO_BAR_WIDTH - missing, INFO_ROWS_Y[row]);
    red->getOverlayElement()->setWidth(missing);
    TLUIAccess::setShown(green, true);
    green->getOverlayElement()->setWidth(width * INFO_BAR_WIDTH);
    green->setToolTip(text);
}
