#pragma once

#include "ObjectAttribute.h"
#include "TLUnit.h"
#include "TLUnitWatch.h"

#include <OgreMatrix3.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Ogre
{
class ParticleSystem;
}

class SLAmmoLoadout;
class TLPlaneFlightKeys;
class TLUnitComponent;

// The flight data of one aircraft: what its type, modification, engines and
// crew give it, and the state its flight model carries from step to step.
// The first flight model attached to a unit makes it; the unit owns it and
// frees it with itself.  Flight models, the player's controller and the AI
// pilots read and write it from the logic step, on the main thread.
class TLPlaneUnitData
{
public:
    // The class values, read once when the data are made.  Speeds in metres
    // per second, masses in kilograms.
    struct __static_values
    {
        Ogre::Vector3 handlingBase = Ogre::Vector3::ZERO;
        Ogre::Vector3 handling = Ogre::Vector3::ZERO;
        float maxSpeed = 0.0f;
        float maxSpeedWithExperience = 0.0f;
        Ogre::Vector3 cm = Ogre::Vector3::UNIT_SCALE;
        Ogre::Vector3 cmRatio = Ogre::Vector3::UNIT_SCALE;
        Ogre::Vector3 cmBase = Ogre::Vector3::UNIT_SCALE;
        Ogre::Vector3 cmRatioBase = Ogre::Vector3::UNIT_SCALE;
        Ogre::Vector3 inertiaMoments = Ogre::Vector3(5.0f, 5.0f, 5.0f);
        // The template's own moments, which an airframe without aerodynamic
        // components keeps under its load.
        Ogre::Vector3 inertiaMomentsBase = Ogre::Vector3(5.0f, 5.0f, 5.0f);
        float weight = 0.0f;
        float maxWeight = 0.0f;
        float fuel = 0.0f;
        float ammoMass = 0.0f;
        float totalMass = 0.0f;
        float minSpeed = 0.0f;
        float speed = 0.0f;
        std::int32_t engineCount = 0;
        float enginePower = 0.0f;
        float maxRpm = 0.0f;
        float cx = 0.0f;
        float skr = 1.0f;
        float weaponsEpr = 0.0f;
        float cxZk = 0.0f;
        float cyZk = 1.0f;
        float nd = 10.0f;
        float kompEl = 0.0f;
        float seBe = 0.3f;
        bool turbocharger = false;
        float airframeWeight = 0.0f;
        // The last engine read is a jet.
        bool jet = false;

        // Reads everything from the unit's modification, its type's record
        // in the game parameters, its recorded engines and `unitData` (the
        // template's "UnitData").  Faults are logged and take defaults.
        void init(const ObjectAttributeRef& unitData, TLUnit& unit);
        // The top speed and the handling again from the crew's experience now.
        void applyExperience(TLUnit& unit);
        // `handling` from `handlingBase` and experience `e`.
        void applyHandlingExperience(float e);
    };

    // What the advanced flight model integrates; the arcade model keeps its
    // trapezoid memories here too.
    struct RigidBodyState
    {
        float speed = 0.0f;
        // Newtons along the aircraft's +X.
        float thrust = 0.0f;
        float throttle = 0.5f;
        float mass = 0.0f;
        // Radians per second about the node's local X, Y and Z.
        Ogre::Vector3 angularVelocity = Ogre::Vector3::ZERO;
        // World axes.
        Ogre::Vector3 velocity = Ogre::Vector3::ZERO;
        Ogre::Vector3 bodyVelocity = Ogre::Vector3::ZERO;
        Ogre::Vector3 previousAcceleration = Ogre::Vector3::ZERO;
        Ogre::Vector3 previousVelocity = Ogre::Vector3::ZERO;
        Ogre::Vector3 previousAngularAcceleration = Ogre::Vector3::ZERO;
        Ogre::Quaternion previousOrientationDerivative = Ogre::Quaternion::IDENTITY;
        // Body axes, about the centre of gravity.
        Ogre::Matrix3 inertiaTensor = Ogre::Matrix3::ZERO;
        Ogre::Matrix3 inverseInertia = Ogre::Matrix3::ZERO;
        float previousSpeedDerivative = 0.0f;
    };

    // One piece of ammunition hung on a rack.  Metres in the aircraft's
    // frame, kilograms.
    struct RackPiece
    {
        std::string type;
        float mass = 0.0f;
        float epr = 0.0f;
        Ogre::Vector3 position = Ogre::Vector3::ZERO;
    };

    // How the arcade model couples bank into turn.  Kept per aircraft, so an
    // aircraft's turn never depends on which aircraft flew before it.
    struct TurnCoupling
    {
        float rate = 0.0f;
        std::int32_t sign = 0;
        bool active = false;
    };

