// The common fire step of a unit with guns and the small-calibre burst at an
// aircraft.  Every machine of a network battle must draw the same numbers in
// the same order here, so each path makes a fixed count of synchronised
// draws whether or not its result is used; what only shows (the effect's
// removal) draws from the unsynchronised stream.

#include "CombatRules.h"
#include "ConfigValues.h"
#include "OgreExt/Math.h"
#include "OgreExt/ParticleSystems.h"
#include "TLCannonUnit.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitGunFlash.h"
#include "TLAirUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <OgreParticleSystem.h>
#include <OgreSceneNode.h>

#include <limits>
#include <string>

namespace
{
const char* const RELOAD_VOLUME_PATH = "Loader.Media.TacticLevelAttenuations.Misc.Reload";
constexpr float AIRCRAFT_BURST_RANGE = 800.0f;
constexpr float GUN_BURST_RANGE = 1200.0f;
// The burst countdown: this many hundredths of a minute's rounds per step.
constexpr float BURST_PACE = 1980.0f;
// The burst's countdown runs in logic steps whatever the game speed.
constexpr float BURST_STEP_SECONDS = 0.03f;
constexpr float DAMAGED_AIRCRAFT = 0.3f;

bool burstIsAircraft(const TLUnit* unit) { return unit != nullptr && (unit->Flags & TLUnit::UF_IS_PLANE) != 0; }

// The topmost carrier of a gun, or the unit itself when it hangs under nothing, so callers need no
// null test.
TLUnit* burstTopOrSelf(TLUnit& unit)
{
    TLUnit* top = unit.getTopParent();
    return top != nullptr ? top : &unit;
}

bool burstFriendlyFireOn() { return theTLUnitManager != nullptr && theTLUnitManager->isFriendlyFire(); }

// The shot of the local player counts less at the easier settings.
float playerDamageFactor()
{
    const TLUnitHost* host = TLUnitHost::get();
    std::int32_t difficulty = 0;
    if (host == nullptr || host->getDebugControlUnits() || !host->getDifficulty(difficulty))
        return 1.0f;
    // Setting 1 gives 0.7, setting 2 gives 0.4 and any other value full damage, so a hit worth 50
    // counts as 35, 20 or 50.
    if (difficulty == 1)
        return 0.7f;
    return difficulty == 2 ? 0.4f : 1.0f;
}

// What a gun's burst needs of the gun; a unit that is no gun has none.
struct BurstGun
{
    float rateOfFire = 100.0f;
    float calibre = 0.0f;
    float startSpeed = 0.0f;
    float dispersion = 0.0f;
    float shellWeight = 0.1f;
    float explosive = 0.0f;
};

// Fills in what the unit can tell and leaves the defaults for the rest: without ammunition a shell
// weighs 0.1 and carries no explosive.
BurstGun burstGunOf(TLUnit& unit)
{
    BurstGun gun;
    if (auto* cannon = dynamic_cast<TLCannonUnit*>(&unit))
    {
        gun.rateOfFire = cannon->mRateOfFire;
        gun.calibre = cannon->mCaliber;
        gun.startSpeed = cannon->mStartSpeed;
        gun.dispersion = cannon->mDispersion;
    }
    if (TLUnitAmmo* ammo = unit.getAmmo())
    {
        gun.shellWeight = ammo->AmmoWeight;
        gun.explosive = ammo->WeightExplosive;
    }
    return gun;
}
}

