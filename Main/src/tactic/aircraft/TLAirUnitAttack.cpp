/*
 * Decides what an aircraft may attack and turns that choice into flight orders. The base class
 * settles Target first; orderAttack then looks at the load and queues a missile or dive-bombing
 * order, or just keeps the target for a kamikaze. Where no order is queued, the step-by-step
 * combat code flies the attack from the same Target. A retreating aircraft, or one with a nonzero
 * LandingStatus, is refused new targets by canAttackUnit.
 */
#include "TLAirUnit.h"

#include "AIODiveBombing.h"
#include "AIODiveBombingMoving.h"
#include "AIOGuidedMissileAttack.h"
#include "AIOMissileAttack.h"
#include "AIOrdersQueue.h"
#include "ConfigValues.h"
#include "LevelDistance.h"
#include "OgreExt/Math.h"
#include "TLMissileUnit.h"
#include "TLPlaneUnitData.h"
#include "TLShip.h"
#include "TLUnitAmmo.h"
#include "TLUnitHost.h"

#include <OgreMath.h>

namespace
{
constexpr float AIR_ENGAGEMENT_RANGE = 5000.0f;
constexpr float ESCORT_LEASH = 5000.0f;
constexpr std::int32_t AIR_TARGET_SUBMARINE_CLASS = 6;
constexpr float SUBMERGED_DEPTH = -3.0f;

bool isMissileKind(std::int32_t kind)
{
    // The range test relies on the enumerators from AK_MISSILE to AK_MISSILE_PASSIVE staying
    // together; AK_PILOTED is tested on its own.
    return (kind >= TLUnitAmmo::AK_MISSILE && kind <= TLUnitAmmo::AK_MISSILE_PASSIVE)
           || kind == TLUnitAmmo::AK_PILOTED;
}

bool isSinglePlay()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host == nullptr || !host->isNetworkPlay();
}
} // namespace

float TLAirUnit::getTurnRadius() const
{
    // Top speed over turn rate gives the radius: 150 over 0.5 is 300. Missing data or a rate of
    // zero gives 0, so callers that add a margin are left with the margin alone.
    if (PlaneData == nullptr || PlaneData->staticValues.handling.y <= 0.0f)
        return 0.0f;
    return PlaneData->staticValues.maxSpeed / PlaneData->staticValues.handling.y;
}

bool TLAirUnit::carriesAirToAirMissile() const
{
    const TLUnitAmmo* ammo = findAmmo();
    if (ammo == nullptr || !hasAnyAmmo() || !isMissileKind(ammo->getAmmoNameClass(false)))
        return false;
    return !ammo->CurrentAvailableBomb.empty() && TLMissileUnit::isAntiAirMissileType(ammo->CurrentAvailableBomb);
}

void TLAirUnit::dropTarget()
{
    // Goes through the override below, where a null Target queues no order; the guns are then told
    // to cease.
    attackUnit(nullptr, false);
    fire(0, false);
}

void TLAirUnit::moveToPoint(const Ogre::Vector3& point, bool byUser)
{
    moveTo(point.x, point.y, point.z, 0, byUser ? 1 : 0);
}

// Returns true when the attack is fully set up here. False does not mean that Target is unchanged:
// the last branch stores it and still answers false.
bool TLAirUnit::orderAttack(TLUnit* target, std::int32_t n)
{
    if (IsKamikadzeEnabled)
    {
        // No order is queued for a kamikaze, since kamikazeStep steers it anew in each combat
        // step.
        if (target == nullptr)
            return false;
        Target = target;
        return true;
    }
    if (target == nullptr || !target->isShip())
        return false;
    const TLUnitAmmo* ammo = findAmmo();
    const std::int32_t refined = ammo != nullptr ? ammo->getAmmoNameClass(true) : TLUnitAmmo::AK_NONE;
    if (refined == TLUnitAmmo::AK_MISSILE_IR)
    {
        OrdersQueue->setOrder(new AIOMissileAttack(target, 100 * n), false);
        Target = target;
        return true;
    }
    if (refined == TLUnitAmmo::AK_MISSILE_RADAR || refined == TLUnitAmmo::AK_MISSILE_PASSIVE
        || refined == TLUnitAmmo::AK_PILOTED)
    {
        OrdersQueue->setOrder(new AIOGuidedMissileAttack(target, 100 * n), false);
        Target = target;
        return true;
    }
    if (ammo == nullptr || ammo->getAmmoNameClass(false) != TLUnitAmmo::AK_BOMB)
        return false;
    if (getClassName() == "Bomber" && getCurrentBombName(false).empty())
    {
        setDiveBombingOrder(*target, n);
        Target = target;
        return true;
    }
    Target = target;
    return false;
}

void TLAirUnit::setDiveBombingOrder(TLUnit& target, std::int32_t n)
{
    // A moving ship gets an order that follows the unit; the scattered fixed point below suits a
    // ship lying still.
    if (target.isMoving())
    {
        OrdersQueue->setOrder(new AIODiveBombingMoving(&target, 100 * n), false);
        return;
    }
    const float e = getExperience();
    // Scatter shrinks with experience. At 0 the point may lie 150 along the hull and 60 across, at
    // 5 it is 50 and 10.
    const float along = (5.0f - e) * 20.0f + 50.0f;
    float across = (5.0f - e + 1.0f) * 10.0f;
    Ogre::Vector3 extra = Ogre::Vector3::ZERO;
    if (target.getUnitClass() == AIR_TARGET_SUBMARINE_CLASS)
    {
        // Submarines are harder to hit: 200 across at experience 0, 50 at 5, and in four cases of
        // five a further miss of 80 to 160 in a random level direction.
        across = (5.0f - e) * 30.0f + 50.0f;
        if (OgreExt::Math::UnitRandom() < 0.8f)
        {
            const float length = OgreExt::Math::RangeRandom(80.0f, 160.0f);
            const float angle = OgreExt::Math::RangeRandom(0.0f, Ogre::Math::TWO_PI);
            extra = Ogre::Vector3(std::cos(angle), 0.0f, std::sin(angle)) * length;
        }
    }
    const Ogre::Vector3 forward = target.getOrientation() * Ogre::Vector3::UNIT_X;
    Ogre::Vector3 aim = target.getPosition() + forward * (OgreExt::Math::SymmetricRandom() * along);
    aim.x += OgreExt::Math::SymmetricRandom() * across;
    aim.z += OgreExt::Math::SymmetricRandom() * across;
    OrdersQueue->setOrder(new AIODiveBombing(aim + extra, &target, 100 * n), false);
}

