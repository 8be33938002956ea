#pragma once

// A player's hands on the stick of the aircraft he flies, as the tests play
// them: the battle's one "PlayerPlane" and the stick that holds a height.

#include "TLAirUnit.h"
#include "TLPlayerPlaneController.h"
#include "TLUnit.h"
#include "TLUnitControllerManager.h"
#include "TLUnitManager.h"
#include "TacticLevelModule.h"

#include <algorithm>
#include <string>

namespace pilot_hands
{
// The battle's player-plane controller; null without a battle.
inline TLPlayerPlaneController* battlePilot()
{
    if (theTLUnitControllerManager == nullptr)
        return nullptr;
    return dynamic_cast<TLPlayerPlaneController*>(
        theTLUnitControllerManager->getController(TLPlayerPlaneController::NAME).get());
}

// The battle's aircraft of `name`, now flown by the player; null without
// the aircraft or the battle's player-plane controller.
inline TLAirUnit* flyAircraft(TacticLevelModule& level, const std::string& name)
{
    auto* aircraft = dynamic_cast<TLAirUnit*>(level.getUnitManager()->getUnit(name).get());
    TLPlayerPlaneController* pilot = battlePilot();
    if (aircraft == nullptr || pilot == nullptr)
        return nullptr;
    aircraft->setController(pilot);
    return aircraft;
}

// The stick a pilot holding `height` gives from the aircraft's height and
// climb; pushed forward (positive) it lowers the nose.  What the battle does
// to the aircraft changes it, so a battle that flew the aircraft otherwise
// would send other commands.
inline float stickFor(const TLUnit& aircraft, float height)
{
    const float push = 0.004f * (aircraft.getPosition().y - height) + 0.02f * aircraft.Speed.y;
    return std::max(-0.3f, std::min(0.3f, push));
}
} // namespace pilot_hands