// One fire step. An aircraft passes the step to its primary weapons and does nothing more itself;
// any other unit updates its flame, flashes and sound, then looks for an aircraft along its barrel
// and fires a burst at the nearest.
void TLUnit::fire(std::int32_t value, std::int32_t wantsToFire)
{
    bool wants = wantsToFire != 0 && !isDead();
    const bool cycle = canFireNow(getControllingPlayer(), wants, true, false);
    const bool firing = cycle && wants;
    handBarrelStateToGun();
    if ((Flags & UF_IS_PLANE) != 0)
    {
        for (TLUnit* sub : SubUnits)
            if (sub != nullptr && (sub->Flags & UF_PRIMARY_WEAPON) != 0)
            {
                sub->attackUnit(nullptr, false);
                // Called with 0 as well, so that a gun whose aircraft has stopped firing still
                // gets to switch off its flame and sound.
                sub->fire(value, firing ? 1 : 0);
                OgreExt::Math::UnitRandom();
            }
        return;
    }
    OgreExt::Math::UnitRandom();
    // The effect is made on the first shot and starts switched off; updateFireEffect just below
    // turns it on, so the order matters.
    if (firing && IsFlashesEnabled && FireEffect == nullptr)
        getMachineGunEffect();
    updateFireEffect(firing);
    updateGunFlashesOnFire(firing);
    stopFireSoundWhenDone(firing);
    // Death is tested only after the flame, flashes and sound were updated, so a gun destroyed in
    // mid-burst does not go on showing or sounding it.
    if (isDead())
        return;
    // Drawn before the test of firing, so a living gun that is idle uses this number too.
    OgreExt::Math::UnitRandom();
    if (!firing)
        return;
    playFireSound();
    showGunImpact();
    OgreExt::Math::UnitRandom();
    // A gun hangs under its turret or ship: its own orientation says nothing
    // of where it points in the battle.
    const Ogre::Ray ray(getPosition(), mRootUnitNode->_getDerivedOrientation() * Ogre::Vector3::UNIT_X);
    std::vector<TLUnit*> candidates;
    collectBurstCandidates(ray, candidates);
    if (!candidates.empty())
        fireAtNearestAircraft(ray, candidates);
}

// A barrel mounted on another gun passes its timing up, so the parent shows the same firing and
// reloading state. playReloadSound stores the reload time in the parent even when no sound is
// played.
void TLUnit::handBarrelStateToGun()
{
    if (!isCannon() || !IsStvol || Parent == nullptr || !Parent->isCannon())
        return;
    Parent->TimeFiringCurrent = TimeFiringCurrent;
    Parent->playReloadSound(TimeReloadingCurrent);
}

void TLUnit::updateGunFlashesOnFire(bool firing)
{
    if (!IsFlashesEnabled)
        return;
    // Flashes of a gun long silent go now and then, to be made again when
    // it fires; the draw changes only the picture.
    if (firing)
        createGunFlashes();
    else if (gunCheck() && OgreExt::Math::UnitRandomNoNet() < 0.1f && !GunFlashes.empty())
        clearGunFlashes();
    for (auto& [name, flash] : GunFlashes)
        flash->flash(firing);
}

// Switching the effect off only stops new particles. It is detached once the last one has faded,
// and then with a chance of one in a hundred per call, so a gun firing in short bursts keeps its
// effect between them.
void TLUnit::updateFireEffect(bool firing)
{
    if (FireEffect == nullptr || !IsFlashesEnabled)
        return;
    if (OgreExt::ParticleSystems::isEnabled(FireEffect) != firing)
        OgreExt::ParticleSystems::setEnabled(FireEffect, firing);
    if (!firing && FireEffect->getNumParticles() == 0 && OgreExt::Math::UnitRandomNoNet() < 0.01f)
    {
        detachParticleSystem(FireEffect, std::string());
        FireEffect = nullptr;
    }
}

// Ends the looping sound when the gun falls silent or its carrier goes out of sight. The handle is
// cleared on both the gun and the carrier because playFireSound writes it to both.
void TLUnit::stopFireSoundWhenDone(bool firing)
{
    TLUnit* top = burstTopOrSelf(*this);
    if (FireSound < 0 || (firing && top->IsVisible))
        return;
    if (TLUnitHost* host = TLUnitHost::get())
        host->stopSound(FireSound);
    FireSound = -1;
    top->FireSound = -1;
}

