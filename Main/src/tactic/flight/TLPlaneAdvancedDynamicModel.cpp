/*
 * Flies an aircraft as a rigid body whose forces are summed over its components. Attaching reads
 * the components from the unit's template, and preparing sets the starting motion and derives
 * mass, centre, inertia and panel normals from the parts still healthy. Each update then takes
 * lift and drag from the polar tables, adds thrust and gravity, and integrates velocity, spin and
 * orientation. The state lives in the unit's plane data, while the tables belong to the model.
 * Forces are worked out in body axes with X along the nose; velocity and displacement are in the
 * node's parent axes.
 */
#include "TLPlaneAdvancedDynamicModel.h"

#include "ConfigValues.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitSceneComponent.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int ADVANCED_KEY_NUMPAD_ENTER = 156;
constexpr float ADVANCED_AIR_DENSITY = 1.3f;
constexpr float ADVANCED_INDUCED_DRAG = 0.05f;
constexpr float ADVANCED_GRAVITY = 9.81f;
// Below this body speed the air gives no usable direction.
constexpr float ADVANCED_MIN_AIRSPEED = 1.0f;
// Ogre's Matrix3::Inverse reports failure when the determinant's magnitude is no larger than this.
constexpr float ADVANCED_INVERSE_TOLERANCE = 1e-6f;
const Ogre::Vector3 ADVANCED_START_VELOCITY(50.0f, 0.0f, 0.0f);
constexpr float ADVANCED_START_THRUST = 2000.0f;

// A missing host, a missing value or one that is not a boolean counts as off.
bool advancedOptionOn(const char* path)
{
    const TLUnitHost* host = TLUnitHost::get();
    const AttributeRef value = host != nullptr ? host->getConfigValue(path) : AttributeRef();
    return value && value->typeCode() == ATTR_BOOLEAN && getBoolValue(value, false);
}

// A missing node, a missing key or a value that is not a string gives an empty text, which matches
// none of the types compared in readPart.
std::string advancedText(const ObjectAttributeRef& node, const char* key)
{
    const AttributeRef value = node ? node->getChild(key) : AttributeRef();
    return value && value->typeCode() == ATTR_STRING ? value->toString() : std::string();
}

// Profile ids are written as integers or as floats.
std::int32_t advancedProfileId(const ObjectAttributeRef& dynamicData)
{
    // The node must not be null. A missing id gives 0, which readPart takes as having no profile;
    // a float is cut to its whole part, so 3.0 gives 3.
    const AttributeRef value = dynamicData->getChild("ProfileID");
    if (!value)
        return 0;
    if (value->typeCode() == ATTR_INTEGER)
        return getIntValue(value, 0);
    return static_cast<std::int32_t>(getFloatValue(value, 0.0));
}

// The integration step is chosen here and not taken from the caller's dt, so one call to
// updateUnit advances the flight by the same amount however long the frame was.
float advancedStep()
{
    const TLUnitHost* host = TLUnitHost::get();
    const bool slow = host != nullptr && host->getDebugControlUnits() && host->isKeyDown(ADVANCED_KEY_NUMPAD_ENTER);
    return slow ? TLPlaneAdvancedDynamicModel::SLOW_MOTION_STEP : TLPlaneAdvancedDynamicModel::STEP;
}
}

TLPlaneAdvancedDynamicModel::TLPlaneAdvancedDynamicModel()
    : TLPlaneDynamicModel("Advanced"), mTables(new TLDMTableManager())
{
    // A battle without polars still flies: every component then gives no
    // force, and the load logged why.
    mTables->initTables();
}

TLPlaneAdvancedDynamicModel::TLPlaneAdvancedDynamicModel(const ObjectAttributeRef& gameParams)
    : TLPlaneDynamicModel("Advanced"), mTables(new TLDMTableManager())
{
    mTables->initTables(gameParams);
}

