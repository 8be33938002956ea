// A missile's node of a saved battle: the tactical unit's record in
// "TLUnit" and the missile's own keys beside it, the turn it makes per step
// among them.

#include "TLMissileUnit.h"

#include "Log.h"
#include "SavedKeys.h"

#include <cmath>

namespace
{
const char* const MISSILE_SAVE = "TLMissileUnit::save";
const char* const MISSILE_LOAD = "TLMissileUnit::load";
constexpr float TURN_NORM_TOLERANCE = 1e-3f;
}

bool TLMissileUnit::save(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    if (!TLUnit::save(boundObjectChild(node, "TLUnit", MISSILE_SAVE)))
        return false;
    bindKeys(node, false);
    node->removeChild("TurnRotation");
    node->addChild(writeQuaternion("TurnRotation", TurnRotation));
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
    loadTurnRotation(node);
    return true;
}

void TLMissileUnit::loadTurnRotation(const ObjectAttributeRef& node)
{
    // A missile flying at a point turns by the rotation of its first step
    // for the whole turn; made again from the nose it has now, it would
    // differ from the unsaved one in its last bits and the two part.
    // Saves without the key make it again all the same.
    const ObjectAttributeRef saved = getChildObject(node, "TurnRotation", false);
    const Ogre::Quaternion turn = readQuaternion(saved, Ogre::Quaternion::IDENTITY);
    const bool usable = std::isfinite(turn.w) && OgreExt::isFinite(Ogre::Vector3(turn.x, turn.y, turn.z))
                        && std::fabs(turn.Norm() - 1.0f) < TURN_NORM_TOLERANCE;
    if (saved && !usable)
        logWarning(MISSILE_LOAD, "missile '" + Name + "': 'TurnRotation' is no usable turn; made again");
    mTurnStale = !saved || !usable;
    if (!mTurnStale)
        TurnRotation = turn;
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