    // One aerodynamic part of the airframe, for the advanced flight model.
    struct Component
    {
        float mass = 1.0f;
        float area = 1.0f;
        // Radians.
        float incidenceAngle = 0.0f;
        float dihedralAngle = 0.0f;
        Ogre::Vector3 position = Ogre::Vector3::ZERO;
        Ogre::Vector3 relativePosition = Ogre::Vector3::ZERO;
        Ogre::Vector3 inertia = Ogre::Vector3::UNIT_SCALE;
        Ogre::Vector3 normal = Ogre::Vector3::ZERO;
        bool loaded = false;
        std::int32_t profileId = 0;
    };

    TLPlaneUnitData() = default;
    TLPlaneUnitData(const TLPlaneUnitData&) = delete;
    TLPlaneUnitData& operator=(const TLPlaneUnitData&) = delete;

    // `unit` becomes the owner; the class values are read and the linear
    // speed starts at the cruising speed.
    void init(const ObjectAttributeRef& unitData, TLUnit* unit);

    float getLinSpeed() const { return mLinSpeed; }
    // `caller` names who set it in the network log.
    void setLinSpeed(float speed, const std::string& caller);
    // The linear speed as the battle's weather lets the aircraft fly it.
    float getScaledLinSpeed() const;
    // The control and damping coefficients and the handling from the
    // owner's health, the engines' power, the mass and the linear speed.
    void updateHandling();
    // The base rotation rates (x, y, z) as given, with y combined with z
    // as a flat turn uses both when `combine` is set; the effective rates
    // from them and experience `experience` (none at 0 or below).
    void setRotationRates(const Ogre::Vector3& rates, bool combine, float experience);
    // Centre of gravity, inertia and total mass from the aerodynamic
    // components and the load; the total mass.
    float updateMassProperties(bool includeWeapons);
    // One aerodynamic component from its node, kept under the node's name.
    void loadComponent(const ObjectAttributeRef& node);
    // The same, kept under `name` (the part the node describes).
    void loadComponent(const ObjectAttributeRef& node, const std::string& name);

    // Weapon racks.  Hangs the load of rack variant `variant` (0: the next
    // of the rotation) on holder parts of the owner, one part per piece, and
    // gives the owner that ammunition.  `record` is a campaign unit's rack
    // record; battles read no campaign loadout yet, so the variant is hung
    // in full whatever it holds.  False, logged, when the build stops at a
    // fault; what was built before it stays.
    bool createWeaponRack(std::int32_t variant, const ObjectAttributeRef& record);
    // Emitter groups of the type, the empty ones below the last included.
    std::int32_t getAmmoPortCount(const std::string& type);
    // Mass and drag of the load from the owner's ammunition; with
    // `includeInertia` every piece adds its moments.  The load's mass.
    float updateWeaponMass(bool includeInertia);
    // The first part (in name order) of the template's "Components", loading
    // the template; null when either is missing.
    static ObjectAttributeRef getFirstTemplateComponent(const std::string& templateName);
    // The variant the next build asked for variant 0 continues from.  Every
    // peer of a network battle must start it alike.
    static std::int32_t getRackRotation();
    static void restartRackRotation();
    // A loaded battle goes on with the rotation it was saved with.
    static void setRackRotation(std::int32_t rotation);
    // Makes the missing systems of the effect slots (on) or destroys them
    // (off); beyond 1000 from the camera they go whatever was asked, as
    // nobody could make them out.  An aircraft without effect slots keeps
    // only the switch, which the flight models read back as their state.
    // Whether the effects are on now.
    bool setEffectsEnabled(bool on);
    bool areEffectsCreated() const;

    // Save and restore (TLPlaneUnitDataSave.cpp): what the flight models and
    // the computer pilot carry from one step to the next, the flight model
    // by name and the pieces still hung.  Mass and inertia are not saved:
    // they follow from the airframe and the load.
    void save(const ObjectAttributeRef& node);
    // A missing or unusable key keeps the value the build gave, with a
    // warning for the unusable; draws nothing.
    void restore(const ObjectAttributeRef& node);
    // How many pieces each emitter group of a type still holds.  The pieces'
    // own names are made afresh by every build, so a saved rack counts them.
    using RackCounts = std::map<std::string, std::vector<std::int32_t>>;
    RackCounts countHungPieces() const;
    // Takes the rack to variant `variant` with only `hung` pieces left in
    // each group, taken off from the front as releases take them: the
    // others are hidden and leave their groups, nothing drops, and the
    // ammunition and the rack rotation stay as they are.  A type or group no
    // rack has, or more pieces than it holds, is skipped with a warning.
    void restoreRack(std::int32_t variant, const RackCounts& hung);
    // Holders and pieces of the rack have taken new names, old to new.
    void renameRackParts(const std::map<std::string, std::string>& renamed);

