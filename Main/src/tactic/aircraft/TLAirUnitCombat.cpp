/*
 * Flies one combat step of the computer pilot. updateCombat first handles states that forbid
 * fighting, then escort duty, then a set attack position, and only after these the current Target;
 * an earlier stage may change Target or end the step. With a target still valid and in reach,
 * flyCombatManoeuvre steers by moveToPoint, adjusts speed and raises pilot events. Several choices
 * are random draws made per step, so their chances depend on how often the step runs.
 * MoveDirectThisTime, while nonzero, holds back new manoeuvres.
 */
#include "TLAirUnit.h"

#include "AIOImmelman.h"
#include "AIOrdersQueue.h"
#include "ConfigValues.h"
#include "LevelDistance.h"
#include "OgreExt/Math.h"
#include "TLPlaneUnitData.h"
#include "TLShip.h"
#include "TLUnitGrid.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreMath.h>

#include <algorithm>
#include <cmath>

namespace
{
// This is 27500, well beyond the 15000 at which canAttackUnit stops valuing targets, so a target
// taken at the edge is not dropped at once.
constexpr float COMBAT_REACH = 5.5f * 5000.0f;
constexpr float GUN_RANGE = 2500.0f;
constexpr float ESCORT_NEAR = 3000.0f;
constexpr float ESCORT_FAR = 5000.0f;
constexpr float AIM_AHEAD_OF_TARGET = 35.0f;
constexpr std::int32_t EVENT_TARGET_AHEAD = 0;
constexpr std::int32_t EVENT_KAMIKAZE = 7;

float readTacticConfig(const char* path, float fallback)
{
    // Without a host, an empty reference is passed on together with the fallback.
    const TLUnitHost* host = TLUnitHost::get();
    return static_cast<float>(getFloatValue(host != nullptr ? host->getConfigValue(path) : AttributeRef(), fallback));
}

Ogre::Vector3 levelHeadingOf(const TLUnit& unit)
{
    Ogre::Vector3 heading = unit.getOrientation() * Ogre::Vector3::UNIT_X;
    heading.y = 0.0f;
    return heading.normalisedCopy();
}

// A sub-unit's shots count as its carrier's: the player fighting is the
// one that sees.
bool isLostTarget(const TLUnit& self, TLUnit& target)
{
    // IsIntersectionUnit is cleared by standOnGround, so an aircraft parked on its wheels counts
    // as lost too.
    return target.isDead() || !target.isVisibleForPlayer(self.PlayerID)
           || (target.Flags & TLUnit::UF_LEFT_BATTLE) != 0 || !target.IsIntersectionUnit;
}
} // namespace

float TLAirUnit::getNearDistance()
{
    // Read once, at the first call, and kept for the whole run of the program; a later change of
    // the setting has no effect.
    static const float value = readTacticConfig("TLevel.AIRPLANE_AI_DIST_NEAR", 400.0f);
    return value;
}

float TLAirUnit::getSpeedStep()
{
    static const float value = readTacticConfig("TLevel.AIRPLANE_AI_D_SPEED", 0.2f);
    return value;
}

void TLAirUnit::updateCombat()
{
    if ((Flags & UF_RETREATING) != 0)
        return;
    // A pilot with almost no FoolKoef does not fight. Its old target and attack position go in one
    // step out of twenty on average, and nothing below runs.
    if (FoolKoef < 0.01f)
    {
        if (OgreExt::Math::UnitRandom() < 0.05f)
        {
            stopAttackPosition(true);
            attackUnit(nullptr, false);
        }
        return;
    }
    if ((Flags & UF_PLAYER_FLOWN) == 0 && OgreExt::Math::UnitRandom() < 0.03f)
        updateBays();
    if (LandingStatus != 0)
    {
        attackUnit(nullptr, false);
        stopAttackPosition(true);
        fire(0, false);
        return;
    }
    // Escort duty comes before the target checks because it may clear Target or set a new one.
    escortProtectedUnit();
    if (approachAttackPosition())
        return;
    // About one step in a hundred looks for a target, and never over a target picked by the user.
    if (!IsUserTarget && Target == nullptr && OgreExt::Math::UnitRandom() < 0.01f)
    {
        chooseTarget();
        if (Target != nullptr && MoveDirectThisTime == 0)
            manoeuvreAgainst(*Target);
    }
    if (Target == nullptr)
    {
        fire(0, false);
        return;
    }
    // Must precede the steps below, which dereference Target; dropping it ends this step.
    if (dropTargetWhenLost())
        return;
    tryImmelman();
    const float d = levelDistance(getPosition(), Target->getPosition());
    if (d > COMBAT_REACH)
    {
        dropTarget();
        return;
    }
    flyCombatManoeuvre(d);
}

