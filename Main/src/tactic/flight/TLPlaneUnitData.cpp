/*
 * Builds an aircraft's flight values from its modification, template and the host's game
 * parameters, and keeps them up to date in flight. init fills the static values and starts the
 * aircraft at cruising speed. Values that are reworked later keep an untouched base beside them,
 * so updateHandling and updateMassProperties start from the base and repeated calls do not
 * compound. The handling follows from the turn coefficients and is then scaled by experience.
 * Airframe components matter only to the mass properties here, and the effects are switched
 * according to the camera's distance.
 */
#include "TLPlaneUnitData.h"

#include "ConfigValues.h"
#include "Log.h"
#include "StringUtils.h"
#include "TLAISupervisor.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "ValueReaders.h"

#include <OgreCamera.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr const char* PLANE_INIT_FUNCTION = "TLPlaneUnitData::__static_values::init";
constexpr float PLANE_KMH_TO_MS = 0.2777778f;
// The cruising speed of the data is this share of the modification's.
constexpr float PLANE_CRUISE_SHARE = 0.6802721f;
constexpr float PLANE_DEFAULT_MODIFICATION_SPEED = 100.0f;
constexpr float PLANE_TONNES_TO_KG = 1000.0f;
constexpr const char* PLANE_FALLBACK_RECORD = "A6M";
// A piloted missile flies between this speed and its record's top speed.
constexpr float PLANE_PILOTED_MIN_SPEED = 50.0f;
// Below this share of full health the controls lose authority.
constexpr float PLANE_HANDLING_DAMAGE_K1 = 10.0f;
constexpr float PLANE_HANDLING_DAMAGE_K2 = 50.0f;
// Components this far off the airframe's weight are made to match it.
constexpr float PLANE_HULL_MASS_TOLERANCE = 10.0f;

// Without a host this is an empty reference, and planeNumberOf answers an empty record with its
// fallback.
ObjectAttributeRef planeGameParams()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getGameParams() : ObjectAttributeRef();
}

// A record of the game parameters by table and name, looked up child by
// child since a name may hold a dot.
ObjectAttributeRef planeParamsRecord(const char* table, const std::string& name)
{
    return getChildObject(getChildObject(planeGameParams(), table, false), name, false);
}

// Data files write these numbers as integers or as floats.
double planeNumberOf(const ObjectAttributeRef& record, const char* key, double fallback)
{
    const AttributeRef value = record ? record->getChild(key) : AttributeRef();
    if (!value)
        return fallback;
    if (value->typeCode() == ATTR_INTEGER)
        return getIntValue(value, 0);
    return getFloatValue(value, fallback);
}

bool planeHasTechnology(const TLUnit& unit, const char* name)
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && host->hasTechnology(unit.getPlayerId(), name);
}

// A zero divisor gives zero: a coefficient of 0 in "CM_" leaves its axis
// without handling instead of without a number.
float planeDivideOrZero(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// The turn rate at which half a control's moment and the damping cancel out, for each axis. The Y
// value then takes in Z as well: cm of 1 and ratios of -1 give 0.5 on each axis, and Y becomes
// about 0.71. Z itself stays as it was.
Ogre::Vector3 planeHandlingFrom(const Ogre::Vector3& cm, const Ogre::Vector3& cmRatio)
{
    Ogre::Vector3 handling(planeDivideOrZero(-0.5f * cm.x, cmRatio.x), planeDivideOrZero(-0.5f * cm.y, cmRatio.y),
                           planeDivideOrZero(-0.5f * cm.z, cmRatio.z));
    handling.y = std::sqrt(handling.y * handling.y + handling.z * handling.z);
    return handling;
}

// An experience of 5 gives exactly the full speed and 1 gives 80% of it, so 150 becomes 120. Zero
// or less means no scaling, not the lowest factor.
float planeTopSpeedWithExperience(float maxSpeed, float e) { return e > 0.0f ? maxSpeed * (0.05f * e + 0.75f) : maxSpeed; }

// The engines the AI supervisor recorded for the unit's template, in the
// order it recorded them.
std::vector<std::string> planeRecordedEngines(const TLUnit& unit)
{
    std::vector<std::string> engines;
    if (const TLAISupervisor::DeviceTable* table = TLAISupervisor::getDeviceTable(unit.TemplateName))
    {
        const auto range = table->equal_range("Engins");
        for (auto it = range.first; it != range.second; ++it)
            engines.push_back(it->second);
    }
    // Added after the recorded engines, so init reads it last.
    if (unit.TemplateName == "O22")
        engines.push_back("Ne_130");
    return engines;
}

// Tested from the strongest down, and the first one owned wins; the factors are not multiplied
// together.
float planeUpgradeFactor(const TLUnit& unit, bool jet)
{
    const char* const jetUpgrades[] = {"Jet_UP_3", "Jet_UP_2", "Jet_UP_1"};
    const char* const pistonUpgrades[] = {"DVS_UP_3", "DVS_UP_2", "DVS_UP_1"};
    const float factors[] = {1.3f, 1.2f, 1.1f};
    for (int i = 0; i < 3; ++i)
        if (planeHasTechnology(unit, jet ? jetUpgrades[i] : pistonUpgrades[i]))
            return factors[i];
    return 1.0f;
}
}

