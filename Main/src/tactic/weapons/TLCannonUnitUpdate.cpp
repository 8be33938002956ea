// The gun's logic step and its small AI: keep or drop the target, lay the
// gun and fire, at the pace of the anti-aircraft countdown.  Each chance is
// one synchronised draw made only when the step reaches it, so that every
// machine of a network battle walks the same path.

#include "OgreExt/KeyCode.h"
#include "OgreExt/Math.h"
#include "TLCannonUnit.h"
#include "TLShip.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <OgreMath.h>

#include <algorithm>
#include <cmath>

namespace
{
// Developer keys are read every this many gun updates.
constexpr std::int32_t DEVELOPER_KEY_PACE = 20;
// Shared by all guns: each gun that reads the keys adds one, so the pause after a press gets
// shorter in game time the more guns there are.
std::int32_t gDeveloperKeyCounter = 0;
constexpr float PRIMARY_WEAPON_REACH = 350.0f;

// Off in network play, because the keys change the gun on this machine alone and the peers would
// no longer compute the same battle.
bool gunAIDeveloperKeysOn()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && host->getDebugControlUnits() && !host->isNetworkPlay();
}

bool gunAIKeyHeld(int code)
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && host->isKeyDown(code);
}

bool gunAICarrierSubmerged(const TLUnit* unit)
{
    const auto* ship = dynamic_cast<const TLShip*>(unit);
    return ship != nullptr && ship->IsSubmarine && ship->isSubmerged();
}

// A ship that cannot move counts as a ground carrier; a null unit or one that is no TLShip does
// not.
bool gunAIGroundCarrier(const TLUnit* unit)
{
    const auto* ship = dynamic_cast<const TLShip*>(unit);
    return ship != nullptr && !ship->isMovable();
}

float gunAICrewQuality(const TLUnit& unit) { return unit.ProfessionalismPercent * unit.Mood; }

// An idle gun's step forgets its waiting barrels again and again: an empty
// list is left untouched, so that its line is not written back to memory.
void forgetWaitingBarrels(std::vector<TLUnit*>& waiting)
{
    if (!waiting.empty())
        waiting.clear();
}
}

// Runs one step: leaving the battle, class values, the carried round, then the gun logic. The
// order matters, since the logic may fire and needs the class values and the round settled first.
bool TLCannonUnit::update()
{
    if ((Flags & UF_REMOVE) != 0)
    {
        onLeftBattle();
        return false;
    }
    // Cleared ahead of the inactive test, so a gun that falls inactive does not keep the flag from
    // its last active step.
    mWasFireOnThisCadr = false;
    const TLUnit* top = getTopParent();
    if ((Flags & UF_INACTIVE) != 0 || (top != nullptr && (top->Flags & UF_INACTIVE) != 0))
        return true;
    initClassParams();
    if (gunAIDeveloperKeysOn())
        readDeveloperKeys();
    if (IsStvol || getGunBarrels().empty())
        createDropUnit();
    carryDropUnit();
    // A barrel mounted below another gun with no round to carry only reloads and draws; it skips
    // the AI and so makes none of its draws.
    if (IsStvol && Parent != nullptr && Parent != top && getDropUnit() == nullptr)
    {
        countReloadsDown();
        return graphUpdate();
    }
    return runGunLogic();
}

bool TLCannonUnit::runGunLogic()
{
    ++mUpdateEntryCount;
    if (isDead())
    {
        mBarrels.clear();
        return TLUnit::update();
    }
    // Returns before the countdowns below, so both reload times and the AI pace stand still while
    // the carrier is under water.
    if (!mCanThrowTorpedo && gunAICarrierSubmerged(getTopParent()))
    {
        setTargetUnit(nullptr);
        returnTurretToRest();
        ceaseFire(-1);
        hide();
        return true;
    }
    if (!mMissAngleIsCorrect)
        correctMissAngle();
    // The AI runs only in a step that finds the countdown already at 0: a value of 20 skips twenty
    // steps and the AI acts in the twenty-first.
    if (mTimeToReloadAntiAir > 0)
        --mTimeToReloadAntiAir;
    else
        updateGunAI();
    countReloadsDown();
    return graphUpdate();
}

void TLCannonUnit::countReloadsDown()
{
    if (TimeToReloadBomb > 0)
        --TimeToReloadBomb;
    if (TimeToReloadTorpedo > 0)
        --TimeToReloadTorpedo;
}

