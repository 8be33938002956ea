#include "TLPlaneCameraController.h"

#include "BoundValues.h"
#include "Log.h"
#include "QMCC.h"
#include "TLAimIndicator.h"
#include "TLAirUnit.h"
#include "TLCameraControllerManager.h"
#include "TLPlaneUnitData.h"
#include "TLPlayerPlaneController.h"
#include "TLSelectionMark.h"
#include "TLSelectionMarkManager.h"
#include "TLShipCameraController.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitControllerManager.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TreeValues.h"


#include <OgreCamera.h>
#include <OgreSceneNode.h>

namespace
{
const char* const PLANE_CAMERA_SAVE = "TLPlaneCameraController::save";
const char* const PLANE_CAMERA_LOAD = "TLPlaneCameraController::load";
const char* const COCKPIT_ICONS_FILE = "res://cockpits_icons.xml";
const char* const COCKPIT_BACKGROUND = "TL/Cockpits/Background";
// Shown while the camera flies and hidden again when it stops.
const char* const FLIGHT_OVERLAYS[] = {"TL/PCC/MyInfo", "TL/Debug/General", "TL/Debug/PlaneStats",
                                       "TL/Debug/WeaponType"};
const float COCKPIT_NEAR_CLIP = 10.0f;
const float FLY_BY_HEIGHT = 20.0f;
const float CLEARANCE = 2.0f;
const float CHASE_PITCH = -0.2f;
const float ICON_RANGE_SCALE = 250.0f;
// Stops the guns when the player leaves for a cockpit.
const float STOP_FIRING = -100.0f;

TLPlayerPlaneController* pilotController()
{
    if (theTLUnitControllerManager == nullptr)
        return nullptr;
    return dynamic_cast<TLPlayerPlaneController*>(
        theTLUnitControllerManager->getController(TLPlayerPlaneController::NAME).get());
}

int localSlot()
{
    const TLUnitHost* host = TLUnitHost::get();
    return TLPlaneCameraController::clampSlot(host != nullptr ? host->getMyPlayerNum() : 0);
}

bool isNetworkBattle()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && host->isNetworkPlay();
}

// Makes `aircraft` fly under the player's hand, its own pilot kept beneath.
void takeControl(TLUnit& aircraft)
{
    TLUnitController* pilot = pilotController();
    if (pilot == nullptr || aircraft.getController() == pilot)
        return;
    if (isNetworkBattle())
        logWarning("TLPlaneCameraController::setUnit", "net getUnit (MY_PLAYER)->saveController ()");
    aircraft.saveController();
    aircraft.setController(pilot);
}

// The forward guns' own flashes; the pilot's cockpit shows its own instead.
void showPrimaryWeaponEffects(const TLUnit& aircraft, bool shown)
{
    std::vector<TLUnit*> below;
    aircraft.collectSubUnits(below);
    for (TLUnit* unit : below)
        if (unit != nullptr && (unit->Flags & TLUnit::UF_PRIMARY_WEAPON) != 0)
            unit->IsFlashesEnabled = shown;
}
}

void showMainModel(TLUnit& aircraft)
{
    // Whatever distance rule asked for the far model, the player sees his own
    // aircraft whole.
    aircraft.IsLod4Enabled = false;
    if (aircraft.mUnitNode != nullptr && aircraft.CurrentLodNode != aircraft.mUnitNode)
        aircraft.setLODLevel(0);
}

std::uint32_t TLPlaneCameraController::KeyTime = 0;

TLPlaneCameraController::TLPlaneCameraController(OgreExt::InputReader* input, Ogre::Camera* camera)
    : TLCameraController(input, camera),
      mGunSight(std::make_unique<TLGunAimIndicator>(camera)),
      mBombSight(std::make_unique<TLBombAimIndicator>(camera)),
      mWheel(std::make_unique<CameraWheelListener>())
{
    setCameraType(TYPE_LEVEL_CHASE, NEXT_COCKPIT, true);
    CurrentCamTypeTemp = CurrentCamType;
    mBombSight->setElements("TL/Debug/BombAimPanel", "TL/Debug/BombAimPanelTargetName",
                            "TL/Debug/BombAimPanelTargetHealth");
    mGunSight->setOwnElements();
    mIcons = ObjectAttributeRef(QMCC::restoreObject(COCKPIT_ICONS_FILE));
    // Without the file no aircraft has a button picture.
    if (!mIcons)
        mIcons = makeObjectAttribute("cockpits_icons");
}

