#pragma once

#include "TLUnit.h"

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SavedKeys;
class TLMinimapRangeCircle;

namespace Ogre
{
class Entity;
class ParticleSystem;
class SceneNode;
}

// Every surface ship, submarine and ground unit (coastal gun, launcher,
// bunker) of a battle; a ground unit is a ship that nothing moves.  It reads
// its class parameters from the game parameters' "Ships." entry, and in each
// logic step turns towards its next route point, advances at its commanded
// speed scaled by health, crew and weather, keeps clear of other ships and
// rides the waves; a submarine dives, surfaces and runs out of air.  Only the
// unit manager creates ships and owns them.  Main thread only.
class TLShip : public TLUnit
{
public:
    // Commanded depths of a submarine.
    enum SubmarineDepth : std::int32_t
    {
        SS_SURFACE = 0,
        SS_PERISCOPE = 1,
        SS_MAX_DEPTH = 2,
    };
    // Knots to metres per logic step: 0.5144 m/s per knot, 0.02 s a step.
    static constexpr float KNOTS_TO_STEP = 0.01028f;
    // Neighbours closer than this are looked at by the separation.
    static constexpr float NEIGHBOUR_RANGE = 300.0f;
    static constexpr float TWO_PI = 6.2831853f;

    // Draws four synchronised numbers (the wave phases, then the sign of the
    // capsizing roll) after the unit's own two.
    TLShip(const std::string& name, const ObjectAttributeRef& templateNode, Ogre::SceneNode* parentNode);
    ~TLShip() override;
    void releaseBattleObjects() override;

    // AIUnit
    bool isShip() const override { return true; }
    // Every loss of health also costs anti-aircraft vitality.
    void setHealth(float health) override;
    // A ship never takes on a unit to protect this way.
    void setProtectedUnitName(const std::string& name) override;
    bool canDropBomb() const override;
    bool canLaunchAmmo() const override;
    // Every living mount is asked to drop; true when any of them would.
    bool tryDropBomb() override;
    // The first living gun mounted on the ship that can launch and has
    // reloaded fires all its barrels; true when one did.
    bool tryLaunchAmmo() override;

    // TLUnit
    // Draws one synchronised number (the most fires that may burn at once).
    void buildFromPrototype() override;
    bool update() override;
    // The range circles, then the unit's own.
    bool graphUpdate() override;
    bool isStay() const override { return IsNotMoving || FoolCannotMove; }
    bool isMoving() const override;
    bool hasMoveOrder() const override { return isMoving(); }
    bool isSubmarine() const override { return IsSubmarine; }
    float getSpeed() const override { return SpeedMultiplierByHealthAndProf * CurSpeed; }
    void setSpeed(float speed) override;
    // `keepTarget` is unused; `immediately` drops every route at once,
    // otherwise the ship coasts to a stop under an order of its own.
    void stop(std::int32_t keepTarget = 0, std::int32_t immediately = 0) override;
    // Kept by name: the escorted unit may leave the battle first.
    void setFollowUnit(TLUnit* unit) override { FollowUnitName = unit != nullptr ? unit->getNameRef() : std::string(); }
    const std::string& getFollowUnitName() const { return FollowUnitName; }
    Ogre::Vector3 getTargetPosition() const override;
    // Fire protection, armour and the snorkel by the player's technologies.
    void applyUpgrades() override;
    // A change of the shown model makes the next wake update apply again.
    void setLODLevel(std::int32_t level) override;

    // Save and restore (TLShipSave.cpp).  The tactical unit's record goes
    // into the child "TLUnit", the ship's own keys beside it; loading draws
    // nothing, and burning fires come back on their ports as they were.
    bool save(const ObjectAttributeRef& node) override;
    bool load(const ObjectAttributeRef& node) override;
    // The tactical unit's links, then the unit attacked alone and the
    // escorted one by their names.
    bool resolveUnitLinks() override;
    // Every plain key of the ship, in one direction or the other.
    void serialize(const ObjectAttributeRef& node, int mode);

