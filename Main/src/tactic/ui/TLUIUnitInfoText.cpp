// The text beside the information panel: speed, ranges, armour, torpedoes,
// crew, persons aboard and current order of a ship, height, speed, fuel,
// guns, crew and persons of an aircraft.

#include "TLUIUnitInfoText.h"

#include "TLAirUnit.h"
#include "TLPlaneUnitData.h"
#include "TLShip.h"
#include "TLUIAccess.h"
#include "TLUIUnitBar.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include "OgreExt/GuiElement.h"

#include <QMGuiCtrls/CMultiStringGuiElement.h>

#include <OgreOverlayElement.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <string>

namespace
{
const float SCOUT_REACH = 6000.0f;
const std::int32_t SCOUT_CLASS = 2;
// Beyond this depth the text shows a fixed wording instead of a number.
const float DEEP_WATER = 900.0f;

StringW infoText(const char* id) { return TLUIAccess::text(id); }

// Truncated toward zero; a value that is no number reads 0.
StringW wholeText(float value)
{
    // Must come before the clamp, which would let a NaN through to the integer cast.
    if (!std::isfinite(value))
        return u"0";
    // Converting a float outside the integer's range is undefined, so the value is bounded first;
    // 1.0e15 fits in a long long. 12.9 reads "12" and -0.5 reads "0".
    const double bounded = std::clamp(static_cast<double>(value), -1.0e15, 1.0e15);
    return utf8ToUtf16(std::to_string(static_cast<long long>(bounded)));
}

// The line ends itself, so the builders below can append lines, or an empty string for a line left
// out, without caring about separators.
StringW infoLine(const char* id, const StringW& value) { return infoText(id) + u" " + value + u"\n"; }

StringW metresText(float value) { return wholeText(value) + infoText("IDS_ADD_INFO_METERS"); }

// The speed unit's text is shared with the cockpit's panel, which spaces it itself.
StringW speedText(float kmh) { return wholeText(kmh) + u" " + infoText("IDS_KPH"); }

// The stream's default form, whatever the program's locale.
StringW plainNumber(float value)
{
    // The default form has six significant digits: 1500.5 stays "1500.5", where wholeText would
    // give "1500".
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return utf8ToUtf16(out.str());
}

StringW caliberLine(const TLUnit& unit)
{
    const float caliber = unit.getMaxCaliber();
    // A calibre of 0.01 or less counts as no guns and drops the whole line.
    return caliber > 0.01f ? infoLine("IDS_ADD_INFO_MAX_CALIBER", wholeText(caliber)) : StringW();
}

StringW crewLine(const TLUnit& unit)
{
    const StringW crew = unit.getCrewCountText();
    return crew.empty() ? StringW() : infoLine("IDS_CREW_INFO", crew);
}

// The crew count, then the campaign's persons aboard under their heading;
// each person's line ends itself.
StringW crewLines(const TLUnit& unit)
{
    const StringW persons = unit.getCrewText();
    return crewLine(unit) + (persons.empty() ? StringW() : infoText("IDS_PERSONS_INFO") + u"\n" + persons);
}

StringW antiAirLine(const TLShip& ship)
{
    // A template without anti-aircraft guns has no maximum to share out.
    float share = ship.AAVitalityMax > 0.0f ? ship.AAVitality / ship.AAVitalityMax * 100.0f : -1.0f;
    // Zero, a tiny remainder and the missing maximum all become -1, which the test below turns
    // into the "no AA" text. 50 of 200 reads "25%", while a share of 0.5 still reads "0%" since
    // wholeText truncates.
    if (share < 0.001f)
        share = -1.0f;
    else if (share > 100.0f)
        share = 100.0f;
    return infoText("IDS_ADD_INFO_AA_VITALITY") + u" " +
           (share < 0.005f ? infoText("IDS_NO_AA") + u"\n" : wholeText(share) + u"%\n");
}

StringW submarineLines(const TLShip& ship)
{
    StringW text;
    const Ogre::Vector3& position = ship.getPosition();
    // The air reserve is shown for the player's own submarines; the two depth lines follow for an
    // enemy one too.
    if (ship.isMine())
        text += infoText("IDS_ADD_INFO_SUBMARINE_AIR") + u" " +
                wholeText(std::clamp(ship.SubmarineUnderWaterHydrogenPercent * 100.0f, 0.0f, 100.0f)) + u"%\n";
    // The sign of the height is dropped, so a y of -35.7 reads as 35 metres.
    text += infoLine("IDS_ADD_INFO_SUB_Y", metresText(std::fabs(position.y)));
    const TLUnitHost* host = TLUnitHost::get();
    // Without a host the stand-by height of -1000 gives a depth of 1000, which is over DEEP_WATER
    // and selects the deep-water wording. A terrain height of -450.8 reads 450.
    const float depth = std::fabs(host != nullptr ? host->getTerrainHeight(position.x, position.z) : -1000.0f);
    text += infoText("IDS_ADD_INFO_SUB_Y_MAX") + u" " +
            (depth > DEEP_WATER ? infoText("IDS_ADD_INFO_SUB_Y_MAX_DEEP") : wholeText(depth)) + infoText("IDS_ADD_INFO_METERS") +
            u"\n";
    return text;
}

StringW sensorLines(const TLShip& ship)
{
    const float sonar = ship.EnemySubmarinesVisibilityRange;
    StringW text = infoLine("IDS_ADD_INFO_SONARS", sonar > 0.1f ? metresText(sonar) : infoText("IDS_NO_IN_INFO"));
    float radarRange = 0.0f;
    // Returns the number of radars and writes the range through its argument, so it has to run
    // before the line below reads radarRange.
    const std::int32_t radars = ship.countRadars(radarRange);
    return text + infoLine("IDS_ADD_INFO_RADARS", radars < 1 ? infoText("IDS_NO_IN_INFO") : metresText(radarRange));
}

StringW torpedoLines(TLShip& ship, const TLUIUnitInfoSwitches& switches)
{
    std::int32_t ready = 0;
    float progress = 0.0f;
    float range = 0.0f;
    // One call returns the number of tubes and fills in the ready count, the reload progress and
    // the range.
    const std::int32_t tubes = ship.getTorpedoReadiness(ready, progress, range);
    // Built ahead of the tube lines because a ship without tubes may show it alone; otherwise it
    // goes last. A dash stands in when torpedoes are not counted.
    const StringW count = infoLine("IDS_ADD_INFO_TORPEDOS_COUNT", switches.ammunitionAccounted
                                                                  ? utf8ToUtf16(std::to_string(ship.countTorpedoesInStore()))
                                                                  : StringW(u"-"));
    if (tubes == 0)
    {
        // Without tubes the stored torpedoes are still listed for templates with this exact icon
        // name; other ships get no torpedo text at all.
        const TLUnitTemplateInfo* info = ship.getTemplateInfo();
        return info != nullptr && info->Icon == "Avianosec" ? count : StringW();
    }
    StringW text = infoLine("IDS_ADD_INFO_TORPEDO_TUBES_COUNT", utf8ToUtf16(std::to_string(tubes)));
    // Reload state and attack permission are for the player's own ships or debug control. An enemy
    // ship shows the tube count, the range and the stored count.
    if (ship.isMine() || switches.debugControls)
    {
        // Two ready tubes and a progress of 0.42 read "2 (42%)".
        text += infoLine("IDS_ADD_INFO_TORPEDO_TUBES_RELOADED",
                     utf8ToUtf16(std::to_string(ready)) + u" (" + wholeText(progress * 100.0f) + u"%)");
        text += infoLine("IDS_ADD_INFO_TORPEDO_ATTACK_STATUS", infoText(ship.TorpedoAttackEnabled
                                                                   ? "IDS_ADD_INFO_TORPEDO_ATTACK_STATUS_ENABLED"
                                                                   : "IDS_ADD_INFO_TORPEDO_ATTACK_STATUS_DISABLED"));
    }
    text += infoLine("IDS_ADD_INFO_TORPEDO_TUBES_RANGE", plainNumber(range) + infoText("IDS_ADD_INFO_METERS"));
    return text + count;
}

// "Order: " and what the unit is after: its target, else its attack point
// or else `idle` (null: nothing), then the guns laid on a target when
// `gunsLaid`; the flags that hold follow, each after ", ".
StringW orderLine(const TLUnit& unit, const char* idle, bool gunsLaid,
                  std::initializer_list<std::pair<bool, const char*>> flags)
{
    StringW text = infoText("IDS_ADD_INFO_ORDER") + u" ";
    Ogre::Vector3 point;
    // A target takes precedence over an attack point, and `gunsLaid` is looked at only without
    // one, so the "attack enemy" text cannot appear twice.
    if (unit.Target.get() != nullptr)
        text += infoText("IDS_ADD_INFO_ATTACK_ENEMY");
    else
    {
        // `point` is needed for the call alone; the text says that there is an attack point, not
        // where.
        if (unit.getAttackPoint(point))
            text += infoText("IDS_ADD_INFO_ATTACK_POINT");
        else if (idle != nullptr)
            text += infoText(idle);
        if (gunsLaid)
            text += u", " + infoText("IDS_ADD_INFO_ATTACK_ENEMY");
    }
    if (unit.hasProtectedUnit())
        text += u", " + infoText("IDS_ADD_INFO_PROTECTION");
    // The pairs are written in the order given, so the caller's list fixes the order on screen.
    for (const auto& [on, id] : flags)
        if (on)
            text += u", " + infoText(id);
    // No line break is added: the order is the last line of both the ship's and the aircraft's
    // text.
    return text;
}

StringW shipOrder(const TLShip& ship)
{
    // A ground unit neither moves nor stays.
    const char* idle = ship.isGround() ? nullptr : ship.isMoving() ? "IDS_ADD_INFO_MOVE" : "IDS_ADD_INFO_STAY";
    return orderLine(ship, idle, ship.isAttackingTarget(),
                     {{(ship.Flags & TLUnit::UF_TURN_IN_PLACE) != 0, "IDS_ADD_INFO_ROTATING"},
                      {(ship.Flags & TLUnit::UF_RETREATING) != 0, "IDS_ADD_INFO_RETREATING"}});
}

StringW shipText(TLShip& ship, const TLUIUnitInfoSwitches& switches)
{
    StringW text;
    // Ground units also pass through here as TLShip; they skip speed, anti-aircraft and sensor
    // lines but keep ranges, armour and torpedoes.
    if (!ship.isGround())
    {
        text += infoLine("IDS_ADD_INFO_SPEED",
                     speedText(ship.CurSpeed * ship.SpeedMultiplierByHealthAndProf * 180.0f));
        text += antiAirLine(ship);
    }
    // Starts negative so that the anti-aircraft line appears only if getMaxFireRange writes a
    // positive range. That call must stay ahead of the test.
    float airRange = -1.0f;
    text += infoLine("IDS_ADD_INFO_FIRE_RANGE", metresText(ship.getMaxFireRange(airRange)));
    if (airRange > 0.0f)
        text += infoLine("IDS_ADD_INFO_ANTI_AIR_RANGE", metresText(airRange));
    // Zero armour is printed as 0; a negative value drops the line.
    if (ship.SideArmor >= 0.0f)
        text += infoLine("IDS_ADD_INFO_ARMOR", wholeText(ship.SideArmor));
    text += caliberLine(ship);
    if (ship.IsSubmarine)
        text += submarineLines(ship);
    if (!ship.isGround())
        text += sensorLines(ship);
    text += torpedoLines(ship, switches);
    text += crewLines(ship);
    // Debug control does not open this line: an enemy's order stays hidden even when its other
    // lines are readable.
    if (ship.isMine())
        text += shipOrder(ship);
    return text;
}

StringW aircraftOrder(const TLUnit& unit)
{
    // A plane that is not a TLAirUnit gives null, and its kamikaze and landing flags then read as
    // off. Any nonzero LandingStatus counts here, whereas the landing status icon accepts 1 and 2.
    const auto* plane = dynamic_cast<const TLAirUnit*>(&unit);
    return orderLine(unit, "IDS_ADD_INFO_MOVE", false,
                     {{plane != nullptr && plane->IsKamikadzeEnabled, "IDS_ADD_INFO_KAMIKADZE"},
                      {plane != nullptr && plane->LandingStatus != 0, "IDS_ADD_INFO_LANDING"},
                      {(unit.Flags & TLUnit::UF_RETREATING) != 0, "IDS_ADD_INFO_RETREATING"}});
}

StringW aircraftText(const TLUnit& unit)
{
    const TLPlaneUnitData* flight = unit.getPlaneData();
    StringW text = infoLine("IDS_ADD_INFO_HEIGHT", metresText(unit.getPosition().y));
    // The factor turns metres per second into kilometres per hour: 100 reads 360. A unit without
    // flight data reads 0.
    text += infoLine("IDS_ADD_INFO_SPEED", speedText((flight != nullptr ? flight->currentSpeed : 0.0f) * 3.6f));
    text += infoText("IDS_ADD_INFO_FUEL") + u" " + wholeText(unit.FuelPercent * 100.0f) + u"%\n";
    text += infoLine("IDS_ADD_INFO_CANNON_COUNT", wholeText(unit.countGuns()) + infoText("IDS_ADD_INFO_COUNT"));
    text += caliberLine(unit);
    text += crewLines(unit);
    if (unit.isMine())
        text += aircraftOrder(unit);
    return text;
}
}