// Works out the scatter once and keeps it until mMissAngleIsCorrect is cleared. A torpedo gun
// takes its own base even if it can throw bombs as well.
void TLCannonUnit::correctMissAngle()
{
    float base = 0.2f;
    if (mCanThrowTorpedo)
        base = mMyYChangeSpeed + 0.001f;
    else if (mCanThrowBomb)
        base = 0.05f;
    const TLUnit* top = getTopParent();
    // The carrier's crew counts, not the gun's, unless there is no carrier. The floor of 0.2 keeps
    // the division below from exceeding five times the base: a crew of 0.3 gives 0.6, so a base of
    // 0.2 becomes 0.33, or 0.083 for a primary weapon.
    const float quality = std::clamp(2.0f * gunAICrewQuality(top != nullptr ? *top : *this), 0.2f, 1.0f);
    mMissAngle = base / quality;
    if ((Flags & UF_PRIMARY_WEAPON) != 0)
        mMissAngle *= 0.25f;
    mMissAngleIsCorrect = true;
}

void TLCannonUnit::readDeveloperKeys()
{
    // Stands ahead of the pace counter, so it acts in every step in which both keys are held.
    if (mCanThrowDeepBomb && gunAIKeyHeld(OgreExt::KC_NUMPADENTER) && gunAIKeyHeld(OgreExt::KC_8))
        fireBarrels(true, false);
    if (gDeveloperKeyCounter < DEVELOPER_KEY_PACE)
        ++gDeveloperKeyCounter;
    if (gDeveloperKeyCounter < DEVELOPER_KEY_PACE || !gunAIKeyHeld(OgreExt::KC_NUMPADENTER))
        return;
    if (gunAIKeyHeld(OgreExt::KC_9))
    {
        TimeToReloadBomb = 10;
        mDropUnitUnvisible = 2;
    }
    const bool previous = gunAIKeyHeld(OgreExt::KC_LBRACKET);
    const bool next = gunAIKeyHeld(OgreExt::KC_RBRACKET);
    TLUnit* drop = getDropUnit();
    if (drop != nullptr && !mAmmos.empty() && (previous || next))
    {
        const auto last = static_cast<std::int32_t>(mAmmos.size()) - 1;
        // The choice wraps round: with three kinds, going back from 0 gives 2 and going on from 2
        // gives 0. If both brackets are held, going back wins.
        if (previous)
            mCurrentAmmo = mCurrentAmmo <= 0 ? last : mCurrentAmmo - 1;
        else
            mCurrentAmmo = mCurrentAmmo >= last ? 0 : mCurrentAmmo + 1;
        // The round of the old kind is hidden at once and marked for removal; the name and type
        // are cleared with it, so that they do not go on describing it.
        drop->setVisible(false);
        drop->setFlags(UF_REMOVE);
        mAttemptLoadDrop = false;
        mDropUnitName.clear();
        mTypeAmmo.clear();
    }
    // Reached whenever Enter is held, even if no other key did anything. Starting from 1, nineteen
    // more calls pass before the keys are read again.
    gDeveloperKeyCounter = 1;
}

void TLCannonUnit::dropTarget(bool keepLaid)
{
    setTargetUnit(nullptr);
    if (!keepLaid)
        mNowOrientedOnTarget = false;
    ceaseFire(-1);
    forgetWaitingBarrels(mAwaitingFireCannons);
}

// An ordered point comes before a unit target, and each helper that returns early has already put
// the gun in order. Steps must keep their sequence, because the helpers make synchronised draws.
void TLCannonUnit::updateGunAI()
{
    TLUnit* top = getTopParent();
    // A factor below 0.01 on the gun or its carrier switches the AI off; the present target is
    // left as it is.
    if (FoolKoef < 0.01f || (top != nullptr && top->FoolKoef < 0.01f))
        return;
    if (top != nullptr && (top->Flags & UF_INACTIVE) != 0)
    {
        attackUnit(nullptr, true);
        stopAttackPosition(true);
        forgetWaitingBarrels(mAwaitingFireCannons);
        return;
    }
    if (attackPositionStep())
        return;
    if (!mCanThrowTorpedo && gunAICarrierSubmerged(top))
    {
        setTargetUnit(nullptr);
        returnTurretToRest();
        ceaseFire(-1);
        return;
    }
    if (!takeTargetForAI(top))
        return;
    if (Target == nullptr)
    {
        forgetWaitingBarrels(mAwaitingFireCannons);
        // Keeps the AI running in every step while the gun has no target, so a new one can be
        // taken without delay.
        mTimeToReloadAntiAir = 0;
        returnTurretToRest();
        mNowOrientedOnTarget = false;
        ceaseFire(-1);
        return;
    }
    // The order is needed: outOfReach() reads Target, which shouldDropTarget() has set to null
    // when it answers true.
    if (shouldDropTarget() || outOfReach(top))
        return;
    if (Parent != nullptr)
        Parent->activateSubUnits();
    aimAt(Ogre::Vector3::ZERO);
    // Aiming can end with the target gone, and layAndFire() reads it without a test.
    if (Target == nullptr)
    {
        forgetWaitingBarrels(mAwaitingFireCannons);
        return;
    }
    layAndFire();
}

