// Damage spread over a unit or over the plain parts of its model.  A part's
// health caps the unit's (the part's setHealth does that), so a unit is
// never healthier than its worst part.  The draws below come from the
// synchronised stream, one per damaged part in the parts' depth-first
// order, so that every machine damages the same parts alike; what a hit
// shows (debris, the burst of a part shot off) never draws from it.

#include "ConfigValues.h"
#include "OgreExt/Math.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TLUnitComponent.h"
#include "TLUnitHost.h"
#include "TLUnitPlayerSlots.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The part that takes no random damage: the hull that keeps a ship afloat.
const char* const SAFE_PART = "Hull_Safe";
constexpr int BREAK_APART_PASSES = 10;
constexpr float BREAK_APART_CHANCE = 0.1f;
// Each hit part loses between half of and the whole damage of a burst.
constexpr float BULLET_SHARE = 0.5f;

// One bullet hit in twenty-five throws debris off the part it struck.
constexpr float DEBRIS_CHANCE = 0.04f;
// Aircraft lighter than this burst small when a part of theirs is shot off.
constexpr float BIG_AIRCRAFT_SKR = 12000.0f;
constexpr float SMALL_AIRCRAFT_BURST = 0.7f;

void showExplosion(const std::string& name, const Ogre::Vector3& where, float scale)
{
    if (TLUnitHost* host = TLUnitHost::get())
        host->createExplosion(name, where, scale, std::string(), -1, 0.0f);
}

void showHitDebris(const TLUnitComponent& part, const Ogre::Ray& ray)
{
    // A ray that misses the part's shape gives no point to throw from.
    const Ogre::Vector3 where = part.hitPointOnRay(ray);
    if (where != Ogre::Vector3::ZERO)
        showExplosion("DamageDebris", where, 1.0f);
}

// A burst that shoots a part off shows it by what the part belonged to; an
// aircraft without flight data has nothing to size its burst by.
void showPartDestroyed(const TLUnit& owner)
{
    if ((owner.Flags & TLUnit::UF_IS_PLANE) == 0)
    {
        showExplosion("ComponentsDead", owner.getPosition(), 1.0f);
        return;
    }
    const TLPlaneUnitData* data = owner.getPlaneData();
    if (data == nullptr)
        return;
    if (data->staticValues.skr < BIG_AIRCRAFT_SKR)
        showExplosion("AirplaneSmallExpl", owner.getPosition(), SMALL_AIRCRAFT_BURST);
    else
        showExplosion("AirplaneBigExpl", owner.getPosition(), 1.0f);
}

// The local player's own aircraft is hit: he hears it and, from a cockpit,
// feels it.  True when his god mode keeps the aircraft whole.
bool feelHitAsPilot(TLUnit& target)
{
    TLUnitHost* host = TLUnitHost::get();
    TLPlaneUnitData* data = target.getPlaneData();
    if ((target.Flags & TLUnit::UF_PLAYER_FLOWN) == 0 || data == nullptr || host == nullptr ||
        TLUnitPlayerSlots::planeSlotOf(target) != host->getMyPlayerNum())
        return false;
    const std::string path = getStringValue(host->getConfigValue("Loader.Media.SoundFX.BulletHit.Path"), "");
    const std::int32_t variants = getIntValue(host->getConfigValue("Loader.Media.SoundFX.BulletHit.SndCount"), 0);
    if (!path.empty() && variants > 0)
    {
        // Which of the variants is heard changes nothing the battle reads.
        const auto n = static_cast<std::int32_t>(OgreExt::Math::UnitRandomNoNet() * static_cast<float>(variants));
        host->playSound2D(path + "_" + std::to_string(std::min(n, variants - 1) + 1),
                          static_cast<float>(getFloatValue(
                              host->getConfigValue("Loader.Media.TacticLevelAttenuations.Misc.BulletHit"), 1.0)));
    }
    if (target.getActiveCockpit() != nullptr)
        data->hitShake = 10;
    return data->godMode;
}

bool isDamageablePlainPart(const TLUnitComponent& part)
{
    return part.mPortKind == TLUnitComponent::PORT_MESH && part.mDamageable;
}
}

void TLUnit::makeRandomDamageOnRetreatToSelf()
{
    if (isDead())
    {
        setHealth(0.0f);
        return;
    }
    float health = getHealth() - OgreExt::Math::UnitRandom() * getMaxHealth();
    if (health < 0.0f)
        health = 0.0f;
    setHealth(health);
    if (health <= 0.0f)
        makeMeDead(false, "TLUnit::makeRandomDamageOnRetreatToSelf", getPlayerId(), 0);
}