bool TLPlaneAdvancedDynamicModel::attachUnit(TLUnit* unit)
{
    // The base class goes first: its refusal ends the call before any component is read a second
    // time, and the plane data used below must exist by then.
    if (!TLPlaneDynamicModel::attachUnit(unit))
        return false;
    const ObjectAttributeRef parts = getChildObject(unit->TemplateNode, "Components", false);
    if (!parts)
        return true;
    // With this option on, only the top level of components is read, so profiles and vortex ports
    // deeper in the tree play no part.
    const bool withSubParts = !advancedOptionOn("TLevel.GlobalDebugOptim");
    for (auto child = parts->childrenBegin(); child != parts->childrenEnd(); ++child)
        if (child->second && child->second->typeCode() == ATTR_OBJECT)
            readPart(*unit, *unit->getPlaneData(), ObjectAttributeRef(child->second), withSubParts);
    return true;
}

void TLPlaneAdvancedDynamicModel::readPart(TLUnit& unit, TLPlaneUnitData& data, const ObjectAttributeRef& part,
                                           bool withSubParts)
{
    const ObjectAttributeRef dynamicData = getChildObject(part, "DynamicData", false);
    // Only a part with a nonzero profile id becomes an aerodynamic component; the others add
    // neither force nor mass.
    if (dynamicData && advancedProfileId(dynamicData) != 0)
        data.loadComponent(dynamicData, part->getName());
    if (advancedText(part, "Type") == "Port" && advancedText(part, "ConcreteType") == "EPort"
        && advancedText(part, "PortType") == "Vortex")
    {
        // The cast and the node test skip a port that the unit lacks or that has no place in the
        // scene to carry a trail.
        auto* component = dynamic_cast<TLUnitSceneComponent*>(unit.getComponent(part->getName()));
        if (component != nullptr && component->getSceneNode() != nullptr)
            if (Ogre::ParticleSystem* trail = component->attachParticleSystem(
                    component->getSceneNode()->getName() + "_p_vortex", "Plane/Vortex"))
                data.vortexEffects.push_back(trail);
    }
    if (!withSubParts)
        return;
    // The same flag is passed down, so the whole tree is read to any depth.
    const ObjectAttributeRef children = getChildObject(part, "SubComponents", false);
    if (children)
        for (auto child = children->childrenBegin(); child != children->childrenEnd(); ++child)
            if (child->second && child->second->typeCode() == ATTR_OBJECT)
                readPart(unit, data, ObjectAttributeRef(child->second), withSubParts);
}

void TLPlaneAdvancedDynamicModel::prepareUnit(TLUnit* unit)
{
    if (unit == nullptr || unit->getPlaneData() == nullptr)
        return;
    TLPlaneUnitData::RigidBodyState& body = unit->getPlaneData()->rigidBody;
    // The body velocity needs a value here because the first update reads it for the air forces
    // before working it out anew.
    body.velocity = body.bodyVelocity = ADVANCED_START_VELOCITY;
    body.angularVelocity = Ogre::Vector3::ZERO;
    body.thrust = ADVANCED_START_THRUST;
    computeMassProperties(*unit);
}