bool TLAirUnit::dropTargetWhenLost()
{
    bool lost = isLostTarget(*this, *Target);
    const auto* ship = dynamic_cast<const TLShip*>(Target.get());
    float value = 0.0f;
    // A submarine that can no longer be attacked, for example after diving, is given up with a
    // chance of one in five per step, so the chase lasts about five steps more.
    if (!lost && ship != nullptr && ship->IsSubmarine && !canAttackUnit(Target, value, true))
        lost = OgreExt::Math::UnitRandom() < 0.2f;
    if (lost)
        dropTarget();
    return lost;
}

void TLAirUnit::flyCombatManoeuvre(float d)
{
    const bool ship = Target->isShip();
    // The sector argument is 12 degrees.
    const bool ahead = isTargetInSector(Ogre::Math::PI / 15.0f, Ogre::Vector3::ZERO);
    if ((Target->Flags & UF_IS_PLANE) != 0)
        watchSpeedWhenAttackPlane(*Target, ahead);
    if (ahead && d < GUN_RANGE)
    {
        setPilotEventBlock(EVENT_TARGET_AHEAD, 1);
        Ogre::Vector3 aim;
        // A ship is approached by the release point of the run, an aircraft by a point 35 ahead of
        // its nose.
        if (ship)
            aim = shipRunAim(*Target);
        else
        {
            aim = Target->getPosition();
            stepVerticalManeur(aim, getPosition());
            aim += Target->getOrientation() * Ogre::Vector3::UNIT_X * AIM_AHEAD_OF_TARGET;
        }
        moveToPoint(aim, false);
        launchMissileAtTarget();
    }
    else
        setPilotEventBlock(EVENT_TARGET_AHEAD, 0);
    // Comes after the aiming above, so the kamikaze's own move is the last one given in the step.
    if (IsKamikadzeEnabled)
    {
        kamikazeStep();
        return;
    }
    // A ship close behind cannot be turned onto: with a turn radius of 300 and less than 1800 to
    // go, the aircraft flies 5000 straight on first to gain room for a new run.
    if (!ship)
    {
        if (attackAircraftStep(d))
            return;
    }
    else if (hasAnyAmmo() && getTurnRadius() + 1500.0f > d && isPointBehind(getLeadPosition(*Target)))
        moveToPoint(getPosition() + levelHeadingOf(*this) * 5000.0f, IsUserTarget);
    if (MoveDirectThisTime == 0)
    {
        // Skill decides how near and how often the pilot corrects. Skill 1 does so beyond 500 in a
        // tenth of the steps, skill 0.1 beyond 1220 in a hundredth. The floor of 0.1 keeps the
        // chance above zero.
        const float k = std::max(getSkill(), 0.1f);
        if (d > (1.0f - k) * 800.0f + 500.0f && OgreExt::Math::UnitRandom() < k * 0.1f)
            manoeuvreAgainst(*Target);
    }
    activateSubUnits();
    if (ship)
        attackStep(Ogre::Vector3::ZERO);
}

Ogre::Vector3 TLAirUnit::shipRunAim(const TLUnit& ship)
{
    Ogre::Vector3 aim = getLeadPosition(ship);
    computeReleasePoint(&ship, aim, -10.0f);
    return aim;
}

// True ends the caller's step, because the aim set here must not be replaced by another manoeuvre.
// Closer than 200 neither branch steers.
bool TLAirUnit::attackAircraftStep(float d)
{
    if (isTargetInSector(0.1f * Ogre::Math::PI, Ogre::Vector3::ZERO) && d > 200.0f)
    {
        Ogre::Vector3 aim = Target->getPosition();
        stepVerticalManeur(aim, getPosition());
        moveToPoint(aim + Target->getOrientation() * Ogre::Vector3::UNIT_X * AIM_AHEAD_OF_TARGET, false);
        // Guns are signalled between 200 and 450, given the lower bound tested above.
        if (d < 450.0f)
            setPilotEventBlock(EVENT_GUNS_FIRING, 1);
        return true;
    }
    // Out of the sector, a rare scattered aim, under one step in a hundred, brings the nose round
    // towards the target's area.
    if (d > 200.0f && OgreExt::Math::UnitRandom() < 0.008f)
    {
        Ogre::Vector3 aim = Target->getPosition();
        stepVerticalManeur(aim, getPosition());
        aim.x += OgreExt::Math::RangeRandom(-200.0f, 200.0f);
        aim.y += OgreExt::Math::RangeRandom(-30.0f, 30.0f);
        aim.z += OgreExt::Math::RangeRandom(-200.0f, 200.0f);
        moveToPoint(aim, false);
    }
    return false;
}