TLUIUnitInfoSwitches TLUIUnitInfoSwitches::fromHost()
{
    TLUIUnitInfoSwitches switches;
    if (const TLUnitHost* host = TLUnitHost::get())
    {
        switches.debugControls = host->getDebugControlUnits();
        switches.ammunitionAccounted = host->isAmmunitionAccounted();
    }
    return switches;
}

bool isSeenByOwnScout(const TLUnit& unit)
{
    if (theTLUnitManager == nullptr)
        return false;
    // The distance is measured in three dimensions, so the scout's height counts: 5000 away on the
    // level and 4000 above gives about 6403, which is too far.
    const Ogre::Vector3& position = unit.getPosition();
    for (const TLUnit* scout : theTLUnitManager->getUnitsInNameOrder())
    {
        // A scout must be an own aircraft, active, alive and of the scout class. The cheap flag
        // test comes early because this walks the whole registry until one is near enough.
        if (scout == nullptr || (scout->Flags & TLUnit::UF_IS_PLANE) == 0 || !scout->isMine() ||
            (scout->Flags & TLUnit::UF_INACTIVE) != 0 || scout->isDead() || scout->getUnitClass() != SCOUT_CLASS)
            continue;
        if (scout->getPosition().distance(position) < SCOUT_REACH)
            return true;
    }
    return false;
}

