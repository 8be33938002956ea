/*
 * Draws the sights of a steered unit: each frame the gun or bomb version works out a point in the
 * world, projects it onto the screen, centres a picture there and writes beside it what lies under
 * it. Both updates first drop a dead unit and obey the mode, then project, place, and look for a
 * unit before trying a building. An empty target text is the sign that nothing was found. The base
 * class holds the shared steps, and its static helpers need no sight at all.
 */
#include "TLAimIndicator.h"

#include "Log.h"
#include "TLBombFall.h"
#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/ScreenProjection.h"

#include <OgreCamera.h>
#include <OgreNode.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreViewport.h>

#include <algorithm>
#include <cmath>

const Ogre::ColourValue TLAimIndicator::OWN_COLOUR(0.1f, 0.9f, 0.1f, 1.0f);
const Ogre::ColourValue TLAimIndicator::OTHER_COLOUR(0.9f, 0.1f, 0.1f, 1.0f);
const Ogre::ColourValue TLAimIndicator::BUILDING_COLOUR(0.1f, 0.1f, 0.9f, 1.0f);

namespace
{
// An overlay or one of its elements; null is skipped.
template <class Shown>
void showOrHide(Shown* item, bool visible)
{
    if (item == nullptr)
        return;
    if (visible)
        item->show();
    else
        item->hide();
}
}

namespace
{
const float SIGHT_AIM_DISTANCE = 500.0f;
const float SIGHT_BUILDING_RANGE = 2500.0f;
const char* const SIGHT_GUN_SIGHT = "TL/AimMat";
// The gun sight's update compares this pointer itself, not the characters, so its material has to
// be assigned from these constants.
const char* const SIGHT_GUN_SIGHT_OWN = "TL/AimMatGreen";
const char* const SIGHT_GUN_SIGHT_OTHER = "TL/AimMatRed";
const char* const SIGHT_SIGHT_NEUTRAL = "TL/AimMatNo";
const char* const SIGHT_BOMB_SIGHT = "TL/BombAimMat";

// Bombs that fall slowed and so land nearer.
bool sightDropsRetarded(TLUnit& unit)
{
    // A unit without ammo counts as dropping unslowed bombs.
    const TLUnitAmmo* ammo = unit.getAmmo();
    return ammo != nullptr &&
           (ammo->CurrentAvailableBomb == "bomb_US_NU2000" || ammo->CurrentAvailableBomb == "bomb_nuclear");
}
}

TLAimIndicator::TLAimIndicator(Ogre::Camera* camera, const std::string& overlayName) : mCamera(camera)
{
    // Looked up once and kept without ownership, so the overlay must outlive the sight. When it is
    // missing the pointer stays null, and showing or hiding it does nothing.
    mOverlay = findOverlay(overlayName);
    if (mOverlay == nullptr)
        logError("TLAimIndicator::TLAimIndicator", "no overlay '" + overlayName + "'");
}

void TLAimIndicator::setElements(const std::string& sight, const std::string& name, const std::string& health)
{
    // Each element is looked up and logged on its own, so one missing name does not keep the
    // others from being found.
    auto find = [](const std::string& elementName) {
        Ogre::OverlayElement* element = findElement(elementName);
        if (element == nullptr)
            logError("TLAimIndicator::setElements", "no element '" + elementName + "'");
        return element;
    };
    mSight = find(sight);
    mName = find(name);
    mHealth = find(health);
}

Ogre::OverlayElement* TLAimIndicator::findElement(const std::string& name)
{
    if (Ogre::OverlayManager::getSingletonPtr() == nullptr)
        return nullptr;
    OgreExt::GuiElement* element = OgreExt::GuiManager::getSingleton().findGuiElement(name);
    return element != nullptr ? element->getOverlayElement() : nullptr;
}

Ogre::Overlay* TLAimIndicator::findOverlay(const std::string& name)
{
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    return overlays != nullptr ? overlays->getByName(name) : nullptr;
}