TLPlaneCameraController::~TLPlaneCameraController()
{
    if (TLUnitPlayerSlots::get() == this)
        TLUnitPlayerSlots::install(nullptr);
}

TLPlaneCameraController* TLPlaneCameraController::registered()
{
    if (theTLCameraControllerManager == nullptr)
        return nullptr;
    return dynamic_cast<TLPlaneCameraController*>(theTLCameraControllerManager->getController(NAME).get());
}

int TLPlaneCameraController::keypadCockpitId(int digit)
{
    static const int IDS[10] = {9, 3, 6, 5, 1, 8, 0, 2, 7, 4};
    return digit >= 0 && digit < 10 ? IDS[digit] : -1;
}

TLUnit* TLPlaneCameraController::getUnitOfPlayer(int slot) const
{
    return mUnits[static_cast<std::size_t>(clampSlot(slot))].get();
}

TLUnit* TLPlaneCameraController::getLocalUnit() const
{
    return getUnitOfPlayer(localSlot());
}

int TLPlaneCameraController::countUnits() const
{
    return countSeated(mUnits);
}

std::int32_t TLPlaneCameraController::getPlanePlayerSlot(const TLUnit& unit) const
{
    return seatOfUnit(mUnits, unit);
}

std::int32_t TLPlaneCameraController::getShipPlayerSlot(const TLUnit& unit) const
{
    // The ship camera keeps the ships' seats.
    const TLShipCameraController* ships = TLShipCameraController::registered();
    return ships != nullptr ? ships->getShipPlayerSlot(unit) : unit.getPlayerId();
}

float TLPlaneCameraController::nearClip() const
{
    return getCamera() != nullptr ? getCamera()->getNearClipDistance() : 0.0f;
}

float TLPlaneCameraController::nearestDistance(const TLUnit& aircraft) const
{
    return nearClip() + aircraft.BoundingRadius + CLEARANCE;
}

bool TLPlaneCameraController::hasDebugControls() const
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && host->getDebugControlUnits();
}

void TLPlaneCameraController::setCameraType(int type, int cockpitId, bool remember)
{
    CurrentCamType = (type == NEXT_TYPE ? CurrentCamType + 1 : type) % 6;
    TLUnit* aircraft = getLocalUnit();
    if (aircraft == nullptr)
        return;
    const TLPlaneUnitData* data = aircraft->getPlaneData();
    if (type == TYPE_PADLOCK && data != nullptr && data->target.get() != nullptr)
    {
        setCameraType(TYPE_CHASE, NEXT_COCKPIT, true);
        return;
    }
    mBombSight->AimingNode = aircraft->getSceneNode();
    mBombSight->SightMode = TLAimIndicator::FULL;
    if (type == TYPE_COCKPIT)
        applyCockpit(*aircraft, cockpitId, remember);
    else
        leaveCockpit(*aircraft, remember);
    updateCockpitButton(*this);
    const TLUnitCockpit* active = aircraft->getActiveCockpit();
    auto* air = dynamic_cast<TLAirUnit*>(aircraft);
    if (air != nullptr)
        air->setPartsVisible(active != nullptr && active->kind == TLUnitCockpit::BOMB_BAY);
    if (Ogre::SceneNode* node = getCameraNode())
    {
        node->setAutoTracking(CurrentCamType == TYPE_FLY_BY && aircraft->getSceneNode() != nullptr,
                              aircraft->getSceneNode());
        node->setFixedYawAxis(CurrentCamType != TYPE_CHASE, Ogre::Vector3::UNIT_Y);
        if (CurrentCamType == TYPE_FLY_BY)
            node->setPosition(aircraft->getPosition()
                              + aircraft->getOrientation() * Ogre::Vector3(0.0f, FLY_BY_HEIGHT, 0.0f));
    }
    if (getCamera() != nullptr)
        getCamera()->setNearClipDistance(COCKPIT_NEAR_CLIP);
    if (air != nullptr)
        air->updateBayParts();
}

