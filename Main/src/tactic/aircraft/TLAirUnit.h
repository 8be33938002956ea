#pragma once

#include "TLUnit.h"
#include "TLUnitWatch.h"

#include <OgreVector.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class SavedKeys;

namespace Ogre
{
class ParticleSystem;
class TextureUnitState;
}

// Every aircraft of a battle: fighters, bombers, dive bombers, torpedo
// bombers, scouts, seaplanes and flying boats.  It reads its class parameters
// from the game parameters' "Airplanes." entry and its modification, keeps
// its bomb bays and the load they show, chooses what it drops next and fires
// its guns.  Only the unit manager creates aircraft and owns them.  Main
// thread only.
class TLAirUnit : public TLUnit
{
public:
    // Basing: where the aircraft takes off from and lands.
    enum BasingKind : std::int32_t
    {
        BK_SHIP_WATER = 1,
        BK_CARRIER = 2,
        BK_LAND = 3,
        BK_FLY_BOAT = 4,
    };
    // What getDropReadiness answers.
    enum DropReadiness : std::int32_t
    {
        DR_READY = 0,
        DR_BAYS_CLOSED = 1,
        DR_BAD_ATTITUDE = 2,
        DR_TURNING = 3,
        DR_NOT_ALLOWED = 4,
        DR_TOO_HIGH_FOR_TORPEDO = 5,
        DR_NO_AIMED_UNIT = 6,
    };
    // Pilot voice events whose blocks the weapons set and clear.
    static constexpr std::size_t PILOT_EVENTS = 8;
    static constexpr std::int32_t EVENT_BOMB_DROPPED = 1;
    static constexpr std::int32_t EVENT_GUNS_FIRING = 2;
    // Kilometres per hour to metres per second.
    static constexpr float KMH_TO_MS = 0.2777778f;

    TLAirUnit(const std::string& name, const ObjectAttributeRef& templateNode, Ogre::SceneNode* parentNode);
    ~TLAirUnit() override;
    void releaseBattleObjects() override;

    // AIUnit
    bool isShip() const override { return false; }
    // The guns fire with their effects (TLAirUnitWeapons.cpp).
    void fire(std::int32_t mode, std::int32_t on) override;

    // TLUnit
    // The tactical unit's node as the child "TLUnit", the aircraft's keys
    // beside it, its route, the aimed unit's name, and what its flight
    // needs to go on as before: the flight data, the painted number and
    // the parts it lost (TLAirUnitSave.cpp).
    bool save(const ObjectAttributeRef& node) override;
    // False, with a warning, for a node without the tactical unit's record.
    bool load(const ObjectAttributeRef& node) override;
    // The tactical unit's links, then the aimed unit by name (null when gone).
    bool resolveUnitLinks() override;
    // Binds the aircraft's plain keys; mode as TLUnit::serialize.
    void serialize(const ObjectAttributeRef& node, int mode);
    void loadClassParams() override;
    // An aircraft a script made while the battle loaded has no flight model
    // and no armament yet; one the battle made was set up with them.
    bool asksForActivationSetUp() const override { return UpgradeRuns == 0; }
    // The rack the scripts chose for its template, as the battle's own
    // aircraft of the template take it.
    void armAtActivation() override;
    void updateMaxFuel() override;
    // The tactical unit's record, then the pilots' experience is the
    // aircraft's professionalism.
    void takeStrategicRecord() override;
    void addEngineTexture(Ogre::TextureUnitState* layer) override { EngineTextures.push_back(layer); }
    void removeEngineTexture(Ogre::TextureUnitState* layer) override;
    // Loiters where it is.
    void stop(std::int32_t unusedA = 0, std::int32_t unusedB = 0) override;
    Ogre::Vector3 getTargetPosition() const override;
    bool isLanding() const override { return LandingStatus != 0; }
    // The unit it is on its attack run against: its target while that lives
    // and the aircraft does not head home.
    TLUnit* getAttackedUnit() const override;
    // One piece of the current type, else of the next type with pieces.
    void dropBomb() override;
    // One torpedo; draws one number for the countdown when it left.
    void launchAmmo() override;
    float getSpeed() const override;
    bool isMovable() const override { return true; }
    void resetLandingState() override;
    bool hasStrikeWeapon() const override;
    bool hasMoveOrder() const override { return isExternalMoveOrder(); }
    void setKamikaze(bool on) override { IsKamikadzeEnabled = on; }
    std::int32_t getRackAirplane() const override;
    float getMaxSpeed() const override;
    float getMinSpeed() const override;
    void setThrowBombRadius(float radius) override { ThrowBombRadius = radius; }
    void setThrowBombHeight(float height) override { ThrowBombHeight = height; }
    // The fraction of ammunition left, 0 without ammunition.
    float getAmmoLevel() const { return getAmmoFraction(); }