    // Class parameters from "Ships." + the template name (or that name
    // capitalised); a missing entry or key is warned about once.
    void loadClassParams() override;
    // The lowest-detail hull copied into the reflection pass; only for a
    // unit with a model node and a far model.
    void createReflection();
    // Every hull entity (not the reflection) goes under the water surface.
    void hideSubmarineHull();
    void setOrientationAngle(float angle) { OrientationAngle = angle; }
    // Weapon-range circles on the minimap (TLShipRangeCircles.cpp): shown
    // while a range display is on and the local player has the ship
    // selected; only the local player's view changes, never the battle.
    void updateRangeCircles();
    void setRangeCirclesVisible(bool on);
    bool areRangeCirclesVisible() const { return RangeCirclesShown; }
    // The long, short and anti-aircraft ranges of the guns mounted directly
    // on the ship, apart by at least 100 where they would draw over each
    // other.
    struct WeaponRanges
    {
        float longRange = 0.0f;
        float shortRange = 500.0f;
        float antiAir = 0.0f;
    };
    WeaponRanges workOutRanges() const;
    // Red, green and cyan: null when that range is not drawn.
    enum RangeCircle : std::size_t
    {
        RC_LONG = 0,
        RC_SHORT = 1,
        RC_ANTI_AIR = 2,
    };
    const TLMinimapRangeCircle* getRangeCircle(RangeCircle which) const { return mRangeCircles[which].get(); }
    Ogre::SceneNode* getRangeNode() const { return mRangeNode; }
    // Each share of anti-aircraft vitality lost takes one light gun off.
    void damageAntiAir(float amount);
    // A torpedo's loss of health; for the length of the change the ship
    // answers that a torpedo is what hurts it.
    void setHealthByTorpedo(float health);
    bool isTakingTorpedoDamage() const { return mTorpedoDamage; }
    // A gun counts as light (anti-aircraft) up to this calibre.
    static constexpr float LIGHT_GUN_CALIBRE = 127.0f;
    // A direct gun sub-unit whose barrels (or, without any, itself) are light.
    static bool isLightGun(const TLUnit& unit);
    float getMaxSpeed() const override { return MaxSpeed; }
    float getMinSpeed() const override { return MaxSpeed * 0.33333334f; }
    bool isMovable() const override { return !IsGround; }
    // A submarine deeper than a metre under the surface.
    bool isSubmerged() const { return heightOf() < -1.0f; }
    bool isBlocked() const { return StayByUnAccessiblePos || BlockedValue > 100; }
    const Ogre::Vector3& getBasePosition() const { return BasePos; }
    void setBasePosition(const Ogre::Vector3& position) { BasePos = position; }

    // Speed (TLShipMotion.cpp).
    void updateSpeed();
    void updateSpeedMultiplier();
    // The weather's speed factor, and for a submarine its depth's.
    float getEnvironmentSpeedFactor() const;
    // `speed` in metres per step including the multipliers.
    void setCommandedSpeed(float speed);
    void updateEngineSound();

    // Waves.
    void updateWaves();
    void applyWaveOffset();
    void applyOrientation();
    static float approachValue(float value, float target, float step);

    // Steering.  `push` is the separation of this step, `hardContacts` the
    // directions of ships too close to be pushed against.
    bool computeSeparation(Ogre::Vector3& push, std::vector<Ogre::Vector3>& hardContacts);
    // True when the point is reached.
    bool steerTo(const Ogre::Vector3& point, Ogre::Vector3& push, const std::vector<Ogre::Vector3>& hardContacts);
    // True when the ship moved or had nothing to do.
    bool moveStep(const Ogre::Vector3& direction, float distance, bool noFreeWay);
    bool isPositionFree(const Ogre::Vector3& position, float margin);
    // Other ships within `radius`, in the manager's update order.
    void getUnitsNear(float radius, std::vector<TLShip*>& out, bool includeDeep, bool includeShallow) const;

