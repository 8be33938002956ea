// Taking a unit under the player's own hands and giving it back: the click
// (kind 17), the take-over of a named aircraft (kind 16), and the views that
// follow on the machine of the player concerned.  Who controls which unit is
// battle state: it changes only in these executors, which every machine runs
// in the same step, and every decision below reads battle state only.

#include "TacticLevelModule.h"

#include "MessageBox.h"
#include "TLAirUnit.h"
#include "TLCameraControllerManager.h"
#include "TLCommandLayer.h"
#include "TLGodViewCameraController.h"
#include "TLPlaneCameraController.h"
#include "TLShip.h"
#include "TLShipCameraController.h"
#include "TLUIUnitBar.h"
#include "TLUnit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitController.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"

#include <OgreCamera.h>
#include <OgreFrameListener.h>
#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

namespace
{
const char* const AIRSTRIP_CONTROLLER = "Airstrip";
const char* const OVERVIEW = "CCGodView";
// Flight states (the aircraft's landing status) in which a player may take
// the aircraft over; 2 only while no airfield guides it down.
constexpr std::int32_t LANDING_PATH = 2;
// A scout this low is taking off from or landing on the water.
constexpr float LOWEST_SCOUT_TAKEOVER = 20.0f;
constexpr float SHIP_OVERVIEW_DISTANCE = 200.0f;
constexpr float SHIP_OVERVIEW_NEAREST = 70.0f;
constexpr float SHIP_OVERVIEW_RADIUS = 1000.0f;
constexpr float SURFACE_HEIGHT = 0.0f;

TLUnit* findUnit(const std::string& name)
{
    if (name.empty() || theTLUnitManager == nullptr)
        return nullptr;
    return theTLUnitManager->getUnit(name).get();
}

TLUnit* firstSelected(int player)
{
    if (theTLUnitManager == nullptr)
        return nullptr;
    const TLUnitSelection& selection = theTLUnitManager->getSelection(player);
    return selection.empty() ? nullptr : selection.getMembers().begin()->second.get();
}

// Surfaced: at the surface's depth level and within 0.1 of its height.
bool isUnderWater(const TLUnit& unit)
{
    const auto* ship = dynamic_cast<const TLShip*>(&unit);
    if (ship == nullptr || !ship->isSubmarine())
        return false;
    return ship->SubmarineStatus != TLShip::SS_SURFACE || std::abs(unit.getPosition().y - SURFACE_HEIGHT) >= 0.1f;
}

// A ship sails; a unit of the ships' kind standing ashore is no ship here.
bool isSailingShip(const TLUnit& unit)
{
    return unit.isShip() && !unit.isGround();
}

bool isHeldByAirstrip(const TLUnit& unit)
{
    const TLUnitController* controller = unit.getController();
    return controller != nullptr && controller->getName() == AIRSTRIP_CONTROLLER;
}

// The flight states and heights from which the player can fly the aircraft.
bool canTakeAircraft(const TLUnit& unit)
{
    const auto* air = dynamic_cast<const TLAirUnit*>(&unit);
    if (air == nullptr)
        return true;
    const std::int32_t state = air->LandingStatus;
    if (state > LANDING_PATH || state < 0 || (state == LANDING_PATH && isHeldByAirstrip(unit)))
        return false;
    return !(air->getClassName() == "Scout" && unit.getPosition().y < LOWEST_SCOUT_TAKEOVER);
}
}

void TacticLevelModule::registerDirectControlCommands()
{
    mCommands->registerRow(NMDT_SET_UNIT_DIRECT_CONTROL, TLCR_PLAIN, [this](TLCommandReader& in) {
        const std::int32_t player = in.getSignedPlayer();
        const std::string name = in.readString();
        return TLCommandAction([this, player, name] {
            setUnitDirectControlFromNet(player, name);
            return "net: setUnitDirectControl: " + name;
        });
    });
    mCommands->registerRow(NMDT_UNIT_DIRECT_CONTROL_CLICK, TLCR_PLAIN, [this](TLCommandReader& in) {
        const std::int32_t player = in.getSignedPlayer();
        const std::string name = in.readString();
        return TLCommandAction([this, player, name] {
            // A name that no longer names a unit counts as none: the click
            // then works on the selection, as on every other machine.
            onUnitDirectControlClickFromNet(player, findUnit(name));
            return "net: onUnitDirectControlClick: " + name;
        });
    });
}

void TacticLevelModule::sendUnitDirectControlClick(int player, TLUnit* unit)
{
    if (isDeployMode(player) || isObjectsEditorPreview() || !mCommands)
        return;
    const std::string name = unit != nullptr ? unit->getNameRef() : std::string();
    mCommands->send(NMDT_UNIT_DIRECT_CONTROL_CLICK, static_cast<std::uint8_t>(player),
                    [&name](TLCommandWriter& out) { out.writeString(name); });
}