void TLAimIndicator::show(bool visible)
{
    // Lasts only until the next update with a live unit, which sets the overlay again from the
    // mode and the projection.
    showOverlay(visible);
}

void TLAimIndicator::showOverlay(bool visible) const
{
    showOrHide(mOverlay, visible);
}

Ogre::Vector3 TLAimIndicator::getAimPoint() const
{
    if (AimingNode == nullptr)
        return Ogre::Vector3::ZERO;
    // The node's own x axis is the line of fire. The derived values include its parents, so an
    // unrotated node at 10, 0, 0 in the world aims at 510, 0, 0.
    return AimingNode->_getDerivedPosition() +
           AimingNode->_getDerivedOrientation() * Ogre::Vector3(SIGHT_AIM_DISTANCE, 0.0f, 0.0f);
}

bool TLAimIndicator::hasLiveUnit()
{
    // A dead unit may still be in the battle, so the watch alone would not let go of it yet. Both
    // updates call this first, and the later steps use the unit without testing it again.
    if (mUnit && mUnit->isDead())
        mUnit = nullptr;
    return static_cast<bool>(mUnit);
}

bool TLAimIndicator::project(const Ogre::Vector3& point, Ogre::Vector2& screen) const
{
    if (mCamera == nullptr)
        return false;
    const OgreExt::ScreenProjection projection(*mCamera);
    // The camera looks along negative z in view space, so the sign is turned to get the distance
    // ahead.
    const float depth = -(projection.getView() * point).z;
    const float farClip = mCamera->getFarClipDistance();
    Ogre::Vector2 device;
    // A far clip of 0 means an infinite view in Ogre, so the distance limit is skipped then. The
    // output stays untouched on failure.
    if ((farClip > 0.0f && depth > farClip) || !projection.project(point, device))
        return false;
    // Device coordinates run from -1 to 1 with y upwards, the result from 0 to 1 with y downwards:
    // -1, 1 becomes 0, 0 and the centre 0, 0 becomes 0.5, 0.5.
    screen = Ogre::Vector2((device.x + 1.0f) * 0.5f, (1.0f - device.y) * 0.5f);
    return true;
}

void TLAimIndicator::placeSight(const Ogre::Vector2& screen) const
{
    if (mSight == nullptr)
        return;
    const Ogre::Vector2 size = windowSize(mCamera);
    // The position is the element's top-left corner, so half its size is taken off. On a viewport
    // 1920 wide, 0.5 with a sight 64 wide gives 960 - 32 = 928.
    mSight->setPosition(screen.x * size.x - mSight->getWidth() * 0.5f, screen.y * size.y - mSight->getHeight() * 0.5f);
}

Ogre::Vector2 TLAimIndicator::windowSize(const Ogre::Camera* camera)
{
    const Ogre::Viewport* viewport = camera != nullptr ? camera->getViewport() : nullptr;
    if (viewport == nullptr)
        return Ogre::Vector2(1.0f, 1.0f);
    return Ogre::Vector2(static_cast<float>(viewport->getActualWidth()),
                         static_cast<float>(viewport->getActualHeight()));
}

TLUnit* TLAimIndicator::pick(const Ogre::Vector2& screen, float extraRadius, float minDistance, bool iconTest,
                             float percent) const
{
    // Without a manager the answer is the same as for an empty spot, and the callers go on to look
    // for a building.
    if (theTLUnitManager == nullptr)
        return nullptr;
    const Ogre::Vector3 cursor(screen.x, screen.y, 0.0f);
    return theTLUnitManager->pickUnit(-1, cursor, mUnit.get(), extraRadius, minDistance, iconTest, false, percent);
}

TLAimIndicator::Target TLAimIndicator::describe(const TLUnit& target) const
{
    Target out;
    // Needs a live unit of the sight's own, since the distance is measured from it.
    out.text = target.getDistanceText(mUnit->PlayerID, mUnit->getPosition());
    // Turned into percent to match what buildings report, so both go through the same health text.
    out.health = target.getHealthFraction() * 100.0f;
    out.colour = target.isMine() ? OWN_COLOUR : OTHER_COLOUR;
    return out;
}

