/*
 * Shows a small panel at the cursor that names the unit or building under it. updateCursorTarget
 * leads: it hides the panel when the cursor lies over the interface, otherwise looks for a unit,
 * and turns to buildings only when no unit is found and Ctrl or the debug controls ask for it. All
 * text goes through placeCursorPanel, which borrows the gun sight's overlay elements, so their
 * material and captions are shared state that is set or cleared here on each use.
 */
#include "TLAimIndicator.h"
#include "TLGodViewCameraController.h"
#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/Exception.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/KeyCode.h"
#include "OgreExt/TextAreaGuiElement.h"

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayElement.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

namespace
{
// The panel is the gun sight's own.
const char* const CURSOR_PANEL_OVERLAY = TLGunAimIndicator::OVERLAY;
const char* const CURSOR_PANEL_BACKGROUND = TLGunAimIndicator::PANEL;
const char* const CURSOR_PANEL_TEXT = TLGunAimIndicator::NAME_TEXT;
const char* const CURSOR_PANEL_HEALTH = TLGunAimIndicator::HEALTH_TEXT;
const char* const CURSOR_PANEL_MATERIAL = "TL/AimMatNo";
// The panel for a unit stands this far below the cursor, clear of it.
const float CURSOR_PANEL_BELOW = 20.0f;
const float CURSOR_PANEL_TEXT_MARGIN = 4.0f;
// A building at exactly this distance is already too far.
const float CURSOR_PANEL_BUILDING_RANGE = 2000.0f;
const float CURSOR_PANEL_PICK_RADIUS = 10.0f;
const float CURSOR_PANEL_PICK_NEAREST = 100.0f;
const char* const CURSOR_PANEL_DEBUG_LAUNCHER = "V2_I";

// The interface's panels that cover the battle, in the order they are asked.
const std::array<const char*, 7> CURSOR_PANEL_COVERING = {{
    "TL/Main/MessageLog",
    "TL/Main/MoreUnitInfo",
    "TL/MissionInfo/MissionInfoDlg",
    "TL/BP/PlacerPanel",
    "TL/BP/UnitsPanel",
    "MsgBoxBig/BackPanel",
    "MsgBox/BackPanel",
}};

// In fractions of the screen, with its middle standing in when there is no cursor element.
Ogre::Vector2 cursorAt()
{
    const OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    const Ogre::OverlayContainer* element = cursor != nullptr ? cursor->getCursorGui() : nullptr;
    return element != nullptr ? Ogre::Vector2(element->getLeft(), element->getTop()) : Ogre::Vector2(0.5f, 0.5f);
}

Ogre::OverlayElement* cursorPanelElement(const char* name)
{
    return TLAimIndicator::findElement(name);
}

void cursorShowPanelOverlay(bool visible)
{
    TLAimIndicator::setOverlayShown(CURSOR_PANEL_OVERLAY, visible);
}

// From the element's place as its parents put it, in screen fractions: the
// engine's own test waits for the element to be drawn once.
bool cursorPanelCovers(Ogre::OverlayElement& panel, const Ogre::Vector2& at)
{
    const float left = panel._getDerivedLeft();
    const float top = panel._getDerivedTop();
    // The left and top edges belong to the panel, the right and bottom ones do not: with left 0.25
    // and width 0.5, a cursor at 0.25 is inside and one at 0.75 is outside.
    return at.x >= left && at.y >= top && at.x < left + panel._getRelativeWidth() &&
           at.y < top + panel._getRelativeHeight();
}

bool cursorIsRetreating(const TLUnit& unit)
{
    return (unit.Flags & TLUnit::UF_RETREATING) != 0 || unit.RemoveByReachTarget;
}

StringW cursorUnitLine(const TLUnit& unit, float distance)
{
    std::wstring name;
    unit.getVisibleName(name, true);
    // The fraction is cut, not rounded, and then held to at least 1, so a unit at 0.4 percent
    // reads 1% and not 0%.
    const int health = std::clamp(static_cast<int>(unit.getHealthFraction() * 100.0f), 1, 100);
    std::wostringstream line;
    // Three significant digits, not three decimals: a distance of 1234 reads 1.23 and one of 12345
    // reads 12.3.
    line.precision(3);
    line << name << L" " << health << L"% " << distance * 0.001f;
    StringW text = wideToUtf16(line.str()) + TLAimIndicator::tacticalText("ID_KM_MINI");
    if (cursorIsRetreating(unit))
        text += u", " + TLAimIndicator::tacticalText("IDS_RETREATING_IN_PROCESS");
    return text;
}
}