    // Whether `point` lies behind the aircraft: the level parts of its nose
    // and of the way to the point meet at more than a right angle.
    bool isPointBehind(const Ogre::Vector3& point) const { return isPointBehind(*this, point); }
    // The same for any unit flying nose first along its x axis.
    static bool isPointBehind(const TLUnit& unit, const Ogre::Vector3& point);

    float getFireChance(std::int32_t hits) const override;
    // The class name of the template information, "Fighter" without one.
    const std::string& getClassName() const;

    // Weapons (TLAirUnitWeapons.cpp).
    // The bomb (or, with `bomb` false, the torpedo) dropped next; empty
    // when none is left.
    std::string getCurrentBombName(bool bomb) const;
    std::string getCurrentDeepBombName() const;
    bool hasAnyAmmo() const override;
    std::int32_t getDropReadiness() const;
    // False, and nothing changes, while the doors are kept as they are or
    // the aircraft has no flight data.
    bool openBays(bool open);
    bool areBaysOpen() const;
    // The computer pilot's door rule.
    void updateBays();
    // Shows or hides the bay load by the doors and the view.
    void updateBayParts();
    void setPartsVisible(bool visible);
    void setGunFlashesEnabled(bool enabled);
    // The gun the player fires: the gun of an active gunner's turret; the
    // flight data's own gun joins with the flight data.
    virtual TLUnit* getActiveGunUnit() const;
    // Gathers the primary-weapon guns once.
    void collectGunSubUnits();
    bool isPilotEventBlocked(std::int32_t event) const;
    void setPilotEventBlock(std::int32_t event, std::int32_t value);

    // Attacks (TLAirUnitAttack.cpp).  Every chance below is one draw of the
    // synchronised table, made only where the step reaches it.
    // Sets the attack order a ship calls for, with `n` × 100 as its count;
    // true when an order was set or a kamikaze took the target.
    bool orderAttack(TLUnit* target, std::int32_t n);
    void attackUnit(AIUnit* target, bool giveToSubUnits) override;
    void chooseTarget() override;
    bool canAttackUnit(TLUnit* target, float& value, bool computeValue) override;
    float targetSearchReach() const override;
    void onFiredAt(TLUnit* shooter) override;
    // The crew's professionalism times its mood.
    float getSkill() const { return ProfessionalismPercent * Mood; }
    // Maximum speed over the yaw rate; 0 without flight data.
    float getTurnRadius() const;

    // The combat step of the computer pilot and its parts
    // (TLAirUnitCombat.cpp).
    void updateCombat();
    void escortProtectedUnit();
    // False without an attack point; otherwise flies at it and attacks it.
    bool approachAttackPosition();
    void tryImmelman();
    // Raises or jitters `aim`'s height by the vertical manoeuvre.
    void stepVerticalManeur(Ogre::Vector3& aim, const Ogre::Vector3& own);
    void endVerticalManeur();
    void manoeuvreAgainst(TLUnit& unit);
    void watchSpeedWhenAttackPlane(const TLUnit& target, bool closing);

