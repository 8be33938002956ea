// A missile's flight: its class values, the launch with its failure and aim
// rolls, the logic step with the speed build-up, arming and proximity
// burst, the checks that end a flight, the turn towards the aim and the
// engine's sound.  Every draw comes from the synchronised table in the order
// written here.

#include "TLMissileUnit.h"

#include "CombatRules.h"
#include "Log.h"
#include "OgreExt/Math.h"
#include "TLAISupervisor.h"
#include "TLUnitAmmo.h"
#include "TLUnitController.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitMovableComponentManager.h"
#include "TLUnitTemplateInfo.h"
#include "TreeValues.h"

#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
// Carries a missile from launch to burst, one call of update per step. The launch rolls for a dud,
// takes over the launcher's data and lets prepareAim choose between surface and aircraft aiming,
// which fix the burst distance, the damage and the offset from the target. Each active step then
// checks whether the flight ends, builds up speed, counts down to arming and turns the nose.
// FlyNotIntersection links these stages: from 0 upwards the missile is still unarmed, and at -1 it
// steers, bursts and can end its flight. Class values are written into a record shared by the
// template, so a change there reaches other missiles.
constexpr float TOP_SPEED = 500.0f;
// Slightly above 1, so that rounding in the repeated steps of 0.02 does not cut off the step that
// lands on 1.
constexpr float FULL_BUILD_UP = 1.00001f;
constexpr float BUILD_UP_STEP = 0.02f;
// A launcher pointing within this of straight up launches vertically.
constexpr float VERTICAL_ANGLE = 3.14159265f * 0.027777778f;
constexpr float HIGHEST_CLIMB = 5000.0f;
constexpr std::int32_t NO_LAUNCHER_FUSE = 200;
constexpr float FAILED_FUSE_MIN = 70.0f;
constexpr float FAILED_FUSE_MAX = 200.0f;
constexpr float LAUNCHERLESS_EXPERIENCE = 3.0f;
// Lies above FULL_BUILD_UP on purpose: a missile given this value skips the speed build-up.
constexpr float AIR_LAUNCH_BUILD_UP = 1.01f;
// An air-launched missile at a point flies first at one this far ahead.
constexpr float AIR_LAUNCH_AIM = 700.0f;
constexpr float AIR_TURN = 0.03f;
constexpr float SURFACE_TURN = 0.02f;
constexpr float SMALLEST_AREA = 0.00001f;
constexpr float STANDARD_AREA = 3.0f;
// A near miss is rolled as a hit on a much larger target.
constexpr float NEAR_MISS_AREA = 707.0f;
constexpr float OUTRIGHT_KILL = 0.25f;
constexpr float SECOND_KILL = 0.1f;
constexpr float SPLINTER_SPEED = 835.0f;
constexpr float SPLINTER_MASS = 0.01f;
constexpr float SEA_BURST_HEIGHT = 0.2f;
constexpr float PROXIMITY_DAMAGE = -0.5f;

ObjectAttributeRef missileAmmoNode(const std::string& name)
{
    const TLUnitHost* host = TLUnitHost::get();
    const ObjectAttributeRef params = host != nullptr ? host->getGameParams() : ObjectAttributeRef();
    return getChildObject(getChildObject(params, "Ammos", false), name, false);
}

// A number of the entry that is there at all, whatever its written type.
bool presentNumber(const ObjectAttributeRef& node, const char* key, double& value)
{
    const AttributeRef child = node->getChild(key);
    if (!child || (child->typeCode() != ATTR_FLOAT && child->typeCode() != ATTR_INTEGER))
        return false;
    value = ammoNumberValue(node, key);
    return true;
}

// Values of 0 or more rewrite the template, scaled; a negative one keeps it.
void rewriteScaled(const ObjectAttributeRef& node, const char* key, double scale, float& field)
{
    double value = 0.0;
    // With a scale of 1000, 12 is stored as 12000 and 0 as 0, while -1 leaves the template's value
    // in place.
    if (presentNumber(node, key, value) && value >= 0.0)
        field = static_cast<float>(value * scale);
}

