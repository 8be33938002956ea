/*
 * Keeps a running account of a battle's losses and turns it into two texts, one for the local side
 * and one for all others. Losses are entered as they happen, as captions and template names, so
 * the account does not depend on the lost units still existing. Damage is not recorded: it is
 * counted from the surviving units and objects whenever a text is built. Showing the window notes
 * the cursor and pause state first, and closing relies on those notes to put both back before the
 * close script runs.
 */
#include "TLStatisticsWindow.h"

#include "Log.h"
#include "ScriptManager.h"
#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"
#include "TLUIHost.h"
#include "TLUnit.h"
#include "TLUnitDisplayText.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

TLStatisticsWindow* theTLStatisticsWindow = nullptr;

namespace
{
const char* const TYPE_TEXT_PREFIX = "IDS_ADD_INFO_UNIT_TYPE_";

StringW tacticalText(const std::string& key)
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getTacticalText(key) : utf8ToUtf16(key);
}

bool hasTacticalText(const std::string& key)
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && host->hasTacticalText(key);
}

// The campaign's text table answers nothing, or the key itself, for a kind
// it does not name.
StringW buildingName(const std::string& kind)
{
    const TLUnitHost* host = TLUnitHost::get();
    const std::string key = "Building_" + kind;
    const StringW name = host != nullptr ? host->getStrategicTextString(key) : StringW();
    return name == utf8ToUtf16(key) ? StringW() : name;
}

// Ground is tested before ship, the same order recordUnitLoss uses, so a unit that reports both
// counts as GROUND. Whatever is neither ends as AIRCRAFT, so the caller has to sort out other
// units first, as countDamaged does.
int damageKind(const TLUnit& unit)
{
    if (unit.isGround())
        return TLDamageTally::GROUND;
    return unit.isShip() ? TLDamageTally::SHIPS : TLDamageTally::AIRCRAFT;
}

bool isPlane(const TLUnit& unit) { return (unit.Flags & TLUnit::UF_IS_PLANE) != 0; }

Ogre::OverlayElement* cursorElement()
{
    const OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    return cursor != nullptr ? cursor->getCursorGui() : nullptr;
}

void setCaption(const char* name, const StringW& text)
{
    // The overlay system is checked before the element manager is used. A missing element is
    // logged and skipped, so the other side's text is still filled.
    OgreExt::GuiElement* element = Ogre::OverlayManager::getSingletonPtr() != nullptr
                                       ? OgreExt::GuiManager::getSingleton().findGuiElement(name)
                                       : nullptr;
    if (element != nullptr)
        element->setCaptionW(text);
    else
        logError("TLStatisticsWindow::showStatistics", std::string("no element '") + name + "'");
}
}

TLStatisticsWindow::TLStatisticsWindow() : ModalOverlay(false) { theTLStatisticsWindow = this; }

TLStatisticsWindow::~TLStatisticsWindow()
{
    // Cleared only while it still points here, so deleting an older window does not unset a newer
    // one.
    if (theTLStatisticsWindow == this)
        theTLStatisticsWindow = nullptr;
}

Ogre::Overlay* TLStatisticsWindow::getOverlay()
{
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    return overlays != nullptr ? overlays->getByName(OVERLAY) : nullptr;
}

bool TLStatisticsWindow::isShown()
{
    const Ogre::Overlay* overlay = getOverlay();
    return overlay != nullptr && overlay->isVisible();
}

void TLStatisticsWindow::recordUnitLoss(const TLUnit& unit, int cause)
{
    const bool ground = unit.isGround();
    // Makes the kinds exclusive: a unit that is both ground and ship goes on as ground.
    const bool ship = unit.isShip() && !ground;
    if (!ground && !ship && !isPlane(unit))
        return;
    StringW label;
    const TLUnitTemplateInfo* info = unit.getTemplateInfo();
    // The type is put in front only when the table has a text for it; otherwise the label stays
    // empty and no raw key reaches the player. With the type text Cruiser and a ship named Aurora,
    // the entry reads Cruiser "Aurora".
    if (info != nullptr && hasTacticalText(TYPE_TEXT_PREFIX + info->Icon))
        label = tacticalText(TYPE_TEXT_PREFIX + info->Icon) + u" ";
    // Index 1 is the local side and 0 everybody else, as in addKilledCommander and getLossesText.
    const std::size_t side = unit.isMine() ? 1 : 0;
    const StringW name = getUnitDisplayText(unit, true);
    if (ship)
        mLosses.namedLosses[side].push_back({label + u"\"" + name + u"\"", unit.TemplateName, cause});
    else
    {
        // Ground units share one map with the buildings, and that map has no side; showsBuildings
        // settles later whose text it goes into. Aircraft are counted per side, under their
        // template name.
        TLBattleLosses::CountMap& losses = ground ? mLosses.buildingLosses : mLosses.typeLosses[side];
        losses[unit.TemplateName].add(label + name, cause != LC_NONE);
    }
    // Read before the death reports the persons lost, which the campaign
    // then no longer knows.
    for (const StringW& title : unit.getPersonTitles())
        addKilledCommander(side == 1, title);
}