void TLPlaneCameraController::applyCockpit(TLUnit& aircraft, int cockpitId, bool remember)
{
    if (TLPlayerPlaneController* pilot = pilotController())
        pilot->sendCommand(TLPlayerPlaneCommand::FIRE, STOP_FIRING, &aircraft);
    TLUnitCockpitManager* cockpits = aircraft.getCockpitManager(false);
    if (cockpits == nullptr)
    {
        leaveCockpit(aircraft, remember);
        return;
    }
    const TLUnitCockpit* current = cockpits->getCurrentCockpit();
    std::int32_t index = 0;
    if (cockpitId == NEXT_COCKPIT)
        index = cockpits->getCockpitCount() > 0 ? (cockpits->getCurrentIndex() + 1) % cockpits->getCockpitCount() : -1;
    else
    {
        // The keypad's 0 toggles between the two rear places.
        if (cockpitId == 9 && current != nullptr && current->id == 9 && cockpits->findCockpit(10) >= 0)
            cockpitId = 10;
        index = cockpits->findCockpit(cockpitId);
        if (index < 0)
            index = cockpits->findCockpit(8);
    }
    cockpits->setActiveCockpit(index);
    if (remember && aircraft.getPlaneData() != nullptr)
        aircraft.getPlaneData()->rememberedCockpit = index;
    TLUnitCockpit* cockpit = cockpits->getCockpitAt(index);
    mGunSight->AimingNode = cockpit != nullptr && cockpit->kind == TLUnitCockpit::GUNNER ? cockpit->modelNode
                                                                                        : aircraft.getSceneNode();
    showPrimaryWeaponEffects(aircraft, cockpit == nullptr || cockpit->kind != TLUnitCockpit::PILOT);
    if (cockpit != nullptr)
        cockpit->camera = getCamera();
}

void TLPlaneCameraController::leaveCockpit(TLUnit& aircraft, bool remember)
{
    if (TLUnitCockpitManager* cockpits = aircraft.getCockpitManager(false))
        cockpits->setActiveCockpit(-1);
    mGunSight->AimingNode = aircraft.getSceneNode();
    showPrimaryWeaponEffects(aircraft, true);
    if (remember && aircraft.getPlaneData() != nullptr)
        aircraft.getPlaneData()->rememberedCockpit = -1;
}

bool TLPlaneCameraController::_preActivate()
{
    const int slot = localSlot();
    if (getUnitOfPlayer(slot) != nullptr)
        return true;
    if (TLUnit* previous = PreviousUnit.get())
    {
        setUnit(slot, previous);
        if (!IsTemporarySwitchedFromMissile)
            PreviousUnit = nullptr;
        PreviousUnitUsed = true;
        return true;
    }
    if (isNetworkBattle() || theTLUnitManager == nullptr)
        return false;
    const TLUnitSelection& selection = theTLUnitManager->getSelection(slot);
    if (selection.empty())
        return false;
    const TLUnitRef first = selection.getMembers().begin()->second;
    setUnit(slot, first.get());
    theTLUnitManager->unselectUnit(slot, first->getNameRef());
    return true;
}

void TLPlaneCameraController::resetTurns()
{
    RotCam.fill(Ogre::Vector2::ZERO);
    RotCam[TYPE_CHASE] = Ogre::Vector2(0.0f, CHASE_PITCH);
    RotCam[TYPE_LEVEL_CHASE] = Ogre::Vector2(0.0f, CHASE_PITCH);
    RotCam[TYPE_COCKPIT].x = -Ogre::Math::HALF_PI;
}

void TLPlaneCameraController::_notifyActivated(bool activated)
{
    TLCameraController::_notifyActivated(activated);
    TLUnit* aircraft = getLocalUnit();
    if (aircraft != nullptr)
        aircraft->setLODLevel(0);
    resetTurns();
    mWheel->setEnabled(activated);
    if (activated)
        activate(aircraft);
    else
        deactivate(aircraft);
}