// Each template without an entry is named once in the log: its missiles ask
// again at every aim.
void warnMissingEntry(const std::string& templateName)
{
    static std::set<std::string> warned;
    if (warned.insert(templateName).second)
        logWarning("TLMissileUnit::loadClassParams",
                   "no 'Ammos' entry for missile '" + templateName + "': it flies with its template's values");
}

Ogre::Vector3 flatDirection(float length)
{
    // Two separate statements, because C++ does not fix the order in which arguments are evaluated
    // and the draws must come in the same order everywhere. Both are taken even for a length of 0.
    const float u1 = OgreExt::Math::UnitRandom();
    const float u2 = OgreExt::Math::UnitRandom();
    return length * Ogre::Vector3(u2, 0.0f, u1).normalisedCopy();
}

bool isAircraftUnit(const TLUnit* unit) { return unit != nullptr && (unit->Flags & TLUnit::UF_IS_PLANE) != 0; }
}

// Hands out the writable record only if it is the very one this missile reads from. Otherwise the
// result is null and callers skip the write, so they do not alter a record the missile does not
// use.
TLUnitTemplateInfo* TLMissileUnit::sharedInfo() const
{
    TLUnitTemplateInfo* record = TLUnitManager::getTemplateInfo(TemplateName);
    return record != nullptr && record == getTemplateParams() ? record : nullptr;
}

// Falls back on the default record, so callers need no null test.
const TLUnitTemplateInfo& TLMissileUnit::info() const
{
    const TLUnitTemplateInfo* record = getTemplateParams();
    return record != nullptr ? *record : TLUnitManager::getDefaultTemplateInfo();
}

// The model's nose lies along its local X axis; steering and the overshoot test rely on this.
Ogre::Vector3 TLMissileUnit::forward() const { return getOrientation() * Ogre::Vector3::UNIT_X; }

// DRange shifts a live target only. For a point the scatter has already been added to PointAttack,
// and adding it here would count it twice.
Ogre::Vector3 TLMissileUnit::aimPoint() const
{
    return Target != nullptr ? Target->getPosition() + DRange : PointAttack;
}

void TLMissileUnit::loadClassParams()
{
    // AimType doubles as the mark that the entry has been read. A template without an entry leaves
    // it empty, so the lookup is tried again next time.
    if (!AimType.empty())
        return;
    const ObjectAttributeRef node = missileAmmoNode(TemplateName);
    if (!node)
    {
        warnMissingEntry(TemplateName);
        return;
    }
    // Written into the template's record: every later missile of the
    // template starts from these values.
    if (TLUnitTemplateInfo* shared = sharedInfo())
    {
        rewriteScaled(node, "Range", 1000.0, shared->MissileFlyRange);
        rewriteScaled(node, "MaxHeight", 1000.0, shared->MaxHeight);
        double speed = 0.0;
        // Unlike its neighbours the speed is cut to a whole number on both paths, so 340.7 becomes
        // 340 even when it comes from the template.
        shared->MissileMaxSpeed = presentNumber(node, "MaxSpeed", speed)
                                      ? static_cast<float>(static_cast<std::int32_t>(speed))
                                      : std::trunc(shared->MissileMaxSpeed);
        rewriteScaled(node, "Weight", 1000.0, shared->Weight);
        // Copied after the rewrite, so the ammunition gets the entry's weight if there is one and
        // otherwise the template's.
        getAmmo()->OneWeight = shared->Weight;
        rewriteScaled(node, "WeightExplosive", 1000.0, shared->ExploWeight);
        getAmmo()->WeightExplosive = shared->ExploWeight;
        double unreliability = 0.0;
        // Written in whole thousandths: 50 becomes a 0.05 chance of failure, and 0.9 is cut to 0.
        if (presentNumber(node, "Unreliability", unreliability) && unreliability >= 0.0)
            shared->Unreliability = static_cast<float>(static_cast<std::int32_t>(unreliability) * 0.001);
    }
    const std::string type = ammoTextValue(node, "AmmoType");
    if (!type.empty())
        AAMissile = type.size() == 3 && type.compare(1, 2, "AM") == 0;
    AimType = ammoNameLastPart(TemplateName);
}

