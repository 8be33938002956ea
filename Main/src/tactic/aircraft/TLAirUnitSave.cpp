// An aircraft's node of a saved battle: the tactical unit's record in
// "TLUnit", the aircraft's own keys beside it, its route and the unit its
// missiles are aimed at; and what the flight step carries from one step to
// the next, so that a loaded aircraft flies on as if never saved.  A saved
// battle is outside input: whatever the node holds, the load goes on with
// the defaults and says what it skipped.

#include "TLAirUnit.h"

#include "SavedKeys.h"
#include "TLPlaneUnitData.h"
#include "TLUnitManager.h"

#include <array>
#include <cfloat>
#include <cmath>

namespace
{
const char* const AIR_SAVE = "TLAirUnit::save";
const char* const AIR_LOAD = "TLAirUnit::load";
const char* const AIR_LINKS = "TLAirUnit::resolveUnitLinks";

// The painted number's digits run from 0 to 9.
bool isDigit(std::int32_t value) { return value >= 0 && value <= 9; }
}

bool TLAirUnit::save(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    if (!TLUnit::save(boundObjectChild(node, "TLUnit", AIR_SAVE)))
        return false;
    serialize(node, SERIALIZE_SAVE);
    const SavedKeys keys(node, false, AIR_SAVE, AIR_LOAD);
    keys.vectors("ConcretePathPoints", ConcretePathPoints);
    writeChildValue<StringAttribute>(node, "AimedUnit", AimedUnit != nullptr ? AimedUnit->getName() : std::string());
    saveOwnState(node);
    return true;
}

bool TLAirUnit::load(const ObjectAttributeRef& node)
{
    AimedUnitName.clear();
    AimedUnit = nullptr;
    const ObjectAttributeRef unitNode = savedUnitRecord(node, AIR_LOAD, "aircraft '" + Name + "'");
    // The parts the aircraft had lost name some of its made parts, which
    // the unit's own node renames before they are taken off again.
    LostPartNamesToTake = readLostPartNames(node);
    const bool loaded = unitNode && TLUnit::load(unitNode);
    LostPartNamesToTake.clear();
    if (!loaded)
        return false;
    serialize(node, SERIALIZE_LOAD);
    const SavedKeys keys(node, true, AIR_SAVE, AIR_LOAD);
    keys.vectors("ConcretePathPoints", ConcretePathPoints);
    // Read back so that missiles locked on a target keep their lock.
    AimedUnitName = readChildValue<StringAttribute>(node, "AimedUnit", std::string(), false, AIR_LOAD);
    loadOwnState(node);
    return true;
}

bool TLAirUnit::resolveUnitLinks()
{
    if (!TLUnit::resolveUnitLinks())
        return false;
    AimedUnit = nullptr;
    if (AimedUnitName.empty())
        return true;
    TLUnit* aimed = theTLUnitManager != nullptr ? theTLUnitManager->getUnit(AimedUnitName).get() : nullptr;
    if (aimed == this)
        aimed = nullptr;
    if (aimed == nullptr)
    {
        logWarning(AIR_LINKS, "aircraft '" + Name + "': the aimed unit '" + AimedUnitName + "' is gone");
        AimedUnitName.clear();
        return true;
    }
    AimedUnit = aimed;
    return true;
}

void TLAirUnit::serialize(const ObjectAttributeRef& node, int mode)
{
    if (!node)
        return;
    const bool load = mode == SERIALIZE_LOAD;
    const SavedKeys keys(node, load, AIR_SAVE, AIR_LOAD);
    serializeFlightKeys(keys);
    serializeStateKeys(keys);
    serializeWeaponKeys(keys);
    if (load)
        checkLoadedKeys();
}

// The keys keep the order a saved node lists them in: these three parts
// are one table cut where it changes theme.
void TLAirUnit::serializeFlightKeys(const SavedKeys& keys)
{
    keys.flag("IsCheckingHeight", IsCheckingHeight);
    keys.whole("AirMode", AirMode);
    keys.whole("TimeToSetIntersectionUnit", TimeToSetIntersectionUnit);
    keys.flag("IsAutolandingEnabled", IsAutolandingEnabled);
    keys.flag("IsKamikadzeEnabled", IsKamikadzeEnabled);
    keys.flag("ConcretePathPointsCicled", ConcretePathPointsCicled);
    keys.whole("ConcretePathPointsCurPoint", ConcretePathPointsCurPoint);
    keys.flag("FirstEntry", FirstEntry);
    keys.whole("Basing", Basing);
    keys.text("GroupLeaderName", GroupLeaderName);
    keys.vector("GroupLeaderPos", GroupLeaderPos);
    keys.real("VerticalManeurDPos", VerticalManeurDPos);
    keys.whole("TimeFromLastVerticalManeur", TimeFromLastVerticalManeur);
    keys.real("SpeedBeforeVerticalManeurBegin", SpeedBeforeVerticalManeurBegin);
}