void TLPlaneUnitData::__static_values::init(const ObjectAttributeRef& unitData, TLUnit& unit)
{
    const std::string& type = unit.TemplateName;
    const float e = unit.getExperience();
    maxSpeed = getAircraftModificationValue(unit, "MaxSpeed", PLANE_DEFAULT_MODIFICATION_SPEED) * PLANE_KMH_TO_MS;
    minSpeed = getAircraftModificationValue(unit, "MinSpeed", PLANE_DEFAULT_MODIFICATION_SPEED) * PLANE_KMH_TO_MS;
    // A modification speed of 500 km/h becomes 138.9 m/s and, after the share, a cruising speed of
    // about 94.5.
    speed = getAircraftModificationValue(unit, "Speed", PLANE_DEFAULT_MODIFICATION_SPEED) * PLANE_KMH_TO_MS * PLANE_CRUISE_SHARE;
    maxSpeedWithExperience = planeTopSpeedWithExperience(maxSpeed, e);
    // Keeps the top speed from falling below the cruising speed. The experience value was derived
    // from the old top speed, so it has to be worked out again.
    if (maxSpeed < speed)
    {
        maxSpeed = speed;
        maxSpeedWithExperience = planeTopSpeedWithExperience(maxSpeed, e);
        logWarning(PLANE_INIT_FUNCTION, "Invalid max linear speed of plane \"" + type + "\"");
    }
    // These two types replace the speeds worked out above with ones from their "Ammos" record.
    // With the fallback of 150 the cruising speed is (150 + 50) / 2 = 100.
    if (type == "O11" || type == "O22")
    {
        const bool first = type == "O11";
        maxSpeed = static_cast<float>(static_cast<std::int32_t>(
            planeNumberOf(planeParamsRecord("Ammos", first ? "Ohka_11" : "Ohka_22"), "MaxSpeed", first ? 150.0 : 200.0)));
        maxSpeedWithExperience = maxSpeed;
        minSpeed = PLANE_PILOTED_MIN_SPEED;
        speed = (maxSpeed + PLANE_PILOTED_MIN_SPEED) * 0.5f;
    }
    // updateHandling rewrites cm and cmRatio for the current speed and damage, always from the
    // base copies made here.
    cm = cmBase = readVector3(getChildObject(unitData, "CM", false), Ogre::Vector3::UNIT_SCALE);
    // "CM_" damps the turn: a positive ratio would turn every rate
    // computed from it backwards, so a plane without one is damped as the
    // flight data of every shipped plane is.
    cmRatio = cmRatioBase =
        readVector3(getChildObject(unitData, "CM_", false), -Ogre::Vector3::UNIT_SCALE);
    inertiaMoments = inertiaMomentsBase =
        readVector3(getChildObject(unitData, "InertiaMoments", false), Ogre::Vector3(5.0f, 5.0f, 5.0f));
    const TLUnitHost* host = TLUnitHost::get();
    turbocharger = planeHasTechnology(unit, "Turbokomp") || (host != nullptr && host->getDebugControlUnits());
    handlingBase = planeHandlingFrom(cm, cmRatio);
    applyHandlingExperience(e);

    // A type without a record borrows the fallback aircraft's numbers; if that is not found
    // either, the fallback values given below apply.
    ObjectAttributeRef record = planeParamsRecord("Airplanes", type);
    if (!record)
    {
        logError(PLANE_INIT_FUNCTION, "Base record for airplane template " + type + " not found.");
        record = planeParamsRecord("Airplanes", PLANE_FALLBACK_RECORD);
    }
    cx = static_cast<float>(planeNumberOf(record, "CX", 0.0));
    skr = static_cast<float>(planeNumberOf(record, "Skr", 1.0));
    cxZk = static_cast<float>(planeNumberOf(record, "CxZk", 0.0));
    cyZk = static_cast<float>(planeNumberOf(record, "CyZk", 1.0));
    nd = static_cast<float>(planeNumberOf(record, "ND", 10.0));
    seBe = static_cast<float>(planeNumberOf(record, "SeBe", 0.3));
    kompEl = static_cast<float>(planeNumberOf(record, "KompEl", 0.0));
    // Both start as the bare airframe. The engine loop adds to `weight` only, because
    // updateMassProperties compares the components with `airframeWeight`.
    weight = airframeWeight = static_cast<float>(planeNumberOf(record, "Weight", 1.0)) * PLANE_TONNES_TO_KG;
    maxWeight = static_cast<float>(planeNumberOf(record, "MaxWeight", 1.0)) * PLANE_TONNES_TO_KG;
    fuel = static_cast<float>(planeNumberOf(record, "Fuel", 1.0)) * PLANE_TONNES_TO_KG;

    enginePower = 0.0f;
    engineCount = 0;
    maxRpm = 0.0f;
    jet = false;
    const std::vector<std::string> engines = planeRecordedEngines(unit);
    // Power and weight add up over the engines, while `jet` is overwritten each time and ends as
    // the last engine's. Two engines of 900 and 0.5 t on a 3 t airframe give a power of 1800 and a
    // weight of 4000 kg. An engine without an entry adds no power but still 1 t.
    for (const std::string& engine : engines)
    {
        const ObjectAttributeRef entry = planeParamsRecord("Engins", engine);
        jet = static_cast<std::int32_t>(planeNumberOf(entry, "Type", 0.0)) == 4;
        enginePower += static_cast<float>(static_cast<std::int32_t>(planeNumberOf(entry, "Power_Max", 0.0)));
        weight += static_cast<float>(planeNumberOf(entry, "Weight", 1.0)) * PLANE_TONNES_TO_KG;
        ++engineCount;
    }
    enginePower *= planeUpgradeFactor(unit, jet);
    if (!engines.empty())
        maxRpm = static_cast<float>(
            static_cast<std::int32_t>(planeNumberOf(planeParamsRecord("Engins", engines.front()), "RPM_Max", 0.0)));
    if (maxRpm < 0.01f)
    {
        maxRpm = 1500.0f;
        logWarning(PLANE_INIT_FUNCTION, "fMaxRPM < 0.01f");
    }
    // Also covers an aircraft with no recorded engines, whose sum is 0. It comes after the upgrade
    // factor, so the replacement value is not raised by it.
    if (enginePower < 1.0f)
        enginePower = 1000.0f;
    weaponsEpr = 0.0f;
    // Holds airframe and engines only until updateMassProperties adds fuel and ammunition.
    totalMass = weight;
}