// The order matters: the dud roll is taken first for every launch, and StartPoint must be set
// before prepareAim, which measures the distance from it.
void TLMissileUnit::initFlight(bool takeLauncherTarget)
{
    if (OgreExt::Math::UnitRandom() < info().Unreliability)
    {
        // A dud flies on unguided until its fuse runs out.
        TimeToExlpo =
            static_cast<std::int32_t>(OgreExt::Math::RangeRandom(FAILED_FUSE_MIN, FAILED_FUSE_MAX));
        return;
    }
    TLUnit* launcher = getUnitWhoThrowBomb();
    if (launcher == nullptr)
    {
        TimeToExlpo = NO_LAUNCHER_FUSE;
        return;
    }
    StartFromAir = isAircraftUnit(launcher);
    CurrentSpeed = launcher->getSpeed();
    if (takeLauncherTarget)
    {
        setTargetUnit(launcher->Target);
        PointAttack = launcher->PointAttack;
    }
    if (Target != nullptr)
    {
        if (aimsAtPoint())
            attackPosition(Target->getPosition(), true);
        else
        {
            // The zero vector means that no point is aimed at. Steering tests for it to decide
            // whether the turn is worked out anew.
            PointAttack = Ogre::Vector3::ZERO;
            if (StartFromAir && isAircraftUnit(Target))
                AAMissile = true;
        }
    }
    StartPoint = launcher->getPosition();
    prepareAim();
    // Comes after prepareAim, which may load the top speed used here. The missile leaves at that
    // speed and flies at a point straight ahead of its carrier.
    if (StartFromAir && aimsAtPoint())
    {
        CoeffSpeed = AIR_LAUNCH_BUILD_UP;
        CurrentSpeed = info().MissileMaxSpeed;
        PointAttack = StartPoint + AIR_LAUNCH_AIM * (launcher->getOrientation() * Ogre::Vector3::UNIT_X);
    }
}

void TLMissileUnit::launchAt(TLUnit* target)
{
    // Set before initFlight, which is told not to replace it with the launcher's own target.
    setTargetUnit(target);
    initFlight(false);
}

// Keeps the missile unarmed and out of the manager's active units for that many steps. Zero or
// less does not arm it at once; the next step still checks that it is clear of the launcher.
void TLMissileUnit::setFlyNotIntersection(std::int32_t steps)
{
    if (steps <= 0)
    {
        FlyNotIntersection = 0;
        return;
    }
    FlyNotIntersection = steps;
    if (theTLUnitManager != nullptr)
        theTLUnitManager->removeActiveUnit(this);
}

void TLMissileUnit::prepareAim()
{
    if (AimType.empty())
        loadClassParams();
    // Compares the upward part of the nose with the cosine of 5 degrees, about 0.996.
    IsVertical = forward().dotProduct(Ogre::Vector3::UNIT_Y) >= std::cos(VERTICAL_ANGLE);
    if (getUnitWhoThrowBomb() == nullptr)
        return;
    // An anti-aircraft missile sent at a point, or at something that does not fly, gets neither
    // kind of aiming and keeps the values it has.
    if (!AAMissile)
        aimAtSurface();
    else if (!aimsAtPoint() && isAircraftUnit(Target))
        aimAtAircraft();
}