bool buildUnitInfoText(TLUnit& unit, const TLUIUnitInfoSwitches& switches, StringW& text, bool& keepScroll)
{
    // Reset first so that each return path leaves a defined value; the ship text alone sets it to
    // true.
    keepScroll = false;
    // The order matters for cost: the scout search runs only for a ship that is not the player's
    // own. Units that are not ships count as known.
    const bool known = !unit.isShip() || unit.isMine() || isSeenByOwnScout(unit);
    if (!switches.debugControls && !known)
    {
        text = infoText("IDS_NEED_SCOUT_TO_INFO1") + u"\n" + infoText("IDS_NEED_SCOUT_TO_INFO2");
        return true;
    }
    if (unit.isShip())
    {
        // The text needs the ship's own fields, so a unit that claims to be a ship but is not a
        // TLShip gets no text, and `text` is left as it was.
        auto* ship = dynamic_cast<TLShip*>(&unit);
        if (ship == nullptr)
            return false;
        text = shipText(*ship, switches);
        keepScroll = true;
        return true;
    }
    if ((unit.Flags & TLUnit::UF_IS_PLANE) == 0)
        return false;
    text = aircraftText(unit);
    return true;
}

void TLUIUnitBar::updateMoreUnitInfo(TLUnit& unit)
{
    OgreExt::GuiElement* panel = TLUIAccess::findElement(MORE_UNIT_INFO);
    OgreExt::GuiElement* element = TLUIAccess::findElement(MORE_UNIT_INFO_TEXT);
    // Leaving here while the panel is hidden saves the building of the text and the scout search.
    if (panel == nullptr || element == nullptr || !panel->getOverlayElement()->isVisible())
        return;
    StringW text;
    bool keepScroll = false;
    // On false the caption of the earlier unit text stays in place.
    if (!buildUnitInfoText(unit, TLUIUnitInfoSwitches::fromHost(), text, keepScroll))
        return;
    // Laying the control out again every frame would cost more than the text.
    if (text == element->getCaptionW())
        return;
    // The request is made before the new caption is set, so that the control knows of it when the
    // text changes. Other element classes simply get the caption.
    if (auto* control = dynamic_cast<QM::CMultiStringGuiElement*>(element->getOverlayElement());
        control != nullptr && keepScroll)
        control->setMustScrollToLastPosition();
    element->setCaptionW(text);
}