// Works in two passes, since the inertia needs the centre of mass and that needs every loaded
// part. The result reflects the parts' health at the time of the call.
void TLPlaneAdvancedDynamicModel::computeMassProperties(TLUnit& unit)
{
    TLPlaneUnitData* data = unit.getPlaneData();
    if (data == nullptr)
        return;
    float mass = 0.0f;
    Ogre::Vector3 moment = Ogre::Vector3::ZERO;
    for (auto& [name, component] : data->components)
    {
        const TLUnitComponent* part = unit.getComponent(name);
        component.loaded = part != nullptr && part->getHealthFraction() > 0.0;
        if (!component.loaded)
            continue;
        const float i = component.incidenceAngle;
        const float d = component.dihedralAngle;
        // Angles are in radians. With both at zero the normal is (0, 1, 0), a flat wing; a
        // dihedral of a quarter turn gives (0, 0, 1), an upright fin.
        component.normal =
            Ogre::Vector3(-std::sin(i), std::cos(d) * std::cos(i), std::sin(d) * std::cos(i)).normalisedCopy();
        mass += component.mass;
        moment += component.position * component.mass;
    }
    // An airframe with nothing left to weigh keeps its centre at the origin.
    const Ogre::Vector3 centre = mass != 0.0f ? moment / mass : Ogre::Vector3::ZERO;
    float ixx = 0.0f, iyy = 0.0f, izz = 0.0f, pxy = 0.0f, pxz = 0.0f, pyz = 0.0f;
    for (auto& [name, component] : data->components)
    {
        if (!component.loaded)
            continue;
        // Masses of 100 at x = 0 and 300 at x = 4 have their centre at 3, so their offsets are -3
        // and 1.
        const Ogre::Vector3 r = component.position - centre;
        component.relativePosition = r;
        const float m = component.mass;
        const Ogre::Vector3& j = component.inertia;
        // The parallel axis rule: each part adds its own inertia and its mass times the squared
        // distance from the axis. The masses above add 100 * 9 + 300 * 1 = 1200 to iyy and to izz.
        ixx += m * (r.y * r.y + r.z * r.z) + j.x;
        iyy += m * (r.z * r.z + r.x * r.x) + j.y;
        izz += m * (r.x * r.x + r.y * r.y) + j.z;
        // The products are summed with their minus sign already applied, so they go into the
        // tensor below as they are.
        pxy -= m * r.x * r.y;
        pxz -= m * r.x * r.z;
        pyz -= m * r.y * r.z;
    }
    TLPlaneUnitData::RigidBodyState& body = data->rigidBody;
    body.mass = mass;
    body.inertiaTensor = Ogre::Matrix3(ixx, pxy, pxz, pxy, iyy, pyz, pxz, pyz, izz);
    // A singular tensor (nothing left, or point masses on a line) turns the
    // aircraft no more instead of by an infinite rate.
    if (!body.inertiaTensor.Inverse(body.inverseInertia, ADVANCED_INVERSE_TOLERANCE))
        body.inverseInertia = Ogre::Matrix3::ZERO;
}

Ogre::Vector3 TLPlaneAdvancedDynamicModel::componentForce(const TLPlaneUnitData::Component& component,
                                                          const Ogre::Vector3& u, const Ogre::Vector3& omega)
{
    // A part away from the centre also moves with the spin, so a rolling aircraft's two wings meet
    // the air at different angles.
    const Ogre::Vector3 w = u + omega.crossProduct(component.relativePosition);
    const float airspeed = w.length();
    if (airspeed == 0.0f)
        return Ogre::Vector3::ZERO;
    // The direction in which air streams past the part. For velocity (50, -5, 0) and normal (0, 1,
    // 0) the sine is about 0.0995 and the angle of attack about 5.7 degrees.
    const Ogre::Vector3 a = -w / airspeed;
    const Ogre::Vector3& n = component.normal;
    // Rounding may carry the product of two unit vectors past 1.
    const float sine = std::clamp(a.dotProduct(n), -1.0f, 1.0f);
    const float alpha = Ogre::Radian(std::asin(sine)).valueDegrees();
    const float cy = mTables->getCoef(component.profileId, alpha, TLDMTableManager::CF_LIFT);
    const float cx = mTables->getCoef(component.profileId, alpha, TLDMTableManager::CF_DRAG);
    // Air along the normal gives no lift direction: such a panel only drags.
    const Ogre::Vector3 across = a.crossProduct(n).crossProduct(a);
    // The double product leaves the part of the normal that is perpendicular to the stream, which
    // is the direction of lift.
    const float acrossLength = across.length();
    const Ogre::Vector3 lift = acrossLength > 0.0f ? across / acrossLength * cy : Ogre::Vector3::ZERO;
    // At speed 50 an area of 10 gives 0.5 * 1.3 * 2500 * 10 = 16250.
    const float pressure = 0.5f * ADVANCED_AIR_DENSITY * airspeed * airspeed * component.area;
    // Drag acts along the stream and grows with the square of the lift coefficient: a coefficient
    // of 1 adds 0.05 to the table's drag.
    return (lift + a * (ADVANCED_INDUCED_DRAG * cy * cy + cx)) * pressure;
}