void TLMissileUnit::aimAtSurface()
{
    // An explosive weight of 100 gives a radius of 20; four times the weight merely doubles it.
    FuzeRadius = 2.0f * std::sqrt(info().ExploWeight);
    if (TLUnitTemplateInfo* shared = sharedInfo())
        shared->DamageRadius = FuzeRadius;
    DistExplo = static_cast<std::int32_t>(fuzeRadius());
    // False because this is an estimate made at launch, and the target's anti-air guns must not
    // suffer from it.
    MaxDamage = getMissileHitDamage(Target, false);
    // Scatter, climb and straight run belong to launches from the surface.
    if (StartFromAir)
        return;
    const float distance = StartPoint.distance(Target != nullptr ? Target->getPosition() : PointAttack);
    TLUnit* launcher = getUnitWhoThrowBomb();
    const float experience = launcher != nullptr ? launcher->getExperience() : LAUNCHERLESS_EXPERIENCE;
    // A seasoned crew scatters its rockets less.
    const float scatter = OgreExt::Math::RangeRandom(0.0f, 0.1f * distance) * (5.02f - experience);
    DRange = flatDirection(scatter);
    if (PointAttack != Ogre::Vector3::ZERO)
        PointAttack += DRange;
    if (IsVertical)
        FlyToHeight = std::min(distance, HIGHEST_CLIMB);
    else
        FlyDirect = 0.5f * distance;
}

// A negative FuzeRadius means that aiming has not set one, and the template's radius applies.
float TLMissileUnit::fuzeRadius() const { return FuzeRadius >= 0.0f ? FuzeRadius : info().DamageRadius; }

// Rolls for a hit, then a near miss, and otherwise a clear miss. The caller has made sure that
// Target is an aircraft. The number of draws depends on the outcome, so a new draw in one branch
// shifts all later ones.
void TLMissileUnit::aimAtAircraft()
{
    const TLUnitTemplateInfo* targetInfo = Target->getTemplateParams();
    float area = targetInfo != nullptr ? targetInfo->EPR : 0.0f;
    if (area < SMALLEST_AREA)
        area = STANDARD_AREA;
    TLUnit* launcher = getUnitWhoThrowBomb();
    if (launcher == nullptr)
        return;
    const float distance = launcher->getPosition().distance(Target->getPosition());
    const float experience = launcher->getExperience();
    const bool evading = OgreExt::Math::UnitRandom() < 0.5f;
    float miss = 0.0f;
    float spread = 0.0f;
    const float chance = missileHitProbability(AimType, area, distance, experience, evading, miss, spread);
    FuzeRadius = BoundingRadius + Target->BoundingRadius;
    if (TLUnitTemplateInfo* shared = sharedInfo())
        shared->DamageRadius = FuzeRadius;
    const TLUnitTemplateInfo& own = info();
    const float armour = getAircraftArmour(*Target);
    const auto speed = static_cast<std::int32_t>(own.MissileMaxSpeed);
    MaxDamage = armouredCombatDamage(armour, 1, own.ExploWeight, own.Weight, speed);
    if (OgreExt::Math::UnitRandom() < chance)
    {
        // Distance 0 lets the burst take the target's whole health.
        const bool outright =
            OgreExt::Math::UnitRandom() < OUTRIGHT_KILL || OgreExt::Math::UnitRandom() < SECOND_KILL;
        // The second roll is made just when the first fails, so the whole chance is 0.25 + 0.75 *
        // 0.1, or 0.325.
        DistExplo = outright ? 0 : 1;
        if (!outright)
            Damage = MaxDamage;
        return;
    }
    const float nearChance =
        missileHitProbability(AimType, area + NEAR_MISS_AREA, distance, experience, evading, miss, spread);
    if (OgreExt::Math::UnitRandom() < nearChance)
    {
        const float u = OgreExt::Math::UnitRandom();
        // Never 0: the splinters that reach the target are counted over the
        // sphere of that radius.
        DistExplo = std::max(1, static_cast<std::int32_t>(3.0f * u * u * spread + miss));
        const double sphere = 4.0 * Ogre::Math::PI * DistExplo * static_cast<double>(DistExplo);
        // Counts the splinters that meet the target's area out of all those spread over the
        // sphere. Weight 100, area 3 and distance 10 give 30000 / 1256.6, cut to 23.
        const auto splinters = static_cast<std::int32_t>(100.0 * own.Weight * area / sphere);
        Damage = armouredCombatDamage(armour, splinters, 0.0f, SPLINTER_MASS, static_cast<std::int32_t>(SPLINTER_SPEED));
        DRange = flatDirection(static_cast<float>(DistExplo));
        return;
    }
    // A clear miss aims three fuze radii to the side of the target.
    DistExplo = static_cast<std::int32_t>(3.0f * fuzeRadius());
    DRange = flatDirection(static_cast<float>(DistExplo));
    Damage = MaxDamage;
}