// An experience of 5 gives the full handling and 1 gives 60% of it; zero or less leaves it
// unscaled. The result is derived from handlingBase, so calling this again does not scale twice.
void TLPlaneUnitData::__static_values::applyHandlingExperience(float e)
{
    handling = e > 0.0f ? handlingBase * (0.1f * e + 0.5f) : handlingBase;
}

// For use when the unit's experience has changed: it derives the two dependent values afresh and
// leaves the others alone.
void TLPlaneUnitData::__static_values::applyExperience(TLUnit& unit)
{
    const float e = unit.getExperience();
    maxSpeedWithExperience = planeTopSpeedWithExperience(maxSpeed, e);
    applyHandlingExperience(e);
}

void TLPlaneUnitData::init(const ObjectAttributeRef& unitData, TLUnit* unit)
{
    owner = unit;
    if (unit != nullptr)
        staticValues.init(unitData, *unit);
    // Must follow staticValues.init, which sets the cruising speed.
    mLinSpeed = staticValues.speed;
}

// Stores the speed as given, without limits, so any floor is up to the caller. `caller` serves
// only the network log.
void TLPlaneUnitData::setLinSpeed(float speed, const std::string& caller)
{
    mLinSpeed = speed;
    TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->hasNetClient() && host->isNetworkLogging())
        host->writeNetworkLog("TLPlaneUnitData::setLinSpeed" + caller + floatToString(speed));
}

