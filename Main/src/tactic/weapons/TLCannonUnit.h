#pragma once

#include "TLUnit.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SavedKeys;

// A gun of any sort mounted on a ship, a base or another gun: a turret that
// carries barrels as sub-units, a barrel, a bomb or depth-charge thrower, a
// torpedo tube or a rocket launcher.  Barrels read their rifle's ballistics
// from the game parameters; a turret copies them from its first barrel and
// adds its own traverse and elevation rates.  The slot it sits in gives its
// rest angles and limits.  Each step the gun is laid towards its target by
// at most one step of each rate.  Main thread only.
class TLCannonUnit final : public TLUnit
{
public:
    TLCannonUnit(const std::string& name, const ObjectAttributeRef& templateNode, Ogre::SceneNode* parentNode);
    // A round loaded and shown goes back into the base's store.
    ~TLCannonUnit() override;

    bool isShip() const override { return false; }
    bool isCannon() const override { return true; }
    bool canLaunchAmmo() const override { return mCanThrowTorpedo; }
    void applyTemplateTransform(const ObjectAttributeRef& port) override;
    void loadClassParams() override;
    // The class parameters and the owner's upgrades, once: the first update
    // reads them, or whatever asks for them earlier.
    void initClassParams();
    // The ammunition types the gun chooses from: its own list, or for a
    // turret its first barrel's.
    std::size_t getAmmoTypeCount();
    // False, and the gun keeps what it fires, for an index outside its types.
    bool setCurrentAmmo(std::int32_t index);
    void loadPortLimits(const ObjectAttributeRef& port) override;
    void applyUpgrades() override;
    // The gunners serve as well as the crew of the unit that carries them:
    // its professionalism in its mood.  A gun mounted on nothing keeps its own.
    void takeStrategicRecord() override;
    float getTimeToReloadBombMax() const override { return mTimeToReloadBombMax; }
    // The muzzle flashes of a gun that has not fired for a while may go.
    bool gunCheck() const override { return mCountCiclesWithoutFire > 10; }
    // One flash at each ejection port of a gun without barrels (a barrel
    // makes its own), made once.
    void createGunFlashes() override;
    void clearGunFlashes() override;
    // Ejection ports of the model; a gun without any counts one.
    std::int32_t getEPortCount();
    // The live barrels below the gun, kept once found: a barrel that dies
    // later stays listed, and a save keeps the list.
    const std::vector<TLCannonUnit*>& getGunBarrels();
    // The rifle's "FireSound" becomes the template's gun sound.
    void loadFireSound(const std::string& templateName);

    // Save and restore (TLCannonUnitSave.cpp).  The tactical unit's record
    // goes into the child "TLUnit", the gun's keys beside it; the guns
    // waiting for its command are saved by name and found again by
    // `resolveUnitLinks`, which drops a name that no unit answers to.
    bool save(const ObjectAttributeRef& node) override;
    bool load(const ObjectAttributeRef& node) override;
    bool resolveUnitLinks() override;
    // Every plain key of the gun, in one direction or the other.
    void bindProperties(const ObjectAttributeRef& node, bool load);

    // Aiming (TLCannonUnitAim.cpp).  One correction of 2π only, so that
    // every machine keeps the same value at the seam.
    static float wrapAngleTwoPi(float angle);
    static float yawOfDirection(const Ogre::Vector3& direction);
    // The elevation that throws a round of the gun's throw speed onto the
    // point; 0 when it cannot reach it or is too close.
    float getBallisticElevation(const Ogre::Vector3& point) const;
    void updateStvolAngleToTarget(const Ogre::Vector3& point);
    // Whether the target (or, without one, the point) lies in the gun's
    // sector; `angleError` is the bearing off the rest direction.
    bool canAim(const TLUnit* target, float& angleError, const Ogre::Vector3& point);
    // One laying step towards the target unit or the point.
    void aimAt(const Ogre::Vector3& point);
    bool isAimedAt(const Ogre::Vector3& point);
    bool stepTurretYaw(float desiredYaw);
    void clampTurretAngles();
    void returnTurretToRest();
    void applyTurretOrientation();
    void setTurretAngles(float yaw, float elevation);
    void getTurretAngles(float& yaw, float& elevation) const;
    // The largest turn and raise per step.
    float getRotationRate() const { return mRotationRate; }
    float getElevationRate() const { return mElevationRate; }
    float getStartSpeed() const { return mStartSpeed; }
    // The first barrel's node, else the gun's own.
    Ogre::SceneNode* getWeaponNode();
    // A depth-charge thrower draws its throw direction from the synchronised
    // stream at every call: one number with a target, two without.
    Ogre::Quaternion getDerivedOrientation();
    // Small guns may fire at aircraft; bomb throwers need a ballistic lay.
    // A launcher answers for the missile its first barrel holds.
    bool canEngageAircraft() const;
    // Where the gun aims: its target, else its attack point, else what its
    // carrier moves towards, else its own place.
    Ogre::Vector3 getAimPoint() const;

