// Firing by kind: a depth-charge thrower drops a charge, a bomb thrower
// throws through each barrel in turn, a torpedo tube launches and a gun
// fires its barrels through the unit's common fire step.  Also the gun's
// range and target tests that its AI and the target choice use.

#include "OgreExt/KeyCode.h"
#include "LevelDistance.h"
#include "OgreExt/Math.h"
#include "TLCannonUnit.h"
#include "QMCC.h"
#include "TLMissileUnit.h"
#include "TLShip.h"
#include "TLUnitGunFlash.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <OgreMath.h>

#include <cmath>
#include <memory>

namespace
{
constexpr float DEPTH_CHARGE_REACH = 250.0f;
constexpr std::int32_t STEPS_PER_SECOND_OF_RELOAD = 33;
// A gun's own flashes: the cockpits show theirs larger.
constexpr float GUN_FLASH_SCALE = 0.8f;

// Never null: a gun without a carrier is its own root.
const TLUnit* gunFireRootOf(const TLCannonUnit& gun)
{
    const TLUnit* top = gun.getTopParent();
    return top != nullptr ? top : &gun;
}

bool gunFireIsSubmarine(const TLUnit& target)
{
    const TLUnitTemplateInfo* info = target.getTemplateInfo();
    return info != nullptr && info->Icon == "Submarine";
}
}

// Adds 5 to 10 per cent, plus up to one step, to the reload: 100 steps become 105 to 111. Torpedo
// tubes use it too. Each call takes a random draw, so adding or dropping one shifts all later
// draws.
std::int32_t TLCannonUnit::drawReload() const
{
    const float steps = mTimeToReloadBombMax;
    return static_cast<std::int32_t>(steps + OgreExt::Math::RangeRandom(0.05f * steps, 0.1f * steps + 1.0f));
}

// Hides the thrown charge and derives mDropUnitUnvisible from the reload still left: 100 steps
// give 67, and 20 give 10. TimeToReloadBomb is therefore read at the moment of the call.
void TLCannonUnit::hideThrownDropUnit()
{
    if (TLUnit* drop = getDropUnit())
        drop->setVisible(false);
    const std::int32_t left = TimeToReloadBomb;
    mDropUnitUnvisible = left > STEPS_PER_SECOND_OF_RELOAD ? left - STEPS_PER_SECOND_OF_RELOAD : left / 2;
}

// Decides whether the weapon may fire and passes on to the routine for its kind. manual skips
// canFire and the out-of-fight test, while force clears the bomb reload but not the torpedo one.
void TLCannonUnit::fireBarrels(bool force, bool manual)
{
    const TLUnit* root = gunFireRootOf(*this);
    // A carrier flown by the player still counts as fighting even when it is flagged inactive.
    const bool outOfFight = ((Flags | root->Flags) & UF_INACTIVE) != 0 && (root->Flags & UF_PLAYER_FLOWN) == 0;
    if (outOfFight && !manual)
    {
        stopAttackPosition(true);
        attackUnit(nullptr, false);
        ceaseFire(-1);
        return;
    }
    if (!outOfFight && !manual && !canFire())
        return;
    if (force)
    {
        TimeToReloadBomb = 0;
        mDropUnitUnvisible = 0;
    }
    if ((Flags & UF_PRIMARY_WEAPON) != 0
        && ((Flags & UF_PLAYER_FLOWN) != 0 || (Parent != nullptr && (Parent->Flags & UF_PLAYER_FLOWN) != 0)))
        return;
    // The first matching kind wins, so the order decides for a weapon that has several of these
    // abilities.
    if (mCanThrowDeepBomb)
        dropDepthCharges(force);
    else if (mCanThrowBomb)
        throwBombs();
    else if (mCanThrowTorpedo)
        launchTorpedoes();
    else
        fireGunBarrels();
}