// False ends the AI step. True lets it go on, possibly still with no target, which updateGunAI()
// then handles.
bool TLCannonUnit::takeTargetForAI(TLUnit* top)
{
    if ((Flags & UF_PRIMARY_WEAPON) == 0)
    {
        // The draw is made only without a target. The chance grows with the square of the factor:
        // 5% a step at 1.0, but 1.25% at 0.5.
        if (Target == nullptr && OgreExt::Math::UnitRandom() < 0.05f * FoolKoef * FoolKoef)
            chooseTarget();
        return true;
    }
    if ((Flags & UF_PLAYER_FLOWN) != 0 || (Parent != nullptr && (Parent->Flags & UF_PLAYER_FLOWN) != 0))
    {
        attackUnit(nullptr, true);
        return false;
    }
    // A primary weapon takes its carrier's target afresh in each AI step, so a target set on the
    // gun itself does not last.
    setTargetUnit(top != nullptr ? top->Target.get() : nullptr);
    if (Target != nullptr && Target->isShip())
    {
        // The ship's own fire control lays its primary weapons on ships.
        mTimeToReloadAntiAir = 20;
        setTargetUnit(nullptr);
        ceaseFire(-1);
        return false;
    }
    float angle = 0.0f;
    if (Target != nullptr && !canAim(Target, angle, Ogre::Vector3::ZERO))
    {
        setTargetUnit(nullptr);
        mNowOrientedOnTarget = false;
        ceaseFire(-1);
    }
    return true;
}

// Needs a target. The draws are short-circuited, so a reason found early also means that fewer
// draws are made.
bool TLCannonUnit::shouldDropTarget()
{
    bool drop = Target->isDead() || !Target->IsIntersectionUnit || (Target->Flags & UF_LEFT_BATTLE) != 0;
    // At a factor of 0.5 the gun loses interest in 0.5% of its steps; from 0.9 up there is no draw
    // at all.
    if (!drop && FoolKoef < 0.9f)
        drop = OgreExt::Math::UnitRandom() < (1.0f - FoolKoef) * 0.01f;
    // The aim is tested in about one step in twenty, so a target that can no longer be aimed at
    // may be held for a while.
    if (!drop && OgreExt::Math::UnitRandom() < 0.05f)
    {
        float angle = 0.0f;
        drop = !canAim(Target, angle, Ogre::Vector3::ZERO);
    }
    if (drop)
        dropTarget(false);
    return drop;
}

// Only torpedo guns of a human player or our own side follow the distance setting: with setting 2
// a range of 1000 becomes 700.
float TLCannonUnit::reachFactor(const TLUnit* top) const
{
    if (!mCanThrowTorpedo)
        return 1.0f;
    const TLUnitHost* host = TLUnitHost::get();
    const bool local = host != nullptr && host->hasNetClient() ? host->isHumanPlayer(getPlayerId()) : isMine();
    if (!local)
        return 1.0f;
    switch ((top != nullptr ? top : this)->DistanceType)
    {
    case 2:
        return 0.7f;
    case 3:
        return 0.5f;
    default:
        return 1.0f;
    }
}