bool TLGodViewCameraController::isCursorOverPanels() const
{
    const Ogre::Vector2 at = cursorAt();
    // A panel this battle's screen lacks is no error.
    const OgreExt::ScopedSilentMode quiet;
    for (const char* name : CURSOR_PANEL_COVERING)
    {
        Ogre::OverlayElement* panel = cursorPanelElement(name);
        OgreExt::GuiElement* gui = OgreExt::GuiElement::from(panel);
        // An element's own flag stays set while its overlay is hidden, so both are asked. An
        // element without an overlay counts by its own flag alone.
        const Ogre::Overlay* overlay = gui != nullptr ? gui->getOverlay() : nullptr;
        if (panel != nullptr && panel->isVisible() && (overlay == nullptr || overlay->isVisible()) &&
            cursorPanelCovers(*panel, at))
            return true;
    }
    return false;
}

// Centres the background on the cursor and moves it down by the given number of pixels. Both kinds
// of text, for units and for buildings, come through here.
void TLGodViewCameraController::placeCursorPanel(const StringW& text, const Ogre::ColourValue& colour, float below)
{
    cursorShowPanelOverlay(true);
    const Ogre::Vector2 at = cursorAt();
    const Ogre::Vector2 window = TLAimIndicator::windowSize(getCamera());
    if (Ogre::OverlayElement* background = cursorPanelElement(CURSOR_PANEL_BACKGROUND))
    {
        background->setMaterialName(CURSOR_PANEL_MATERIAL);
        background->show();
        // The cursor's fractions are turned into pixels first: at 0.5 in a window 1000 wide, a
        // background 200 wide starts at 400.
        background->setPosition(at.x * window.x - background->getWidth() * 0.5f,
                                at.y * window.y - background->getHeight() * 0.5f + below);
    }
    Ogre::OverlayElement* name = cursorPanelElement(CURSOR_PANEL_TEXT);
    TLAimIndicator::setText(name, text, colour);
    if (auto* area = dynamic_cast<OgreExt::TextAreaGuiElement*>(OgreExt::GuiElement::from(name)))
    {
        Ogre::Real width = 0.0f;
        Ogre::Real height = 0.0f;
        // The width follows the new text, so it must be measured on each call; a width left from a
        // shorter line would not fit.
        area->getApproxTextBox(text, width, height);
        name->setWidth(width + CURSOR_PANEL_TEXT_MARGIN);
    }
    // The line already carries the health, so the gun sight's separate health text is put away.
    TLAimIndicator::setShown(cursorPanelElement(CURSOR_PANEL_HEALTH), false);
}

// Null means nothing to show: the panel is emptied and hidden.
void TLGodViewCameraController::showUnitInfo(TLUnit* unit)
{
    if (unit == nullptr)
    {
        if (Ogre::OverlayElement* background = cursorPanelElement(CURSOR_PANEL_BACKGROUND))
            background->setMaterialName(CURSOR_PANEL_MATERIAL);
        // Emptied as well as hidden, because the overlay is shared and would otherwise come back
        // with the old line in it.
        for (const char* text : {CURSOR_PANEL_TEXT, CURSOR_PANEL_HEALTH})
            if (OgreExt::GuiElement* element = OgreExt::GuiElement::from(cursorPanelElement(text)))
                element->setCaptionW(StringW());
        cursorShowPanelOverlay(false);
        return;
    }
    const Ogre::Camera* camera = getCamera();
    // Measured from the camera itself, not from the point it looks at; without a camera it reads
    // as zero.
    const float distance = camera != nullptr ? camera->getDerivedPosition().distance(unit->getPosition()) : 0.0f;
    const Ogre::ColourValue& colour = unit->isMine() ? TLAimIndicator::OWN_COLOUR : TLAimIndicator::OTHER_COLOUR;
    placeCursorPanel(cursorUnitLine(*unit, distance), colour, CURSOR_PANEL_BELOW);
}

