// The keys a developer or mission maker tests a battle with, read in every
// logic step.  Whatever changes the battle acts only with debug controls,
// which a network game never has, so peers cannot part over a key.

#include "TacticLevelModule.h"

#include "BattlePlacer.h"
#include "GameConsole.h"
#include "Log.h"
#include "QMCC.h"
#include "TextConvert.h"
#include "TLAirUnit.h"
#include "TLAirstripUnit.h"
#include "TLAISupervisor.h"
#include "TLCameraControllerManager.h"
#include "TLExplosionManager.h"
#include "TLGodViewCameraController.h"
#include "TLModuleServices.h"
#include "TLStaticObjectManager.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"
#include "TLWorldPick.h"
#include "TLTerrainManager.h"
#include "AINode.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/KeyCode.h"
#include "OgreExt/Math.h"
#include "OgreExt/ParticleSettings.h"

#include <OgreCamera.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <algorithm>
#include <map>
#include <string>

namespace
{
constexpr float KEY_GUARD = 1.0f;
constexpr float SUBUNIT_KEY_GUARD = 0.2f;
constexpr float DAMAGE_KEY_GUARD = 0.6f;
// M acts a little before the guard has run out, as Ctrl+I does.
constexpr float REPARSE_KEY_ACCEPT = 0.5f;
constexpr float DEBUG_STRIKE_CHANCE = 0.1f;
// Shift+Delete: between a fifth and a tenth of each part's health.
constexpr float RANDOM_DAMAGE_A = 20.0f;
constexpr float RANDOM_DAMAGE_B = 10.0f;
// The debug strike is one burst of a light gun fired at the unit itself.
constexpr float DEBUG_STRIKE_DAMAGE = 20.0f;
constexpr std::size_t MOST_SELECTED = 100;
constexpr int LINE_DEBUG_MODE = 3;
constexpr int NEW_LINE = -1;
constexpr int LOAD_TEST_EXPLOSIONS = 1000;
constexpr int TEST_CARRIER_PLANES = 7;
constexpr float CAMERA_BEHIND_MARGIN = 15.0f;
constexpr float PREVIEW_SAIL_AHEAD = 1000.0f;
constexpr std::int32_t LANDED_ON_WATER = 4;
const char* const KILL_REASON = "TacticLevelModule::onFrameStarted - kill all";
const char* const OVERLAYS_BEGIN = "--------------- visible overlay ----------------";
const char* const OVERLAYS_END = "--------------- visible overlay end ----------------";

// The switch the next Ctrl+F7 hands the particle systems; one for the
// program, not for a battle.
bool gNextParticleMultiThreading = true;

void showDebugText(TacticLevelModule& module, const std::string& text, int line = NEW_LINE)
{
    module.addMessage(utf8ToUtf16(text), line, Ogre::ColourValue::White);
}
}

std::vector<SharedRef<TLUnit>> TacticLevelModule::localSelection() const
{
    std::vector<SharedRef<TLUnit>> units;
    if (mUnitManager != nullptr)
        mUnitManager->getSelection(mMyPlayerNum).getUnits(units, getMySidePlayerNum());
    return units;
}

// Step 7: the random strike, while Ctrl+Delete is held.  One draw per step,
// so a held key strikes about every tenth step.
void TacticLevelModule::handleDebugStrikeKey(const ModifierKeys& keys)
{
    if (!mDebugControlUnits || !keys.control || !isKeyDown(OgreExt::KC_DELETE))
        return;
    if (OgreExt::Math::UnitRandom() >= DEBUG_STRIKE_CHANCE)
        return;
    std::vector<SharedRef<TLUnit>> units = localSelection();
    if (units.size() > MOST_SELECTED)
        units.resize(MOST_SELECTED);
    for (const SharedRef<TLUnit>& unit : units)
    {
        if (!unit->isShip() || unit->isGround())
            continue;
        unit->bulletHit(unit.get(), DEBUG_STRIKE_DAMAGE, Ogre::Ray(unit->getPosition(), Ogre::Vector3::ZERO), false,
                        mMyPlayerNum);
    }
}

// Step 15.  O alone still works while a script has the interface: it is how
// one finds what that script left on the screen.
bool TacticLevelModule::handleDebugKeys(const ModifierKeys& keys)
{
    if (mIsInterfaceDisabledByScript)
    {
        handleOverlayListKey(keys);
        return false;
    }
    if (handleToolKeys(keys))
        return true;
    handleBattleZoneDebugKey(keys);
    handleParticleKeys(keys);
    handleDeleteKeys(keys);
    handleSubunitAndDeployKeys(keys);
    handleLateDebugKeys(keys);
    return false;
}

bool TacticLevelModule::isKeyReady(int key) const
{
    return mGeneralKeyGuard <= 0.0f && isKeyDown(key);
}