// The weather factor is applied on reading and never stored. A caller that integrates the speed
// must start from getLinSpeed, or the factor would be applied again at every step.
float TLPlaneUnitData::getScaledLinSpeed() const
{
    const TLUnitHost* host = TLUnitHost::get();
    return mLinSpeed * (host != nullptr ? host->getAircraftSpeedWeatherFactor() : 1.0f);
}

void TLPlaneUnitData::updateHandling()
{
    __static_values& values = staticValues;
    const float h = owner != nullptr ? owner->getHealthFraction() : 1.0f;
    Ogre::Vector3 c = values.cmBase;
    // Below half health the base is divided by 11 - 20 h: by 1 at h = 0.5, so there is no jump, by
    // 6 at 0.25 and by 11 at 0.
    if (h * 100.0f < PLANE_HANDLING_DAMAGE_K2)
        c = values.cmBase / (PLANE_HANDLING_DAMAGE_K1 + 1.0f - h * (PLANE_HANDLING_DAMAGE_K1 / PLANE_HANDLING_DAMAGE_K2) * 100.0f);
    // A standing aircraft still has a little handling, not a division by zero.
    const float v = std::max(mLinSpeed, 1.0f);
    // The control moment grows with the square of the speed and the damping only linearly, so a
    // faster aircraft turns more sharply until the caps below apply. At speed 100 with a power of
    // 1000 and a mass of 2500, cm is 0.4 of the base.
    values.cm = c * (v * v * values.enginePower / values.totalMass / 10000.0f);
    values.cmRatio = values.cmRatioBase * (v / 100.0f);
    // The ratio was just scaled by the speed, so the speed cancels out of both caps: with a base
    // ratio of -1 and nd 10 they are about 0.32 for Y and 0.98 for Z. cmRatio must therefore be
    // set first, and the caps are positive only while it is negative.
    values.cm.y = std::min(values.cm.y, values.cmRatio.y * values.nd * -3.2373f / v);
    values.cm.z = std::min(values.cm.z, values.nd * values.cmRatio.z * -9.81f / v);
    values.handlingBase = planeHandlingFrom(values.cm, values.cmRatio);
    values.applyHandlingExperience(owner != nullptr ? owner->getExperience() : 0.0f);
}

// Sets the handling directly instead of deriving it from the coefficients; the next updateHandling
// replaces it. With `combine`, Y takes in Z: 0.3 and 0.4 give 0.5.
void TLPlaneUnitData::setRotationRates(const Ogre::Vector3& rates, bool combine, float experience)
{
    Ogre::Vector3 base = rates;
    if (combine)
        base.y = std::sqrt(base.y * base.y + base.z * base.z);
    staticValues.handlingBase = base;
    staticValues.applyHandlingExperience(experience);
}