void TLCannonUnit::dropDepthCharges(bool force)
{
    const Ogre::Vector3 offset = Target != nullptr ? Target->getPosition() - getPosition() : Ogre::Vector3::ZERO;
    // Height is left out: a deep target counts as near if it lies almost below.
    const Ogre::Vector3 flat(offset.x, 0.0f, offset.z);
    if (!force && (Target == nullptr || flat.length() >= DEPTH_CHARGE_REACH))
        return;
    if (TimeToReloadBomb > 0)
        return;
    const std::vector<TLCannonUnit*>& barrels = getGunBarrels();
    if (barrels.empty())
    {
        tryDropBomb();
        hideThrownDropUnit();
    }
    for (TLCannonUnit* barrel : barrels)
    {
        // The mount's timer alone sets the pace, so the barrel's own is cleared. The barrel holds
        // the target just for the drop and loses it again, so it has none left between salvos.
        barrel->TimeToReloadBomb = 0;
        barrel->attackUnit(Target, false);
        barrel->tryDropBomb();
        barrel->attackUnit(nullptr, false);
        barrel->hideThrownDropUnit();
    }
    TimeToReloadBomb = drawReload();
    // About one salvo in ten is followed by a long pause: 105 steps become 3150.
    if (OgreExt::Math::UnitRandom() < 0.1f)
        TimeToReloadBomb *= 30;
}

// The first barrel throws at once and the others queue up. Each later call has a one in ten chance
// of releasing one from the back of the queue, so a salvo ripples out over many steps, even while
// the mount reloads.
void TLCannonUnit::throwBombs()
{
    if (!mAwaitingFireCannons.empty() && OgreExt::Math::UnitRandom() < 0.1f)
    {
        TLUnit* waiting = mAwaitingFireCannons.back();
        mAwaitingFireCannons.pop_back();
        fireAwaitingCannon(waiting);
    }
    if (TimeToReloadBomb > 0)
        return;
    const std::vector<TLCannonUnit*>& barrels = getGunBarrels();
    if (barrels.empty())
    {
        tryDropBomb();
        if (getDropUnit() != nullptr)
        {
            // Set here because hideThrownDropUnit reads it. The draw at the end of the method then
            // replaces it.
            TimeToReloadBomb = drawReload();
            hideThrownDropUnit();
            attackUnit(nullptr, true);
        }
    }
    else
    {
        fireAwaitingCannon(barrels.front());
        for (std::size_t i = 1; i < barrels.size(); ++i)
            mAwaitingFireCannons.push_back(barrels[i]);
    }
    TimeToReloadBomb = drawReload();
}

void TLCannonUnit::launchTorpedoes()
{
    if (!mAwaitingFireCannons.empty() && OgreExt::Math::UnitRandom() < 0.05f)
    {
        if (Target != nullptr && isAimedAt(Ogre::Vector3::ZERO))
        {
            TLUnit* waiting = mAwaitingFireCannons.back();
            mAwaitingFireCannons.pop_back();
            launchThrough(*waiting);
        }
        else
            mAwaitingFireCannons.clear();
    }
    if (TimeToReloadTorpedo > 0)
    {
        const TLUnitHost* host = TLUnitHost::get();
        // Debug aid outside network play: T ends the reload, and the launch follows on the next
        // call.
        if (host != nullptr && host->getDebugControlUnits() && !host->isNetworkPlay()
            && host->isKeyDown(OgreExt::KC_T))
            TimeToReloadTorpedo = 0;
        return;
    }
    const TLUnitTemplateInfo* info = getTemplateInfo();
    const std::int32_t count = info != nullptr ? info->TorpedoCount : 1;
    // Launches TorpedoCount rounds through each barrel: three barrels and a count of 2 make six
    // launches. Without a template the count is 1.
    for (std::int32_t i = 0; i < count; ++i)
    {
        const std::vector<TLCannonUnit*>& barrels = getGunBarrels();
        if (barrels.empty())
            tryLaunchAmmo();
        for (TLCannonUnit* barrel : barrels)
            if (barrel != nullptr)
                launchThrough(*barrel);
    }
    TimeToReloadTorpedo = drawReload();
}

// Lends the barrel the mount's target for a single launch and takes it back; the cleared timer
// keeps the barrel's own reload from blocking it.
void TLCannonUnit::launchThrough(TLUnit& barrel)
{
    barrel.TimeToReloadTorpedo = 0;
    barrel.attackUnit(Target, false);
    barrel.tryLaunchAmmo();
    barrel.attackUnit(nullptr, false);
}

