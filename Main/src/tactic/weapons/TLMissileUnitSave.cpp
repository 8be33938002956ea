// A missile's node of a saved battle: the tactical unit's record in
// "TLUnit" and the missile's own keys beside it.  The turn it makes per step
// is not kept: the first step after a load makes it again.

#include "TLMissileUnit.h"

#include "Log.h"
#include "SavedKeys.h"

namespace
{
const char* const MISSILE_SAVE = "TLMissileUnit::save";
const char* const MISSILE_LOAD = "TLMissileUnit::load";
}

bool TLMissileUnit::save(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    if (!TLUnit::save(boundObjectChild(node, "TLUnit", MISSILE_SAVE)))
        return false;
    bindKeys(node, false);
    return true;
}

bool TLMissileUnit::load(const ObjectAttributeRef& node)
{
    if (!node)
    {
        logError(MISSILE_LOAD, "missile '" + Name + "' was given no node");
        return false;
    }
    if (!TLUnit::load(boundObjectChild(node, "TLUnit", MISSILE_LOAD)))
        return false;
    bindKeys(node, true);
    mTurnStale = true;
    return true;
}

bool TLMissileUnit::resolveUnitLinks() { return TLUnit::resolveUnitLinks(); }

void TLMissileUnit::bindKeys(const ObjectAttributeRef& node, bool load)
{
    const SavedKeys keys(node, load, MISSILE_SAVE, MISSILE_LOAD);
    keys.real("MissileSelfFlyRange", MissileSelfFlyRange);
    keys.whole("FlyNotIntersection", FlyNotIntersection);
    keys.flag("AAMissile", AAMissile);
    keys.whole("TimeToExlpo", TimeToExlpo);
    keys.text("AimType", AimType);
    keys.whole("DistExplo", DistExplo);
    keys.real("FuzeRadius", FuzeRadius);
    keys.real("Damage", Damage);
    keys.real("MaxDamage", MaxDamage);
    keys.real("CurrentSpeed", CurrentSpeed);
    keys.real("CoeffSpeed", CoeffSpeed);
    keys.vector("StartPoint", StartPoint);
    keys.real("DAngleRotate", DAngleRotate);
    keys.flag("OnDirectWay", OnDirectWay);
    keys.real("FlyToHeight", FlyToHeight);
    keys.real("FlyDirect", FlyDirect);
    keys.vector("DRange", DRange);
    keys.flag("IsVertical", IsVertical);
    keys.flag("StartFromAir", StartFromAir);
    keys.vector("AngularSpeed", AngularSpeed);
    keys.vector("AngularAcceleration", AngularAcceleration);
    keys.vector("AngularAcceleration_prv", AngularAcceleration_prv);
    keys.real("LinearAcceleration", LinearAcceleration);
    keys.real("LinearAcceleration_prv", LinearAcceleration_prv);
    keys.vector("Controls", Controls);
    keys.vector("CM", CM);
    keys.vector("CM_", CM_);
    keys.vector("IMoments", IMoments);
    keys.real("LinearSpeed", LinearSpeed);
    keys.flag("IsControlXAxis", IsControlXAxis);
}