float TLPlaneUnitData::updateMassProperties(bool includeWeapons)
{
    __static_values& values = staticValues;
    float m = 0.0f;
    Ogre::Vector3 s = Ogre::Vector3::ZERO;
    for (const auto& [name, component] : components)
    {
        m += component.mass;
        s += component.mass * component.position;
    }
    const auto hull = components.find("Hull_Safe");
    if (std::fabs(m - values.airframeWeight) > PLANE_HULL_MASS_TOLERANCE && hull != components.end())
    {
        Component& safe = hull->second;
        // Scales the inertia by the same factor as the mass, so it has to run before the mass
        // changes. An airframe of 3000 with components summing to 2800 and a hull of 400 gives a
        // factor of 1.5 and a hull of 600. The next call then finds the sum matching and corrects
        // nothing.
        safe.inertia *= (values.airframeWeight - m) / safe.mass + 1.0f;
        safe.mass += values.airframeWeight - m;
    }
    // Without aerodynamic components (every aircraft not on the advanced
    // model) there is nothing to weigh: the template's moments stay, and the
    // load adds to those rather than to what an earlier load left.
    if (m != 0.0f)
    {
        centreOfGravity = s / m;
        Ogre::Vector3 moments = Ogre::Vector3::ZERO;
        for (auto& [name, component] : components)
        {
            const Ogre::Vector3 d = component.position - centreOfGravity;
            component.relativePosition = d;
            // The parallel axis theorem: each component adds its own inertia and its mass times
            // the squared distance from the axis. A mass of 100 lying 3 away along Z adds 900 to X
            // and Y and nothing to Z.
            moments.x += component.mass * (d.y * d.y + d.z * d.z) + component.inertia.x;
            moments.y += component.mass * (d.z * d.z + d.x * d.x) + component.inertia.y;
            moments.z += component.mass * (d.x * d.x + d.y * d.y) + component.inertia.z;
        }
        values.inertiaMoments = moments;
    }
    else
    {
        centreOfGravity = Ogre::Vector3::ZERO;
        values.inertiaMoments = values.inertiaMomentsBase;
    }
    rigidBody.mass = values.airframeWeight;
    // Without `includeWeapons` the stored ammunition mass is used as it stands.
    const float weapons = includeWeapons ? updateWeaponMass(true) : values.ammoMass;
    values.totalMass = weapons + values.fuel + values.weight;
    return values.totalMass;
}

void TLPlaneUnitData::loadComponent(const ObjectAttributeRef& node)
{
    if (node)
        loadComponent(node, node->getName());
}

void TLPlaneUnitData::loadComponent(const ObjectAttributeRef& node, const std::string& name)
{
    if (!node)
        return;
    // Loading the same name again overwrites that component instead of adding a second one. Its
    // relativePosition is not set here; updateMassProperties works it out, so that has to run
    // after loading.
    Component& component = components[name];
    component.mass = static_cast<float>(planeNumberOf(node, "Mass", 1.0));
    component.area = static_cast<float>(planeNumberOf(node, "Area", 1.0));
    component.incidenceAngle = Ogre::Degree(static_cast<float>(planeNumberOf(node, "IncidenceAngle", 0.0))).valueRadians();
    component.dihedralAngle = Ogre::Degree(static_cast<float>(planeNumberOf(node, "DihedralAngle", 0.0))).valueRadians();
    component.position = readVector3(getChildObject(node, "ComponentCG", false), Ogre::Vector3::ZERO);
    component.inertia = readVector3(getChildObject(node, "ComponentInertia", false), Ogre::Vector3::UNIT_SCALE);
    component.profileId = static_cast<std::int32_t>(planeNumberOf(node, "ProfileID", 0.0));
    component.loaded = true;
}

namespace
{
// Beyond this distance from the camera an aircraft shows no effects.
constexpr float EFFECTS_MAX_CAMERA_DISTANCE = 1000.0f;

bool isBeyondEffectsRange(const TLUnit* owner)
{
    const TLUnitHost* host = TLUnitHost::get();
    const Ogre::Camera* camera = host != nullptr ? host->getMainCamera() : nullptr;
    // With no owner or no camera there is nothing to measure, and the aircraft counts as within
    // range.
    if (owner == nullptr || camera == nullptr)
        return false;
    return camera->getDerivedPosition().squaredDistance(owner->getPosition()) >
           EFFECTS_MAX_CAMERA_DISTANCE * EFFECTS_MAX_CAMERA_DISTANCE;
}
} // namespace

// A request to switch on is refused beyond the camera range and then removes the effects. The
// answer is whether they now exist, which may differ from `on`.
bool TLPlaneUnitData::setEffectsEnabled(bool on)
{
    mEffectsEnabled = on && !isBeyondEffectsRange(owner);
    if (mEffectsEnabled)
        TLUnit::createEffectParticleSystems(effects);
    else
        TLUnit::destroyEffectParticleSystems(effects);
    return areEffectsCreated();
}

bool TLPlaneUnitData::areEffectsCreated() const
{
    // An aircraft with no effects has nothing to look up, so the last accepted switch stands in,
    // and callers that test the state before changing it still see it change.
    return effects.empty() ? mEffectsEnabled : TLUnit::hasEffectParticleSystems(effects);
}
