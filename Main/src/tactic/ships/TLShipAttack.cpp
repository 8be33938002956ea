// Where a ship goes to fight: the position it takes up against its target,
// the upkeep of that target, its manoeuvres, escort duty and its rating of
// targets for the AI's choice.  Every chance here is one draw of the
// synchronised table, taken only when the step reaches it, and every search
// walks the manager's update list, so that peers decide alike.

#include "OgreExt/Math.h"
#include "TLShip.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <cmath>

namespace
{
constexpr float ATTACK_PI = 3.14159265f;

// Headings and level distances are taken on this flattened copy, so a height difference cannot
// tilt a course or lengthen a gap.
Ogre::Vector3 attackFlat(const Ogre::Vector3& v) { return Ogre::Vector3(v.x, 0.0f, v.z); }

bool isSubmarineUnit(const TLUnit& unit) { return unit.getUnitClass() == 6; }

// Heights count less: a submarine's depth hardly changes how far a gun reaches.
float attackDistance(const Ogre::Vector3& a, const Ogre::Vector3& b)
{
    Ogre::Vector3 d = a - b;
    // A target 400 away and 100 lower counts as about 401, where the true distance is about 412.
    d.y *= 0.3f;
    return d.length();
}

// Two draws, x before z.
Ogre::Vector3 attackScatter(float spread)
{
    // Each draw has its own statement because C++ leaves the order of constructor arguments open,
    // and peers must take x and z in the same order.
    const float x = OgreExt::Math::RangeRandom(-spread, spread);
    const float z = OgreExt::Math::RangeRandom(-spread, spread);
    return Ogre::Vector3(x, 0.0f, z);
}

const TLUnitTemplateInfo& attackTemplate(const TLUnit& unit)
{
    // Shared by units without template parameters; being static, it outlives the reference handed
    // out.
    static const TLUnitTemplateInfo DEFAULTS;
    const TLUnitTemplateInfo* info = unit.getTemplateParams();
    return info != nullptr ? *info : DEFAULTS;
}
}

void TLShip::attackUnit(AIUnit* target, bool fire)
{
    // Null, or a unit of another kind, clears the target and ends here, before the only-attack
    // pointer is touched; updateAttack relies on that.
    auto* unit = dynamic_cast<TLUnit*>(target);
    setTargetUnit(unit);
    if (unit == nullptr)
        return;
    // The name stays: a loaded ship finds its only target again by it.
    mEnemyTargetForOnlyAttack = nullptr;
    if (fire)
        TLUnit::attackUnit(unit, true);
    if (ActivityType == 3 && unit->isShip())
        positionForAttack(*unit);
}

void TLShip::positionForAttack(const TLUnit& target)
{
    const Ogre::Vector3 at = target.getPosition();
    // Points from the target to the ship, so a place at a multiple of its unit vector lies on the
    // ship's own side and the ship need not cross the target.
    const Ogre::Vector3 v = BasePos - at;
    const Ogre::Vector3 towardsShip = v.normalisedCopy();
    if (IsSubmarine)
    {
        const float distance = DistanceType == 3 ? 200.0f : DistanceType == 2 ? 400.0f : 800.0f;
        goTo(at + towardsShip * distance);
        return;
    }
    if (isSubmarineUnit(target))
    {
        goTo(at);
        return;
    }
    const TLUnitTemplateInfo& info = attackTemplate(*this);
    // Picks a band of distances by DistanceType. With a range of 1000 to 2000, type 2 gives 1200
    // to 1400 and type 1 gives 1600 to 1800; other types give 1000 for both edges.
    const float m = info.AttackRangeMin;
    const float span = info.AttackRangeMax - m;
    float nearBand = m;
    float farBand = m;
    if (DistanceType == 2)
    {
        nearBand = m + 0.2f * span;
        farBand = m + 0.4f * span;
    }
    else if (DistanceType == 1)
    {
        nearBand = m + 0.6f * span;
        farBand = m + 0.8f * span;
    }
    const float length = v.length();
    if (length >= nearBand && length <= farBand)
        return;
    // A route that already ends within 500 beyond the far edge is kept, so repeated attack orders
    // do not replan the way and draw a new scatter each time.
    if (hasRoute() && getFinalTargetPoint().distance(at) <= farBand + 500.0f)
        return;
    goTo(at + towardsShip * farBand + attackScatter(200.0f));
}