void TLUnit::playFireSound()
{
    TLUnitHost* host = TLUnitHost::get();
    const TLUnitTemplateInfo* info = getTemplateParams();
    if (host == nullptr || info == nullptr || info->GunSound.empty())
        return;
    // A running loop only follows the gun. If the host can no longer move it, the handle is
    // dropped and the next firing step starts a new sound.
    if (FireSound >= 0)
    {
        const Ogre::Vector3& at = getPosition();
        if (!host->setSoundPosition(FireSound, at.x, at.y, at.z))
        {
            host->stopSound(FireSound);
            FireSound = -1;
        }
        return;
    }
    TLUnit* top = burstTopOrSelf(*this);
    const bool looping = (top->Flags & UF_PLAYER_FLOWN) != 0;
    // The primary weapons of one carrier share a single loop: the first to start it puts its
    // handle in the carrier, and the others stay quiet while it is there.
    if (!top->IsVisible || ((Flags & UF_PRIMARY_WEAPON) != 0 && top->FireSound >= 0))
        return;
    const bool own = top == host->getLocalPlayerUnit();
    const float factor = getGunSoundVolume(TemplateName);
    // Sitting in a cockpit of the aircraft or of the gun's own carrier, the
    // player hears the gun beside him rather than where it stands.
    const bool besideThePlayer =
        own && top->getActiveCockpit() != nullptr && (burstIsAircraft(Parent) || top == Parent);
    std::int32_t buffer = -1;
    if (besideThePlayer)
        buffer = host->playSound(info->GunSound + "SINGLE", looping, 0, factor * 0.9f);
    else
    {
        const float volume = own ? (burstIsAircraft(Parent) ? 0.9f : 0.8f) : host->getViewSoundAttenuation();
        const std::string name = info->GunSound + (looping ? "SINGLE" : "BURST");
        buffer = host->playSound3D(name, getPosition(), looping, volume * factor);
    }
    // Only a loop keeps its handle. A single burst leaves -1, so nothing here moves or stops it
    // later.
    FireSound = looping ? buffer : -1;
    top->FireSound = FireSound;
}

// A gun with no target, or one on a carrier the player flies, sweeps along its ray for aircraft.
// Otherwise only the given target counts, and only if the ray meets its bounding sphere.
void TLUnit::collectBurstCandidates(const Ogre::Ray& ray, std::vector<TLUnit*>& out)
{
    TLUnit* top = burstTopOrSelf(*this);
    const bool steered = (top->Flags & UF_PLAYER_FLOWN) != 0;
    if (Target == nullptr || steered)
    {
        const bool own = (Flags & UF_PLAYER_FLOWN) != 0 || (top->Flags & (UF_PLAYER_FLOWN | UF_IS_PLANE)) != 0;
        if (theTLUnitManager != nullptr)
            theTLUnitManager->getAircraftOnBurst(*this, ray, burstIsAircraft(this) ? AIRCRAFT_BURST_RANGE
                                                                                  : GUN_BURST_RANGE,
                                                 out);
        OgreExt::Math::UnitRandom();
        OgreExt::Math::UnitRandom();
        // The third draw depends on the flags of the gun and its carrier, not on how many aircraft
        // were found.
        if (!own)
            OgreExt::Math::UnitRandom();
        return;
    }
    OgreExt::Math::UnitRandom();
    const std::pair<bool, Ogre::Real> met =
        ray.intersects(Ogre::Sphere(Target->getPosition(), Target->BoundingRadius));
    // The target must lie ahead of the muzzle, and one of the gun's own player counts only with
    // friendly fire on.
    if (met.first && met.second >= 0.0f && (burstFriendlyFireOn() || Target->getPlayerId() != getPlayerId()))
        out.push_back(Target);
}