void TLUnit::makeDamageToAllComponents(float a, float b, bool perPart)
{
    if (!perPart && Components.empty())
    {
        setHealth(getHealth() - OgreExt::Math::RangeRandom(b, a));
        if (getHealth() < 0.0f)
            makeMeDead(false, "TLUnit::makeDamageToAllComponents", -1, 0);
        return;
    }
    for (auto it = componentsBegin(); it != componentsEnd(); ++it)
    {
        TLUnitComponent* part = *it;
        if (!isDamageablePlainPart(*part))
            continue;
        part->setHealth(part->mHealth - OgreExt::Math::RangeRandom(b, a));
        if (part->mHealth < 0.0)
        {
            part->destroy(false);
            makeMeDead(false, "TLUnit::makeDamageToAllComponents - 2", -1, 0);
            return;
        }
    }
    if (getHealth() < 0.0f)
        makeMeDead(false, "TLUnit::makeDamageToAllComponents - 3", -1, 0);
}

void TLUnit::debugMakeRandomDamageToComponents(float a, float b, TLUnitComponent* part, std::int32_t player,
                                               std::int32_t cause)
{
    a *= 0.01f;
    b *= 0.01f;
    if (part != nullptr)
    {
        part->setHealth(part->mHealth - OgreExt::Math::UnitRandom() * a);
        if (part->mHealth <= 0.0)
        {
            part->destroy(false);
            makeMeDead(false, "TLUnit::debugMakeRandomDamageToComponents", -1, cause);
        }
        return;
    }
    if (Components.empty())
    {
        setHealth(getHealth() - OgreExt::Math::RangeRandom(b, a));
        if (getHealth() < 0.0f)
            makeMeDead(false, "TLUnit::debugMakeRandomDamageToComponents - 2", player, cause);
        return;
    }
    for (auto it = componentsBegin(); it != componentsEnd(); ++it)
    {
        TLUnitComponent* walked = *it;
        if (!isDamageablePlainPart(*walked) || walked->mName == SAFE_PART)
            continue;
        walked->setHealth(walked->mHealth - OgreExt::Math::RangeRandom(b, a));
        if (walked->mHealth < 0.0)
        {
            walked->destroy(false);
            makeMeDead(false, "TLUnit::debugMakeRandomDamageToComponents - 3", player, cause);
            return;
        }
    }
}

void TLUnit::breakApart(bool leavesOnly)
{
    TotalAnnih = true;
    for (int pass = 0; pass < BREAK_APART_PASSES; ++pass)
    {
        // Taken anew each pass: a destroyed part may have left the tree.
        for (TLUnitComponent* part : getComponentsByPrefix(std::string()))
        {
            if (part->mPortKind != TLUnitComponent::PORT_MESH)
                continue;
            const bool destroyed = leavesOnly ? part->mSubComponents.empty()
                                              : OgreExt::Math::UnitRandom() < BREAK_APART_CHANCE;
            if (destroyed)
                part->destroy(false);
        }
    }
    while (!UnitEffects.empty())
        detachParticleSystem(UnitEffects.begin()->first, std::string());
}

bool TLUnit::bulletHit(TLUnit* target, float damage, const Ogre::Ray& ray, bool withDebris, std::int32_t shooter)
{
    if (target == nullptr)
        return false;
    target->LastPlayerWhoMakeDamage = shooter;
    if (feelHitAsPilot(*target))
        return false;
    const float share = damage * BULLET_SHARE;
    bool destroyedOne = false;
    for (auto it = target->componentsBegin(); it != target->componentsEnd(); ++it)
    {
        TLUnitComponent* part = *it;
        if (part->mPortKind != TLUnitComponent::PORT_MESH || !part->mDamageable)
            continue;
        if (part->mHealth <= 0.0)
        {
            part->setHealth(0.0);
            continue;
        }
        const double health = part->mHealth - (OgreExt::Math::UnitRandom() + 1.0f) * share;
        part->setHealth(health);
        // Debris draws from the local stream: peers need not agree on it.
        if (withDebris && OgreExt::Math::UnitRandomNoNet() < DEBRIS_CHANCE)
            showHitDebris(*part, ray);
        const float fraction = static_cast<float>(health / target->getMaxHealth());
        if (target->getHealthFraction() > fraction)
            target->setHealthFraction(fraction);
        if (health > 0.0)
            continue;
        part->destroy(false);
        destroyedOne = true;
        if (part->mUnit != nullptr)
        {
            showPartDestroyed(*part->mUnit);
            break;
        }
        part->setHealth(0.0);
    }
    return destroyedOne;
}