    // Weapons released by the computer pilot (TLAirUnitRelease.cpp).
    void launchMissileAtTarget();
    // A torpedo run on the target or a bomb release on `point` (ZERO: the
    // target's lead position).
    void attackStep(const Ogre::Vector3& point);
    // Moves `p` by the target's travel while the bomb falls (or the
    // torpedo runs, at `runSpeed` above 0) and by the crew's aim error.
    void computeReleasePoint(const TLUnit* target, Ogre::Vector3& p, float runSpeed);
    // True in the first test after the predicted impact point, within the
    // bomb accuracy of `p`, starts to move away from it.
    bool isReleasePointReached(const Ogre::Vector3& p, bool overWaterOnly);
    // The distance within which "AIRPLANE_AI_DIST_NEAR" matches the target's
    // speed, and the step of each speed change; read once per run.
    static float getNearDistance();
    static float getSpeedStep();

    // The logic step (TLAirUnitFlight.cpp).  False when the aircraft is to
    // be removed or has just crashed on land.
    bool update() override;
    void moveTo(double x, double y, double z, std::int32_t ignored, std::int32_t byUser) override;
    void setSpeed(float speed) override { tryToSetThisSpeedByInterface(speed); }
    // "Default" takes off from the ground, "JustStay" stands on it.
    void setStatusString(const std::string& status) override;
    void retreat() override;
    // Only between the plane data's minimum and maximum, and not while on
    // the water or taking off from it.
    void tryToSetThisSpeedByInterface(float speed);
    void consumeFuel();
    void checkOnWaterLandAndShipIntersection();
    // Shows the local pilot why not when he flies it himself.
    bool canLandOnWater() const;
    float getWheelHeight() const;
    // Off the water: rolls out no more and climbs away.
    void takeOff();
    // Hidden, inactive and unselectable for good; `notify` tells the local
    // owner that it retreated.
    void leaveTheBattle(bool notify);
    void hideWreck();
    // Nudges friends that fly too close apart.
    void separationPass();
    void separateFrom(const TLAirUnit& other);

    // The computer pilot (TLAirUnitSteering.cpp).
    void calculateAndSetNextPosition();
    void setFlyingHeight(float minHeight, float maxHeight);
    // Into the altitude band: above the ground without a target, absolute
    // with one; `low` allows 20 above the ground.
    void clampHeight(Ogre::Vector3& point, bool low) const;
    void pathPointAdd(const Ogre::Vector3& point, bool cycled) override;
    void pathPointClear() override;
    // Sends the aircraft to the next route point; false when the route gives none.
    bool followRoute();
    // Airfields that take the aircraft in join with the airfield kind;
    // until then no aircraft finds one and nothing changes.
    void sendToLanding(TLUnit* airfield, bool force, bool keep);
    TLUnit* findNearestAirstrip();
    void checkReturnToBase();
    void snapToPoint(const Ogre::Vector3& point);

    // Effects and sounds (TLAirUnitEffects.cpp); picture and sound only,
    // never logic: their chances draw from the non-networked table.
    // The tactical unit's graphics, then a plane gone into the sea stops
    // smoking.
    bool graphUpdate() override;
    // Smoke and fire of a plane shot down at least 10 above the ground.
    void showDamageEffect() override;
    // The engine effects and textures follow the throttle, and a playing
    // engine sound its pitch.
    void updateEngineSound();
    // The looping engine sound of one logic step of an aircraft in the air.
    void stepEngineSound();
    // The engine heard at `where` (an airfield starting it on its strip),
    // and silenced again when the aircraft is parked.
    void playEngineSoundAt(const Ogre::Vector3& where);
    void stopEngineSound();
    // The whistle of a dead aircraft going down, by its speed and weight.
    void updateDownfallSound();
    // A pilot's voice for events 0 to 7; false when nothing played.
    bool playSoundOnEvent(std::int32_t event) override;
    // Wakes on the water of every landing-trace port of `componentNode` and
    // of its sub-components.
    void createLandingTraces(const ObjectAttributeRef& componentNode);
    void destroyLandingTraces();
    // The sound the unit's sound handle plays; empty when none.
    const std::string& getPlayingSoundName() const { return mPlayingSoundName; }