    // The logic step and the gun's AI (TLCannonUnitUpdate.cpp).  Loads the
    // parameters on first use, keeps the drop unit on its launch point and,
    // at the pace of the anti-aircraft countdown, keeps or drops its target,
    // lays itself and fires.  Every chance is one synchronised draw made
    // only when the step reaches it.
    bool update() override;
    // Its loaded round leaves with it.
    void onLeftBattle() override;
    void updateGunAI();
    // True when the gun spent this step on an ordered position.
    bool attackPositionStep();
    // Only a position the gun can lay on is attacked; any other stops it.
    void attackPosition(const Ogre::Vector3& point, bool withSubUnits) override;

    // Firing (TLCannonUnitFire.cpp).  `force` drops the reload wait;
    // `manual` is the player's order, which fires even out of the fight.
    void fireBarrels(bool force, bool manual);
    void fire(std::int32_t value, std::int32_t wantsToFire) override;
    // A positive pause also holds the gun's AI that many steps.
    void ceaseFire(std::int32_t pause);
    // `gun` throws at this gun's target (and its ordered position).
    void fireAwaitingCannon(TLUnit* gun);
    float getFireRange();
    // A loaded round's own minimum, else the gun's.
    float getFireRangeMin() const;
    // Weighted by the nearness and by how little the gun must turn.
    bool canAttackUnit(TLUnit* target, float& weight, bool computeValue) override;
    float targetSearchReach() const override;
    // The reload in steps: the longest reload and a twentieth to a tenth
    // more, one draw.
    std::int32_t drawReload() const;
    // After a throw the loaded round shows again a second before the reload
    // ends (halfway through a short one).
    void hideThrownDropUnit();

    // Drop units and thrown rounds (TLCannonUnitThrow.cpp).
    // A launcher with "WithVisibleDropUnit" makes its next round once, as an
    // inactive unit of the battle, keeps it on the launch point and shows it
    // when its hidden countdown has run out.  Run by the gun's update.
    void createDropUnit();
    // The loaded round rides on the launch point and is seen by whoever sees
    // the ship or aircraft that carries the gun.  Run by the gun's update.
    void carryDropUnit();
    // The round the launcher shows loaded; null when it has none.
    TLUnit* getDropUnit() const;
    // A round shown on the rail of a base's gun goes back to the base's store.
    void giveLoadedRoundBack() const;
    // In the gun's frame, cached: the first ejection port of the first
    // barrel or of the gun; (0.01, 0, 0) without any port.
    Ogre::Vector3 getLaunchPoint();
    // The first barrel's orientation (the gun's own without barrels) times
    // the launch port's.
    Ogre::Quaternion getLaunchOrientation();
    // The muzzle's fire sound; the world point the round leaves from.
    Ogre::Vector3 addDropUnitSpecialEffect(TLUnit* round) override;
    // Aims a round just released by the gun at `point` (ZERO: the aim
    // point) with the crew's and the distance's error and gives it its
    // velocity.  Flak shells against aircraft are aimed at the aircraft's
    // expected place and burst near it.  The draws each kind makes are
    // fixed: every machine must make the same.
    void letsCannonThrowThisBomb(TLUnit* round, const Ogre::Vector3& point) override;
    // "TLevel.CannonBombSpeedMultiplierKoef" is read once per run; tests
    // that change it make it read again.
    static void forgetSpeedMultiplierOption();