void TLMissileUnit::renewTurnRotation()
{
    const Ogre::Vector3 axis = forward().crossProduct(PointAttack - StartPoint);
    // Along the line to the aim there is nothing to turn about; a rotation
    // about no axis would shrink the orientation at every step.
    TurnRotation = axis.isZeroLength() ? Ogre::Quaternion::IDENTITY
                                       : Ogre::Quaternion(Ogre::Radian(DAngleRotate), axis.normalisedCopy());
}

bool TLMissileUnit::update()
{
    ++LifetimeFramesCount;
    // A stale turn alone, as after loading a save, renews just the rotation. The class values must
    // be read first on the other path, since AAMissile picks the turn rate.
    if (NeedUpdateFromBase || mTurnStale)
    {
        if (NeedUpdateFromBase)
        {
            loadClassParams();
            if (DAngleRotate == 0.0f)
                DAngleRotate = AAMissile ? AIR_TURN : SURFACE_TURN;
        }
        renewTurnRotation();
        NeedUpdateFromBase = false;
        mTurnStale = false;
    }
    if ((Flags & UF_REMOVE) != 0)
        return false;
    if ((Flags & UF_INACTIVE) == 0)
    {
        if (MovableComponents != nullptr)
            MovableComponents->update();
        // Forgets a launcher that left the battle.
        getUnitWhoThrowBomb();
        // The check can end the flight, so isDead is asked again before the missile is moved on.
        // Arming runs ahead of steering, which lets a missile steer in the very step it arms.
        if (!isDead())
            checkFlight();
        if (!isDead())
        {
            buildUpSpeed();
            armWhenClear();
            steerWhenArmed();
        }
        if (!UnitIsCrashed && Controller != nullptr)
            Controller->update(this, UpdateInterval);
    }
    // The reload counters also run while the unit is inactive.
    if (TimeToReloadBomb > 0)
        --TimeToReloadBomb;
    if (TimeToReloadTorpedo > 0)
        --TimeToReloadTorpedo;
    if ((Flags & UF_INACTIVE) == 0)
        updateEngineSound();
    return graphUpdate();
}

void TLMissileUnit::buildUpSpeed()
{
    const float topSpeed = info().MissileMaxSpeed;
    if (CoeffSpeed < FULL_BUILD_UP && topSpeed > CurrentSpeed && CurrentSpeed < TOP_SPEED)
    {
        const float carried = StartFromAir ? CurrentSpeed : 0.0f;
        // Speed grows with the square of the coefficient: a top speed of 300 gives 75 at 0.5 and
        // about 81 at 0.52. An air launch adds the speed it already has at each step and so
        // gathers pace much faster.
        CurrentSpeed = topSpeed * CoeffSpeed * CoeffSpeed + carried;
        CoeffSpeed += BUILD_UP_STEP;
    }
    if (CurrentSpeed > TOP_SPEED)
    {
        CurrentSpeed = TOP_SPEED;
        // Build-up does not start again from here, as it needs a speed below the cap.
        CoeffSpeed = 1.0f;
    }
}

void TLMissileUnit::armWhenClear()
{
    if (FlyNotIntersection == 0)
    {
        const TLUnit* launcher = getUnitWhoThrowBomb();
        // Still within the two bounding radii of the launcher. The 1 set here drops back to 0
        // below, so the test is repeated next step. With radii 60 and 2, a missile that has flown
        // 40 waits and one that has flown 70 arms.
        if (launcher != nullptr && launcher->BoundingRadius + BoundingRadius > MissileSelfFlyRange)
            FlyNotIntersection = 1;
        else if (theTLUnitManager != nullptr)
            theTLUnitManager->addActiveUnit(this);
    }
    // Goes from 0 to -1 once the missile is clear, and stays there.
    if (FlyNotIntersection >= 0)
        --FlyNotIntersection;
    // Here -1 means that no fuse is running. Otherwise one is taken off per step, and checkFlight
    // acts on 0.
    if (TimeToExlpo != -1)
        --TimeToExlpo;
}