void TLShip::setEnemyTargetForOnlyAttack(TLUnit* unit)
{
    // Pointer and name change together: the getter needs the pointer to be set and the name to
    // find the unit.
    mEnemyTargetForOnlyAttack = unit;
    EnemyTargetForOnlyAttack = unit != nullptr ? unit->getNameRef() : std::string();
    if (unit != nullptr)
        TLUnit::attackUnit(unit, true);
}

TLUnit* TLShip::getEnemyTargetForOnlyAttack()
{
    if (mEnemyTargetForOnlyAttack == nullptr)
        return nullptr;
    // The pointer only says that there is one; the name finds it, so a unit
    // removed meanwhile is found gone instead of dangling.
    TLUnit* unit = theTLUnitManager != nullptr ? theTLUnitManager->getUnit(EnemyTargetForOnlyAttack).get() : nullptr;
    // Both are cleared here, so updateAttack goes on to the ordinary target upkeep in the same
    // step.
    if (unit == nullptr || unit->isDead())
    {
        mEnemyTargetForOnlyAttack = nullptr;
        EnemyTargetForOnlyAttack.clear();
        return nullptr;
    }
    mEnemyTargetForOnlyAttack = unit;
    return unit;
}

void TLShip::updateAttack()
{
    if ((Flags & UF_RETREATING) != 0)
        return;
    if (TLUnit* only = getEnemyTargetForOnlyAttack())
    {
        if (Target != only)
        {
            // The null call returns before it resets the only-attack pointer, and the base class
            // call then bypasses the override that would reset it. Calling the ship's own
            // attackUnit with the unit would forget the order.
            attackUnit(nullptr, false);
            TLUnit::attackUnit(only, true);
        }
        return;
    }
    if (Target == nullptr)
    {
        Ogre::Vector3 point;
        // The draw stands first, so a ship without a target takes it whatever the other conditions
        // say; moving it would shift the synchronised table. One search in 20 steps is about every
        // 0.4 s.
        if (OgreExt::Math::UnitRandom() < 0.05f && !getAttackPoint(point) && !IsUserTarget)
        {
            chooseTarget();
            if (Target != nullptr)
                attackUnit(Target, false);
        }
        if (Target == nullptr)
            return;
    }
    if (Target->isDead() || (Target->Flags & (UF_LEFT_BATTLE | UF_INACTIVE)) != 0)
    {
        dropTarget();
        return;
    }
    const TLUnitTemplateInfo& info = attackTemplate(*this);
    const float d = attackDistance(BasePos, Target->getPosition());
    // Wider than the range at which rateTarget accepts a unit, so a target at the edge is not
    // taken and dropped in turn: with a fire range of 1000 it is kept up to 1500. A player's
    // target is kept at any distance.
    if (!IsUserTarget && d > 1.5f * info.FireRange)
    {
        dropTarget();
        return;
    }
    if (isSubmarineUnit(*Target))
    {
        // This holds for a player's target too: once it is too deep for the ship's guns it is
        // given up.
        if (!canHitTarget(*Target))
        {
            dropTarget();
            return;
        }
        if (OgreExt::Math::UnitRandom() < 0.03f)
            attackUnit(Target, true);
    }
    if (!IsUserTarget && d < info.FireRangeMin)
        stop(1, 0);
    // Only a standing submarine turns in place here; one under way takes its heading from its
    // route.
    if (IsSubmarine && isStay())
        turnTowards(Target->getPosition());
    keepAttackDistance(d);
    activateSubUnits();
}

void TLShip::turnTowards(const Ogre::Vector3& point)
{
    const float wanted = headingOf(attackFlat(point - BasePos));
    float up = 0.0f;
    float down = 0.0f;
    angleArcs(OrientationAngle, wanted, up, down);
    // The last step lands exactly on the wanted heading instead of swinging around it. From 0.1 to
    // 6.2 the arcs are 6.1 up and about 0.18 down, so the ship turns down through zero.
    if (std::min(up, down) <= RotateAngle)
        OrientationAngle = wanted;
    else
        OrientationAngle = wrapAngle(OrientationAngle + (up <= down ? RotateAngle : -RotateAngle));
}

