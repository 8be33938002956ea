/*
 * Redraws the panel's elements from the unit's state at the time of the call. Each bar covers the
 * missing part of its scale, except that the ammunition bar fills the whole scale during a reload.
 * The bars are handled before the panel element is looked up, so they change even where that
 * element is absent, while speed and altitude are filled in only after it has been found and
 * shown. Apart from the elements themselves, only the blink timer carries over from one call to
 * the next.
 */
#include "TLPlaneInfoPanel.h"

#include "TLAimIndicator.h"
#include "TLUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitHost.h"

#include "OgreExt/Clock.h"
#include "OgreExt/GuiElement.h"

#include <OgreOverlayElement.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace
{
// The scale the bars cover from its right-hand end.
const float INFO_SCALE_LEFT = 54.0f;
const float INFO_SCALE_WIDTH = 59.0f;
const float INFO_HEALTH_TOP = 15.0f;
const float INFO_AMMO_TOP = 28.0f;
const float INFO_FUEL_TOP = 41.0f;
// A value this near to full shows no bar.
const float INFO_FULL = 0.99f;
const std::uint32_t INFO_BLINK_MS = 150;
const float INFO_KMH_PER_MPS = 3.6f;
const float INFO_GREEN_ABOVE = 100.0f;

Ogre::OverlayElement* infoElement(const char* name)
{
    return TLAimIndicator::findElement(name);
}

void infoSetCaption(Ogre::OverlayElement* target, const StringW& text)
{
    if (OgreExt::GuiElement* gui = OgreExt::GuiElement::from(target))
        gui->setCaptionW(text);
}

// The bar covers the missing part of `value` (0 to 1).
void infoShowMissing(const char* name, float value, float top)
{
    Ogre::OverlayElement* bar = infoElement(name);
    if (bar == nullptr)
        return;
    // A bar this short would be under 0.59 wide. The test also catches values above 1, which would
    // give a negative width below.
    if (value > INFO_FULL)
    {
        bar->hide();
        return;
    }
    bar->show();
    // The left edge moves and the right end stays at 54 + 59 = 113. A value of 0.75 starts the bar
    // at 98.25 with a width of 14.75.
    bar->setPosition(INFO_SCALE_LEFT + INFO_SCALE_WIDTH * value, top);
    bar->setWidth(INFO_SCALE_WIDTH * (1.0f - value));
}

// A missile's kind gives it no health points: it flies whole until it bursts.
float infoHealthShare(const TLUnit& unit)
{
    // The fallback of 1 lies above INFO_FULL, so the health bar is hidden.
    return unit.getMaxHealth() > 0.0f ? unit.getHealthFraction() : 1.0f;
}

// The ammunition shown belongs to the gun behind the current cockpit; without a manager, a current
// cockpit or a gun there, the unit itself stands in.
const TLUnit& infoGunOf(TLUnit& aircraft)
{
    const TLUnitCockpitManager* cockpits = aircraft.getCockpitManager(false);
    const TLUnitCockpit* cockpit = cockpits != nullptr ? cockpits->getCurrentCockpit() : nullptr;
    return cockpit != nullptr && cockpit->substitutedUnit != nullptr ? *cockpit->substitutedUnit : aircraft;
}

// Shared by every panel: one infoBlink for the one gun the player fires.
bool infoBlinkStarted = false;
std::uint32_t infoLastToggle = 0;

void infoBlink(Ogre::OverlayElement& bar)
{
    const std::uint32_t now = OgreExt::Clock::getTickCount();
    // The first call only starts the timer, so the first toggle comes more than 150 ms later.
    if (!infoBlinkStarted)
    {
        infoBlinkStarted = true;
        infoLastToggle = now;
    }
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps past zero.
    if (now - infoLastToggle <= INFO_BLINK_MS)
        return;
    if (bar.isVisible())
        bar.hide();
    else
        bar.show();
    infoLastToggle = now;
}

void infoShowAmmo(TLUnit& aircraft)
{
    Ogre::OverlayElement* bar = infoElement("TL/PCC/PlaneAmmoBar");
    if (bar == nullptr)
        return;
    const TLUnit& gun = infoGunOf(aircraft);
    const TLUnitHost* host = TLUnitHost::get();
    const bool paused = host != nullptr && host->isBattlePaused();
    // A negative time shows a steady full bar and a positive one a blinking bar. While the battle
    // is paused, a positive time falls through to the share of shots left.
    if (gun.TimeReloadingCurrent < 0.0f || (gun.TimeReloadingCurrent > 0.0f && !paused))
    {
        bar->setPosition(INFO_SCALE_LEFT, INFO_AMMO_TOP);
        bar->setWidth(INFO_SCALE_WIDTH);
        if (gun.TimeReloadingCurrent < 0.0f)
            bar->show();
        else
            infoBlink(*bar);
        return;
    }
    // With TimeFiring 4 and TimeFiringCurrent 1 the share is 3 / 4 = 0.75. Overrun is held at 0,
    // and a gun without firing time counts as full, which also avoids dividing by zero.
    const float left = gun.TimeFiring > 0.0f ? std::max(0.0f, gun.TimeFiring - gun.TimeFiringCurrent) / gun.TimeFiring
                                              : 1.0f;
    infoShowMissing("TL/PCC/PlaneAmmoBar", left, INFO_AMMO_TOP);
}

void infoShowSpeed(const TLUnit& aircraft)
{
    infoSetCaption(infoElement("TL/PCC/SPEED_Text"), TLAimIndicator::tacticalText("IDS_SPEED"));
    if (Ogre::OverlayElement* speed = infoElement("TL/PCC/SPEED"))
    {
        const float kmh = aircraft.Speed.length() * INFO_KMH_PER_MPS;
        infoSetCaption(speed, TLAimIndicator::wholeNumber(kmh) + u" " + TLAimIndicator::tacticalText("IDS_KPH"));
        speed->show();
    }
}

void infoShowAltitude(const TLUnit& aircraft)
{
    infoSetCaption(infoElement("TL/PCC/ALTITUDE_Text"), TLAimIndicator::tacticalText("IDS_ALTITUDE"));
    Ogre::OverlayElement* altitude = infoElement("TL/PCC/ALTITUDE");
    if (altitude == nullptr)
        return;
    const Ogre::Vector3& at = aircraft.getPosition();
    // Red low down, turning green towards 100.
    altitude->setColour(at.y <= INFO_GREEN_ABOVE ? Ogre::ColourValue((100.0f - at.y) * 0.01f, at.y * 0.01f, 0.0f, 1.0f)
                                            : Ogre::ColourValue(0.0f, 1.0f, 0.0f, 1.0f));
    const TLUnitHost* host = TLUnitHost::get();
    // Terrain below 0 counts as 0, so over it the height is measured from y = 0, as it is without
    // a host.
    const float ground = host != nullptr ? std::max(0.0f, host->getTerrainHeight(at.x, at.z)) : 0.0f;
    infoSetCaption(altitude,
                   TLAimIndicator::wholeNumber(at.y - ground) + u" " + TLAimIndicator::tacticalText("IDS_METERS"));
    altitude->show();
}
}

void updatePlaneInfoPanel(TLUnit& aircraft)
{
    infoShowMissing("TL/PCC/PlaneHealthBar", infoHealthShare(aircraft), INFO_HEALTH_TOP);
    // Negative fuel would push the bar left of its scale and make it wider than 59.
    infoShowMissing("TL/PCC/PlaneFuelBar", std::max(0.0f, aircraft.FuelPercent), INFO_FUEL_TOP);
    infoShowAmmo(aircraft);
    Ogre::OverlayElement* panel = infoElement("TL/PCC/MyInfoPanel");
    if (panel == nullptr)
        return;
    panel->show();
    infoShowSpeed(aircraft);
    infoShowAltitude(aircraft);
}