void TLStatisticsWindow::recordBuildingLoss(const std::string& houseTemplate, bool withCause)
{
    std::string key = houseTemplate;
    StringW label = buildingName(houseTemplate);
    // Kinds without a name of their own are gathered under one key. For the kind Hut, a table that
    // answers Building_Hut gives an empty label here, so the loss is added to OTHER.
    if (label.empty())
    {
        key = "OTHER";
        label = tacticalText("IDS_OTHER");
    }
    mLosses.buildingLosses[key].add(label, withCause);
}

void TLStatisticsWindow::addReward(const std::string& name, const std::string& text)
{
    mRewards.emplace_back(name, text);
}

void TLStatisticsWindow::addKilledCommander(bool mySide, const StringW& rankAndName)
{
    mLosses.killedCommanders[mySide ? 1 : 0].push_back(rankAndName);
}

bool TLStatisticsWindow::showsBuildings(bool mySide)
{
    const TLUnitHost* host = TLUnitHost::get();
    // Without a level this is false, which puts the buildings into the others' text. Exactly one
    // of the two sides gets true, so the shared map is not reported twice.
    const bool localOwnsBase = host != nullptr && host->getBaseOwner() == host->getMySidePlayerNum();
    return localOwnsBase == mySide;
}

TLDamageTally TLStatisticsWindow::countDamaged(bool mySide, bool withBuildings)
{
    TLDamageTally tally;
    if (theTLUnitManager != nullptr)
        for (const auto& [name, unit] : theTLUnitManager->getUnits())
        {
            (void)name;
            // The side test takes in every unit that is not the local player's side when mySide is
            // false, not one particular opponent.
            if (!unit || unit->isDead() || unit->isMine() != mySide)
                continue;
            if (isPlane(*unit) || unit->isShip())
                tally.add(damageKind(*unit), unit->getHealthFraction());
        }
    if (withBuildings && theTLStaticObjectManager != nullptr)
        for (const auto& [name, object] : theTLStaticObjectManager->getObjects())
        {
            (void)name;
            // Objects carry health in percent while units give a fraction, so it is scaled to
            // match: 45 becomes 0.45. No owner is checked; all standing objects count for the side
            // that shows the buildings.
            if (object && object->getHealth() > 0.0f)
                tally.add(TLDamageTally::GROUND, object->getHealth() * 0.01f);
        }
    return tally;
}

StringW TLStatisticsWindow::getLossesText(bool mySide) const
{
    const bool buildings = showsBuildings(mySide);
    return buildLossesText(mLosses, mySide ? 1 : 0, buildings, countDamaged(mySide, buildings), &tacticalText);
}

void TLStatisticsWindow::showStatistics(const std::string& closeScript)
{
    mCloseScript = closeScript;
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    if (Ogre::Overlay* info = overlays != nullptr ? overlays->getByName(MISSION_INFO) : nullptr)
        if (info->isVisible())
            info->hide();
    const TLUnitHost* host = TLUnitHost::get();
    // Read before show(), so that it holds the battle's own state and not one the window brought
    // about.
    mWasPaused = host != nullptr && host->isBattlePaused();
    Ogre::OverlayElement* cursor = cursorElement();
    // A missing cursor counts as visible, which keeps the next line from using a null pointer and
    // makes close() leave the cursor alone.
    mCursorWasVisible = cursor == nullptr || cursor->isVisible();
    if (!mCursorWasVisible)
        cursor->show();
    setCaption(PLAYER_LOSSES, getLossesText(true));
    setCaption(ENEMY_LOSSES, getLossesText(false));
    addCloseButton(OK_BUTTON);
    show(nullptr, true);
}

void TLStatisticsWindow::close(const std::string& command)
{
    ModalOverlay::close(command);
    // The cursor is looked up again because it may have gone since the window was shown.
    if (!mCursorWasVisible)
        if (Ogre::OverlayElement* cursor = cursorElement())
            cursor->hide();
    // A battle that was already paused when the window came stays paused.
    if (!mWasPaused)
        TLUIHost::get().sendSetPause(false);
    if (mCloseScript.empty())
        return;
    // Runs last, so the script finds the window closed, the cursor restored and the resume request
    // already sent.
    if (ScriptManager* scripts = ScriptManager::getSingletonPtr())
        scripts->getCurrentContext()->doString(mCloseScript);
    else
        logWarning("TLStatisticsWindow::close", "no script manager to run '" + mCloseScript + "'");
}