// A unit goes before a building. In normal play the unit's line, or none, is shown at once, and
// the search goes on to buildings only while either Ctrl key is held. With the debug controls on,
// it does so without Ctrl.
void TLGodViewCameraController::updateCursorTarget()
{
    if (isCursorOverPanels())
    {
        showUnitInfo(nullptr);
        return;
    }
    const Ogre::Vector2 at = cursorAt();
    const Ogre::Vector3 cursor(at.x, at.y, 0.0f);
    TLUnit* unit = theTLUnitManager != nullptr
                       ? theTLUnitManager->pickUnit(-1, cursor, mFollowedUnit, CURSOR_PANEL_PICK_RADIUS,
                                                    CURSOR_PANEL_PICK_NEAREST, false, false, 0.0f)
                       : nullptr;
    const TLUnitHost* host = TLUnitHost::get();
    const bool debugControls = host != nullptr && host->getDebugControlUnits();
    if (!debugControls)
    {
        showUnitInfo(unit);
        if (!isKeyDown(OgreExt::KC_LCONTROL) && !isKeyDown(OgreExt::KC_RCONTROL))
            return;
    }
    if (unit != nullptr)
    {
        showUnitInfo(unit);
        return;
    }
    // The building's position feeds the debug aid directly, with the zero vector meaning that no
    // building was found.
    placeDebugLauncher(showBuildingInfo());
}

// Debug aid of single play: Numpad Enter with D puts a launcher of the
// player's side on the building under the cursor.
void TLGodViewCameraController::placeDebugLauncher(const Ogre::Vector3& position) const
{
    TLUnitHost* host = TLUnitHost::get();
    // Both keys must be down together. The zero vector is showBuildingInfo's answer for no
    // building, so nothing is placed then.
    if (host == nullptr || host->hasNetClient() || position == Ogre::Vector3::ZERO ||
        !isKeyDown(OgreExt::KC_NUMPADENTER) || !isKeyDown(OgreExt::KC_D))
        return;
    if (TLUnit* launcher = host->createSavedUnit(std::string(), CURSOR_PANEL_DEBUG_LAUNCHER, 0, true))
        launcher->setPosition(position);
}

// The building under the cursor, when one is near enough to name.
Ogre::Vector3 TLGodViewCameraController::showBuildingInfo()
{
    const Ogre::Vector2 at = cursorAt();
    const TLStaticObjectManager::Pick hit =
        theTLStaticObjectManager != nullptr ? theTLStaticObjectManager->pickObject(Ogre::Vector3(at.x, at.y, 0.0f))
                                            : TLStaticObjectManager::Pick(0.0f, nullptr);
    // The pick holds the distance first and the object second. Anything shown before is hidden
    // when no building qualifies.
    if (hit.second == nullptr || hit.first >= CURSOR_PANEL_BUILDING_RANGE)
    {
        showUnitInfo(nullptr);
        return Ogre::Vector3::ZERO;
    }
    const TLUnitHost* host = TLUnitHost::get();
    // The kind can be filled only when there is a host, which is why the uses of host below need
    // no check beyond a kind that is not empty.
    const std::string kind = host != nullptr ? host->getBuildingKind(hit.second->getObjectName()) : std::string();
    StringW text = kind.empty() ? u"unknown" : host->getStrategicTextString("Building_" + kind);
    // A tester sees which of the base's records the building stands for.
    if (!kind.empty() && host->getDebugControlUnits())
        text += u" " + utf8ToUtf16(host->getBuildingRecordName(hit.second->getObjectName())) + u" ";
    // The parts are joined by full stops: an unknown building with 80 percent health at 350 reads
    // "unknown.80%.", then the word for distance, then 350.
    text += u"." + TLAimIndicator::wholeNumber(hit.second->getHealthPercent()) + u"%." +
            TLAimIndicator::tacticalText("IDS_DISTANCE") + TLAimIndicator::wholeNumber(hit.first);
    // No offset here, so the panel's middle lies on the cursor, unlike a unit's.
    placeCursorPanel(text, TLAimIndicator::BUILDING_COLOUR, 0.0f);
    return hit.second->getPosition();
}
