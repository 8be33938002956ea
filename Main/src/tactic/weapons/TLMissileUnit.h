#pragma once

#include "TLUnit.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>

struct TLUnitTemplateInfo;

// The battle's missiles, and the rules that decide what a bomb, a shell, a
// piloted bomb or a torpedo does to the unit it hits.  The rules only
// answer the damage (the caller subtracts it from the target's health);
// they may post a magazine explosion to the message log and take from a
// ship's anti-aircraft.  Their synchronised draws are fixed per rule so
// that every peer computes the same.  Main thread only.
//
// A missile decides its own flight: at launch it takes its class values
// from its ammunition entry, rolls whether it fails and, against an
// aircraft, whether it hits; each step it builds up speed, arms once it
// has cleared its launcher, turns towards its aim and bursts near it.  Its
// controller only carries it along its nose.
class TLMissileUnit : public TLUnit
{
public:
    TLMissileUnit(const std::string& name, const ObjectAttributeRef& templateNode, Ogre::SceneNode* parentNode);
    ~TLMissileUnit() override;

    // A bomb or shell unit hitting a ship or ground unit; a null target is a
    // hit on a static object, a null bomb does nothing.  Throws the engine
    // exception -1 when the game parameters have no "Ammos." entry for the
    // bomb's template: every projectile template must have one.
    static float getDamageFromBombs(TLUnit* target, TLUnit* bomb);
    // A missile-like hit whose speed, explosive, mass and ammunition the
    // caller gives; 0 without a target.
    static float getMissileHitDamageByValues(TLUnit* target, float speed, float explosiveWeight, float mass,
                                             const std::string& ammoName);
    // A torpedo hitting a ship; armour plays no part.  A null target is a hit
    // on a static object, a null torpedo does nothing.
    static float getTorpedoHitDamage(TLUnit* target, TLUnit* torpedo);
    // An aircraft flying into a unit, its fuel and bombs going up with it;
    // a null target is a static object, a null aircraft does nothing.  Each
    // carried bomb type is weighed as a temporary unit that never stays.
    static float getAircraftCrashDamage(TLUnit* target, TLUnit* aircraft);

    // Multiplies the armour penetration of bomb and shell hits while it is
    // above 0.  One value for the whole program, -1 (not set) at start and
    // whenever the battle is left.
    static void setArmourPiercingMultiplier(float multiplier);
    static float getArmourPiercingMultiplier();
    static void resetArmourPiercingMultiplier();

    // An ammunition type that hunts aircraft: two rocket names by name, any
    // other by a three-letter "AmmoType" with "AM" in its middle.
    static bool isAntiAirMissileType(const std::string& ammoName);
    static bool isSurfaceMissileType(const std::string& ammoName) { return !isAntiAirMissileType(ammoName); }

    // This missile hitting `target` (null: a static object).  With
    // `applyAntiAirDamage` a hit that does not pierce a ship's side still
    // wrecks its anti-aircraft.
    float getMissileHitDamage(TLUnit* target, bool applyAntiAirDamage);
    // The missile bursts: effect, blast over `radius`, the direct hit on its
    // target (unless it went into the land out of reach of its aim) and its
    // own end.  `surface` is "air", "MissileExplosion",
    // "land", "water" or another; a `damage` below 0 takes what the launch
    // decided, 0 works it out from the hit rules.
    void makeDamage(std::int32_t radius, const std::string& surface, float damage);
    // Ends the flight: 0 bursts in the air, -1 bursts or falls by one draw,
    // anything else falls.
    void detonateOrFall(std::int32_t mode);