TLUnit* TLAirUnit::getAttackedUnit() const
{
    // Target itself is left as it is; a dead target or a retreat merely hides it from the caller.
    TLUnit* target = Target;
    if (target == nullptr || target->isDead() || (Flags & UF_RETREATING) != 0)
        return nullptr;
    return target;
}

void TLAirUnit::attackUnit(AIUnit* target, bool giveToSubUnits)
{
    // The base call comes first because the order is built from Target as that call leaves it, not
    // from the argument.
    TLUnit::attackUnit(target, giveToSubUnits);
    orderAttack(Target, 0);
}

void TLAirUnit::chooseTarget()
{
    TLUnit::chooseTarget();
    orderAttack(Target, 0);
}

float TLAirUnit::targetSearchReach() const { return 3.0f * AIR_ENGAGEMENT_RANGE; }

// With computeValue false, the distance limits are skipped and value is not touched. With true,
// value may be written before a later test refuses the target, so it counts only when the answer
// is true.
bool TLAirUnit::canAttackUnit(TLUnit* target, float& value, bool computeValue)
{
    if (target == nullptr || (Flags & UF_RETREATING) != 0 || LandingStatus != 0)
        return false;
    if (isSinglePlay() && !target->isVisibleForPlayer(PlayerID))
        return false;
    if (computeValue)
    {
        const float d = levelDistance(getPosition(), target->getPosition());
        if ((getProtectedUnit() != nullptr && d > ESCORT_LEASH) || d > 3.0f * AIR_ENGAGEMENT_RANGE)
            return false;
        // Nearness alone is worth little, 0.001 at a distance of 1000, so the bonuses of 20 and 2
        // below normally outweigh it and distance decides between equals.
        value = d > 0.0f ? 1.0f / d : 1.0f;
    }
    const bool ammo = hasAnyAmmo();
    const bool missile = carriesAirToAirMissile();
    const std::string& kind = getClassName();
    if (!target->isShip())
    {
        // A striker loaded for ships does not waste its run on aircraft, even if it has guns.
        const bool striker = kind == "Bomber" || kind == "Pikir" || kind == "TorpedoBomber";
        if (striker && ammo && !missile && !IsKamikadzeEnabled)
            return false;
        if (!GunSubUnits.empty())
        {
            const auto* plane = dynamic_cast<const TLAirUnit*>(target);
            if (computeValue && kind == "Fighter" && plane != nullptr && plane->getClassName() == "Bomber")
                value += 20.0f;
            return true;
        }
        return missile || IsKamikadzeEnabled;
    }
    if (target->isGround() && (!ammo || !getCurrentBombName(false).empty()))
        return false;
    const auto* ship = dynamic_cast<const TLShip*>(target);
    // A submarine deeper than 3 below the surface can be reached only with a deep bomb.
    if (ship != nullptr && ship->IsSubmarine && target->getPosition().y < SUBMERGED_DEPTH
        && getCurrentDeepBombName().empty())
        return false;
    if (computeValue)
        value += 2.0f;
    // Guns alone are not enough against a ship, and an air-to-air missile does not count as a load
    // for it.
    return IsKamikadzeEnabled || (ammo && !missile);
}

void TLAirUnit::onFiredAt(TLUnit* shooter)
{
    FireToMeModeLastCount = 200;
    const TLUnitHost* host = TLUnitHost::get();
    std::int32_t difficulty = 0;
    // The jink is for idle aircraft in single play: certain from difficulty 2 up, one hit in ten
    // at difficulty 1, none at 0.
    if (isSinglePlay() && Target == nullptr && !IsUserTarget && host != nullptr && host->getDifficulty(difficulty)
        && (difficulty > 1 || (difficulty > 0 && OgreExt::Math::UnitRandom() < 0.1f)))
    {
        Ogre::Vector3 jink(OgreExt::Math::RangeRandom(-300.0f, 300.0f), 0.0f, 0.0f);
        jink.y = OgreExt::Math::UnitRandom() < 0.5f ? OgreExt::Math::RangeRandom(0.0f, 200.0f)
                                                    : OgreExt::Math::RangeRandom(-200.0f, 0.0f);
        jink.z = OgreExt::Math::RangeRandom(-300.0f, 300.0f);
        moveToPoint(getPosition() + jink, false);
    }
    if (shooter == nullptr)
        return;
    // The shooter may be a gun mounted on an aircraft, so the answer goes to its topmost parent.
    TLUnit* top = shooter->getTopParent();
    auto* plane = dynamic_cast<TLAirUnit*>(top != nullptr ? top : shooter);
    if (plane != nullptr && plane != Target && plane != this && plane->getClassName() == "Fighter"
        && getClassName() == "Fighter")
        attackUnit(plane, true);
}