void TLCannonUnit::fireGunBarrels()
{
    mWasFireOnThisCadr = true;
    const std::vector<TLCannonUnit*>& barrels = getGunBarrels();
    if (barrels.empty())
        fire(0, 1);
    for (TLCannonUnit* barrel : barrels)
    {
        if (barrel == nullptr)
            continue;
        barrel->attackUnit(Target, false);
        barrel->attackUnit(Target, false);
        barrel->fire(0, 1);
        barrel->attackUnit(nullptr, false);
    }
    if ((Flags & UF_PRIMARY_WEAPON) != 0)
        return;
    // A player laying the guns from a cockpit of their carrier scatters
    // them a tenth as much as the gun's own laying does.
    const TLUnit* root = getTopParent();
    const bool fromCockpit = (root != nullptr ? root : this)->getActiveCockpit() != nullptr;
    const float spread = fromCockpit ? 0.01f : 0.1f;
    // Shifts the lay by up to ±0.05 rad, or ±0.005 from a cockpit, after the shots, so it affects
    // the next ones. The nodes follow when the turret's orientation is next applied.
    mWeaponYAngle += OgreExt::Math::UnitRandom() * spread - spread * 0.5f;
    mMyYAngle += OgreExt::Math::UnitRandom() * spread - spread * 0.5f;
}

// Flashes are made on the first shot. An order to stop is passed on to the barrels through
// ceaseFire, whose calls end there because a gun without barrels goes straight to TLUnit::fire.
void TLCannonUnit::fire(std::int32_t value, std::int32_t wantsToFire)
{
    const bool firing = wantsToFire != 0;
    if (firing && !mGunFlashesCreated)
        createGunFlashes();
    mCountCiclesWithoutFire = firing ? 0 : mCountCiclesWithoutFire + 1;
    if (!firing && !getGunBarrels().empty())
        ceaseFire(-1);
    TLUnit::fire(value, wantsToFire);
}

// Only a positive pause changes the anti-aircraft reload; 0 and −1 just stop the firing.
void TLCannonUnit::ceaseFire(std::int32_t pause)
{
    if (pause > 0)
        mTimeToReloadAntiAir = pause;
    const std::vector<TLCannonUnit*>& barrels = getGunBarrels();
    if (barrels.empty())
    {
        TLUnit::fire(0, 0);
        return;
    }
    for (TLCannonUnit* barrel : barrels)
        if (barrel != nullptr)
            barrel->fire(0, 0);
}

// Throws through one waiting barrel. If the store is empty the barrel simply misses its turn,
// since throwBombs has already taken it off the queue.
void TLCannonUnit::fireAwaitingCannon(TLUnit* gun)
{
    if (gun == nullptr)
        return;
    // The base's store has run out of this gun's rounds.
    if (!mTypeAmmo.empty() && firesFromBaseStore() && TLUnitHost::get()->getBaseAmmoAmount(mTypeAmmo) <= 0)
        return;
    gun->TimeToReloadBomb = 0;
    gun->attackUnit(Target, false);
    Ogre::Vector3 position;
    // A point attack is handed over as well as the target, so the barrel can throw at a place
    // without a unit.
    if (getAttackPoint(position))
        gun->attackPosition(position, true);
    gun->tryDropBomb();
    gun->attackUnit(nullptr, false);
    if (auto* thrower = dynamic_cast<TLCannonUnit*>(gun))
        thrower->hideThrownDropUnit();
}

// A negative mMaxFireDist means not worked out yet; after the first call the stored value is
// returned, even if the drop unit changes. A missile range of 10000 gives a reach of 8000.
float TLCannonUnit::getFireRange()
{
    if (mMaxFireDist >= 0.0f)
        return mMaxFireDist;
    mMaxFireDist = mFireRange;
    // A launcher reaches as far as its missile flies: an anti-aircraft one
    // by the height it climbs to.
    const auto* missile = dynamic_cast<const TLMissileUnit*>(getDropUnit());
    const TLUnitTemplateInfo* info = missile != nullptr ? missile->getTemplateParams() : nullptr;
    if (info != nullptr)
        mMaxFireDist = missile->AAMissile ? info->MaxHeight * 1.5f : info->MissileFlyRange * 0.8f;
    return mMaxFireDist;
}

// Looks up the round by the first barrel's drop unit name, not the round now loaded, so the answer
// does not change while the launcher is empty.
bool TLCannonUnit::canEngageAircraft() const
{
    const TLCannonUnit* holder = mBarrels.empty() ? this : mBarrels.front();
    const TLUnit* drop = holder != nullptr && !holder->mDropUnitName.empty() && theTLUnitManager != nullptr
                             ? theTLUnitManager->getUnit(holder->mDropUnitName).get()
                             : nullptr;
    if (const auto* missile = dynamic_cast<const TLMissileUnit*>(drop))
        return missile->AAMissile;
    return mCanFireToAir;
}