    // Starts the flight once the launcher is recorded; with
    // `takeLauncherTarget` the missile goes for what its launcher attacks.
    // One draw decides a failure; the aim draws follow.
    void initFlight(bool takeLauncherTarget);
    // `target` (may be null) becomes the missile's target, then its flight
    // starts without the launcher's.
    void launchAt(TLUnit* target);
    // The missile stays out of the collision checks for that many steps
    // while it clears its launcher; 0 or less lets the next step decide.
    void setFlyNotIntersection(std::int32_t steps);
    // The reach of the missile's burst.
    float fuzeRadius() const;
    // Rockets and missiles that ride their launcher's guidance.
    bool needsLauncher() const { return AimType == "P" || AimType == "R"; }
    // Missiles that fly at a point rather than at a unit.
    bool aimsAtPoint() const { return AimType == "I" || AimType == "GP" || AimType == "AA"; }
    // Takes the class values when not yet taken, then the aim of a launch.
    void prepareAim();
    void aimAtSurface();
    void aimAtAircraft();
    // The missile's own checks of one step, once armed: self-destruction,
    // a lost launcher or target, the range, the sea.
    void checkFlight();
    // Turns towards the aim by at most "DAngleRotate"; `recomputeTurn`
    // renews the turn axis.
    void steer(bool recomputeTurn);

    // TLUnit
    bool isShip() const override { return false; }
    bool update() override;
    // Rewrites the template's missile values from the ammunition entry, once
    // per missile; the missile's aim type comes from its template's name.
    void loadClassParams() override;
    bool save(const ObjectAttributeRef& node) override;
    bool load(const ObjectAttributeRef& node) override;
    bool resolveUnitLinks() override;

    // Saved.
    float MissileSelfFlyRange = 0.0f;
    std::int32_t FlyNotIntersection = 0;
    bool AAMissile = false;
    std::int32_t TimeToExlpo = -1;
    std::string AimType;
    std::int32_t DistExplo = -1;
    float Damage = 0.0f;
    float MaxDamage = 0.0f;
    float CurrentSpeed = 0.0f;
    float CoeffSpeed = 0.0f;
    Ogre::Vector3 StartPoint = Ogre::Vector3::ZERO;
    float DAngleRotate = 0.0f;
    bool OnDirectWay = false;
    float FlyToHeight = 0.0f;
    float FlyDirect = 0.0f;
    Ogre::Vector3 DRange = Ogre::Vector3::ZERO;
    bool IsVertical = false;
    bool StartFromAir = false;
    // Kept for the controllers that fly a missile as a body.
    Ogre::Vector3 AngularSpeed = Ogre::Vector3::ZERO;
    Ogre::Vector3 AngularAcceleration = Ogre::Vector3::ZERO;
    Ogre::Vector3 AngularAcceleration_prv = Ogre::Vector3::ZERO;
    float LinearAcceleration = 0.0f;
    float LinearAcceleration_prv = 0.0f;
    Ogre::Vector3 Controls = Ogre::Vector3::ZERO;
    Ogre::Vector3 CM = Ogre::Vector3::ZERO;
    Ogre::Vector3 CM_ = Ogre::Vector3::ZERO;
    Ogre::Vector3 IMoments = Ogre::Vector3(1.0f, 1.0f, 1.0f);
    float LinearSpeed = 0.0f;
    bool IsControlXAxis = false;
    // The burst's reach the launch's aim chose; below 0 the template's.  The
    // template's record keeps only the last launch's, which a loaded battle
    // does not have.
    float FuzeRadius = -1.0f;

    // Saved; a save without it makes it again in the first step after the
    // load from the saved values.
    Ogre::Quaternion TurnRotation = Ogre::Quaternion::IDENTITY;

private:
    // The template's record that every missile of the template shares;
    // null when the unit has none of its own.
    TLUnitTemplateInfo* sharedInfo() const;
    const TLUnitTemplateInfo& info() const;
    Ogre::Vector3 forward() const;
    Ogre::Vector3 aimPoint() const;
    void renewTurnRotation();
    void buildUpSpeed();
    void armWhenClear();
    void steerWhenArmed();
    // The burst's picture and sound; the position may move onto the land.
    void showBurst(Ogre::Vector3& position, std::string surface);
    // The target the burst hits directly: none when the missile met the
    // land out of reach of the point it aimed at.
    TLUnit* targetInReach(std::int32_t radius, const std::string& surface) const;
    void updateEngineSound();
    void stopEngineSound();
    void bindKeys(const ObjectAttributeRef& node, bool load);
    void loadTurnRotation(const ObjectAttributeRef& node);

    std::int32_t mEngineSound = -1;
    // Set by a load: the next step makes the turn rotation again.
    bool mTurnStale = false;
};
