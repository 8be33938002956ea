#include "TLUnit.h"

#include "TLCannonUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitDisplayText.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitWeaponView.h"

#include <OgreSceneNode.h>

#include <cmath>

Ogre::Vector3 TLUnit::getTargetPosition() const
{
    if (Target == nullptr)
        return PointAttack;
    if ((Flags & UF_IS_PLANE) != 0)
        return getLeadPosition(*Target);
    return Target->getPosition();
}

Ogre::Vector3 TLUnit::getShootPoint(TLUnit& target) const
{
    const Ogre::Vector3 point = getAimPointFor(target);
    if (point == Ogre::Vector3::ZERO)
        return point;
    target.ShootPointCached = point;
    target.ShootPointValid = true;
    return point;
}

Ogre::Vector3 TLUnit::getAimPointFor(const TLUnit& target) const
{
    // The gunner's turret aims with its own gun; any other aim with the
    // weapon the flight data gives.
    const TLUnitCockpit* cockpit = getActiveCockpit();
    const auto* gun = cockpit != nullptr && cockpit->kind == TLUnitCockpit::GUNNER
                          ? dynamic_cast<const TLCannonUnit*>(cockpit->substitutedUnit)
                          : nullptr;
    const TLUnitWeaponView* view = TLUnitWeaponView::get();
    float startSpeed = 0.0f;
    if (gun != nullptr)
        startSpeed = gun->getStartSpeed();
    else if (view == nullptr || !view->getWeaponStartSpeed(*this, startSpeed))
        return Ogre::Vector3::ZERO;
    Ogre::Vector3 point = target.getPosition();
    // The game parameters may leave a gun's muzzle speed at 0; such a gun
    // aims straight at the target instead of dividing by it.
    if (startSpeed > 0.0f)
        point += target.Speed * (point.distance(getPosition()) / startSpeed);
    return point;
}

bool TLUnit::isTargetInSector(float maxAngle, const Ogre::Vector3& point) const
{
    Ogre::Vector3 aim = point;
    if (aim == Ogre::Vector3::ZERO)
    {
        if (Target == nullptr)
            return false;
        aim = (Flags & UF_IS_PLANE) != 0 ? getLeadPosition(*Target) : Target->getPosition();
    }
    Ogre::Vector3 heading = mRootUnitNode->_getDerivedOrientation() * Ogre::Vector3::UNIT_X;
    heading.y = 0.0f;
    heading.normalise();
    const Ogre::Vector3& position = getPosition();
    // Not wrapped to ±π: an aim just across the seam behind the unit counts
    // as outside the sector, and every machine must answer alike.
    const float difference = std::atan2(heading.x, heading.z) - std::atan2(aim.x - position.x, aim.z - position.z);
    return std::fabs(difference) <= maxAngle;
}

void TLUnit::attackUnit(AIUnit* target, bool giveToSubUnits)
{
    setAttackedUnit(nullptr);
    EnemiesNames.clear();
    // Every AI unit of the battle is a tactical unit.
    Target = dynamic_cast<TLUnit*>(target);
    stopAttackPosition(true);
    if (Target != nullptr && giveToSubUnits)
        attackUnitWithSubUnits(Target);
}

void TLUnit::attackTargets(const std::vector<std::string>& names)
{
    attackUnit(nullptr, false);
    stopAttackPosition(true);
    if ((Flags & UF_IS_PLANE) != 0)
        stop();
    EnemiesNames = names;
}

void TLUnit::attackUnitWithSubUnits(TLUnit* target)
{
    for (TLUnit* unit : SubUnits)
    {
        float value = 0.0f;
        if (unit != nullptr && !unit->isDead() && unit->canAttackUnit(target, value, false))
            unit->attackUnit(target, false);
    }
}

bool TLUnit::canAttackUnit(TLUnit* target, float& value, bool computeValue)
{
    (void)target;
    (void)value;
    (void)computeValue;
    return false;
}

void TLUnit::setTargetUnit(TLUnit* target)
{
    if (target == nullptr && Target != nullptr)
    {
        removeMoveLine();
        removeAttackLine();
    }
    Target = target;
}

void TLUnit::setTargetPosition(const Ogre::Vector3& point)
{
    // A target point that only drifts keeps its lines growing where they are.
    constexpr float KEPT_LINES_DISTANCE = 50.0f;
    if (point == Ogre::Vector3::ZERO || point.distance(PointAttack) > KEPT_LINES_DISTANCE)
    {
        removeMoveLine();
        removeAttackLine();
    }
    PointAttack = point;
}

void TLUnit::moveTo(double x, double y, double z, std::int32_t keepTarget, std::int32_t byUser)
{
    (void)x;
    (void)y;
    (void)z;
    (void)keepTarget;
    (void)byUser;
    removeMoveLine();
    removeAttackLine();
}

void TLUnit::onUnitRemoved(AIUnit* unit)
{
    if (unit != nullptr && unit == Target.getHeld())
    {
        removeMoveLine();
        removeAttackLine();
        Target = nullptr;
    }
    // Another unit made later at the same address must not count as the
    // same target: the repeated-fire count would differ between machines.
    if (unit != nullptr && unit == ShootTarget.getHeld())
        ShootTarget = nullptr;
}