void TLMissileUnit::steerWhenArmed()
{
    if (FlyNotIntersection >= 0)
        return;
    if (Target == nullptr || aimsAtPoint())
    {
        // Towards a fixed point the same turn rotation serves the whole way; without a point it is
        // worked out anew each step.
        steer(PointAttack == Ogre::Vector3::ZERO);
        return;
    }
    const float distance = getPosition().distance(Target->getPosition() + DRange);
    const float radius = fuzeRadius();
    // Measured to the offset aim, not to the target itself, so a planned near miss bursts beside
    // it. The larger of the two distances triggers the burst and becomes its radius.
    if (distance < radius || distance < static_cast<float>(DistExplo))
    {
        makeDamage(static_cast<std::int32_t>(std::max(radius, static_cast<float>(DistExplo))), "air",
                   PROXIMITY_DAMAGE);
        return;
    }
    steer(true);
}

// The first condition that holds ends the check, so a flight is not ended twice in one step. An
// unarmed missile is not checked at all.
void TLMissileUnit::checkFlight()
{
    if (FlyNotIntersection > -1)
        return;
    if (TimeToExlpo == 0)
    {
        detonateOrFall(-1);
        return;
    }
    const TLUnit* launcher = getUnitWhoThrowBomb();
    if (needsLauncher() && (launcher == nullptr || launcher->isDead()))
    {
        detonateOrFall(1);
        return;
    }
    if (Target != nullptr)
    {
        if (Target->isDead())
        {
            detonateOrFall(1);
            return;
        }
        // Overshot: it pointed at the target and now the target is behind.
        // A missile still climbing or turning towards it has it behind by
        // design.
        if (OnDirectWay && (Target->getPosition() - getPosition()).dotProduct(forward()) < 0.0f)
        {
            detonateOrFall(0);
            return;
        }
    }
    if (MissileSelfFlyRange > info().MissileFlyRange)
    {
        detonateOrFall(-1);
        return;
    }
    if (getPosition().y < SEA_BURST_HEIGHT)
        makeDamage(static_cast<std::int32_t>(fuzeRadius()), "water", PROXIMITY_DAMAGE);
}

void TLMissileUnit::steer(bool recomputeTurn)
{
    if ((Flags & UF_PLAYER_FLOWN) != 0)
        return;
    if (FlyToHeight > 0.0f)
    {
        // Climbs straight until it is high enough to turn.
        if (getPosition().y > FlyToHeight)
            FlyToHeight = -0.5f;
        return;
    }
    // Once lined up with a fixed point the missile needs no more corrections, whereas a moving
    // target is followed anew each step.
    if (FlyDirect > MissileSelfFlyRange || (OnDirectWay && !recomputeTurn))
        return;
    const Ogre::Vector3 direction = (aimPoint() - getPosition()).normalisedCopy();
    const Ogre::Vector3 nose = forward();
    const float alignment = nose.dotProduct(direction);
    // Lined up means within one step's turn: for 0.02 radians the cosine must exceed about 0.9998.
    // The nose is then set straight on the aim, since a full step would swing past it.
    OnDirectWay = alignment > 0.0f && alignment > std::cos(DAngleRotate);
    Ogre::SceneNode* node = getSceneNode();
    if (node == nullptr)
        return;
    if (OnDirectWay)
    {
        node->setOrientation(Ogre::Vector3::UNIT_X.getRotationTo(direction));
        return;
    }
    if (recomputeTurn)
    {
        const Ogre::Vector3 axis = nose.crossProduct(direction);
        TurnRotation = axis.isZeroLength() ? Ogre::Quaternion::IDENTITY
                                           : Ogre::Quaternion(Ogre::Radian(DAngleRotate), axis.normalisedCopy());
    }
    // The turn stands on the left because its axis was found in the same frame as the nose, not in
    // the missile's own axes.
    node->setOrientation(TurnRotation * getOrientation());
}