void TLShip::keepAttackDistance(float distance)
{
    if (Target == nullptr)
        return;
    const TLUnitTemplateInfo& info = attackTemplate(*this);
    const float m = info.AttackRangeMin;
    const float M = info.AttackRangeMax;
    const Ogre::Vector3 at = Target->getPosition();
    if (distance > M)
    {
        // Too far away: the position is taken up anew unless the present route already ends within
        // 300 of the target.
        if (!(hasRoute() && getFinalTargetPoint().distance(at) <= 300.0f))
            attackUnit(Target, false);
        return;
    }
    if (distance >= m || IsSubmarine || isSubmarineUnit(*Target))
        return;
    // A route that ends outside the minimum range already leads the ship out, so it is left alone.
    if (hasRoute() && getFinalTargetPoint().distance(at) > m)
        return;
    if (!Target->isShip())
        return;
    // Half the width of the band. For 1000 to 2000 the ship aims at 1500, and the scatter of 200
    // on each axis moves that by at most about 283, so the point stays inside the band.
    const float h = (M - m) * 0.5f;
    const Ogre::Vector3 away = attackFlat(BasePos - at).normalisedCopy();
    goTo(at + away * (m + h) + attackScatter(0.4f * h));
}

bool TLShip::wantsCombatManoeuvre()
{
    if ((Flags & UF_RETREATING) != 0 || FoolCannotMove || !ConcretePathPoints.empty() || IsGround)
        return false;
    if (Target != nullptr)
        return !(Target->isShip() && isSubmarineUnit(*Target));
    // Reached only without a target, after the refusals that cost no draw; three steps in ten end
    // here before the grid is searched.
    if (OgreExt::Math::UnitRandom() < 0.3f || theTLUnitManager == nullptr)
        return false;
    const Ogre::Vector3 own = attackFlat(getPosition());
    // The grid holds exactly the update list, filed at the step's start or
    // where a ship last moved; the margin covers anything that has moved
    // since, and the exact distance decides.  A walk over the whole list
    // here made every idle ship's step grow with the battle's size.
    constexpr float ENEMY_RADIUS = 1000.0f;
    constexpr float FILING_MARGIN = 200.0f;
    const std::int32_t me = getPlayerId();
    // The ship's own guns and friends are passed over by the player their
    // place notes, unread.
    return theTLUnitManager->getUnitGrid().anyNear(
        getPosition(), ENEMY_RADIUS + FILING_MARGIN,
        [&own, me](const TLUnit& unit) {
            return unit.getPlayerId() != me && !unit.isDead() &&
                   attackFlat(unit.getPosition()).squaredDistance(own) <= ENEMY_RADIUS * ENEMY_RADIUS;
        },
        ~TLUnitGrid::playerBit(me));
}

void TLShip::combatManoeuvre()
{
    if (IsUserTarget || IsNowCombatManeur || IsGround || ActivityType == 1)
        return;
    // The chance per step grows with the square of skill times mood: 0.007 at 0, about 0.025 at
    // 0.5 and 0.077 at 1.
    const float q = ProfessionalismPercent * Mood;
    if (OgreExt::Math::UnitRandom() >= (q * q + 0.1f) * 0.07f)
        return;
    // Turning the side to the target comes first; the short move ahead or astern is left to a ship
    // that stands and did not set off.
    if (broadsideManoeuvre() || !isStay())
        return;
    float along = OgreExt::Math::RangeRandom(30.0f, 50.0f);
    if (OgreExt::Math::UnitRandom() < 0.5f)
        along = -along;
    Ogre::Vector3 point = BasePos + forwardOf(OrientationAngle) * along;
    if (OgreExt::Math::UnitRandom() < 0.3f)
        point += attackScatter(5.0f);
    goTo(point);
    // While this is set, no further manoeuvre is begun.
    IsNowCombatManeur = true;
}

bool TLShip::broadsideManoeuvre()
{
    if (Target == nullptr || !IsNotMoving || IsSubmarine)
        return false;
    const Ogre::Vector3 to = attackFlat(Target->getPosition() - BasePos);
    // Both are square to the line to the target: for a target at (0, 0, 100) they are (100, 0, 0)
    // and (-100, 0, 0). The one nearer the present heading is taken.
    const Ogre::Vector3 left(to.z, 0.0f, -to.x);
    const Ogre::Vector3 right(-to.z, 0.0f, to.x);
    const float leftHeading = headingOf(left);
    const float rightHeading = headingOf(right);
    const bool takeLeft = angleDistance(leftHeading, OrientationAngle) <= angleDistance(rightHeading, OrientationAngle);
    const float heading = takeLeft ? leftHeading : rightHeading;
    if (std::fabs(OrientationAngle - heading) <= 0.1f * ATTACK_PI)
        return false;
    goTo(BasePos + (takeLeft ? left : right).normalisedCopy() * 100.0f);
    return true;
}