bool TacticLevelModule::isSlotPlayedHere(int slot) const
{
    if (!hasNetClient())
        return true;
    if (slot == mMyPlayerNum)
        return true;
    // A slot no human plays is the host's to decide for.
    return isNetworkHost() && (slot < 0 || slot >= PLAYER_SLOTS || !isHumanPlayer(slot));
}

void TacticLevelModule::sendDirectControlRelease(int slot)
{
    // Every machine sees the same reason to let go; were each to send, the
    // second click would take the player's selection under control again.
    if (!isSlotPlayedHere(slot))
        return;
    // The controlled unit is named, so that the click gives it back whatever
    // the player has selected meanwhile (an enemy would be refused).
    sendUnitDirectControlClick(slot, getPlayerUnit(slot));
}

void TacticLevelModule::onUnitDirectControlClickFromNet(int player, TLUnit* unit)
{
    TLUnit* target = unit != nullptr ? unit : firstSelected(player);
    if (target != nullptr)
    {
        const bool local = player == mMyPlayerNum;
        if (local)
            mPreviousPlayerUnitName = target->getNameRef();
        const int side = mCooperative ? 0 : player;
        if (!mDebugControlUnits && target->getPlayerId() != side)
        {
            if (local)
                showText("IDS_CANNOT_DIRECT_CONTROL_ENEMY", -1);
            return;
        }
        if (getPlayerUnit(player) == nullptr && isPlayerUnit(target))
        {
            if (local)
                showText("IDS_CANNOT_DIRECT_CONTROL_ALREADY_SEIZED", -1);
            return;
        }
        if (isSailingShip(*target))
        {
            clickShip(player, *target);
            return;
        }
    }
    clickAircraft(player, unit);
}

void TacticLevelModule::clickShip(int player, TLUnit& ship)
{
    if (TLUnit* controlled = getPlayerUnit(player))
    {
        // An aircraft goes back to its own pilot, whatever was clicked.
        if (!isSailingShip(*controlled))
        {
            giveUpAircraft(player, *controlled);
            return;
        }
        if (player == mMyPlayerNum)
            overlookUnitLeft(*controlled);
        setPlayerUnit(player, nullptr);
        return;
    }
    TLShipCameraController* camera = TLShipCameraController::registered();
    if (camera == nullptr || !canManShip(player, ship))
        return;
    setPlayerUnit(player, &ship);
    notifyRegisteredObjects(player);
    unselectFromCooperativeSelections(player, ship);
    for (TLUIUnitBar* bar : mUnitBar)
        bar->update(true);
    camera->setUnitOfPlayer(player, &ship);
    ship.unselect(player);
    if (player == mMyPlayerNum && mCCM != nullptr)
        mCCM->activate(TLShipCameraController::NAME);
}

bool TacticLevelModule::canManShip(int player, TLUnit& ship)
{
    const bool local = player == mMyPlayerNum;
    TLUnitCockpitManager* cockpits = ship.getCockpitManager(true);
    cockpits->refreshSubstitutedUnits();
    if (!cockpits->areCockpitsBuilt())
        cockpits->createCockpits(getChildObject(ship.TemplateNode, "Cockpits", false));
    if (cockpits->getCockpitCount() == 0)
    {
        if (local)
            showText("IDS_NO_AAGUNS_ON_SHIP", -1);
        return false;
    }
    if (isUnderWater(ship))
    {
        if (local)
            showText("IDS_SUBMARINE_UNDER_WATER", -1);
        return false;
    }
    return true;
}

void TacticLevelModule::overlookUnitLeft(TLUnit& unit)
{
    keepCursorAfterMessageBox();
    if (mCCM != nullptr)
        mCCM->activate(OVERVIEW);
    TLGodViewCameraController* overview = getOverviewCamera();
    if (overview == nullptr)
        return;
    // The overview stands off as far as it follows the unit.
    overview->NewCameraDistanceToUnit = SHIP_OVERVIEW_DISTANCE;
    overview->setPosition(unit.getPosition() + Ogre::Vector3(0.0f, SHIP_OVERVIEW_DISTANCE, 0.0f));
    followWithOverview(*overview, unit);
}

void TacticLevelModule::clickAircraft(int player, TLUnit* unit)
{
    if (TLPlaneCameraController::registered() == nullptr)
        return;
    if (TLUnit* controlled = getPlayerUnit(player))
    {
        giveUpAircraft(player, *controlled);
        return;
    }
    TLUnit* target = unit != nullptr ? unit : firstSelected(player);
    if (target == nullptr)
        return;
    if (player == mMyPlayerNum)
        mPreviousPlayerUnitName = target->getNameRef();
    setUnitDirectControlFromNet(player, target->getNameRef());
}