    // Routes.  The patrol route is sailed point by point, once or over and
    // over; while it has points no separation applies.
    void pathPointAdd(const Ogre::Vector3& point, bool cyclic) override;
    void pathPointClear() override;
    // Plans the way to the first destination around land, or with no
    // destination left brings the ship to rest.
    void takeNextTarget();
    // Destinations (TLShipRoute.cpp).  An order of the AI or of a script
    // never replaces one of the player's; a ground unit takes none.
    void moveTo(double x, double y, double z, std::int32_t keepTarget, std::int32_t byUser) override;
    void setGlobalTarget(const Ogre::Vector3& point, bool keepTarget, bool byUser);
    // The last route point, else the first destination, else the ship's place.
    Ogre::Vector3 getFinalTargetPoint() const;
    // The first `share` of the way along the route points, from the ship's
    // place, appended to `list`; a share of 1 or more replaces `list` with
    // the whole way.  False without route points.
    bool getRouteSection(std::vector<Ogre::Vector3>& list, float share) const override;

    // Attack (TLShipAttack.cpp).  With `fire` the guns are given the target
    // too; a cruiser, destroyer or submarine also takes up its position.
    void attackUnit(AIUnit* target, bool fire) override;
    // Once per step: drops lost targets, sometimes looks for a new one, and
    // keeps the distance to the one it has.
    void updateAttack();
    void keepAttackDistance(float distance);
    // Turns a standing ship's side to its target; true when it set off.
    bool broadsideManoeuvre();
    // Draws one number when the ship has no target.
    bool wantsCombatManoeuvre();
    void combatManoeuvre();
    // Keeps near the protected unit at a speed both can hold.
    void escortStep();
    // The AI's target choice: whether the ship would fight `unit`, and how
    // much it wants to (larger is better) in `weight`.
    bool rateTarget(TLUnit* unit, float& weight, bool checkRange);
    // Each living gun mounted directly on the ship that accepts the unit
    // takes it; null clears them all.
    void setGunTarget(TLUnit* target) override;
    bool canAttackUnit(TLUnit* target, float& value, bool computeValue) override
    {
        return target != nullptr && rateTarget(target, value, computeValue);
    }
    // The fire range: rated with the range checked, nothing farther passes.
    float targetSearchReach() const override;
    // A unit below the surface needs a depth-charge gun.
    bool canHitTarget(const TLUnit& unit) const;
    // A living gun mounted directly on the ship is laid on a living unit.
    bool isAttackingTarget() const override;

    // Torpedo readiness (TLShipTorpedoes.cpp), over the living tubes mounted
    // directly on the ship: the number of their barrels; `ready` the barrels
    // reloaded, never more than the torpedoes left, `progress` the tubes'
    // mean reload (0 to 1), `range` the longest tube's reach.
    std::int32_t getTorpedoReadiness(std::int32_t& ready, float& progress, float& range);
    // The torpedoes the tubes can still fire, each type counted once, from
    // its first holder.
    std::int32_t countTorpedoesInStore();
    // The one unit the ship was told to attack and nothing else.
    void setEnemyTargetForOnlyAttack(TLUnit* unit);
    TLUnit* getEnemyTargetForOnlyAttack();

    // Retreat (TLShipRetreat.cpp): the ship sails out of the battle zone
    // and leaves the battle at its border.
    void retreat() override;
    // Leaves the battle now: hidden, unselected and no longer active.
    void leaveTheBattle();

    // Damage, fires and sinking (TLShipDamage.cpp).
    // The crew mends the hull and parts that are below half strength.
    void repairStep();
    // Fires burn on the fire ports in proportion to the damage; one
    // synchronised draw per fire lit.
    void updateFires();
    // Throws off small parts, draws how the hull goes down and lets the
    // wreck sink under its own rules instead of falling.
    void makeMeDead(bool shatter, const std::string& reason, std::int32_t killer, std::int32_t cause) override;
    // The first `share` of the sub-units above water that are no heavy guns
    // fly off burning under "Gravity".
    void blowOffSubUnits(float share);
    // One step of the wreck going down, and of what runs into it.
    void updateDeadShip();
    // Bubbles at the surface above the fire ports lying shallow under water.
    void spawnSinkingBubbles(float chance, std::int32_t count);
    // In single play bubbles far from the camera are not made; never
    // decides a draw.
    bool bubblesWorthShowing() const;
    // Turns the whole system off when one of its emitters lies under water;
    // true when it did.
    static bool disableSubmergedEmitters(Ogre::ParticleSystem* system);
    std::size_t getFireCount() const { return mFires.size(); }
    // The fire's effect (null while effects are off) and its port's index.
    Ogre::ParticleSystem* getFireSystem(std::size_t index) const { return mFires[index].System; }
    std::size_t getFirePortIndex(std::size_t index) const { return mFires[index].PortIndex; }
    const std::string& getFireSmoke(std::size_t index) const { return mFires[index].Smoke; }
    // Sound settings are read once per program; tests that change them read again.
    static void forgetSoundSettings();