void TLAirUnit::kamikazeStep()
{
    FlyingHeightMin = 150.0f;
    const Ogre::Vector3& target = Target->getPosition();
    const float h = levelDistance(getPosition(), target);
    if (h < 30.0f)
        setPilotEventBlock(EVENT_KAMIKAZE, 1);
    // Within 500 the aim drops to 5 above the target. Farther out it is 30 above at skill 1 and 60
    // at skill 0.
    const float above = h < 500.0f ? 5.0f : ((1.0f - getSkill()) + 1.0f) * 30.0f;
    // Landing keeps the point out of the altitude band: the dive goes down
    // to the target.
    LandingStatus = 1;
    moveToPoint(Ogre::Vector3(target.x, std::max(target.y, 0.0f) + above, target.z), false);
    // Back to 0, the value updateCombat requires to get this far; left at 1, the next step would
    // drop the target as if landing.
    LandingStatus = 0;
}

void TLAirUnit::escortProtectedUnit()
{
    auto* guarded = dynamic_cast<TLUnit*>(getProtectedUnit());
    if (guarded == nullptr)
        return;
    const Ogre::Vector3& centre = guarded->getPosition();
    const float d = levelDistance(getPosition(), centre);
    if (d < ESCORT_NEAR)
        return;
    // Too far out, the fight is broken off and the escort flies back. Between 3000 and 5000 it
    // keeps a target it has, or looks for one around the guarded unit.
    if (d > ESCORT_FAR)
    {
        attackUnit(nullptr, false);
        stopAttackPosition(true);
        moveToPoint(centre, false);
        return;
    }
    if (Target != nullptr || theTLUnitManager == nullptr)
        return;
    // The grid answers in the battle's order of units, so the first enemy
    // found is the one every machine takes.
    std::vector<TLUnit*> found;
    // The mask leaves out the own player's units, and the filter also drops units without an
    // owner.
    theTLUnitManager->getUnitGrid().findNear(
        centre, ESCORT_NEAR, found,
        [this](const TLUnit& unit) {
            return unit.PlayerID >= 0 && unit.PlayerID != PlayerID && !unit.isDead()
                   && (unit.isShip() || (unit.Flags & UF_IS_PLANE) != 0);
        },
        ~TLUnitGrid::playerBit(PlayerID));
    for (TLUnit* unit : found)
    {
        float unused = 0.0f;
        if (canAttackUnit(unit, unused, false))
        {
            attackUnit(unit, false);
            return;
        }
    }
}

bool TLAirUnit::approachAttackPosition()
{
    Ogre::Vector3 point;
    if (!getAttackPoint(point))
        return false;
    const Ogre::Vector3& own = getPosition();
    const float d = levelDistance(own, point);
    // The same detour as for ships: a point behind and inside the turn radius plus 500 is left by
    // flying 6000 straight on.
    if (getTurnRadius() + 500.0f > d && isPointBehind(point))
        moveToPoint(own + levelHeadingOf(*this) * 6000.0f, IsUserTarget);
    else
        moveToPoint(Ogre::Vector3(point.x, HeightOverLand, point.z), IsUserTarget);
    activateSubUnits();
    attackStep(point);
    return true;
}

void TLAirUnit::tryImmelman()
{
    if (getClassName() != "Fighter" || std::fabs(VerticalManeurDPos) > 1.0f || TimeFromLastVerticalManeur < 1000
        || getPosition().y > 1900.0f || Target == nullptr || (Target->Flags & UF_IS_PLANE) == 0
        || PlaneData == nullptr || Target->PlaneData == nullptr)
        return;
    if (Target->PlaneData->getLinSpeed() > PlaneData->staticValues.maxSpeed)
        return;
    // Both draws must pass, which makes one step in ten thousand.
    if (OgreExt::Math::UnitRandom() > 0.01f || OgreExt::Math::UnitRandom() > 0.01f)
        return;
    const float pitchRate = PlaneData->staticValues.handling.z;
    if (pitchRate <= 0.0f)
        return;
    // Twice speed over pitch rate is the height of the loop: 100 at a rate of 0.5 needs 400.
    const float loop = 2.0f * PlaneData->getLinSpeed() / pitchRate;
    const TLUnitHost* host = TLUnitHost::get();
    const Ogre::Vector3& own = getPosition();
    const float ground = std::max(host != nullptr ? host->getTerrainHeight(own.x, own.z) : 0.0f, 0.0f);
    // With loop height plus 50 free beneath, order 1 is given. Otherwise order 0, provided the
    // loop ends below 2500: at height 300 a loop of 400 lacks room below, but 700 passes.
    if (own.y - ground >= loop + 50.0f)
        OrdersQueue->setOrder(new AIOImmelman(1), false);
    else if (loop + own.y < 2500.0f)
        OrdersQueue->setOrder(new AIOImmelman(0), false);
}