void TLAirUnit::serializeStateKeys(const SavedKeys& keys)
{
    keys.whole("LandingStatus", LandingStatus);
    keys.whole("NumPointInAirstrip", NumPointInAirstrip);
    keys.text("AirstripName", AirstripName);
    keys.vector("TargetPos", TargetPos);
    keys.vector("Position", Position);
    keys.vector("WaitHere", WaitHere);
    keys.flag("WaitHereFlag", WaitHereFlag);
    keys.whole("WaitCountNoSelectNewPoint", WaitCountNoSelectNewPoint);
    keys.flag("IsNowFire", IsNowFire);
    keys.whole("MoveDirectThisTime", MoveDirectThisTime);
    keys.whole("NonIntersectionTime", NonIntersectionTime);
    keys.text("MyAirstripUnitName", MyAirstripUnitName);
    keys.real("FlyingHeightMin", FlyingHeightMin);
    keys.real("FlyingHeightMax", FlyingHeightMax);
}

void TLAirUnit::serializeWeaponKeys(const SavedKeys& keys)
{
    keys.flag("IsBombsVisible", IsBombsVisible);
    keys.flag("DropBombFromBay", DropBombFromBay);
    keys.flag("DropBombFromRack", DropBombFromRack);
    keys.real("MaxSpeed", MaxSpeed);
    keys.real("MinSpeed", MinSpeed);
    keys.real("MaxWeight", MaxWeight);
    keys.real("MinWeight", MinWeight);
    keys.real("AvWeight", AvWeight);
    keys.whole("FireToMeModeLastCount", FireToMeModeLastCount);
    keys.real("ThrowBombRadius", ThrowBombRadius);
    keys.real("ThrowBombHeight", ThrowBombHeight);
    keys.whole("TimeToReloadAARocket", TimeToReloadAARocket);
    keys.flag("BaysPermanentState", BaysPermanentState);
}

// The route is indexed by its current point: one before the route would
// read before the list.
void TLAirUnit::checkLoadedKeys()
{
    if (ConcretePathPointsCurPoint < 0)
    {
        logWarning(AIR_LOAD, "aircraft '" + Name + "': 'ConcretePathPointsCurPoint' "
                                 + std::to_string(ConcretePathPointsCurPoint) + " is before the route; read as 0");
        ConcretePathPointsCurPoint = 0;
    }
}

// What the step reads beyond the aircraft's table of keys: without them a
// loaded aircraft would take its own steering for a command, release a
// bomb a test late, wear another number, and fly on from rest.
void TLAirUnit::saveOwnState(const ObjectAttributeRef& node)
{
    const SavedKeys keys(node, false, AIR_SAVE, AIR_LOAD);
    keys.vector("LastSteeringPoint", LastSteeringPoint);
    writeChildValue<FloatAttribute>(node, "LastReleaseDistanceSq", LastReleaseDistanceSq);
    const ObjectAttributeRef digits = keys.replaceList("MarkingDigits");
    for (std::size_t i = 0; i < MarkingDigits.size(); ++i)
        writeChildValue<IntegerAttribute>(digits, SavedKeys::indexName(i), MarkingDigits[i]);
    node->removeChild("FlightData");
    if (PlaneData != nullptr)
        PlaneData->save(ObjectAttributeRef(node->createChild(ATTR_OBJECT, "FlightData")));
    saveLostParts(node);
}

void TLAirUnit::loadOwnState(const ObjectAttributeRef& node)
{
    const SavedKeys keys(node, true, AIR_SAVE, AIR_LOAD);
    keys.vector("LastSteeringPoint", LastSteeringPoint);
    const double release = readChildValue<FloatAttribute>(node, "LastReleaseDistanceSq", 0.0, false, AIR_LOAD);
    LastReleaseDistanceSq = std::isfinite(release) && release >= 0.0 && release <= FLT_MAX
                                ? static_cast<float>(release)
                                : 0.0f;
    const ObjectAttributeRef digits = objectChild(node, "MarkingDigits", false, AIR_LOAD);
    if (digits)
    {
        std::array<std::int32_t, 2> read{};
        for (std::size_t i = 0; i < read.size(); ++i)
            read[i] = readChildValue<IntegerAttribute>(digits, SavedKeys::indexName(i), -1, false, AIR_LOAD);
        if (isDigit(read[0]) && isDigit(read[1]))
            MarkingDigits = read;
        else
            logWarning(AIR_LOAD, "aircraft '" + Name + "': 'MarkingDigits' is no number of two digits; it keeps its own");
    }
    loadLostParts(node);
    const ObjectAttributeRef flight = objectChild(node, "FlightData", false, AIR_LOAD);
    if (!flight)
        return;
    if (PlaneData == nullptr)
        logWarning(AIR_LOAD, "aircraft '" + Name + "' has no flight data to take the saved 'FlightData'; left unread");
    else
        PlaneData->restore(flight);
}
