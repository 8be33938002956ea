// What lies under the mouse: the cursor's look and the hint for formations,
// battles, bases and zones, once a frame.

#include "StrategLevelModule.h"

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFish.h"
#include "SLFishManager.h"
#include "SLFormation.h"
#include "SLFormationFish.h"
#include "SLFormationManager.h"
#include "SLGameHint.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLStrategMap.h"
#include "SLZone.h"
#include "SLZoneManager.h"

#include "OgreExt/KeyCode.h"

namespace
{
const char* const CURSOR_DEFAULT = "QM/Cursors/Default";
const char* const CURSOR_NO_MOTION = "QM/Cursors/NoMotion";
const char* const CURSOR_ATTACK = "QM/Cursors/Attack";
const char* const CURSOR_UNION = "QM/Cursors/Union";
const char* const STATE_FISH_SELECTED = "FishSelected";

// Null for a marker of another kind and also for a formation marker whose formation the manager no
// longer finds; hoverMarker tells the two apart.
SLFormation* hoveredFormation(const SLFish& marker)
{
    const auto* formationMarker = dynamic_cast<const SLFormationFish*>(&marker);
    if (formationMarker == nullptr || theSLFormationManager == nullptr)
        return nullptr;
    return theSLFormationManager->getFormation(formationMarker->getFormationId());
}

StringW withNumber(std::int32_t number)
{
    return utf8ToUtf16(std::to_string(number));
}
}

void StrategLevelModule::changeCursor(const std::string& material)
{
    // Hovering calls this every frame, so the comparison limits setCursor to real changes.
    if (mCursorName != material)
        setCursor(material);
}

void StrategLevelModule::showHint(const StringW& text)
{
    if (mHint)
        mHint->setText(text);
}

// Tries the targets from top to bottom: interface, marker, base, zone. A marker or base that is
// found ends the frame's work, as it has chosen its own cursor and hint; over a zone or open map
// the cursor follows the map mode instead.
void StrategLevelModule::updateMouseHover(float dx, float dy)
{
    if (isCursorOverInterface())
    {
        changeCursor(CURSOR_DEFAULT);
        return;
    }
    if (mCursorName == CURSOR_NO_MOTION || mMap == nullptr || !mMainAI)
        return;
    // Holding Control skips the markers, which lets the player reach a base or zone lying beneath
    // one.
    if (!isKeyDown(OgreExt::KC_LCONTROL) && !isKeyDown(OgreExt::KC_RCONTROL) && hoverMarker(dx, dy))
        return;
    if (hoverBase(dx, dy))
        return;
    hoverZone();
    const std::string state = mMap->getMapMode();
    if (state == STATE_FISH_SELECTED)
        changeCursor(isKeyDown(OgreExt::KC_LSHIFT) || isKeyDown(OgreExt::KC_RSHIFT) ? "QM/Cursors/SetRoute"
                                                                                    : "QM/Cursors/Motion");
    else if (state == "ZoneCapture")
        changeCursor("QM/Cursors/Landing");
    else if (state == "FormationEscort")
        changeCursor("QM/Cursors/Retreat");
    else
        changeCursor(CURSOR_DEFAULT);
}

bool StrategLevelModule::hoverMarker(float dx, float dy)
{
    const std::int32_t markerId = mMap->getFishIdAt(dx, dy);
    const SLFish* marker = markerId != -1 && theSLFishManager != nullptr ? theSLFishManager->getFish(markerId) : nullptr;
    if (marker == nullptr)
        return false;
    // A formation marker without its formation gets no hint, yet the method still returns true, so
    // the base or zone below it is not tried.
    if (SLFormation* formation = hoveredFormation(*marker))
        hoverFormation(*formation);
    else if (dynamic_cast<const SLFormationFish*>(marker) == nullptr)
        showHint(getText("IDS_BattleFishHint"));
    return true;
}