// The rows up to C; Insert, F6 and F9 end the step.
bool TacticLevelModule::handleToolKeys(const ModifierKeys& keys)
{
    const bool both = keys.control && keys.shift;
    const bool debugBoth = both && mDebugControlUnits;
    if (both && isKeyReady(OgreExt::KC_P))
    {
        OgreExt::ParticleSettings::log();
        showDebugText(*this, "Log particles");
        mGeneralKeyGuard = KEY_GUARD;
    }
    if (debugBoth && isKeyReady(OgreExt::KC_INSERT))
    {
        createTestCarrierAirstrip();
        mGeneralKeyGuard = KEY_GUARD;
        return true;
    }
    if (!keys.control && !keys.shift && mDebugControlUnits && isKeyReady(OgreExt::KC_F6))
    {
        const std::string camera = TLCameraControllerManager::activeControllerName();
        if (camera != "CCChase" && camera != "CCPlane")
            exitToStrategicLevel();
        mGeneralKeyGuard = KEY_GUARD;
        return true;
    }
    if (debugBoth && isKeyReady(OgreExt::KC_F9))
    {
        handleTestAirstripPoint();
        mGeneralKeyGuard = KEY_GUARD;
        return true;
    }
    if (debugBoth && isKeyReady(OgreExt::KC_U))
    {
        logUnitsCount();
        mGeneralKeyGuard = KEY_GUARD;
    }
    if (both && !hasNetClient() && isKeyReady(OgreExt::KC_C))
    {
        setDebugControlUnits(!mDebugControlUnits);
        showDebugText(*this, mDebugControlUnits ? "Debug mode on." : "Debug mode off.", LINE_DEBUG_MODE);
        mGeneralKeyGuard = KEY_GUARD;
    }
    return false;
}

void TacticLevelModule::handleOverlayListKey(const ModifierKeys& keys)
{
    if (keys.control && keys.shift && mDebugControlUnits && isKeyReady(OgreExt::KC_O))
    {
        logVisibleOverlays();
        mGeneralKeyGuard = KEY_GUARD;
    }
}

// The rows after L, in their order: damage, Space, bombs, overlays, the
// buildings, the icons and the particle scripts.
void TacticLevelModule::handleLateDebugKeys(const ModifierKeys& keys)
{
    const bool debugBoth = keys.control && keys.shift && mDebugControlUnits;
    if (keys.shift && !keys.control && mDebugControlUnits && !isEditorMode() && isKeyReady(OgreExt::KC_DELETE))
    {
        const std::vector<SharedRef<TLUnit>> units = localSelection();
        if (!units.empty())
            units.front()->debugMakeRandomDamageToComponents(RANDOM_DAMAGE_A, RANDOM_DAMAGE_B, nullptr,
                                                             mMyPlayerNum);
        mGeneralKeyGuard = DAMAGE_KEY_GUARD;
    }
    if (!keys.control && !keys.shift && isKeyReady(OgreExt::KC_SPACE))
    {
        bringCameraToSelection();
        mGeneralKeyGuard = KEY_GUARD;
    }
    if (debugBoth && isKeyReady(OgreExt::KC_B))
    {
        refillSelectedBombs();
        mGeneralKeyGuard = KEY_GUARD;
    }
    handleOverlayListKey(keys);
    if (debugBoth && keys.alt && isKeyReady(OgreExt::KC_D))
    {
        if (mStaticObjectManager != nullptr)
            mStaticObjectManager->destroyAllStaticObjects();
        mGeneralKeyGuard = KEY_GUARD;
    }
    handleIconModeKey(keys);
    if (keys.control && mDebugControlUnits && mGeneralKeyGuard <= REPARSE_KEY_ACCEPT && isKeyDown(OgreExt::KC_M))
    {
        showDebugText(*this, "Reparse particles");
        OgreExt::ParticleSettings::reparse();
        mGeneralKeyGuard = KEY_GUARD;
    }
}

// F7 is a load test: it acts in every step it is held, guard or not.
void TacticLevelModule::handleParticleKeys(const ModifierKeys& keys)
{
    if (!mDebugControlUnits || !isKeyDown(OgreExt::KC_F7))
        return;
    if (mExplosionManager != nullptr)
        for (int i = 0; i < LOAD_TEST_EXPLOSIONS; ++i)
            mExplosionManager->createExplosion("FireBuilding2", Ogre::Vector3::ZERO, nullptr, std::string(), 1.0f,
                                               false, -1);
    if (!keys.control)
        return;
    OgreExt::ParticleSettings::setMultiThreadingEnabled(gNextParticleMultiThreading);
    showDebugText(*this, gNextParticleMultiThreading ? "setMultiThreadingEnabled(true)"
                                                     : "setMultiThreadingEnabled(false)");
    gNextParticleMultiThreading = !gNextParticleMultiThreading;
}

