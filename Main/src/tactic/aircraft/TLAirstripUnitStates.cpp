// What befalls an aircraft as the airfield moves it from one state to the
// next: the approach and climb-out, the rings, the roll-out, parking and
// the start of its take-off.

#include "AIOrder.h"
#include "AIOrdersQueue.h"
#include "ScriptContext.h"
#include "TLAirUnit.h"
#include "TLAirstripUnit.h"
#include "TLPlaneUnitData.h"
#include "TLUnitControllerManager.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitMovableComponentManager.h"

#include <OgreSceneNode.h>

#include <algorithm>

namespace
{
constexpr float CLIMB_OUT_AHEAD = 100.0f;
constexpr float CLIMB_OUT_RISE = 150.0f;
constexpr std::int32_t CLIMB_OUT_SAFE_STEPS = 150;
// Rings before the last that a computer aircraft flies under the
// airfield's hand alone.
constexpr std::int32_t GUIDED_RINGS = 3;
const char* const WHEELS = "wheels";

// The deck's own landing order steers the aircraft while it still has more
// than its last command to run; the airfield keeps its hands off.
bool isLandingByOrder(const TLUnit& plane)
{
    const AIOrdersQueue* queue = plane.getOrdersQueue();
    const AIOrder* front = queue != nullptr ? queue->getFront() : nullptr;
    return front != nullptr && front->getName() == "AIOLandCarrier" && front->getCommands().getSize() > 1;
}

void setWheels(TLUnit& plane, bool target, float state)
{
    TLUnitMovableComponentManager* parts = plane.MovableComponents;
    if (parts == nullptr)
        return;
    if (target)
        parts->setTargetState(WHEELS, state);
    else
        parts->setCurrentState(WHEELS, state);
}

TLUnitController* airstripController()
{
    return theTLUnitControllerManager != nullptr ? theTLUnitControllerManager->getController("Airstrip").get()
                                                 : nullptr;
}

void runScript(const std::string& function)
{
    const TLUnitHost* host = TLUnitHost::get();
    ScriptContext* context = host != nullptr ? host->getScriptContext() : nullptr;
    if (context == nullptr)
        return;
    const LuaObject called = context->getGlobal(function);
    if (called.isFunction())
        context->callFunction(called);
}
} // namespace

void TLAirstripUnit::setPlaneState(TLAirstripPlaneRecord& record, std::int32_t state)
{
    TLUnit* plane = findPlane(record.Name);
    if (plane == nullptr || isLandingByOrder(*plane))
        return;
    const std::int32_t previous = record.UnitState;
    switch (state)
    {
    case 0:
        startApproach(record, *plane, previous == 4 || (previous == 1 && !isPlayerFlown(*plane)));
        break;
    case 1:
        ++record.CurrentLandingRing;
        if (!isPlayerFlown(*plane)
            && record.CurrentLandingRing >= static_cast<std::int32_t>(LandingRings.size()) - GUIDED_RINGS)
            theTLUnitManager->removeActiveUnit(plane);
        break;
    case 2:
        startRollOut(record, *plane);
        break;
    case 3:
        park(*plane);
        break;
    case 4:
        startTakeOff(*plane);
        break;
    default:
        break;
    }
    record.UnitState = state;
}

void TLAirstripUnit::startApproach(TLAirstripPlaneRecord& record, TLUnit& plane, bool climbOut)
{
    record.CurrentLandingRing = 0;
    if (!isPlayerFlown(plane))
        setWheels(plane, true, 0.0f);
    if (!climbOut)
        return;
    plane.setController(nullptr);
    plane.Flags |= UF_SELECTABLE;
    plane.resetFlags(UF_INACTIVE);
    if (plane.isDead())
        return;
    if (auto* air = dynamic_cast<TLAirUnit*>(&plane))
    {
        air->MyAirstripUnitName = Name;
        air->TimeToSetIntersectionUnit = CLIMB_OUT_SAFE_STEPS;
    }
    const Ogre::Vector3 ahead = worldOrientation() * Ogre::Vector3::UNIT_X;
    const Ogre::Vector3 to = plane.getPosition() + ahead * CLIMB_OUT_AHEAD + Ogre::Vector3(0, CLIMB_OUT_RISE, 0);
    plane.moveTo(to.x, to.y, to.z, 0, 0);
}

void TLAirstripUnit::startRollOut(TLAirstripPlaneRecord& record, TLUnit& plane)
{
    // Asked before the strip's controller takes over: the pilot's controller
    // clears the flag as it lets go.
    const bool playerFlown = isPlayerFlown(plane);
    plane.unselectEverywhere();
    plane.setController(airstripController());
    plane.Flags &= ~UF_SELECTABLE;
    record.PosOnStrip = LandingPoint;
    if (playerFlown)
    {
        // The pilot's camera lets go of the aircraft here once cameras are
        // found by name.
        theTLUnitManager->removeActiveUnit(&plane);
        if (!ScriptOnLandingUser.empty())
            runScript(ScriptOnLandingUser);
    }
    setWheels(plane, false, 1.0f);
}

void TLAirstripUnit::park(TLUnit& plane)
{
    auto* air = dynamic_cast<TLAirUnit*>(&plane);
    if (air != nullptr)
        air->LandingStatus = 0;
    plane.unselectEverywhere();
    theTLUnitManager->removeActiveUnit(&plane);
    plane.Flags &= ~UF_SELECTABLE;
    plane.setFlags(UF_INACTIVE);
    const bool waiting = std::find(CatapultUnits.begin(), CatapultUnits.end(), plane.Name) != CatapultUnits.end();
    // A catapult's own aircraft stands on it in sight.
    if (AirStripType != AS_CATAPULT || waiting)
    {
        plane.hide(1);
        plane.setVisible(false);
    }
    refuelAndRearm(plane);
    if (air != nullptr)
        air->stopEngineSound();
    theTLUnitManager->onSelectionChanged();
}

void TLAirstripUnit::startTakeOff(TLUnit& plane)
{
    TakeOffQueue.push_back(plane.Name);
    setWheels(plane, false, 1.0f);
    if (TLPlaneUnitData* data = plane.getPlaneData())
        data->wheels = 0.0f;
    if (auto* air = dynamic_cast<TLAirUnit*>(&plane))
        air->playEngineSoundAt(getWorldPosition());
}