// Picks the nearest aircraft in range that does not belong to the gun's own carrier, warns it and
// fires. The four draws come before any candidate is tested, so their number does not depend on
// who is chosen.
void TLUnit::fireAtNearestAircraft(const Ogre::Ray& ray, const std::vector<TLUnit*>& candidates)
{
    for (int i = 0; i < 4; ++i)
        OgreExt::Math::UnitRandom();
    TLUnit* top = burstTopOrSelf(*this);
    // The gun's own flag decides the range, not its carrier's.
    const float range = burstIsAircraft(this) ? AIRCRAFT_BURST_RANGE : GUN_BURST_RANGE;
    float best = range;
    TLUnit* chosen = nullptr;
    for (TLUnit* unit : candidates)
    {
        if (!burstIsAircraft(unit) || unit == this || burstTopOrSelf(*unit) == top)
            continue;
        if (!burstFriendlyFireOn() && unit->getPlayerId() == getPlayerId())
            continue;
        const float distance = getPosition().distance(unit->getPosition());
        // Starting from the range makes this the range test too. For a range of 1200, candidates
        // at 1300, 900 and 600 leave the one at 600; of two at equal distance the later wins.
        if (distance <= best)
        {
            best = distance;
            chosen = unit;
        }
    }
    if (chosen == nullptr)
        return;
    // An enemy learns it is under fire before the burst is worked out, so it reacts to misses and
    // to steps spent in the countdown too.
    if (chosen->getPlayerId() != getPlayerId())
        chosen->onFiredAt(this);
    fire2AirSmallCaliber(chosen, ray);
}

// Resolves one burst: wait out the countdown, work out the chance to hit, try an outright kill of
// a damaged aircraft, then ordinary damage.
void TLUnit::fire2AirSmallCaliber(TLUnit* target, const Ogre::Ray& ray)
{
    if (!isCannon() || target == nullptr)
    {
        OgreExt::Math::UnitRandom();
        return;
    }
    OgreExt::Math::UnitRandom();
    const BurstGun gun = burstGunOf(*this);
    if (--TimeLastFire > 0)
    {
        OgreExt::Math::UnitRandom();
        return;
    }
    // Steps until the next burst, fraction dropped; the rate must be above zero. At 600 rounds a
    // minute it is 1980 / (600 * 0.03) = 110, so the next 109 calls return early and the 110th
    // fires.
    TimeLastFire = static_cast<std::int32_t>(BURST_PACE / (gun.rateOfFire * BURST_STEP_SECONDS));
    const float penetration = armourPenetration(gun.startSpeed, gun.calibre, gun.shellWeight);
    const float distance = getPosition().distance(target->getPosition());
    // The miss grows with distance: at 400 it is at most 20.
    const float miss = OgreExt::Math::UnitRandom() * distance * 0.05f;
    const float chance = hitProbability(miss, gun.dispersion * distance / 3.0f, target->EPR);
    if (killsDamagedAircraft(*target, chance, penetration))
    {
        killBySmallCaliber(*target);
        return;
    }
    OgreExt::Math::UnitRandom();
    OgreExt::Math::UnitRandom();
    const float damage = armouredCombatDamage(target->getArmour(), 1, gun.explosive, gun.shellWeight,
                                              static_cast<std::int32_t>(gun.startSpeed));
    if (applyBurstHit(*target, ray, chance, damage))
    {
        killBySmallCaliber(*target);
        return;
    }
    // Reached after a miss as well; speakWhenHit itself checks that the target is damaged.
    speakWhenHit(*target);
}

// Gives an aircraft below 0.3 of its health two ways to be killed outright, past the ordinary
// damage. A healthier one returns before any draw, so machines must agree on its health to stay in
// step.
bool TLUnit::killsDamagedAircraft(TLUnit& target, float chance, float penetration)
{
    if (target.getHealthFraction() >= DAMAGED_AIRCRAFT)
        return false;
    OgreExt::Math::UnitRandom();
    OgreExt::Math::UnitRandom();
    const float draw = OgreExt::Math::UnitRandom();
    // A hit in the tanks brings the aircraft down whatever its armour.
    if (target.getFireChance(1) * chance > draw)
        return true;
    // The second way needs penetration above twice the armour, and then succeeds rarely: a chance
    // of 0.4 becomes 0.004. The draw is made only if the armour test passes.
    return 2.0f * target.getArmour() < penetration && OgreExt::Math::UnitRandom() < chance * 0.01f;
}

