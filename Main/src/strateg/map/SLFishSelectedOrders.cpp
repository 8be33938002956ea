// The orders a right click gives the selected formations.

#include "SLFishSelectedState.h"

#include "GoToBaseAction.h"
#include "GoToPointAction.h"
#include "SLBattleFish.h"
#include "SLFormation.h"
#include "SLFormationFish.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMapOrders.h"
#include "SLMapSelect.h"
#include "SLRoute.h"
#include "SLStrategMap.h"

#include <memory>

namespace
{
// The relationship of two players that join rather than fight.
const std::uint8_t JOINING_RELATIONSHIP = 1;

Ogre::Vector2 positionOf(const SLFormation& formation)
{
    return Ogre::Vector2(formation.getPosX(), formation.getPosY());
}

// With Shift held the queued orders stay, and the new one is a further leg of the route.
void stopUnlessRouting(SLFormation& formation, bool routeMode)
{
    if (!routeMode)
        formation.stop();
}

// Without the main AI the relationship counts as 0, which leads to the attack branch. When attacks
// are switched off and the two do not join, no order is given and no sound is played.
void orderAgainstFormation(SLFormation& actor, SLFormation& target)
{
    const std::uint8_t relationship =
        theSLMainAI != nullptr ? theSLMainAI->getRelationship(actor.getPlayerId(), target.getPlayerId()) : 0;
    if (relationship == JOINING_RELATIONSHIP)
    {
        SLMapOrders::get()->joinFormation(actor, target);
        SLMapSelect::playSound("SendTo");
    }
    else if (SLLevelHost::get()->isAttackEnabled())
    {
        SLMapOrders::get()->attackFormation(actor, target);
        SLMapSelect::playSound("Attack");
    }
}
}

// Picks the target in a fixed order: a marker under the cursor, then a base, then the bare ground.
// getFormation() is null while several formations are selected; the checks for taking orders, for
// the formation's own marker and for reach are then skipped, and the order goes to the whole
// selection.
SLMapState* SLFishSelectedState::onRightRelease(float cx, float cy)
{
    SLFormation* formation = getFormation();
    if (theSLStrategMap == nullptr || (formation != nullptr && !formation->canTakeOrders()))
        return nullptr;
    SLLevelHost::get()->hideOverlay("SL/PopupMenu");
    const bool leftControl = SLMapSelect::isLeftControlDown();
    // Left Control makes the click pass over markers, so that a base or the ground beneath one can
    // be the target.
    const std::int32_t fishId = leftControl ? -1 : theSLStrategMap->getFishIdAt(cx, cy);
    // A click on the selected formation's own marker opens its popup by entering this state anew
    // in POPUP mode.
    if (formation != nullptr && fishId != -1 && fishId == formation->getFishId()
        && formation->getPlayerId() == SLMapSelect::localPlayerId())
        return new SLFishSelectedState(fishId, POPUP, true);
    const bool routeMode = SLMapSelect::isShiftDown();
    const Ogre::Vector2 point = SLMapSelect::groundPointAt(cx, cy);
    // Comes before the orders, so a plain click beyond the fuel range leaves the old ones
    // standing. With Shift the check itself may already have dropped them to begin a new route.
    if (formation != nullptr && isOutOfReach(*formation, point, routeMode))
        return nullptr;
    if (SLMapSelect::findFish(fishId) != nullptr)
        return orderAgainstMarker(fishId, routeMode);
    const std::int32_t baseId = theSLStrategMap->getBaseIdAt(cx, cy);
    if (baseId == -1)
        orderToPoint(point, routeMode);
    else
        orderToBase(baseId, routeMode);
    return nullptr;
}

// A route is built leg by leg: the first Shift click drops the old orders,
// each leg then starts where the queued ones end.
bool SLFishSelectedState::isOutOfReach(SLFormation& formation, const Ogre::Vector2& point, bool routeMode)
{
    if (!routeMode)
        return formation.getFuelRange() < SLStrategMap::distance2D(positionOf(formation), point);
    // True from the start and again after each previewed frame without Shift, so the next Shift
    // click begins a new route and the following ones extend it.
    if (mRouteBuilding)
    {
        formation.stop();
        formation.getRoute().clear();
        mRouteBuilding = false;
    }
    // The formation's own position is the start of the leg unless getLastGoalPosition() puts
    // another point in its place.
    Ogre::Vector2 from = positionOf(formation);
    formation.getLastGoalPosition(from);
    // The queued legs use up range as well. With a fuel range of 500 and a route of 300, a leg of
    // 150 makes 450 and is accepted; one of 250 makes 550 and is refused. An exact fit is
    // accepted.
    return formation.getFuelRange() < SLStrategMap::distance2D(from, point) + formation.getRoute().getLength();
}

// The marker must exist, which the caller has checked: `fish` is used without a test for null.
SLMapState* SLFishSelectedState::orderAgainstMarker(std::int32_t fishId, bool routeMode)
{
    const SLFish* fish = SLMapSelect::findFish(fishId);
    const bool formationMarker = fish->getKind() == SLFormationFish::KIND;
    SLFormation* target = SLMapSelect::formationOfFish(fishId);
    for (SLFormation* selected : theSLStrategMap->getSelectedFormations())
    {
        stopUnlessRouting(*selected, routeMode);
        if (formationMarker && target != nullptr)
        {
            // With several formations selected, a click on one of the player's own markers picks
            // that formation instead of giving an order. The loop has to end here, because the new
            // state's constructor empties the selection being walked.
            if (target->getPlayerId() == selected->getPlayerId() && getFormation() == nullptr)
                return new SLFishSelectedState(fishId, POPUP, true);
            orderAgainstFormation(*selected, *target);
        }
        else if (const auto* battle = dynamic_cast<const SLBattleFish*>(fish))
        {
            SLMapOrders::get()->goToBattle(*selected, battle->getBattleId());
            SLMapSelect::playSound("SendTo");
        }
        selected->showRoute();
    }
    return nullptr;
}

void SLFishSelectedState::orderToPoint(const Ogre::Vector2& point, bool routeMode)
{
    for (SLFormation* selected : theSLStrategMap->getSelectedFormations())
    {
        // Asked before the old orders are stopped: a formation that gets false here keeps them,
        // while the others still go.
        if (!selected->moveTo(point.x, point.y, true))
            continue;
        // The stop comes before the new action is added; the other way round it would hit the
        // order just given.
        stopUnlessRouting(*selected, routeMode);
        selected->addAction(std::make_unique<GoToPointAction>(selected, point, 1), false);
        SLMapSelect::playSound("SendTo");
        selected->showRoute();
        SLLevelHost::get()->setTutorialFlag("send_form_to_point", true);
    }
}

void SLFishSelectedState::orderToBase(std::int32_t baseId, bool routeMode)
{
    // Ownership is judged once, by the local player and not by each formation's player. A base of
    // any other owner is attacked, or, with attacks switched off, gets no order at all.
    const bool ownBase = SLMapSelect::baseOwner(baseId) == SLMapSelect::localPlayerId();
    for (SLFormation* selected : theSLStrategMap->getSelectedFormations())
    {
        stopUnlessRouting(*selected, routeMode);
        if (ownBase)
        {
            selected->addAction(std::make_unique<GoToBaseAction>(selected, baseId), false);
            SLMapSelect::playSound("SendTo");
        }
        else if (SLLevelHost::get()->isAttackEnabled())
        {
            SLMapOrders::get()->attackBase(*selected, baseId);
            SLMapSelect::playSound("Attack");
        }
        selected->showRoute();
    }
}