    // Steers by the computer pilot although a controller flies it.
    static constexpr std::uint32_t UF_AI_STEERED = 0x20000;

private:
    // Save and restore (TLAirUnitSave.cpp).
    void serializeFlightKeys(const SavedKeys& keys);
    void serializeStateKeys(const SavedKeys& keys);
    void serializeWeaponKeys(const SavedKeys& keys);
    void checkLoadedKeys();
    void saveOwnState(const ObjectAttributeRef& node);
    void loadOwnState(const ObjectAttributeRef& node);

    void applyClassBehaviour();
    // Steps 3 to 5 of the class parameters; the vitality read.
    float readTypeEntry();
    void applyVitality(float vitality);
    void readFuelConsumption();
    // Whether the current ammunition type hangs in the bay.
    bool isCurrentTypeInBay() const;
    bool hasBayAmmo() const;
    std::int32_t attitudeReadiness(bool bay) const;
    bool dropPieceOfCurrentType();
    // Attack helpers.
    bool carriesAirToAirMissile() const;
    void dropTarget();
    void moveToPoint(const Ogre::Vector3& point, bool byUser);
    void setDiveBombingOrder(TLUnit& target, std::int32_t n);
    bool dropTargetWhenLost();
    void flyCombatManoeuvre(float distance);
    bool attackAircraftStep(float distance);
    void kamikazeStep();
    // Where a run on `ship` aims: its lead position moved for a bomb release.
    Ogre::Vector3 shipRunAim(const TLUnit& ship);
    void torpedoRun(Ogre::Vector3 p);
    Ogre::Vector3 predictImpact(bool retarded);

    // Steps of the logic step.
    void countDownTimers();
    bool retreatEnds() const;
    // Step 12: an answer ends the logic step there.
    bool flightStep(bool& answer);
    void advanceIntersectionCountdown();
    bool runAground();
    void moveByController();
    bool isExternalMoveOrder() const;
    // The front order flies the aircraft by its own commands: an attack run,
    // a landing, or the straight leg after the player let it go.
    bool isFlownByOwnOrder() const;
    void rollOut();
    void crushWhatItFallsInto();
    // Whether a falling wreck still destroys `other` when their hulls meet:
    // a living aircraft or player-flown unit within both bounding radii.
    bool canCrush(const TLUnit& other) const;
    void stopUnitSound();
    // Contacts.
    bool hitsShipOnWater();
    void landOnWater();
    // A seaplane settled on the water inside an airfield's area registers
    // with the first such airfield of its player to be taken in.
    void askToBeTakenIn();
    void levelOnWater();
    void crashIntoWater();
    void crashOnLand();
    bool touchesLand() const;
    // Steering steps.
    bool takeOffFromWater();
    void runCombatStep();
    void reachTarget();
    bool mayRemoveOnArrival() const;
    bool followAirstripPath();
    void loiter();
    void pickLoiterPoint();
    void steerTo(const Ogre::Vector3& point);
    void keepFormation(const Ogre::Vector3& point);
    void flyInSlot(TLAirUnit& leader);
    void keepSlotSpeed(const TLAirUnit& leader, float distance, float startSpeed);
    bool flyToPoint(const Ogre::Vector3& point, std::int32_t mode);
    void checkFuelOut();
    void standOnGround();
    void takeOffFromGround();
    // Effects and sounds (TLAirUnitEffects.cpp).
    void switchEngineEffects(bool on);
    void scaleEngineTextures(float throttle) const;
    void startEngineSound(float attenuation, const Ogre::Vector3& where);
    void keepEngineSound(float attenuation);
    void stopOwnSound();
    float engineVolume(float attenuation) const;
    // The view's attenuation, or the own engine's inside the local player's
    // plane by the kind of his active cockpit.
    float ownEngineAttenuation(float attenuation) const;
    std::string downfallSoundName() const;
    bool isOnLocalSide() const;
    bool isFlownByLocalPlayer() const;