bool TLCannonUnit::outOfReach(const TLUnit* top)
{
    const Ogre::Vector3 offset = Target->getPosition() - getPosition();
    const bool air = (Target->Flags & UF_IS_PLANE) != 0;
    // Height counts only against aircraft; for other targets the distance is measured flat.
    const float distance = air ? offset.length() : Ogre::Vector2(offset.x, offset.z).length();
    const float range = getFireRange() * reachFactor(top);
    const float minimum = getFireRangeMin();
    // The minimum is ignored when the shortened range does not exceed it. With a range of 150 and
    // a minimum of 200, every distance would otherwise be refused.
    bool drop = distance > range || (distance < minimum && range > minimum);
    if (!drop && Target->getTemplateInfo() != nullptr && Target->getTemplateInfo()->Icon == "Submarine"
        && OgreExt::Math::UnitRandom() < 0.2f)
    {
        float weight = distance;
        drop = !canAttackUnit(Target, weight, true);
    }
    if (drop)
    {
        setTargetUnit(nullptr);
        ceaseFire(-1);
        forgetWaitingBarrels(mAwaitingFireCannons);
    }
    return drop;
}

void TLCannonUnit::layAndFire()
{
    const bool primary = (Flags & UF_PRIMARY_WEAPON) != 0;
    // Beyond this reach a primary weapon does not fire from here: the flag is cleared in each
    // step, and the branch for a gun just laid only sets it again.
    if (primary && getPosition().distance(Target->getPosition()) > PRIMARY_WEAPON_REACH)
        mNowOrientedOnTarget = false;
    if (mNowOrientedOnTarget)
    {
        fireBarrels(false, false);
        // A poor crew re-checks its aim more often.
        if (mNowOrientedOnTarget && !primary
            && OgreExt::Math::UnitRandom() < 1.0f - std::max(gunAICrewQuality(*this), 0.05f))
            mNowOrientedOnTarget = false;
        return;
    }
    if (isAimedAt(Ogre::Vector3::ZERO))
    {
        mNowOrientedOnTarget = true;
        if (!primary)
            fireBarrels(false, false);
        return;
    }
    forgetWaitingBarrels(mAwaitingFireCannons);
}

// True means the step was spent on a point and unit targets wait. Guns that can engage aircraft
// give up point orders, and on a ground carrier the carrier's order is stopped instead.
bool TLCannonUnit::attackPositionStep()
{
    TLUnit* top = getTopParent();
    if (canEngageAircraft())
    {
        if (gunAIGroundCarrier(top))
            top->stopAttackPosition(true);
        else
            stopAttackPosition(true);
        return false;
    }
    Ogre::Vector3 position;
    if (!getAttackPoint(position))
    {
        // The draw comes first in the test, so it is made even without a carrier; moving it behind
        // the others would change the sequence of draws.
        if (OgreExt::Math::UnitRandom() >= 0.03f || top == nullptr || !top->getAttackPoint(position))
            return false;
        float angle = 0.0f;
        if (!canAim(nullptr, angle, position))
            return false;
        attackPosition(position, true);
    }
    return attackOrderedPosition(position);
}

bool TLCannonUnit::attackOrderedPosition(const Ogre::Vector3& position)
{
    if ((Flags & UF_PRIMARY_WEAPON) != 0 || !mCanThrowBomb)
    {
        stopAttackPosition(true);
        return false;
    }
    const float distance = Ogre::Vector2(position.x - getPosition().x, position.z - getPosition().z).length();
    if (distance > getFireRange() || distance < getFireRangeMin())
    {
        stopAttackPosition(true);
        return false;
    }
    if (OgreExt::Math::UnitRandom() < 0.05f)
    {
        float angle = 0.0f;
        if (!canAim(nullptr, angle, position))
        {
            stopAttackPosition(true);
            return false;
        }
    }
    if (Parent != nullptr)
        Parent->activateSubUnits();
    aimAt(position);
    if (mAlwaysCanFire)
        mNowOrientedOnTarget = true;
    Ogre::Vector3 still;
    // Aiming may have withdrawn the order; false then lets the AI go on to a unit target in the
    // same step.
    if (!getAttackPoint(still))
        return false;
    if (mNowOrientedOnTarget || isAimedAt(position))
    {
        mNowOrientedOnTarget = true;
        fireBarrels(false, false);
    }
    return true;
}

// A point the gun cannot aim at is refused and also ends any order it already had.
void TLCannonUnit::attackPosition(const Ogre::Vector3& point, bool withSubUnits)
{
    float angle = 0.0f;
    if (canAim(nullptr, angle, point))
        TLUnit::attackPosition(point, withSubUnits);
    else
        stopAttackPosition(true);
}