void StrategLevelModule::hoverFormation(SLFormation& formation)
{
    SLFormation* selected = mMap->getSelectedFormation();
    const bool mine = formation.getPlayerId() == mMainAI->getMyPlayerId();
    const StringW name = formation.getDisplayName(true);
    // With nothing selected to send here, or with the selected formation itself under the mouse,
    // the hint just describes the formation. Past this point the selected formation is a different
    // one.
    if (mMap->getMapMode() != STATE_FISH_SELECTED || selected == nullptr || selected == &formation)
    {
        showHint(mine ? name + u"\n\n" + getText("IDS_FormFishHint") : name);
        changeCursor("QM/Cursors/Formation");
        return;
    }
    if (!mine)
    {
        changeCursor(CURSOR_ATTACK);
        return;
    }
    // Results other than "Ok" and "Partly" become the end of a text key, so a result "X" needs a
    // text named IDS_JoinCheck_X.
    const std::string check = formation.checkJoin(selected);
    if (check == "Ok")
        showHint(name);
    else if (check == "Partly")
        showHint(name + u".\n" + getText("IDS_JoinCheck_Partly"));
    else
        showHint(name + u".\n" + getString("IDS_JoinCheck_" + check));
    if (check == "Ok" || check == "Partly")
        changeCursor(CURSOR_UNION);
}

// Returns false only when no base is found, which lets updateMouseHover go on to the zone.
bool StrategLevelModule::hoverBase(float dx, float dy)
{
    const std::int32_t baseId = mMap->getBaseIdAt(dx, dy);
    const SLBase* base = baseId != -1 && mBaseManager ? mBaseManager->getBase(baseId) : nullptr;
    if (base == nullptr)
        return false;
    const std::uint8_t me = mMainAI->getMyPlayerId();
    const bool mine = base->getPlayerId() == me;
    StringW text = getString(base->getName());
    const SLPlayer* player = mMainAI->getMyPlayer();
    if (mine && player != nullptr && player->getMainBaseId() == baseId)
        text += u", " + getText("IDS_MainBase");
    // The head count is given for the player's own bases only. A main base with 120 men reads as
    // its name, a comma, the main base text, a full stop, the men text, a colon and 120; a foreign
    // base shows its bare name.
    if (mine)
        text += u". " + getText("IDS_MenOnBase") + u": " + withNumber(base->getMen().getTotal());
    if (mMap->getMapMode() != STATE_FISH_SELECTED)
    {
        if (mine)
            text += u"\n" + getText("IDS_BasePictHint");
        changeCursor("QM/Cursors/Base");
        showHint(text);
        return true;
    }
    const SLFormation* selected = mMap->getSelectedFormation();
    // Only an own base is asked whether it can host the selected formation; a foreign one is a
    // target and gets the attack cursor below.
    if (mine && selected != nullptr && !base->canHostFormation(*selected))
    {
        changeCursor(CURSOR_NO_MOTION);
        showHint(text + u".\n" + getText("IDS_BaseCanNotTakeAirForm"));
        return true;
    }
    changeCursor(mine ? "QM/Cursors/ToBase" : CURSOR_ATTACK);
    showHint(text);
    return true;
}

void StrategLevelModule::hoverZone()
{
    const std::pair<float, float> ground = cursorToGround();
    // cursorToGround gives the ground point as a pair, whose second number is the z coordinate;
    // the height is set to 0.
    const std::int32_t zoneId = mMap->getZoneIdAt(Ogre::Vector3(ground.first, 0.0f, ground.second));
    const std::shared_ptr<SLZone> zone = zoneId != -1 && mZoneManager ? mZoneManager->getZone(zoneId) : nullptr;
    // Off all zones the hint is hidden, or the text of the last zone would stay up.
    if (!zone)
    {
        if (mHint)
            mHint->hide();
        return;
    }
    StringW extra;
    const SLFormation* selected = mMap->getSelectedFormation();
    // In capture mode the addition tells how the selected formation's check came out, with the
    // result as the end of the text key; without a selection it stays empty. In other modes only a
    // zone that has no base but has a configuration for one gets an addition.
    if (mMap->getMapMode() == "ZoneCapture")
    {
        if (selected != nullptr)
            extra = u".\n" + getString("IDS_ZoneCaptureCheck_" + selected->checkBaseFoundation(zone.get()));
    }
    else if (zone->getBaseId() == -1 && zone->hasBaseConfig())
        extra = u".\n" + getText("IDS_ZoneCaptureCheck_CanFoundBase");
    // A population of 0 or less is worded as uninhabited instead of showing a number.
    const StringW people = zone->getPopulation() > 0
                               ? getText("IDS_Population") + u": " + withNumber(zone->getPopulation())
                               : getText("IDS_NotInhabited");
    showHint(getString(zone->getConfigName()) + u". " + people + extra);
}