// Returns what bulletHit reports, which the caller takes as the kill. A player's shot skips the
// roll and always lands, with damage scaled by difficulty.
bool TLUnit::applyBurstHit(TLUnit& target, const Ogre::Ray& ray, float chance, float damage)
{
    const TLUnit* top = burstTopOrSelf(*this);
    const bool playerShot = (Flags & UF_PLAYER_FLOWN) != 0
                            || ((top->Flags & UF_PLAYER_FLOWN) != 0 && (Flags & UF_PRIMARY_WEAPON) != 0);
    if (!playerShot)
    {
        // The roll reaches only 0.25, so any better chance is a sure hit, while a chance of 0.1
        // hits about four times in ten.
        if (OgreExt::Math::UnitRandom() * 0.25f >= chance)
            return false;
        return bulletHit(&target, damage, ray, false, getPlayerId());
    }
    return bulletHit(&target, playerDamageFactor() * damage, ray, true, getPlayerId());
}

void TLUnit::killBySmallCaliber(TLUnit& target)
{
    OgreExt::Math::UnitRandom();
    const bool shatter = OgreExt::Math::UnitRandom() < 0.5f;
    const TLUnit* top = burstTopOrSelf(*this);
    // The same test as in applyBurstHit: the gun itself is player flown, or it is a primary weapon
    // of a carrier that is. Keep the two alike, or a kill and its damage would be counted for
    // different shooters.
    const bool playerShot = (Flags & UF_PLAYER_FLOWN) != 0
                            || ((top->Flags & UF_PLAYER_FLOWN) != 0 && (Flags & UF_PRIMARY_WEAPON) != 0);
    target.makeMeDead(shatter, "TLUnit::fire2AirSmallCaliber", getPlayerId(), playerShot ? 1 : 0);
}

// Plays the target's event sound only for the local player's living, damaged unit, and only when
// the shooter hangs under an aircraft that is not of the local side.
void TLUnit::speakWhenHit(TLUnit& target)
{
    const TLUnitHost* host = TLUnitHost::get();
    const TLUnit* top = getTopParent();
    if (host == nullptr || top == nullptr || top->getPlayerId() == host->getMySidePlayerNum()
        || !burstIsAircraft(top))
        return;
    if (!target.isDead() && target.getPlayerId() == host->getMyPlayerNum()
        && target.getHealth() < target.getMaxHealth())
        target.playSoundOnEvent(4);
}

// Makes the effect once and hands out the same one afterwards. If it could not be attached the
// result is null, and the next firing step tries again.
Ogre::ParticleSystem* TLUnit::getMachineGunEffect()
{
    if (FireEffect != nullptr)
        return FireEffect;
    FireEffect = attachParticleSystem(getEngineName() + "_gun", "cen_machinegun", Ogre::Vector3::ZERO,
                                      Ogre::Quaternion::IDENTITY);
    if (FireEffect != nullptr)
        OgreExt::ParticleSystems::setEnabled(FireEffect, false);
    return FireEffect;
}

// The template whose sounds a reload uses: the gun's own, or for an aircraft that of its active
// gun; null when there is neither.
const TLUnitTemplateInfo* TLUnit::getFiredGunInfo() const
{
    if (isCannon())
        return getTemplateParams();
    const auto* plane = dynamic_cast<const TLAirUnit*>(this);
    const TLUnit* gun = plane != nullptr ? plane->getActiveGunUnit() : nullptr;
    return gun != nullptr ? gun->getTemplateParams() : nullptr;
}

void TLUnit::playReloadSound(float reloadTime)
{
    // Stored before the tests, so units not controlled here keep their reload time too.
    TimeReloadingCurrent = reloadTime;
    if (!(reloadTime > 0.0f) || !isControlledLocally())
        return;
    TLUnitHost* host = TLUnitHost::get();
    const TLUnitTemplateInfo* info = getFiredGunInfo();
    if (host == nullptr || info == nullptr || info->GunSound.empty())
        return;
    const AttributeRef volume = host->getConfigValue(RELOAD_VOLUME_PATH);
    host->playSound2D(info->GunSound + "_reload", static_cast<float>(getFloatValue(volume, 0.7)));
}