    // Control deflections, in this order.
    float elevators = 0.0f;
    float ailerons = 0.0f;
    float rudders = 0.0f;
    float flaps = 0.0f;
    float wheels = 0.0f;
    float bays = 0.0f;
    float wings = 0.0f;
    __static_values staticValues;
    RigidBodyState rigidBody;
    std::map<std::string, Component> components;
    // The wing-tip trails the advanced model hung on the parts; not owned.
    std::vector<Ogre::ParticleSystem*> vortexEffects;
    bool methanolBoost = false;
    float methanolReserve = 1.0f;
    std::int32_t rackVariant = 0;
    // Not owned.
    TLUnit* owner = nullptr;
    // Fuel the drop tanks of the last build add, kilograms.
    float extraFuel = 0.0f;
    // The aircraft's effect particle systems, switched as one.
    std::vector<TLUnit::EffectPort> effects;
    // The racks, by component name.  `portGroups` holds per type one list
    // per emitter index of the pieces still hung; a release takes from them.
    std::set<std::string> rackComponents;
    std::set<std::string> hullPieces;
    std::map<std::string, RackPiece> pieces;
    std::set<std::string> hullTypes;
    std::map<std::string, float> pieceWeights;
    std::map<std::string, float> pieceEpr;
    std::map<std::string, std::string> holderComponents;
    std::map<std::string, std::vector<std::vector<std::string>>> portGroups;
    // Some holder of the last build hangs on the hull.
    bool hullHolder = false;
    std::int32_t rememberedCockpit = -1;
    // What the pilot's camera keeps with the aircraft: the unit the player
    // picked as target (let go when it leaves the battle), how far above the
    // aircraft the padlock view looks from, and whether the right mouse
    // button turns the view.
    TLUnitWatch target;
    float padlockHeight = 6.0f;
    bool mouseLook = true;
    bool godMode = false;
    // Where the joystick's view hat turns the pilot's head, scaled by its
    // sensitivity; both 0 while it rests.
    float hatOffsetX = 0.0f;
    float hatOffsetY = 0.0f;
    // What the player's controller keeps with the aircraft: the joystick's
    // trigger is held, the engine force the power keys step ("fThrustForce"),
    // the aircraft's own gun, and the steps the cockpit still shakes after
    // a hit.  The gun is a sub-unit of the owner, so it lives as long.
    bool isFired = false;
    float thrustForce = 0.0f;
    TLUnit* gunUnit = nullptr;
    std::int32_t hitShake = 0;
    Ogre::Vector3 centreOfGravity = Ogre::Vector3::ZERO;
    bool salvo = false;
    // Metres per second the stalled aircraft sinks; a dropped piece starts
    // with it.
    float sinkRate = 0.0f;
    TurnCoupling turnCoupling;
    // The point the AI's steering flies at for a number of steps to get out
    // of a point inside its turning circle.
    struct SteeringPoint
    {
        Ogre::Vector3 point = Ogre::Vector3::ZERO;
        bool active = false;
        std::int32_t countdown = 0;
    };
    SteeringPoint steeringPoint;
    // Metres per second the AI's steering flies at after the climb or dive
    // changed its speed; what the unit bar shows.
    float currentSpeed = 0.0f;
    // The flight model (its serial number, never reused) that last looked
    // up this aircraft's last point asked for, and where that model keeps
    // it: its table never drops an entry, so the place holds while the
    // model lives, and the step need not search the table by name.  Only
    // the flight models touch these.
    std::uint64_t lastPointModel = 0;
    Ogre::Vector3* lastPoint = nullptr;

private:
    // The steps of createWeaponRack.
    bool buildRackHolders(const ObjectAttributeRef& ports, const std::set<std::string>& holders);
    // `limit`, when given, is the campaign's loadout still to hang.
    bool hangRackPort(const ObjectAttributeRef& port, std::map<std::string, std::int32_t>& load, bool& found,
                      SLAmmoLoadout* limit);
    void forgetRack();
    void finishRackLoad(const std::map<std::string, std::int32_t>& load);
    // Restore's parts.
    // One table of keys for both ways.
    void bindMotion(const TLPlaneFlightKeys& keys);
    void bindHandling(const TLPlaneFlightKeys& keys);
    void saveFlightModel(const ObjectAttributeRef& node) const;
    void restoreFlightModel(const ObjectAttributeRef& node);
    void saveRack(const ObjectAttributeRef& node) const;
    void restoreRackNode(const ObjectAttributeRef& node);
    void takeOffRack(std::vector<std::string>& group, std::size_t count);

    float mLinSpeed = 0.0f;
    bool mEffectsEnabled = false;
};