void TLUnit::attackPosition(const Ogre::Vector3& point, bool withSubUnits)
{
    if (point == Ogre::Vector3::ZERO)
        return;
    attackUnit(nullptr, true);
    setTargetPosition(point);
    if (Parent == nullptr && isSelectedLocally())
        showAttackPointIndicator();
    if (!withSubUnits)
        return;
    for (TLUnit* unit : SubUnits)
        if (unit != nullptr && !unit->isDead())
            unit->attackPosition(point, true);
}

void TLUnit::stopAttackPosition(bool withSubUnits)
{
    setTargetPosition(Ogre::Vector3::ZERO);
    if (Parent == nullptr)
        removeAttackPointIndicator();
    if (!withSubUnits)
        return;
    for (TLUnit* unit : SubUnits)
        if (unit != nullptr && !unit->isDead())
            unit->stopAttackPosition(true);
}

void TLUnit::stop(std::int32_t unusedA, std::int32_t unusedB)
{
    (void)unusedA;
    (void)unusedB;
    IsUserTarget = false;
    MovePoint = getPosition();
}

void TLUnit::disableFire()
{
    for (TLUnit* unit : SubUnits)
        if (unit != nullptr)
            unit->disableFire();
    CanFire = false;
    stopAttackPosition(true);
}

void TLUnit::enableFire()
{
    for (TLUnit* unit : SubUnits)
        if (unit != nullptr)
            unit->enableFire();
    CanFire = true;
}

void TLUnit::moveRelative(const Ogre::Vector3& offset, std::int32_t option)
{
    const Ogre::Vector3 point = getPosition() + offset;
    moveTo(point.x, point.y, point.z, 0, option);
}

void TLUnit::moveByDirection(float distance, std::int32_t option)
{
    Ogre::Vector3 forward = mRootUnitNode->_getDerivedOrientation() * Ogre::Vector3::UNIT_X;
    forward.normalise();
    // Flattened without normalising again, so a pitched unit is sent a
    // shorter way, by the cosine of its pitch.
    forward.y = 0.0f;
    const Ogre::Vector3 point = getPosition() + forward * distance;
    moveTo(point.x, 0.0, point.z, 0, option);
}

void TLUnit::setPosition(double a, double b, double c)
{
    setPosition(Ogre::Vector3(static_cast<Ogre::Real>(a), static_cast<Ogre::Real>(c), static_cast<Ogre::Real>(b)));
}

void TLUnit::setSpeedCoeff(double coeff)
{
    const float newCoeff = static_cast<float>(coeff);
    if (newCoeff == SpeedCoeff)
        return;
    // A velocity scaled to nothing cannot be scaled back; it stays until
    // the kind sets a new one.
    if (SpeedCoeff != 0.0f)
        Speed *= newCoeff / SpeedCoeff;
    SpeedCoeff = newCoeff;
}

void TLUnit::setScriptOnReachPoint(const std::string& script, const Ogre::Vector3& point, float radius)
{
    ScriptOnReachPoint = script;
    ScriptReachPoint = point;
    ScriptReachRadius = radius;
}

void TLUnit::setUnitWhoThrowBomb(TLUnit* shooter)
{
    UnitWhoThrowBombUnit = shooter;
    if (shooter == nullptr)
    {
        UnitWhoThrowBomb.clear();
        return;
    }
    UnitWhoThrowBomb = shooter->getNameRef();
    UnitWhoThrowBombIsAir = (shooter->Flags & UF_IS_PLANE) != 0;
    mUnitWhoThrowBombPlayerId = shooter->getPlayerId();
}

TLUnit* TLUnit::getUnitWhoThrowBomb()
{
    if (UnitWhoThrowBomb.empty())
    {
        UnitWhoThrowBombUnit = nullptr;
        return nullptr;
    }
    // The pointer alone may outlive its unit; only the name is trusted.
    UnitWhoThrowBombUnit =
        theTLUnitManager != nullptr ? theTLUnitManager->getUnit(UnitWhoThrowBomb, false).get() : nullptr;
    if (UnitWhoThrowBombUnit == nullptr)
        UnitWhoThrowBomb.clear();
    return UnitWhoThrowBombUnit;
}

void TLUnit::setRangeExplosion(float distance, const std::string& effect, float radius, float damage)
{
    LastBombDistanceToExplo = distance;
    BombRangeExplosionSFX = effect;
    BombRangeExplosionRadius = radius;
    BombRangeExplosionDamage = damage;
}

void TLUnit::leaveBattle(bool withMessage)
{
    TLUnitHost* host = TLUnitHost::get();
    if (withMessage && host != nullptr)
    {
        const StringW text = host->getTacticalText("IDS_HINT_UNIT_BEGIN") + u" " + getUnitDisplayText(*this, true) + u" " +
                             host->getTacticalText("IDS_UNIT_RETREATING");
        host->addMessage(text, -1, Ogre::ColourValue::Red);
    }
    setVisibleWithSubUnits(false, true);
    Flags &= ~UF_SELECTABLE;
    Flags |= UF_LEFT_BATTLE | UF_INACTIVE;
}