    // Flak (TLCannonUnitFlak.cpp).
    // What one flak shell does against an aircraft.
    struct FlakShot
    {
        float distance = 0.0f;
        // The shell has a proximity fuse rather than a time fuse.
        bool proximityFuse = false;
        float shellWeight = 0.0f;       // kg
        float explosiveWeight = 0.0f;   // kg
        float bearingAccuracy = 0.04f;  // radians of miss per metre of range
        float rangeAccuracy = 200.0f;
        float targetArea = 0.0f;        // m²
        float targetArmour = 0.0f;
        float dispersion = 0.0f;
        float startSpeed = 0.0f;
        float calibre = 0.0f;
    };
    // The burst damage of one shell against the current target; the gun
    // must have a target.  Draws as the static form does.
    float computeFlakDamage();
    // Three draws (miss, hit, near miss), two on a direct hit.
    static float computeFlakDamage(const FlakShot& shot);
    // The fire control of an aircraft-firing gun: "AAGunControl" of its
    // carrier's modification, as bearing and range accuracy.
    void getFlakFireControl(float& bearingAccuracy, float& rangeAccuracy) const;

    // What every laying step reads comes first, in 64 bytes of a line of
    // its own, and what a laid gun or one at rest reads follows it: a
    // battery laid each step then touches few cache lines of each gun.
    alignas(64) float mYChangeSpeed = 0.01f;
    float mMyYChangeSpeed = 0.01f;
    float mWeaponYAngle = 0.0f;
    float mPreviousWeaponYAngle = -11111.0f;
    float mMyYAngle = 0.0f;
    float mMyPreviousYAngle = -11111.0f;
    float mStvolAngleToTarget = 0.0f;
    float mYawMin = -7.0f;
    float mYawMax = 7.0f;
    float mElevationMax = 1.57f;
    float mElevationMin = 0.0f;
    Ogre::Vector3 mSlotRotation = Ogre::Vector3::ZERO;
    bool mCanRotate = true;
    bool mNowOrientedOnTarget = false;
    bool mYawSectorInverted = false;
    bool mCanFireToAir = true;
    bool mCanThrowBomb = false;
    bool mCanThrowTorpedo = false;
    bool mCanThrowDeepBomb = false;
    bool mCanFireToAirAndThrowBomb = false;
    float mMissAngle = 0.05f;
    bool mNoOrientation = false;
    std::vector<TLCannonUnit*> mBarrels;
    float mRestYaw = 0.0f;
    float mRestElevation = 0.0f;
    float mBombThrowSpeed = -1.0f;

    bool mNeedInitParams = true;
    bool mWasFireOnThisCadr = false;
    bool mAlwaysCanFire = false;
    float mMaxFireDist = -0.5f;
    std::int32_t mUpdateEntryCount = 0;
    bool mMissAngleIsCorrect = false;
    std::int32_t mTimeToReloadAntiAir = 0;
    std::int32_t mEPortCount = -1;
    bool mGunFlashesCreated = false;
    Ogre::Vector3 mLaunchPoint = Ogre::Vector3::ZERO;
    Ogre::Quaternion mLaunchOrientation = Ogre::Quaternion::IDENTITY;
    float mElevationMinOffset = 0.0f;
    float mElevationMaxOffset = 0.01f;
    std::string mDropUnitName;
    std::int32_t mDropUnitUnvisible = 0;
    bool mAttemptLoadDrop = false;
    std::vector<std::string> mAmmos;
    std::string mTypeAmmo;
    std::int32_t mCurrentAmmo = 0;
    float mTimeToReloadBombMax = 100.0f;
    float mFireRange = 1500.0f;
    float mFireRangeMin = 20.0f;
    float mWeight = 10.0f;
    float mCaliber = 127.0f;
    float mRateOfFire = 100.0f;
    float mStartSpeed = 500.0f;
    float mFinalSpeed = 400.0f;
    float mAmmoStorage = 1000.0f;
    float mDispersion = 10.0f;
    float mRotationRate = 0.0f;
    float mElevationRate = 0.0f;
    std::string mAmmoFromBase;
    std::vector<TLUnit*> mAwaitingFireCannons;
    // Only between `load` and `resolveUnitLinks`.
    std::unique_ptr<std::vector<std::string>> mAwaitingFireCannonNames;
    std::unique_ptr<std::vector<std::string>> mBarrelNames;
    std::int32_t mCountCiclesWithoutFire = 0;
    std::vector<Ogre::Vector3> mEPortPositions;
    std::vector<Ogre::Vector3> mEPortRotations;

private:
    // The flash a thrown round leaves its launcher with: by its kind, else
    // by the gun template's "EffectSize".
    std::string launchEffectName(const TLUnit& round, const TLUnitTemplateInfo* info) const;
    void bindLayingKeys(const SavedKeys& keys);
    // The saved barrel list becomes the barrels again (TLCannonUnitSave.cpp).
    void resolveBarrels();
    void bindWeaponKeys(const SavedKeys& keys);
    void bindBallisticKeys(const SavedKeys& keys);
    void loadCommonParams(TLUnitTemplateInfo& info);
    void loadRifleParams(const ObjectAttributeRef& rifle, TLUnitTemplateInfo& info);
    void loadRifleAmmo(const ObjectAttributeRef& rifle, TLUnitTemplateInfo& info);
    void loadRifleShell(const ObjectAttributeRef& rifle);
    void copyFromBarrel(TLCannonUnit& barrel, const TLUnitTemplateInfo& info);
    void loadTurretRates();
    // The elevation offsets a barrel uses: a turret that elevates for it
    // lends its own.
    void chooseElevationOffsets(float& minOffset, float& maxOffset) const;
    void setTraverseSectorForm();
    bool isBombThrowerOnly() const { return mCanThrowBomb && !canEngageAircraft(); }
    // Ray from the gun along the node's X axis against a sphere.
    bool rayMeetsSphere(Ogre::SceneNode* node, const Ogre::Vector3& centre, float radius) const;
    void layElevation(float dy, float horizontal, bool& stopped);
    // `forward` is the gun's x axis flattened onto the water.
    void layTraverse(const Ogre::Vector3& point, const Ogre::Vector3& origin, const Ogre::Vector3& forward,
                     bool stopped);
    void layPrimaryWeapon();
    Ogre::Vector3 aimPointOf(const Ogre::Vector3& point) const;

