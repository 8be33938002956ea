/*
 * Turns a part of a carrier about its own vertical axis, either without end or through an angle
 * given to setRotation. That method splits the angle into RotateTime steps of DAngle each, and
 * update plays them back, scaled by the ship's speed for a propeller. These fields go through
 * bindProperties on save and load, so a half-made turn goes on after loading.
 */
#include "TLRadarUnit.h"

#include "SavedKeys.h"
#include "TLShip.h"
#include "TLUnitTemplateInfo.h"
#include "TreeValues.h"

#include <OgreMath.h>
#include <OgreQuaternion.h>
#include <OgreSceneNode.h>

#include <cmath>

namespace
{
const char* const RADAR_SAVE = "TLRadarUnit::save";
const char* const RADAR_LOAD = "TLRadarUnit::load";
// Below this a commanded turn is no turn at all.
constexpr float LEAST_TURN_DEGREES = 0.001f;
// A propeller going astern turns back, and slower.
constexpr float ASTERN_FACTOR = -0.3f;
}

TLRadarUnit::TLRadarUnit(const std::string& name, const ObjectAttributeRef& templateNode,
                         Ogre::SceneNode* parentNode)
    : TLUnit(name, templateNode, parentNode)
{
    Flags &= ~(UF_IS_PLANE | UF_SELECTABLE);
    // A turning part drawn at its far model everywhere would show no turn.
    IsLod4Enabled = false;
}

bool TLRadarUnit::save(const ObjectAttributeRef& node)
{
    if (!node || !TLUnit::save(boundObjectChild(node, "TLUnit", RADAR_SAVE)))
        return false;
    bindProperties(node, false);
    return true;
}

bool TLRadarUnit::load(const ObjectAttributeRef& node)
{
    if (!node)
    {
        logError(RADAR_LOAD, "radar '" + Name + "' was given no node");
        return false;
    }
    if (!TLUnit::load(boundObjectChild(node, "TLUnit", RADAR_LOAD)))
        return false;
    bindProperties(node, true);
    return true;
}

void TLRadarUnit::bindProperties(const ObjectAttributeRef& node, bool load)
{
    // One list serves both directions, so a key cannot be written under one name and read under
    // another.
    const SavedKeys keys(node, load, RADAR_SAVE, RADAR_LOAD);
    keys.whole("RotateTime", RotateTime);
    keys.real("AngleRotate", AngleRotate);
    keys.real("DAngle", DAngle);
    keys.real("MaxAngleY", MaxAngleY);
    keys.real("EnemyVisibleRange", EnemyVisibleRange);
}

void TLRadarUnit::loadPortLimits(const ObjectAttributeRef& port)
{
    const AttributeRef value = port ? port->getChild("PortMaxValueY") : AttributeRef();
    // Reset first, so a missing port or a value of another type leaves the mount unable to turn
    // out.
    MaxAngleY = 0.0f;
    if (value && value->typeCode() == ATTR_FLOAT)
        MaxAngleY = static_cast<const FloatAttribute*>(value.get())->readValue();
    if (!std::isfinite(MaxAngleY))
    {
        logWarning("TLRadarUnit::loadPortLimits",
                   "radar '" + Name + "': the port's 'PortMaxValueY' is no number; the mount does not turn out");
        MaxAngleY = 0.0f;
    }
}

void TLRadarUnit::setRotation(std::int32_t steps, float degrees)
{
    const TLUnitTemplateInfo* info = getTemplateParams();
    if (info != nullptr && info->RadarCanRotate)
        return;
    // A script may hand no steps at all: that turn could never be made.
    if (!(std::fabs(degrees) >= LEAST_TURN_DEGREES) || steps <= 0)
    {
        // A NaN angle ends here too, since it fails the comparison and the test is negated.
        RotateTime = 0;
        AngleRotate = 0.0f;
        DAngle = 0.0f;
        return;
    }
    RotateTime = steps;
    // The factor is 1/180. A turn of 90 degrees in 100 steps gives about 1.571 radians in all and
    // 0.0157 a step.
    AngleRotate = degrees * Ogre::Math::PI * 0.0055555557f;
    DAngle = AngleRotate / static_cast<float>(steps);
}

bool TLRadarUnit::update()
{
    if ((Flags & UF_REMOVE) != 0)
        return true;
    if (isDead())
        return TLUnit::update();
    const TLUnitTemplateInfo* info = getTemplateParams();
    const bool turnsAlways = info != nullptr && info->RadarCanRotate;
    if (turnsAlways && DAngle == 0.0f)
        DAngle = info->RadarRotateSpeed;
    if (Parent != nullptr)
        Parent->EnemyVisibilityRange = ENEMY_SIGHT;
    if (DAngle != 0.0f)
    {
        // Counted down before the test: 3 steps go 2, 1, 0 and turn three times, then -1 ends the
        // turn and stays.
        if (RotateTime != -1)
            --RotateTime;
        if (RotateTime >= 0 || turnsAlways)
        {
            const float angle = stepAngle();
            Ogre::SceneNode* node = getSceneNode();
            node->setOrientation(node->getOrientation() * Ogre::Quaternion(Ogre::Radian(angle), Ogre::Vector3::UNIT_Y));
        }
    }
    if (TimeToReloadBomb > 0)
        --TimeToReloadBomb;
    if (TimeToReloadTorpedo > 0)
        --TimeToReloadTorpedo;
    return graphUpdate();
}

float TLRadarUnit::stepAngle()
{
    const TLUnitTemplateInfo* info = getTemplateParams();
    if (info == nullptr || !info->RadarVint)
        return DAngle;
    return DAngle * propellerFactor();
}

float TLRadarUnit::propellerFactor() const
{
    const auto* ship = dynamic_cast<const TLShip*>(getTopParent());
    // On a carrier that is no ship the propeller turns by its full step.
    if (ship == nullptr)
        return 1.0f;
    const float maxSpeed = ship->getMaxSpeed();
    float ratio = 0.0f;
    if ((!ship->isStay() || ship->IsMoveBack) && maxSpeed > 0.0f)
        ratio = ship->getSpeed() / maxSpeed;
    // Half speed gives 0.5 ahead and -0.15 astern. A ship at rest gives 0, and so does one without
    // a maximum speed, which is never divided by.
    return ship->IsMoveBack ? ratio * ASTERN_FACTOR : ratio;
}
