// A ship's node of a saved battle: the tactical unit's record in "TLUnit",
// the ship's own keys beside it, its burning fires, and the units it
// attacks alone or escorts found again by name once every unit exists.
// A saved battle is outside input: whatever the node holds, the load goes
// on with the defaults and says what it skipped.

#include "TLShip.h"

#include "OgreExt/ParticleSystems.h"
#include "SavedKeys.h"
#include "TLUnitManager.h"

#include <algorithm>

namespace
{
const char* const SHIP_SAVE = "TLShip::save";
const char* const SHIP_LOAD = "TLShip::load";
const char* const SHIP_LINKS = "TLShip::resolveUnitLinks";

// The smoke effects a fire may burn with; nothing else is lit from a save.
bool isFireSmoke(const std::string& smoke)
{
    return smoke == "component_smoke1" || smoke == "component_smoke2" || smoke == "component_smoke3";
}

// A named unit of the battle that still lives, or null.
TLUnit* livingUnit(const std::string& name)
{
    if (name.empty() || theTLUnitManager == nullptr)
        return nullptr;
    TLUnit* unit = theTLUnitManager->getUnit(name).get();
    return unit != nullptr && !unit->isDead() ? unit : nullptr;
}
}

bool TLShip::save(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    if (!TLUnit::save(boundObjectChild(node, "TLUnit", SHIP_SAVE)))
        return false;
    if (mEnemyTargetForOnlyAttack != nullptr)
        getEnemyTargetForOnlyAttack();
    serialize(node, SERIALIZE_SAVE);
    saveFires(node);
    return true;
}

bool TLShip::load(const ObjectAttributeRef& node)
{
    ObjectAttributeRef source = node;
    if (!source)
    {
        logError(SHIP_LOAD, "ship '" + Name + "' was given no node; it loads as empty");
        source = makeObjectAttribute();
    }
    if (!TLUnit::load(boundObjectChild(source, "TLUnit", SHIP_LOAD)))
        return false;
    mEnemyTargetForOnlyAttack = nullptr;
    serialize(source, SERIALIZE_LOAD);
    loadFires(source);
    return true;
}

bool TLShip::resolveUnitLinks()
{
    if (!TLUnit::resolveUnitLinks())
        return false;
    // The order may have been carried out while the battle was saved: a
    // target gone or sunk is forgotten without a word.
    mEnemyTargetForOnlyAttack = livingUnit(EnemyTargetForOnlyAttack);
    if (mEnemyTargetForOnlyAttack == nullptr)
        EnemyTargetForOnlyAttack.clear();
    if (!FollowUnitName.empty() && (theTLUnitManager == nullptr || !theTLUnitManager->getUnit(FollowUnitName)))
    {
        logWarning(SHIP_LINKS, "ship '" + Name + "': the escorted unit '" + FollowUnitName + "' is gone");
        FollowUnitName.clear();
    }
    return true;
}

void TLShip::serialize(const ObjectAttributeRef& node, int mode)
{
    if (!node)
        return;
    const bool load = mode == SERIALIZE_LOAD;
    const SavedKeys keys(node, load, SHIP_SAVE, SHIP_LOAD);
    serializeMotionKeys(keys);
    serializeWaveKeys(keys);
    serializeStateKeys(keys);
    if (load)
        checkLoadedKeys();
}

// The keys keep the order a saved node lists them in: these three parts
// are one table cut where it changes theme.
void TLShip::serializeMotionKeys(const SavedKeys& keys)
{
    keys.whole("WaitCount", WaitCount);
    keys.real("AAVitality", AAVitality);
    keys.real("AAVitalityMax", AAVitalityMax);
    keys.real("FireRisk", FireRisk);
    keys.real("SideArmor", SideArmor);
    keys.real("TopArmor", TopArmor);
    keys.flag("NoDecAAVitalityNow", NoDecAAVitalityNow);
    keys.real("OrientationAngle", OrientationAngle);
    keys.real("RotateAngle", RotateAngle);
    keys.real("CurSpeed", CurSpeed);
    keys.real("SpeedMultiplierByHealthAndProf", SpeedMultiplierByHealthAndProf);
    keys.real("MaxSpeed", MaxSpeed);
    keys.vector("Pos", BasePos);
    keys.vectors("CurTargetPoints", CurTargetPoints);
    keys.flag("IsNotMoving", IsNotMoving);
    keys.flag("IsRotatingAndNotMoving", IsRotatingAndNotMoving);
    keys.vectors("GlobalTargetPos", GlobalTargetPos);
}

void TLShip::serializeWaveKeys(const SavedKeys& keys)
{
    keys.real("ShipWaveXAngle", ShipWaveXAngle);
    keys.real("DeadShipWaveXAngle", DeadShipWaveXAngle);
    keys.real("ShipWaveZAngle", ShipWaveZAngle);
    keys.real("ShipWaveDY", ShipWaveDY);
    keys.real("MaxUnderWater", MaxUnderWater);
    keys.real("MaximumDAngle", MaximumDAngle);
    keys.real("MaximumDZAngle", MaximumDZAngle);
    keys.flag("ShipWaveDYToUp", ShipWaveDYToUp);
    keys.flag("ShipWaveXAngleMinus", ShipWaveXAngleMinus);
    keys.flag("ShipWaveZAngleMinus", ShipWaveZAngleMinus);
    keys.whole("DeadType", DeadType);
    keys.flag("IsSubmarine", IsSubmarine);
    keys.real("SubmarineUnderWaterY", SubmarineUnderWaterY);
    keys.real("SubmarineUnderWaterHydrogenPercent", SubmarineUnderWaterHydrogenPercent);
    keys.flag("IsSnorkel", IsSnorkel);
}