    bool runGunLogic();
    void countReloadsDown();
    void correctMissAngle();
    void readDeveloperKeys();
    void dropTarget(bool keepLaid);
    // False when the AI pass ends here.
    bool takeTargetForAI(TLUnit* top);
    bool shouldDropTarget();
    // A player's torpedo tube engages nearer by its carrier's distance type.
    float reachFactor(const TLUnit* top) const;
    bool outOfReach(const TLUnit* top);
    void layAndFire();
    bool attackOrderedPosition(const Ogre::Vector3& position);
    void dropDepthCharges(bool force);
    void throwBombs();
    void launchTorpedoes();
    void launchThrough(TLUnit& barrel);
    void fireGunBarrels();
    bool acceptsTargetKind(const TLUnit& target);

    // A round on its way from `start` to `aim`.
    struct Throw
    {
        Ogre::Vector3 start = Ogre::Vector3::ZERO;
        Ogre::Vector3 aim = Ogre::Vector3::ZERO;
        Ogre::Vector3 lead = Ogre::Vector3::ZERO;
        Ogre::Vector3 velocity = Ogre::Vector3::ZERO;
        Ogre::Quaternion turn = Ogre::Quaternion::IDENTITY;
        float speed = 200.0f;
        // The target's distance to its nearest enemy, 5000 without one.
        float enemyDistance = 5000.0f;
        bool overGround = false;
    };
    void requestDropUnit();
    // The index the root unit's "AmmoTemplate" asks for, searched
    // cyclically from the current one.
    std::int32_t chooseStoredAmmo() const;
    // A gun on the ground of a battle for a base fires from the base's
    // store; a gun without a carrier has no ground to stand on.
    bool firesFromBaseStore() const;
    // Loads a round the base's store still has: false when it has none.
    bool requestStoredRound();
    // The shown round was the store's last: it goes, and a type is chosen anew.
    void dropEmptyStoreRound(TLUnit& drop);
    void prepareDropUnit(TLUnit& drop);
    void revealDropUnit(TLUnit& drop);
    void placeDropUnit(TLUnit& drop);
    // Ends the throw (false) for an aircraft out of reach or a burst too
    // close; else `aim` is where the aircraft will be.
    bool aimFlak(TLUnit& round, Ogre::Vector3& aim);
    void countRepeatedFire();
    Throw startThrow(TLUnit& round, const Ogre::Vector3& point);
    void chooseThrowSpeed(TLUnit& round, Throw& shot);
    void setErrorBasis(Throw& shot) const;
    void aimBallistic(const TLUnit& round, Throw& shot) const;
    void scatterAim(Throw& shot, float spread) const;
};