void TLPlaneCameraController::applyRememberedView(const TLUnit& aircraft)
{
    const TLPlaneUnitData* data = aircraft.getPlaneData();
    const std::int32_t remembered = data != nullptr ? data->rememberedCockpit : -1;
    TLUnitCockpitManager* cockpits = const_cast<TLUnit&>(aircraft).getCockpitManager(false);
    TLUnitCockpit* cockpit = cockpits != nullptr ? cockpits->getCockpitAt(remembered) : nullptr;
    if (remembered < 0 || cockpit == nullptr)
    {
        setCameraType(CurrentCamType, NEXT_COCKPIT, true);
        return;
    }
    setCameraType(TYPE_COCKPIT, cockpit->id, true);
    const TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->isBattlePaused())
        cockpit->rotateView(0.0f, 0.0f, false);
}

void TLPlaneCameraController::activate(TLUnit* aircraft)
{
    if (aircraft != nullptr)
    {
        if (TLPlaneUnitData* data = aircraft->getPlaneData())
            data->target = nullptr;
        const float range = (aircraft->ProfessionalismPercent * aircraft->Mood + 1.0f)
                            * ICON_RANGE_SCALE;
        if (TLUnitHost* host = TLUnitHost::get())
            host->setHintRangeSquared(range * range);
        TLAimIndicator::setCursorShown(false);
        applyRememberedView(*aircraft);
    }
    PreviousUnitUsed = false;
    TLAimIndicator::setOverlayShown(COCKPIT_BACKGROUND, true);
    updateCockpitTexture(*this);
    updateCockpitButton(*this);
    updateAmmoPanels(*this);
    if (aircraft != nullptr)
    {
        const bool primary = aircraft->hasFlagsInTree(TLUnit::UF_PRIMARY_WEAPON);
        mGunSight->SightMode = primary ? TLAimIndicator::FULL : TLAimIndicator::INFORMATION_ONLY;
        mBombSight->SightMode = TLAimIndicator::FULL;
        mGunSight->setUnit(aircraft);
        mBombSight->setUnit(aircraft);
        mGunSight->show(true);
        mBombSight->show(true);
        CamUnitDistance = nearestDistance(*aircraft);
    }
    for (const char* overlay : FLIGHT_OVERLAYS)
        TLAimIndicator::setOverlayShown(overlay, true);
}

void TLPlaneCameraController::deactivate(TLUnit* aircraft)
{
    if (aircraft != nullptr)
    {
        dropTarget(*aircraft);
        Ogre::SceneNode* node = getCameraNode();
        if (CurrentCamType == TYPE_COCKPIT && node != nullptr)
            node->setPosition(aircraft->getPosition()
                              + aircraft->getOrientation() * Ogre::Vector3::NEGATIVE_UNIT_X * nearestDistance(*aircraft));
    }
    setCameraType(CurrentCamType == TYPE_COCKPIT ? TYPE_CHASE : CurrentCamType, NEXT_COCKPIT, false);
    if (Ogre::SceneNode* node = getCameraNode())
    {
        node->setAutoTracking(false);
        node->setFixedYawAxis(true, Ogre::Vector3::UNIT_Y);
    }
    TLAimIndicator::setOverlayShown(COCKPIT_BACKGROUND, false);
    for (const char* overlay : FLIGHT_OVERLAYS)
        TLAimIndicator::setOverlayShown(overlay, false);
    mGunSight->show(false);
    mBombSight->show(false);
    TLAimIndicator::setCursorShown(true);
    // The table is battle state: in a network battle only the direct-control
    // commands change it, on every machine alike.
    if (aircraft != nullptr && !isNetworkBattle())
        setUnit(localSlot(), nullptr);
}