    // Submarine depth (SubmarineDepth); any other value keeps the depth.
    void setSubmarineDepth(std::int32_t status);
    void updateSubmarine();

    // Wakes act only when their flag changes.
    void enableForwardTrail();
    void disableForwardTrail();
    void enableBackTrail();
    void disableBackTrail();
    void hideMeshBatches();

    // Angles in [0, 2π).
    static float wrapAngle(float angle);
    static void angleArcs(float from, float to, float& up, float& down);
    static float angleDistance(float a, float b);
    // The heading of a direction: 0 along the unit X axis.
    static float headingOf(const Ogre::Vector3& direction);
    static Ogre::Vector3 forwardOf(float heading);

private:
    void goTo(const Ogre::Vector3& point) { setGlobalTarget(point, false, false); }
    bool hasRoute() const { return !CurTargetPoints.empty(); }
    void positionForAttack(const TLUnit& target);
    void dropTarget() { setTargetUnit(nullptr); }
    void turnTowards(const Ogre::Vector3& point);
    bool mayRemoveAtLastDestination() const;
    void applyClassBehaviour();
    void applySpecialGroundUnit();
    void stopEngineSound();
    // Starts, moves or stops the engine sound as the ship is seen and heard.
    void engineSoundStep();
    static float engineVolume();
    void takeHeadingFromNode();
    bool isDeep() const;
    float heightOf() const;
    void setWake(bool& flag, std::vector<Ogre::ParticleSystem*>& systems, bool& gathered, const char* component,
                 bool on);
    void refileInGrid();
    // The hull's place on the waves, without filing it in the unit grid.
    void placeOnWaves();
    // The unit as a ship, or null.
    static TLShip* shipOf(TLUnit* unit);
    void destroyReflection();
    // What the ship kind holds of its battle beside the unit's own.
    void releaseShipObjects();
    // The circle of `which` drawn at `radius`: made, resized or destroyed.
    void showRangeCircle(RangeCircle which, float radius, const Ogre::ColourValue& colour);
    void destroyRangeCircles();
    // Damage, fires and sinking (TLShipDamage.cpp).
    void countAntiAirGuns();
    void gatherFirePorts();
    void lightFire(std::size_t portIndex);
    // A fire of a known smoke effect on a port, without any draw.
    void kindleFire(std::size_t portIndex, const std::string& smoke);
    void putOutFire(std::size_t index);
    // Fires whose port went under water go out; their effects clear later.
    void removeDrownedFires();
    // The picture only: effects under water stop emitting, and drowned
    // fires' effects go once their last particle has.
    void updateFireEffects();
    void updateBurnSound(bool wanted);
    void stopBurnSound();
    void throwOffPiece(TLUnit& piece, TLUnitController* gravity);
    void sinkStep();
    void collideWreck();
    void hideWreck();
    void logDeathStage(const char* stage) const;
    // A fire port lying between 25 below and the surface, or none.
    bool findBubblePlace(Ogre::Vector3& place);

public:
    // What other ships read of this one when they keep clear of it, side by
    // side and starting a cache line: a search touches one line of a
    // neighbour's own fields here instead of one per field.
    alignas(64) float OrientationAngle = -1000.0f;
    bool IsSubmarine = false;
    bool IsMoveBack = false;
    std::vector<Ogre::Vector3> CurTargetPoints;
    std::int32_t WaitCount = 0;
    float AAVitality = 1.0f;
    float AAVitalityMax = 1.0f;
    float FireRisk = 0.0f;
    float SideArmor = 0.0f;
    float TopArmor = 0.0f;
    bool NoDecAAVitalityNow = false;
    float RotateAngle = 0.01f;
    float CurSpeed = -1.0f;
    float SpeedMultiplierByHealthAndProf = 1.0f;
    float MaxSpeed = -1.0f;
    // The hull's place without the wave offset; ZERO until taken from the node.
    Ogre::Vector3 BasePos = Ogre::Vector3::ZERO;
    bool IsNotMoving = true;
    bool IsRotatingAndNotMoving = false;
    std::vector<Ogre::Vector3> GlobalTargetPos;
    float ShipWaveXAngle = 0.0f;
    float DeadShipWaveXAngle = 0.0f;
    float ShipWaveZAngle = 0.0f;
    float ShipWaveDY = 0.0f;
    float MaxUnderWater = 0.0f;
    float MaximumDAngle = 0.0f;
    float MaximumDZAngle = 0.0f;
    bool ShipWaveDYToUp = true;
    bool ShipWaveXAngleMinus = true;
    bool ShipWaveZAngleMinus = true;
    std::int32_t DeadType = 0;
    float SubmarineUnderWaterY = 0.0f;
    float SubmarineUnderWaterHydrogenPercent = 1.0f;
    bool IsSnorkel = false;
    std::vector<Ogre::Vector3> ConcretePathPoints;
    bool ConcretePathPointsCicled = true;
    std::int32_t ConcretePathPointsCurPoint = 0;
    std::int32_t MaxFireCount = 0;
    std::int32_t SubmarineStatus = SS_PERISCOPE;
    float CurrentNeededYForSubmarine = 0.0f;
    bool StayByUnAccessiblePos = false;
    std::int32_t BlockedValue = 0;
    bool IsNowCombatManeur = false;
    bool ForwardTrailOn = true;
    bool BackTrailOn = true;
    std::int32_t AACount = -1;
    float AANeedDamage = 1.0f;
    std::string EnemyTargetForOnlyAttack;
    std::string FollowUnitName;
    // Steps until the weapon-range circles are worked out again; -1 when
    // they are up to date.
    std::int32_t RangeCirclesCountdown = 2;
    bool RangeCirclesShown = false;

private:
    Ogre::Entity* mReflectionEntity = nullptr;
    Ogre::SceneNode* mReflectionNode = nullptr;
    Ogre::SceneNode* mRangeNode = nullptr;
    std::array<std::unique_ptr<TLMinimapRangeCircle>, 3> mRangeCircles;
    TLUnit* mEnemyTargetForOnlyAttack = nullptr;
    std::vector<Ogre::ParticleSystem*> mForwardTrail;
    std::vector<Ogre::ParticleSystem*> mBackTrail;
    bool mForwardTrailGathered = false;
    bool mBackTrailGathered = false;
    bool mTorpedoDamage = false;
    // A fire burning on a port.  The list, not the effect, is what the
    // battle's logic counts: with effects switched off a fire still burns.
    struct Fire
    {
        Ogre::ParticleSystem* System = nullptr;
        std::size_t PortIndex = 0;
        // The effect drawn when it was lit: a loaded fire takes it again.
        std::string Smoke;
    };
    // Save and restore (TLShipSave.cpp).
    void serializeMotionKeys(const SavedKeys& keys);
    void serializeWaveKeys(const SavedKeys& keys);
    void serializeStateKeys(const SavedKeys& keys);
    void checkLoadedKeys();
    void saveFires(const ObjectAttributeRef& node) const;
    void loadFires(const ObjectAttributeRef& node);
    void loadFireList(const ObjectAttributeRef& node, const char* key, bool drowning);
    void putOutAllFires();
    void detachFireEffect(const Fire& fire);
    std::vector<Fire> mFires;
    std::vector<Fire> mDrowningFires;
    std::vector<TLUnitComponent*> mFirePorts;
    bool mFirePortsGathered = false;
};