void TLShip::serializeStateKeys(const SavedKeys& keys)
{
    keys.vectors("ConcretePathPoints", ConcretePathPoints);
    keys.flag("ConcretePathPointsCicled", ConcretePathPointsCicled);
    keys.whole("ConcretePathPointsCurPoint", ConcretePathPointsCurPoint);
    keys.whole("MaxFireCount", MaxFireCount);
    keys.whole("SubmarineStatus", SubmarineStatus);
    keys.real("CurrentNeededYForSubmarine", CurrentNeededYForSubmarine);
    keys.flag("StayByUnAccessiblePos", StayByUnAccessiblePos);
    keys.whole("BlockedValue", BlockedValue);
    keys.flag("IsNowCombatManeur", IsNowCombatManeur);
    keys.whole("AACount", AACount);
    keys.real("AANeedDamage", AANeedDamage);
    keys.flag("IsMoveBack", IsMoveBack);
    keys.text("EnemyTargetForOnlyAttack", EnemyTargetForOnlyAttack);
    // Without these an escort forgets its charge and a sinking ship its
    // cause after a load.
    keys.text("FollowUnitName", FollowUnitName);
    keys.flag("TorpedoDamage", mTorpedoDamage);
}

// Values the ship's steps index with or count fires by: below zero they
// would read before a list or make a negative number of fires.
void TLShip::checkLoadedKeys()
{
    if (ConcretePathPointsCurPoint < 0)
    {
        logWarning(SHIP_LOAD, "ship '" + Name + "': 'ConcretePathPointsCurPoint' "
                                  + std::to_string(ConcretePathPointsCurPoint) + " is before the route; read as 0");
        ConcretePathPointsCurPoint = 0;
    }
    if (MaxFireCount < 0)
    {
        logWarning(SHIP_LOAD, "ship '" + Name + "': 'MaxFireCount' " + std::to_string(MaxFireCount)
                                  + " is below none; read as 0");
        MaxFireCount = 0;
    }
}

// Each fire's port and smoke, in list order: a loaded ship lights none
// again, so it draws nothing for them and keeps step with the unsaved one.
void TLShip::saveFires(const ObjectAttributeRef& node) const
{
    const SavedKeys keys(node, false, SHIP_SAVE, SHIP_LOAD);
    const std::pair<const char*, const std::vector<Fire>*> lists[] = {{"Fires", &mFires},
                                                                      {"DrowningFires", &mDrowningFires}};
    for (const auto& list : lists)
    {
        const ObjectAttributeRef saved = keys.replaceList(list.first);
        for (std::size_t i = 0; i < list.second->size(); ++i)
        {
            const Fire& fire = (*list.second)[i];
            const ObjectAttributeRef entry(saved->createChild(ATTR_OBJECT, SavedKeys::indexName(i)));
            writeChildValue<IntegerAttribute>(entry, "Port", static_cast<std::int32_t>(fire.PortIndex));
            writeChildValue<StringAttribute>(entry, "Smoke", fire.Smoke);
        }
    }
}

void TLShip::putOutAllFires()
{
    for (const std::vector<Fire>* list : {&mFires, &mDrowningFires})
        for (const Fire& fire : *list)
            detachFireEffect(fire);
    mFires.clear();
    mDrowningFires.clear();
}

void TLShip::loadFires(const ObjectAttributeRef& node)
{
    putOutAllFires();
    gatherFirePorts();
    loadFireList(node, "Fires", false);
    loadFireList(node, "DrowningFires", true);
    updateBurnSound(!mFires.empty());
}

// A fire on no port of the hull, or with a smoke no fire makes, is left
// out with a warning.
void TLShip::loadFireList(const ObjectAttributeRef& node, const char* key, bool drowning)
{
    const ObjectAttributeRef saved = objectChild(node, key, false, SHIP_LOAD);
    const std::size_t count = saved ? saved->childCount() : 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::string index = SavedKeys::indexName(i);
        const ObjectAttributeRef entry = objectChild(saved, index, false, SHIP_LOAD);
        const std::int32_t port =
            entry ? readChildValue<IntegerAttribute>(entry, "Port", -1, false, SHIP_LOAD) : -1;
        const std::string smoke =
            entry ? readChildValue<StringAttribute>(entry, "Smoke", std::string(), false, SHIP_LOAD) : std::string();
        if (port < 0 || static_cast<std::size_t>(port) >= mFirePorts.size() || !isFireSmoke(smoke))
        {
            logWarning(SHIP_LOAD, "ship '" + Name + "': '" + key + "' entry " + index
                                      + " names no fire port and smoke of the ship; left out");
            continue;
        }
        kindleFire(static_cast<std::size_t>(port), smoke);
        if (!drowning)
            continue;
        // A drowned fire only lets its smoke clear; with effects off it is gone.
        const Fire fire = mFires.back();
        mFires.pop_back();
        if (fire.System == nullptr)
            continue;
        OgreExt::ParticleSystems::setEnabled(fire.System, false);
        mDrowningFires.push_back(fire);
    }
}