void TLPlaneCameraController::setUnit(int slot, TLUnit* aircraft)
{
    slot = clampSlot(slot);
    const bool local = slot == localSlot();
    if (local && aircraft != nullptr)
    {
        setCameraType(CurrentCamType, NEXT_COCKPIT, false);
        IsUnitChanged = true;
    }
    TLUnitWatch& entry = mUnits[static_cast<std::size_t>(slot)];
    if (entry.get() != nullptr && entry.get() != aircraft)
        dropTarget(*entry.get());
    entry = aircraft;
    if (aircraft == nullptr)
        return;
    takeControl(*aircraft);
    showMainModel(*aircraft);
    if (local)
    {
        mGunSight->setUnit(aircraft);
        mBombSight->setUnit(aircraft);
    }
}

void TLPlaneCameraController::setTarget(TLUnit& aircraft, TLUnit* target)
{
    TLPlaneUnitData* data = aircraft.getPlaneData();
    if (data == nullptr)
        return;
    if (theTLSelectionMarkManager != nullptr && data->target.get() != nullptr)
        theTLSelectionMarkManager->removeMark(data->target.get());
    data->target = target;
    if (target == nullptr || theTLSelectionMarkManager == nullptr)
        return;
    TLSelectionMark* mark = theTLSelectionMarkManager->addMark(target, target->getSceneNode(),
                                                               "TL/UnitSelection/Targeted", Ogre::Vector3::ZERO, 50.0f);
    if (mark != nullptr)
        mark->setOwner(target);
    if ((target->Flags & TLUnit::UF_IS_PLANE) != 0)
        target->updateSelectionMarkSize();
}

void TLPlaneCameraController::dropTarget(TLUnit& aircraft)
{
    const TLPlaneUnitData* data = aircraft.getPlaneData();
    if (data != nullptr && data->target.get() != nullptr)
        setTarget(aircraft, nullptr);
}

void TLPlaneCameraController::setAimedUnitFromNet(int player, const std::string& name)
{
    TLUnit* aimed = nullptr;
    if (!name.empty() && theTLUnitManager != nullptr)
        aimed = theTLUnitManager->getUnit(name).get();
    TLUnit* aircraft = getUnitOfPlayer(player);
    auto* air = dynamic_cast<TLAirUnit*>(aircraft);
    if (air != nullptr && (air->Flags & TLUnit::UF_IS_PLANE) != 0)
    {
        air->AimedUnit = aimed;
        air->AimedUnitName = aimed != nullptr ? name : std::string();
    }
}

void TLPlaneCameraController::restoreAfterLoad()
{
    TLUnit* aircraft = getLocalUnit();
    const TLPlaneUnitData* data = aircraft != nullptr ? aircraft->getPlaneData() : nullptr;
    if (data == nullptr)
        return;
    TLUnitCockpitManager& cockpits = *aircraft->getCockpitManager(true);
    if (cockpits.getCockpitCount() == 0)
        cockpits.createCockpits(getChildObject(aircraft->TemplateNode, "Cockpits", false));
    if (data->rememberedCockpit >= 0)
        cockpits.setCurrentCockpit(data->rememberedCockpit);
    if (TLUnitCockpit* cockpit = cockpits.getCurrentCockpit())
        cockpit->camera = getCamera();
    mWheel->setEnabled(true);
    mGunSight->setUnit(aircraft);
    mBombSight->setUnit(aircraft);
}

void TLPlaneCameraController::updateNetworkNodes()
{
    for (int slot = 0; slot < SLOT_COUNT - 1; ++slot)
        if (TLUnit* aircraft = mUnits[static_cast<std::size_t>(slot)].get())
            if (Ogre::SceneNode* node = aircraft->getSceneNode())
                node->_update(true, false);
}

void TLPlaneCameraController::moveTo(float /*x*/, float /*y*/, float /*z*/)
{
}