bool TLAimIndicator::describeBuilding(const Ogre::Vector2& screen, Target& out) const
{
    if (theTLStaticObjectManager == nullptr)
        return false;
    const TLStaticObjectManager::Pick hit =
        theTLStaticObjectManager->pickObject(Ogre::Vector3(screen.x, screen.y, 0.0f));
    // A hit at exactly 2500 is already too far. The target is left as it was, so its empty text
    // tells the caller that nothing was found.
    if (hit.second == nullptr || hit.first >= SIGHT_BUILDING_RANGE)
        return false;
    out.text = tacticalText("IDS_HOUSE") + u". " + tacticalText("IDS_DISTANCE") + wholeNumber(hit.first);
    out.health = hit.second->getHealthPercent();
    out.colour = BUILDING_COLOUR;
    return true;
}

void TLAimIndicator::setShown(Ogre::OverlayElement* element, bool visible)
{
    showOrHide(element, visible);
}

void TLAimIndicator::setOverlayShown(const std::string& name, bool visible)
{
    showOrHide(findOverlay(name), visible);
}

void TLAimIndicator::setCursorShown(bool visible)
{
    const OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    setShown(cursor != nullptr ? cursor->getCursorGui() : nullptr, visible);
}

void TLAimIndicator::setText(Ogre::OverlayElement* element, const StringW& text, const Ogre::ColourValue& colour)
{
    if (element == nullptr)
        return;
    // An element that is no GuiElement gets no caption but is still coloured and shown.
    if (OgreExt::GuiElement* gui = OgreExt::GuiElement::from(element))
        gui->setCaptionW(text);
    element->setColour(colour);
    element->show();
}

StringW TLAimIndicator::tacticalText(const char* key)
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getTacticalText(key) : utf8ToUtf16(key);
}

StringW TLAimIndicator::wholeNumber(float value)
{
    // Cuts instead of rounding, so 99.9 reads 99. The value must be finite and fit the integer
    // type, or the conversion is undefined.
    return utf8ToUtf16(std::to_string(static_cast<long long>(std::trunc(value))));
}

TLGunAimIndicator::TLGunAimIndicator(Ogre::Camera* camera) : TLAimIndicator(camera, OVERLAY)
{
    setOwnElements();
}

void TLGunAimIndicator::update()
{
    // Nothing is touched without a live unit: overlay and texts stay as they were last set.
    if (!hasLiveUnit())
        return;
    // The elements are hidden along with the overlay, because others use the same overlay and
    // could show it again.
    if (SightMode == HIDDEN)
    {
        setShown(mSight, false);
        setShown(mName, false);
        setShown(mHealth, false);
        showOverlay(false);
        return;
    }
    // Undoes the hiding done in the hidden mode. The two texts need no such step, as setText shows
    // them.
    setShown(mSight, true);
    Ogre::Vector2 screen;
    if (!project(getAimPoint(), screen))
    {
        showOverlay(false);
        return;
    }
    showOverlay(true);
    const char* material = SIGHT_GUN_SIGHT;
    placeSight(screen);
    mAimedUnit = pick(screen, 1.0f, 10.0f, true, 0.1f);
    Target target;
    if (const TLUnit* aimed = mAimedUnit.get())
    {
        target = describe(*aimed);
        material = aimed->isMine() ? SIGHT_GUN_SIGHT_OWN : SIGHT_GUN_SIGHT_OTHER;
    }
    else
    {
        // The result can be ignored: without a building the text stays empty, which is tested
        // below.
        describeBuilding(screen, target);
    }
    if (SightMode == INFORMATION_ONLY)
    {
        // The neutral picture; the text keeps telling friend from foe.
        target.colour = material == SIGHT_GUN_SIGHT_OWN ? OWN_COLOUR : OTHER_COLOUR;
        material = SIGHT_SIGHT_NEUTRAL;
    }
    if (mSight != nullptr)
        mSight->setMaterialName(material);
    // Only the texts disappear over empty ground; the sight itself stays.
    if (target.text.empty())
    {
        setShown(mName, false);
        setShown(mHealth, false);
        return;
    }
    setText(mName, target.text, target.colour);
    setText(mHealth, tacticalText("IDS_HEALTH") + u" " + wholeNumber(target.health) + u"%", target.colour);
}