void TacticLevelModule::giveUpAircraft(int player, TLUnit& unit)
{
    if (!isHeldByAirstrip(unit))
    {
        unit.PointAttack = unit.getPosition();
        unit.popController();
    }
    if (player == mMyPlayerNum)
    {
        keepCursorAfterMessageBox();
        if (mCCM != nullptr)
            mCCM->activate(OVERVIEW);
        if (unit.isShip())
            pointOverviewAlongShip(unit);
        updatePlayerAirstrips(false);
    }
    if (!unit.isDead() && theTLUnitManager != nullptr)
        theTLUnitManager->selectUnitByName(player, unit.getNameRef());
    setPlayerUnit(player, nullptr);
}

void TacticLevelModule::pointOverviewAlongShip(TLUnit& ship)
{
    TLGodViewCameraController* overview = getOverviewCamera();
    if (overview == nullptr)
        return;
    overview->MinR = std::max(overview->MinR, SHIP_OVERVIEW_NEAREST);
    overview->Radius = SHIP_OVERVIEW_RADIUS;
    const Ogre::Quaternion orientation = ship.getOrientation();
    const Ogre::Quaternion turn(Ogre::Radian(-Ogre::Math::PI / 4.0f), orientation.zAxis());
    if (Ogre::SceneNode* node = mCamera != nullptr ? mCamera->getParentSceneNode() : nullptr)
        node->setDirection(turn * orientation.xAxis(), Ogre::Node::TS_WORLD);
    followWithOverview(*overview, ship);
    overview->processFrameEvent(Ogre::FrameEvent{LOGIC_STEP_SECONDS, LOGIC_STEP_SECONDS});
}

void TacticLevelModule::followWithOverview(TLGodViewCameraController& overview, TLUnit& unit)
{
    // Asking to follow the unit already followed would stop following it.
    if (overview.getFollowedUnit() != &unit)
        overview.setFollowedUnit(&unit);
}

void TacticLevelModule::setUnitDirectControlFromNet(int player, const std::string& name)
{
    TLUnit* unit = findUnit(name);
    if (unit == nullptr)
        return;
    if ((unit->Flags & TLUnit::UF_IS_PLANE) != 0 && !canTakeAircraft(*unit))
        return;
    TLPlaneCameraController* camera = TLPlaneCameraController::registered();
    if (camera == nullptr)
        return;
    setPlayerUnit(player, unit);
    unit->fire(0, 0);
    if (unit->getDynamicModel() == nullptr)
    {
        updatePlayerAirstrips(false);
        setPlayerUnit(player, nullptr);
        return;
    }
    if (theTLUnitManager != nullptr)
        theTLUnitManager->unselectAll(player);
    unselectFromCooperativeSelections(player, *unit);
    camera->setUnit(player, unit);
    if (player == mMyPlayerNum && mCCM != nullptr)
        mCCM->activate(TLPlaneCameraController::NAME);
    updatePlayerAirstrips(true);
}

void TacticLevelModule::unselectFromCooperativeSelections(int player, const TLUnit& unit)
{
    // Every human commands side 0: nobody else may keep giving the unit orders.
    if (!mCooperative || player == 1 || theTLUnitManager == nullptr)
        return;
    for (int other = 0; other < PLAYER_SLOTS; ++other)
        theTLUnitManager->unselectUnitFromNet(other, unit.getNameRef());
}

void TacticLevelModule::returnToOverviewWhereCameraStands()
{
    if (mCCM == nullptr || mDeactivated)
        return;
    const TLCameraController* active = mCCM->getActiveController();
    const Ogre::Camera* camera = active != nullptr ? active->getCamera() : mCamera;
    const Ogre::Vector3 position = camera != nullptr ? camera->getDerivedPosition() : Ogre::Vector3::ZERO;
    keepCursorAfterMessageBox();
    mCCM->activate(OVERVIEW);
    if (TLGodViewCameraController* overview = getOverviewCamera())
        overview->setPosition(position);
}

void TacticLevelModule::releaseUnitOutsideBattleZone()
{
    const TLUnit* unit = getLocalPlayerUnit();
    if (unit == nullptr)
    {
        mBattleZoneReleasedUnit = nullptr;
        return;
    }
    if (mIsInterfaceDisabledByScript || mDebugControlUnits || !isOutsideBattleArea(unit->getPosition()))
        return;
    // The click runs some cycles later in a network battle: one per unit.
    if (unit == mBattleZoneReleasedUnit)
        return;
    mBattleZoneReleasedUnit = unit;
    sendDirectControlRelease(mMyPlayerNum);
    showText("IDS_CANNOT_LEAVE_BATTLEZONE", -1);
}

void TacticLevelModule::releaseDirectControlAtEnd()
{
    if (getActiveCameraControllerName() != TLPlaneCameraController::NAME)
        return;
    for (int player = -1; player < PLAYER_SLOTS; ++player)
        if (TLUnit* unit = getPlayerUnit(player))
            sendUnitDirectControlClick(player, unit);
}
