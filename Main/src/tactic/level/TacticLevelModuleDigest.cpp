// The battle digest: what two machines of one battle must agree on, written
// so that the first line where two digests part names the unit that split.

#include "BattlePlacer.h"
#include "QMCC.h"
#include "TLAirstripUnit.h"
#include "TLPlaneCameraController.h"
#include "TLShipCameraController.h"
#include "TLTorpedoUnit.h"
#include "TLPlaneUnitData.h"
#include "TLStaticObjectManager.h"
#include "TLUnit.h"
#include "TLUnitDigest.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"
#include "TacticLevelModule.h"

#include "OgreExt/Math.h"

#include <cstdint>
#include <sstream>

namespace
{
// Every player's selection, one line each: the orders of the interface go
// to whatever is selected, so a selection that differs splits the next order.
void digestSelections(std::ostringstream& out, TLUnitManager& units)
{
    for (std::int32_t player = 0; player < TLUnitManager::PLAYER_SLOTS; ++player)
    {
        out << "selection " << player;
        for (const auto& [name, unit] : units.getSelection(player).getMembers())
            out << ' ' << name;
        out << '\n';
    }
}
}

namespace
{
// The seats of the plane and the ship cameras: a unit under direct control
// is steered by its player's commands, so a seat that differs splits the
// next command.
void digestCameraSeats(std::ostringstream& out)
{
    const TLPlaneCameraController* planes = TLPlaneCameraController::registered();
    const TLShipCameraController* ships = TLShipCameraController::registered();
    out << "seats";
    for (int slot = 0; slot <= 8; ++slot)
    {
        const TLUnit* plane = planes != nullptr ? planes->getUnitOfPlayer(slot) : nullptr;
        const TLUnit* ship = ships != nullptr ? ships->getUnitOfPlayer(slot) : nullptr;
        out << ' ' << (plane != nullptr ? plane->Name : std::string("-")) << '/'
            << (ship != nullptr ? ship->Name : std::string("-"));
    }
    out << '\n';
}

// An airfield's aircraft and the order they take off in decide which
// aircraft the next launch and landing move.
void digestAirfield(std::ostringstream& out, const TLAirstripUnit& strip)
{
    out << "airfield " << strip.Name;
    for (const auto& [name, record] : strip.ControlledUnits)
        out << ' ' << name << ':' << record->UnitState << ':' << record->CurrentLandingRing;
    out << " queue";
    for (const std::string& name : strip.TakeOffQueue)
        out << ' ' << name;
    out << " catapult";
    for (const std::string& name : strip.CatapultUnits)
        out << ' ' << name;
    out << ' ' << strip.TimeFromLastTakeOff << ' ' << strip.AutotakeoffEnabled << '\n';
}

void digestTorpedo(std::ostringstream& out, const TLTorpedoUnit& torpedo)
{
    const TLUnit* fuze = torpedo.FuzeTarget.get();
    const TLUnit* current = torpedo.CurrentTarget.get();
    out << "torpedo " << torpedo.Name << ' ' << (fuze != nullptr ? fuze->Name : std::string("-")) << ' '
        << (current != nullptr ? current->Name : std::string("-")) << '\n';
}

// What the flight model carries from one step to the next, bit for bit.
void digestFlight(std::ostringstream& out, const TLUnit& plane, const TLPlaneUnitData& data)
{
    const TLPlaneUnitData::RigidBodyState& body = data.rigidBody;
    out << "flight " << plane.Name << ' ';
    for (const float value : {data.elevators, data.ailerons, data.rudders, data.flaps, body.speed, body.thrust,
                              body.throttle, body.previousSpeedDerivative, data.currentSpeed, data.sinkRate})
        writeDigestFloat(out, value);
    for (const Ogre::Vector3* v : {&body.angularVelocity, &body.velocity, &body.bodyVelocity,
                                   &body.previousAcceleration, &body.previousVelocity,
                                   &body.previousAngularAcceleration})
        for (const float value : {v->x, v->y, v->z})
            writeDigestFloat(out, value);
    const Ogre::Quaternion& q = body.previousOrientationDerivative;
    for (const float value : {q.w, q.x, q.y, q.z})
        writeDigestFloat(out, value);
    out << '\n';
}

// The state the carriers, airfields, torpedoes and aircraft keep beside
// their units' lines.
void digestAirAndUnderwater(std::ostringstream& out, const TLUnitManager& units)
{
    digestCameraSeats(out);
    for (const TLUnit* unit : units.getUnitsInNameOrder())
    {
        if (const auto* strip = dynamic_cast<const TLAirstripUnit*>(unit))
            digestAirfield(out, *strip);
        else if (const auto* torpedo = dynamic_cast<const TLTorpedoUnit*>(unit))
            digestTorpedo(out, *torpedo);
        if (const TLPlaneUnitData* data = unit->getPlaneData())
            digestFlight(out, *unit, *data);
    }
}
}

std::string TacticLevelModule::battleDigest() const
{
    std::ostringstream out;
    if (mUnitManager != nullptr)
    {
        for (const auto& [name, unit] : mUnitManager->getUnits())
            writeUnitDigest(out, name, *unit);
        digestSelections(out, *mUnitManager);
        digestAirAndUnderwater(out, *mUnitManager);
    }
    if (theTLStaticObjectManager != nullptr)
        theTLStaticObjectManager->writeDigest(out);
    if (mBattlePlacer)
        mBattlePlacer->writeDigest(out);
    int uniqueNames = 0;
    QMCC::makeUniqueName(QMCC::NEXT_NAME, true, &uniqueNames);
    // The counters on one last line: a caller can cut the units' lines off
    // at the last line break.
    out << getGameFramesCount() << ' ' << getOnFrameStartedCount() << ' ' << OgreExt::Math::GetRandomPos() << ' '
        << uniqueNames << ' ' << TLPlaneUnitData::getRackRotation();
    return out.str();
}