void TLPlaneCameraController::saveKeys(const ObjectAttributeRef& node, bool loading)
{
    const char* function = loading ? PLANE_CAMERA_LOAD : PLANE_CAMERA_SAVE;
    bindChildValue<BooleanAttribute>(node, "IsTemporarySwitchedFromMissile", IsTemporarySwitchedFromMissile, loading,
                                     function);
    bindChildValue<FloatAttribute>(node, "CamUnitDistance", CamUnitDistance, loading, function);
    bindChildValue<FloatAttribute>(node, "SlerpValue", SlerpValue, loading, function);
    bindChildValue<IntegerAttribute>(node, "CurrentCamType", CurrentCamType, loading, function);
    bindChildValue<IntegerAttribute>(node, "CurrentCamTypeTemp", CurrentCamTypeTemp, loading, function);
    for (std::size_t type = 0; type < RotCam.size(); ++type)
    {
        const ObjectAttributeRef pair = boundObjectChild(node, "RotCam" + std::to_string(type), function);
        bindChildValue<FloatAttribute>(pair, "x", RotCam[type].x, loading, function);
        bindChildValue<FloatAttribute>(pair, "y", RotCam[type].y, loading, function);
    }
    const ObjectAttributeRef drift = boundObjectChild(node, "RandCam", function);
    const std::pair<const char*, float*> driftKeys[] = {
        {"randY_Rand", &RandCam.randY_Rand},   {"randY_Rand_curr", &RandCam.randY_Rand_curr},
        {"randY_Rand_prv", &RandCam.randY_Rand_prv}, {"randZ_Rand", &RandCam.randZ_Rand},
        {"randZ_Rand_curr", &RandCam.randZ_Rand_curr}, {"randZ_Rand_prv", &RandCam.randZ_Rand_prv},
        {"qCurrX", &RandCam.qCurr.x}, {"qCurrY", &RandCam.qCurr.y}, {"qCurrZ", &RandCam.qCurr.z},
        {"qCurrW", &RandCam.qCurr.w}};
    for (const auto& key : driftKeys)
        bindChildValue<FloatAttribute>(drift, key.first, *key.second, loading, function);
    bindChildValue<IntegerAttribute>(drift, "tablePos", RandCam.tablePos, loading, function);
    bindVectorKey(node, "FixedCamPosition", FixedCamPosition, loading, function);
    bindVectorKey(node, "FreeCamDirection", FreeCamDirection, loading, function);
    bindChildValue<BooleanAttribute>(node, "IsUnitChanged", IsUnitChanged, loading, function);
    bindChildValue<BooleanAttribute>(node, "IsInterfaceCompactMode", IsInterfaceCompactMode, loading, function);
}

bool TLPlaneCameraController::save(const ObjectAttributeRef& node)
{
    if (!saveBase(node))
        return false;
    saveKeys(node, false);
    const ObjectAttributeRef table = boundObjectChild(node, "UnitArr", PLANE_CAMERA_SAVE);
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
    {
        const TLUnit* unit = mUnits[static_cast<std::size_t>(slot)].get();
        writeChildValue<StringAttribute>(table, std::to_string(slot), unit != nullptr ? unit->getNameRef() : "");
    }
    writeChildValue<StringAttribute>(node, "PreviousUnit",
                                     PreviousUnit.get() != nullptr ? PreviousUnit.get()->getNameRef() : "");
    return true;
}

bool TLPlaneCameraController::load(const ObjectAttributeRef& node)
{
    if (!loadBase(node))
        return false;
    saveKeys(node, true);
    const auto unitNamed = [](const std::string& name) -> TLUnit* {
        return name.empty() || theTLUnitManager == nullptr ? nullptr : theTLUnitManager->getUnit(name).get();
    };
    const ObjectAttributeRef table = objectChild(node, "UnitArr", false, PLANE_CAMERA_LOAD);
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
    {
        const std::string name =
            table ? readChildValue<StringAttribute>(table, std::to_string(slot), "", false, PLANE_CAMERA_LOAD) : "";
        mUnits[static_cast<std::size_t>(slot)] = unitNamed(name);
    }
    PreviousUnit = unitNamed(readChildValue<StringAttribute>(node, "PreviousUnit", "", true, PLANE_CAMERA_LOAD));
    // A saved type no view has is read as the level chase.
    if (CurrentCamType < 0 || CurrentCamType > TYPE_PADLOCK)
        CurrentCamType = TYPE_LEVEL_CHASE;
    return true;
}