float TLCannonUnit::getFireRangeMin() const
{
    const TLUnit* drop = getDropUnit();
    const TLUnitTemplateInfo* info = drop != nullptr ? drop->getTemplateParams() : nullptr;
    return info != nullptr ? info->FireRangeMin : mFireRangeMin;
}

// Reads the stored range without filling it in; until getFireRange has run, the answer is
// mFireRange.
float TLCannonUnit::targetSearchReach() const
{
    // What getFireRange answers; a range that is no number refuses nothing.
    const float range = mMaxFireDist < 0.0f ? mFireRange : mMaxFireDist;
    return range >= 0.0f ? range : -1.0f;
}

// Filters by visibility, kind and range, then weighs the target by nearness and by how little the
// gun must turn. With computeValue unset the range is not tested and the caller's own weight is
// scaled instead.
bool TLCannonUnit::canAttackUnit(TLUnit* target, float& weight, bool computeValue)
{
    if (target == nullptr)
        return false;
    const TLUnitHost* host = TLUnitHost::get();
    if ((host == nullptr || !host->hasNetClient()) && !target->isVisibleForPlayer(getPlayerId()))
        return false;
    if (!acceptsTargetKind(*target))
        return false;
    if (computeValue)
    {
        const float distance = levelDistance(getPosition(), target->getPosition());
        weight = distance;
        if (distance > getFireRange() || distance < getFireRangeMin())
            return false;
        weight = distance > 0.0f ? 1.0f / distance : 1.0f;
    }
    // Stands when canAim measures no angle: the share is then 0.1/π, about 0.03, which makes the
    // weight very small. A measured 90° gives 0.5, squared to 0.25; a target dead ahead keeps its
    // full weight.
    float angle = Ogre::Math::PI - 0.1f;
    const bool aimable = canAim(target, angle, Ogre::Vector3::ZERO);
    const float share = 1.0f - angle / Ogre::Math::PI;
    weight *= share * share;
    return aimable;
}

// Sorts targets by weapon. Depth charges take submarines only, plain guns aircraft only, and the
// rest ships or aircraft according to what they throw. The order matters: depth charges must be
// settled before submerged submarines are refused.
bool TLCannonUnit::acceptsTargetKind(const TLUnit& target)
{
    const bool submarine = gunFireIsSubmarine(target);
    if (mCanThrowDeepBomb)
        return submarine;
    if (submarine && target.getPosition().y < -3.0f)
        return false;
    const bool aircraft = (target.Flags & UF_IS_PLANE) != 0;
    if (!mCanThrowBomb && !mCanThrowTorpedo)
        return aircraft;
    const TLUnit* root = gunFireRootOf(*this);
    if (mCanThrowTorpedo && !root->TorpedoAttackEnabled)
        return false;
    // Must precede the next test, which would otherwise hold a dual-purpose thrower to one kind of
    // target.
    if (aircraft && mCanFireToAirAndThrowBomb)
        return true;
    if (canEngageAircraft() ? !aircraft : !target.isShip())
        return false;
    if (!mCanThrowTorpedo)
        return true;
    const auto* carrier = dynamic_cast<const TLShip*>(root);
    if (carrier != nullptr && carrier->IsSubmarine && carrier->SubmarineStatus == 2)
        return false;
    const auto* ship = dynamic_cast<const TLShip*>(&target);
    // Torpedoes are refused against ships that cannot move.
    return ship == nullptr || ship->isMovable();
}

void TLCannonUnit::createGunFlashes()
{
    if (mGunFlashesCreated || !getGunBarrels().empty())
        return;
    // Set before the ports are checked, so a gun without any logs its warning once and not at
    // every shot.
    mGunFlashesCreated = true;
    if (mEPortPositions.empty())
    {
        logWarning("TLCannonUnit::createGunFlashes", "Cannot find eport for cannon '" + TemplateName + "'!");
        return;
    }
    for (const Ogre::Vector3& port : mEPortPositions)
        GunFlashes.emplace("GunFlash_" + QMCC::makeUniqueNumberedName(),
                           std::make_unique<TLUnitGunFlash>(getSceneNode(), port, Ogre::Quaternion::IDENTITY,
                                                            GUN_FLASH_SCALE, false));
}

void TLCannonUnit::clearGunFlashes()
{
    // Without this reset the next shot would find the flag set and make no new flashes.
    mGunFlashesCreated = false;
    TLUnit::clearGunFlashes();
}