void TLShip::escortStep()
{
    if (OgreExt::Math::UnitRandom() >= 0.1f)
        return;
    auto* guarded = dynamic_cast<TLUnit*>(getProtectedUnit());
    if (guarded == nullptr || guarded->isDead())
    {
        ProtectedUnit.clear();
        return;
    }
    // An escort holds no target of its own, in line with rateTarget, which refuses all units while
    // one is protected.
    dropTarget();
    const float a = attackFlat(guarded->getPosition() - getPosition()).length();
    auto* guardedShip = dynamic_cast<TLShip*>(guarded);
    if (a < 1500.0f && guardedShip != nullptr && !guardedShip->IsGround)
    {
        // The slower of the two speeds goes to both ships, so neither draws away from the other.
        const float speed = std::min(getSpeed(), guardedShip->getSpeed());
        setCommandedSpeed(speed);
        guardedShip->setCommandedSpeed(speed);
    }
    else if (a > 1500.0f)
        setCommandedSpeed(MaxSpeed);
    // Together with the first draw this comes to 0.002 a step, a new place about every 500 steps.
    if (OgreExt::Math::UnitRandom() >= 0.02f)
        return;
    float dx = OgreExt::Math::RangeRandom(200.0f, 400.0f);
    float dz = OgreExt::Math::RangeRandom(200.0f, 400.0f);
    // At most one offset becomes zero, so the place is always at least 200 from the guarded unit.
    // The second draw is taken only when the first fails, while both sign draws below are taken
    // even for a zero offset.
    if (OgreExt::Math::UnitRandom() < 0.333f)
        dx = 0.0f;
    else if (OgreExt::Math::UnitRandom() < 0.333f)
        dz = 0.0f;
    if (OgreExt::Math::UnitRandom() >= 0.5f)
        dx = -dx;
    if (OgreExt::Math::UnitRandom() >= 0.5f)
        dz = -dz;
    goTo(attackFlat(guarded->getPosition()) + Ogre::Vector3(dx, 0.0f, dz));
}

float TLShip::targetSearchReach() const
{
    // The rated distance weighs height less, so it is never below the level one.
    const float range = attackTemplate(*this).FireRange;
    return range >= 0.0f ? range : -1.0f;
}

bool TLShip::rateTarget(TLUnit* unit, float& weight, bool checkRange)
{
    if ((Flags & UF_RETREATING) != 0 || hasProtectedUnit() || (IsSubmarine && unit->isGround()))
        return false;
    const TLUnitHost* host = TLUnitHost::get();
    if ((host == nullptr || !host->hasNetClient()) && !unit->isVisibleForPlayer(getPlayerId()))
        return false;
    if (checkRange)
    {
        // From here the weight is a distance, smaller being better, until the last step inverts
        // it. Without the range check the caller's own value is used instead.
        weight = attackDistance(getPosition(), unit->getPosition());
        if (weight > attackTemplate(*this).FireRange)
            return false;
    }
    if (!unit->isShip())
        return false;
    if (isSubmarineUnit(*unit))
    {
        if (!canHitTarget(*unit))
            return false;
        // A submarine that can be hit counts as ten times nearer: at 1000 it weighs 0.01, as much
        // as a surface ship at 100.
        weight *= 0.1f;
    }
    // A distance of zero gives 1 instead of a division by zero.
    weight = weight == 0.0f ? 1.0f : 1.0f / weight;
    return true;
}

bool TLShip::canHitTarget(const TLUnit& unit) const
{
    // Down to 3 below the surface no special gun is needed; deeper, one living gun mounted
    // directly on the ship must be able to throw depth charges.
    if (unit.getPosition().y > -3.0f)
        return true;
    for (const TLUnit* sub : SubUnits)
        if (sub != nullptr && sub->Parent == this && sub->isCannon() && !sub->isDead() &&
            attackTemplate(*sub).CanThrowDeepBomb)
            return true;
    return false;
}

void TLShip::setGunTarget(TLUnit* target)
{
    for (TLUnit* sub : SubUnits)
    {
        if (sub == nullptr || !sub->isCannon() || sub->isDead())
            continue;
        float unused = 0.0f;
        // Clearing asks no gun for consent. When a unit is given, a gun that refuses it is passed
        // over and keeps what it had.
        if (target == nullptr)
            sub->attackUnit(nullptr, false);
        else if (sub->canAttackUnit(target, unused, false))
            sub->attackUnit(target, false);
    }
}