void TacticLevelModule::handleDeleteKeys(const ModifierKeys& keys)
{
    if (!mDebugControlUnits || isEditorMode() || mGeneralKeyGuard > 0.0f || !isKeyDown(OgreExt::KC_DELETE))
        return;
    if (!keys.control && !keys.shift)
    {
        if (TLUnit* controlled = getLocalPlayerUnit())
            controlled->makeMeDead(false, KILL_REASON, mMyPlayerNum, 0);
        else
            for (const SharedRef<TLUnit>& unit : localSelection())
                unit->makeMeDead(false, KILL_REASON, mMyPlayerNum, 0);
        mGeneralKeyGuard = KEY_GUARD;
    }
    if (mGeneralKeyGuard <= 0.0f && isKeyDown(OgreExt::KC_LSHIFT) && isKeyDown(OgreExt::KC_LMENU))
    {
        if (getLocalPlayerUnit() == nullptr && mUnitManager != nullptr)
            for (const SharedRef<TLUnit>& unit : localSelection())
                mUnitManager->remove(unit->getName());
        mGeneralKeyGuard = KEY_GUARD;
    }
}

// Ctrl+Shift+L shoots a sub-unit off each selected unit; L alone opens or
// closes the local player's deployment.  The first row's guard holds the
// second back, so Ctrl+Shift+L does not deploy as well.
void TacticLevelModule::handleSubunitAndDeployKeys(const ModifierKeys& keys)
{
    if (!mDebugControlUnits || mGeneralKeyGuard > 0.0f || !isKeyDown(OgreExt::KC_L))
        return;
    if (keys.control && keys.shift && !isEditorMode())
    {
        std::vector<SharedRef<TLUnit>> units = localSelection();
        if (units.size() > MOST_SELECTED)
            units.resize(MOST_SELECTED);
        for (const SharedRef<TLUnit>& unit : units)
        {
            // A unit with nothing mounted has nothing to lose; drawing a
            // place among none would reach past the list.
            const std::vector<TLUnit*> parts = unit->SubUnits;
            if (parts.empty())
                continue;
            const float drawn = OgreExt::Math::RangeRandom(0.01f, float(parts.size()) - 0.01f);
            const std::size_t index = std::min(parts.size() - 1, static_cast<std::size_t>(drawn));
            unit->killSubunit(parts[index]);
        }
        mGeneralKeyGuard = SUBUNIT_KEY_GUARD;
    }
    if (mGeneralKeyGuard > 0.0f)
        return;
    const BattlePlacer* placer = getBattlePlacer();
    setDeployMode(mMyPlayerNum, !(placer != nullptr && placer->isShown()), false, false);
    mGeneralKeyGuard = SUBUNIT_KEY_GUARD;
}

// Airfields are kept in their own table of the game parameters, which the
// default creation of a unit does not search.
TLUnit* TacticLevelModule::createTestAirstrip(const std::string& templateName, const std::string& name,
                                              const Ogre::Vector3& position)
{
    AINode* node = appendNewAINode(getPlayerData(getMySidePlayerNum()).aiRoots);
    if (TLAISupervisor::spawnUnit(node, nullptr, templateName, name, "Airstrips") == nullptr)
        return nullptr;
    TLUnit* unit = mUnitManager->getUnit(name).get();
    unit->setPosition(position);
    unit->Pos = position;
    return unit;
}

void TacticLevelModule::createTestCarrierAirstrip()
{
    if (mCamera == nullptr || mUnitManager == nullptr)
        return;
    const int side = getMySidePlayerNum();
    auto* strip = dynamic_cast<TLAirstripUnit*>(
        createTestAirstrip("Airstrip_carrier", "testAirstrip_" + QMCC::makeUniqueName(), mCamera->getDerivedPosition()));
    if (strip == nullptr)
        return;
    strip->setPlayerId(side, true);
    for (int i = 0; i < TEST_CARRIER_PLANES; ++i)
    {
        AINode* planeNode = appendNewAINode(getPlayerData(side).aiRoots);
        TLUnit* plane = TLAISupervisor::createDefaultUnitModification(std::string(), "P-47", side, planeNode,
                                                                       strip->getPosition(), false, "", "");
        if (plane == nullptr)
            return;
        strip->addAirplane(plane);
    }
}