// Changes aim in place. With no manoeuvre running it adds a wobble of up to 5. Otherwise it shifts
// the aim by the manoeuvre's height, and ends the manoeuvre near that height, above 2100 or by a
// rare draw.
void TLAirUnit::stepVerticalManeur(Ogre::Vector3& aim, const Ogre::Vector3& own)
{
    if (std::fabs(VerticalManeurDPos) <= 1.0f)
    {
        aim.y += OgreExt::Math::RangeRandom(-5.0f, 5.0f);
        return;
    }
    aim.y += VerticalManeurDPos;
    if (std::fabs(own.y - aim.y) < 10.0f || own.y > 2100.0f || OgreExt::Math::UnitRandom() < 0.001f)
        endVerticalManeur();
}

void TLAirUnit::endVerticalManeur()
{
    VerticalManeurDPos = 0.0f;
    TimeFromLastVerticalManeur = 0;
    // A saved speed of 1 or less means none was saved, so the present speed stays. The timer reset
    // above also bars an Immelman until it reaches 1000 again.
    if (SpeedBeforeVerticalManeurBegin > 1.0f && PlaneData != nullptr)
        PlaneData->setLinSpeed(SpeedBeforeVerticalManeurBegin, "TLAirUnit::endVerticalManeur");
    SpeedBeforeVerticalManeurBegin = 0.0f;
}

void TLAirUnit::manoeuvreAgainst(TLUnit& unit)
{
    const Ogre::Vector3 p = getLeadPosition(unit);
    const float skill = getSkill();
    if (unit.isShip())
    {
        if (MoveDirectThisTime == 0)
        {
            if (OgreExt::Math::UnitRandom() < 0.005f)
            {
                // A lapse of the pilot: at skill 0.5 the count is 50 to 350, at skill 1 it is 0
                // and the lapse has no effect.
                MoveDirectThisTime = static_cast<std::int32_t>(OgreExt::Math::RangeRandom(100.0f, 700.0f) * (1.0f - skill));
                return;
            }
            // Nearly over the ship and pointing at it, the aircraft holds its course instead of
            // correcting.
            if (isTargetInSector(0.1f * Ogre::Math::PI, p) && getPosition().distance(p) < 300.0f)
            {
                MoveDirectThisTime = static_cast<std::int32_t>(OgreExt::Math::RangeRandom(50.0f, 300.0f));
                return;
            }
        }
        // The run's own aim, not the ship's bare position: a manoeuvre in
        // the middle of a run on a ship under way would swing the nose off
        // the release point, and the sideways swing of the foreseen impact
        // lets the bomb go a hundred metres early.
        moveToPoint(shipRunAim(unit), false);
        return;
    }
    if (isTargetInSector(0.05f * Ogre::Math::PI, p))
        moveToPoint(p, false);
    else if (OgreExt::Math::UnitRandom() < skill)
        moveToPoint(p + Ogre::Vector3(0.0f, OgreExt::Math::RangeRandom(-20.0f, 20.0f), 0.0f), false);
    else if (MoveDirectThisTime != 0 || OgreExt::Math::UnitRandom() >= 0.008f)
        moveToPoint(p, false);
    else
        MoveDirectThisTime = static_cast<std::int32_t>(OgreExt::Math::RangeRandom(100.0f, 700.0f) * (1.0f - skill));
}

void TLAirUnit::watchSpeedWhenAttackPlane(const TLUnit& target, bool closing)
{
    if (PlaneData == nullptr)
        return;
    float wanted = PlaneData->staticValues.speed;
    if (closing)
    {
        const bool near = getPosition().distance(target.getPosition()) < getNearDistance();
        const float targetSpeed = target.PlaneData != nullptr ? target.PlaneData->getLinSpeed() : target.getSpeed();
        // Near the target its speed is matched, so that the pursuer does not overshoot; farther
        // off it closes at top speed. When not closing it returns to its ordinary speed.
        wanted = near ? targetSpeed : PlaneData->staticValues.maxSpeed;
    }
    const float speed = PlaneData->getLinSpeed();
    const float step = getSpeedStep();
    // Speed moves by one step per call: from 100 to 140 at 0.2 takes about 200 calls. A gap no
    // larger than the step is left alone, which prevents swinging about the wanted speed.
    if (std::fabs(speed - wanted) > step)
        PlaneData->setLinSpeed(speed + (wanted > speed ? step : -step), "TLAirUnit::watchSpeedWhenAttackPlane");
}