TLBombAimIndicator::TLBombAimIndicator(Ogre::Camera* camera) : TLAimIndicator(camera, "TL/Debug/BombAim")
{
    setElements("TL/Debug/BombAimPanel", "TL/Debug/BombAimPanelTargetName", "TL/Debug/BombAimPanelTargetHealth");
}

void TLBombAimIndicator::update()
{
    if (!hasLiveUnit())
        return;
    // Both other modes hide this sight. Hiding the overlay takes its texts along.
    if (SightMode != FULL)
    {
        setShown(mSight, false);
        showOverlay(false);
        return;
    }
    setShown(mSight, true);
    showOverlay(true);
    TLUnit& unit = *getUnit();
    Ogre::Vector3 impact = calcBombImpactPoint(&unit, sightDropsRetarded(unit));
    // Carries the impact over by the node's offset from the unit: a node 3 units to one side moves
    // it 3 units to that side.
    if (AimingNode != nullptr)
        impact += AimingNode->_getDerivedPosition() - unit.getPosition();
    Ogre::Vector2 screen;
    if (!project(impact, screen))
    {
        showOverlay(false);
        return;
    }
    if (mSight != nullptr)
    {
        mSight->setMaterialName(SIGHT_BOMB_SIGHT);
        // Sized before it is centred on the impact.
        mSight->setHeight(heightSeenFrom(impact));
    }
    placeSight(screen);
    // A much wider radius than the gun's 1, and no icon test.
    mAimedUnit = pick(screen, 30.0f, 10.0f, false, 0.0f);
    Target target;
    if (const TLUnit* aimed = mAimedUnit.get())
    {
        target = describe(*aimed);
        // Whatever lies under a falling bomb is hit.
        target.colour = OTHER_COLOUR;
    }
    else
    {
        describeBuilding(screen, target);
    }
    // Both texts are skipped when one of the three elements is missing, while the aimed unit has
    // already been updated.
    if (mSight == nullptr || mName == nullptr || mHealth == nullptr)
        return;
    if (target.text.empty())
    {
        setShown(mName, false);
        setShown(mHealth, false);
        return;
    }
    setText(mName, target.text, target.colour);
    setText(mHealth, tacticalText("IDS_HEALTH") + wholeNumber(target.health) + u" %", target.colour);
}

float TLBombAimIndicator::heightSeenFrom(const Ogre::Vector3& impact) const
{
    // Foreshortened: a flat sight seen level, a tall one straight down.
    const Ogre::Vector3 look = mCamera != nullptr ? (impact - mCamera->getDerivedPosition()).normalisedCopy()
                                                  : Ogre::Vector3::NEGATIVE_UNIT_Y;
    // The squared horizontal part of a unit vector: 1 looking level, 0 straight down. Rounding can
    // push it just above 1, where acos would give NaN, hence the clamp.
    const float level = std::clamp(look.x * look.x + look.z * look.z, 0.0f, 1.0f);
    // Level gives acos 1 = 0 and so 16, straight down gives a quarter turn and so 64. At 45
    // degrees the value is 0.5, whose acos is two thirds of a quarter turn: 2/3 * 48 + 16 = 48.
    // Without a camera the view counts as straight down.
    return std::acos(level) / Ogre::Math::HALF_PI * (DOWN_HEIGHT - LEVEL_HEIGHT) + LEVEL_HEIGHT;
}