// The first F9 marks where the strip begins, the second lays it there.
void TacticLevelModule::handleTestAirstripPoint()
{
    Ogre::Vector3 picked;
    if (mUnitManager == nullptr || !pickCursorPoint(picked))
        return;
    if (!mTestAirstripPending)
    {
        mTestAirstripPoint = picked;
        mTestAirstripPending = true;
        return;
    }
    mTestAirstripPending = false;
    TLUnit* unit = createTestAirstrip("Airstrip", "Airstrip_" + QMCC::makeUniqueName(), picked);
    if (unit == nullptr)
        return;
    if ((unit->Flags & TLUnit::UF_AIRSTRIP) != 0)
        unit->setPlayerId(getMySidePlayerNum(), true);
    // Standing at the second point, turned so that aircraft land at the
    // first and roll out at the second.
    if (auto* strip = dynamic_cast<TLAirstripUnit*>(unit))
        strip->setStripPoints(picked, mTestAirstripPoint, Ogre::Vector3::ZERO, true, false);
}

bool TacticLevelModule::pickCursorPoint(Ogre::Vector3& out) const
{
    const OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    const Ogre::OverlayContainer* element = cursor != nullptr ? cursor->getCursorGui() : nullptr;
    if (element == nullptr || mCamera == nullptr)
        return false;
    // The element's corner is the hot spot.
    const Ogre::Vector3 screen(element->getLeft(), element->getTop(), 0.0f);
    const Ogre::Ray ray = makeScreenRay(*mCamera, screen);
    if (!ray.intersects(Ogre::Plane(Ogre::Vector3::UNIT_Y, 0.0f)).first)
        return false;
    out = ::pickWorldPoint(ray, theTLTerrainManager, false);
    return true;
}

void TacticLevelModule::logUnitsCount() const
{
    const std::size_t count = mUnitManager != nullptr ? mUnitManager->getUnits().size() : 0;
    const std::string text = "UnitsCount: " + std::to_string(count);
    logInfo("TacticLevelModule::onFrameStarted", text);
    if (theGameConsole != nullptr)
        theGameConsole->print(utf8ToUtf16(text), true);
}

void TacticLevelModule::logVisibleOverlays() const
{
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    if (overlays == nullptr)
        return;
    logInfo("TacticLevelModule::onFrameStarted", OVERLAYS_BEGIN);
    Ogre::OverlayManager::OverlayMapIterator it = overlays->getOverlayIterator();
    while (it.hasMoreElements())
    {
        const Ogre::Overlay* overlay = it.getNext();
        if (overlay->isVisible())
            logInfo("TacticLevelModule::onFrameStarted", "name " + overlay->getName());
    }
    logInfo("TacticLevelModule::onFrameStarted", OVERLAYS_END);
}

void TacticLevelModule::refillSelectedBombs()
{
    const std::map<std::string, std::int32_t> bombs = {
        {"bomb_jap_100", 999}, {"bomb_jap_1000", 999}, {"bomb_jap_200", 999}, {"bomb_jap_torp_91", 999},
        {"bomb_nuclear", 666}};
    for (const SharedRef<TLUnit>& unit : localSelection())
        if (TLUnitAmmo* ammo = unit->getAmmo())
            ammo->addAmmos(bombs);
}

// An aircraft down on the water is followed; anything else is looked at
// along its own x axis from behind.
void TacticLevelModule::bringCameraToSelection()
{
    const std::vector<SharedRef<TLUnit>> units = localSelection();
    if (units.empty() || mCCM == nullptr)
        return;
    TLUnit& unit = *units.front();
    TLCameraController* active = mCCM->getActiveController();
    auto* overview = dynamic_cast<TLGodViewCameraController*>(active);
    const auto* plane = dynamic_cast<const TLAirUnit*>(&unit);
    if (plane != nullptr && plane->LandingStatus == LANDED_ON_WATER)
    {
        if (overview != nullptr)
            overview->TargetForNextFrame = &unit;
        return;
    }
    const Ogre::Vector3 axis = unit.getOrientation() * Ogre::Vector3::UNIT_X;
    const Ogre::Vector3 point = unit.getPosition() - axis * (unit.BoundingRadius + CAMERA_BEHIND_MARGIN);
    if (overview != nullptr)
    {
        overview->setPositionAndDirection(point, axis);
        overview->setPosition(point);
    }
    else if (active != nullptr)
        active->moveTo(point.x, point.y, point.z);
}

// The objects editor shows its ships under way rather than lying still.
void TacticLevelModule::keepPreviewShipsSailing()
{
    if (!isObjectsEditorPreview() || mUnitManager == nullptr)
        return;
    const std::vector<TLUnit*> units = mUnitManager->getUnitsInNameOrder();
    for (TLUnit* unit : units)
    {
        if (!unit->isShip())
            continue;
        const Ogre::Vector3 ahead =
            unit->getPosition() + unit->getOrientation() * Ogre::Vector3::UNIT_X * PREVIEW_SAIL_AHEAD;
        unit->moveTo(ahead.x, ahead.y, ahead.z, 0, 0);
    }
}