    std::string mPlayingSoundName;

public:
    // What the aircraft's own step reads in every step, on two lines of
    // their own: a battle of hundreds of aircraft waits for memory once per
    // line of each it touches.
    alignas(64) bool FirstEntry = true;
    // Crashed on land in the current step: the step ends with removal.
    bool CrashedOnLandNow = false;
    bool GunSubUnitsCollected = false;
    // Handed to the flight model's move command; true while not landing.
    bool IsCheckingHeight = false;
    bool SunkSmokeRemoved = false;
    bool EngineEffectsOn = true;
    bool WaitHereFlag = true;
    bool IsNowFire = false;
    // Dives into its target.
    bool IsKamikadzeEnabled = false;
    std::int32_t LandingStatus = 0;
    std::int32_t AirMode = 0;
    std::int32_t MoveDirectThisTime = 0;
    std::int32_t TimeFromLastVerticalManeur = 0;
    std::int32_t FireToMeModeLastCount = 0;
    std::int32_t TimeToReloadAARocket = -1;
    std::int32_t NonIntersectionTime = 0;
    std::int32_t TimeToSetIntersectionUnit = 0;
    std::int32_t WaitCountNoSelectNewPoint = 0;
    Ogre::Vector3 TargetPos = Ogre::Vector3::ZERO;
    Ogre::Vector3 Position = Ogre::Vector3::ZERO;
    Ogre::Vector3 WaitHere = Ogre::Vector3::ZERO;
    // Where the computer pilot last sent the aircraft: a move order to it
    // is the pilot's own, any other one a command's.
    Ogre::Vector3 LastSteeringPoint = Ogre::Vector3::ZERO;
    std::vector<Ogre::Vector3> ConcretePathPoints;
    bool ConcretePathPointsCicled = true;
    std::int32_t ConcretePathPointsCurPoint = 0;
    std::string GroupLeaderName;
    Ogre::Vector3 GroupLeaderPos = Ogre::Vector3::ZERO;
    std::int32_t NumPointInAirstrip = 0;
    std::string AirstripName;
    std::string MyAirstripUnitName;
    std::int32_t Basing = BK_LAND;
    float FlyingHeightMin = 300.0f;
    float FlyingHeightMax = 800.0f;
    float VerticalManeurDPos = 0.0f;
    float SpeedBeforeVerticalManeurBegin = 0.0f;
    std::vector<TLUnit*> GunSubUnits;
    bool IsBombsVisible = true;
    bool DropBombFromBay = true;
    bool DropBombFromRack = true;
    float MaxSpeed = 200.0f;
    float MinSpeed = 20.0f;
    float MaxWeight = 20.0f;
    float MinWeight = 2.0f;
    float AvWeight = 10.0f;
    float ThrowBombRadius = 0.0f;
    float ThrowBombHeight = 0.0f;
    std::vector<Ogre::TextureUnitState*> EngineTextures;
    std::vector<Ogre::ParticleSystem*> LandingTraces;
    std::array<std::int32_t, PILOT_EVENTS> PilotSoundBlocks{};
    // Goes to land by itself when out of weapons or fuel.
    bool IsAutolandingEnabled = true;
    std::string AimedUnitName;
    float LastReleaseDistanceSq = 0.0f;
    // Locked by the player's plane camera for radar-guided missiles; lets go
    // of the unit when it is destroyed before the next command names another.
    TLUnitWatch AimedUnit;
    // The bay doors stay as they are; openBays refuses.
    bool BaysPermanentState = false;
    // The number painted on the aircraft, drawn when it joins the battle.
    std::array<std::int32_t, 2> MarkingDigits{};
};