// Adds to both vectors, so the caller must zero them first; they stay untouched when the aircraft
// is too slow. The moment is taken about the centre of mass.
void TLPlaneAdvancedDynamicModel::sumAerodynamics(const TLPlaneUnitData& data, Ogre::Vector3& force,
                                                  Ogre::Vector3& moment)
{
    const TLPlaneUnitData::RigidBodyState& body = data.rigidBody;
    if (body.bodyVelocity.length() < ADVANCED_MIN_AIRSPEED)
        return;
    for (const auto& [name, component] : data.components)
    {
        if (!component.loaded)
            continue;
        const Ogre::Vector3 f = componentForce(component, body.bodyVelocity, body.angularVelocity);
        force += f;
        moment += component.relativePosition.crossProduct(f);
    }
}

void TLPlaneAdvancedDynamicModel::updateUnit(TLUnit* unit, float dt)
{
    (void)dt;
    Ogre::SceneNode* node = unit != nullptr ? unit->getSceneNode() : nullptr;
    TLPlaneUnitData* data = unit != nullptr ? unit->getPlaneData() : nullptr;
    if (node == nullptr || data == nullptr)
        return;
    const float h = advancedStep();
    TLPlaneUnitData::RigidBodyState& body = data->rigidBody;
    Ogre::Vector3 force = Ogre::Vector3::ZERO;
    Ogre::Vector3 moment = Ogre::Vector3::ZERO;
    sumAerodynamics(*data, force, moment);
    Ogre::Quaternion q = node->getOrientation();
    // Thrust and air forces are in body axes and must be rotated before gravity, which pulls along
    // the parent's Y, is added.
    force = q * (force + Ogre::Vector3(body.thrust, 0.0f, 0.0f));
    force.y -= body.mass * ADVANCED_GRAVITY;
    // Nothing left to weigh: the aircraft coasts on as it flew.
    const Ogre::Vector3 acceleration = body.mass > 0.0f ? force / body.mass : Ogre::Vector3::ZERO;
    // Averages this step's acceleration with the last one: 10 now and 0 before, over a step of
    // 0.1, add 0.5.
    body.velocity += (acceleration + body.previousAcceleration) * 0.5f * h;
    body.previousAcceleration = acceleration;
    const Ogre::Vector3 displacement = (body.velocity + body.previousVelocity) * 0.5f * h;
    body.previousVelocity = body.velocity;

    const Ogre::Vector3& omega = body.angularVelocity;
    // Euler's equation in body axes; the cross product is the gyroscopic term. omega refers to the
    // stored rate, so this must be computed before that rate changes.
    const Ogre::Vector3 turning = body.inverseInertia * (moment - omega.crossProduct(body.inertiaTensor * omega));
    body.angularVelocity += (turning + body.previousAngularAcceleration) * 0.5f * h;
    body.previousAngularAcceleration = turning;
    // A tumbling airframe meets air that grows with the square of its spin;
    // the explicit step then diverges within a few steps and leaves the
    // aircraft with no orientation at all.  No aircraft turns faster.
    const float spinRate = body.angularVelocity.length();
    // The negated test also catches a rate that is not a number, which fails both comparisons and
    // becomes zero. A rate twice the limit is halved and keeps its axis.
    if (!(spinRate <= MAX_TURN_RATE))
        body.angularVelocity = spinRate > MAX_TURN_RATE ? body.angularVelocity * (MAX_TURN_RATE / spinRate)
                                                        : Ogre::Vector3::ZERO;

    const Ogre::Vector3& spin = body.angularVelocity;
    // The spin stands on the right of the product because it is measured in body axes.
    const Ogre::Quaternion derivative = (q * Ogre::Quaternion(0.0f, spin.x, spin.y, spin.z)) * 0.5f;
    q = q + (derivative + body.previousOrientationDerivative) * (0.5f * h);
    // Adding the derivative leaves the quaternion's length slightly off 1, and only a unit
    // quaternion is a pure rotation.
    q.normalise();
    body.previousOrientationDerivative = derivative;

    // Uses the new orientation, so the next step's air forces see the velocity as the turned
    // airframe meets it.
    body.bodyVelocity = q.Inverse() * body.velocity;
    body.speed = body.velocity.length();
    node->setOrientation(q);
    // The displacement is in parent axes, so the orientation just set must not rotate it.
    node->translate(displacement, Ogre::Node::TS_PARENT);
}
