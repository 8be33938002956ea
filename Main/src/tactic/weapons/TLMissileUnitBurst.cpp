// How a missile's flight ends: its burst, with the blast around it and the
// direct hit on its target, or its fall once it has lost its way.

#include "TLMissileUnit.h"

#include "CombatRules.h"
#include "OgreExt/Math.h"
#include "TLUnitControllerManager.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <cfloat>
#include <cmath>

namespace
{
constexpr float BURST_LIFT = 0.3f;
constexpr std::int32_t MISSILE_KILL_CAUSE = 3;
// A target this far below 0 is shattered by the burst.
constexpr float SHATTERING_HEALTH = -20.0f;
}

void TLMissileUnit::showBurst(Ogre::Vector3& position, std::string surface)
{
    TLUnitHost* host = TLUnitHost::get();
    std::string kind = "missile";
    if (surface != "air" && surface != "MissileExplosion")
    {
        // A missile that went into the ground bursts on top of it, and on
        // the sea where the ground is the sea's.
        float ground = host != nullptr ? host->getTerrainHeight(position.x, position.z) : 0.0f;
        if (ground < 0.0f)
            ground = 0.0f;
        if (ground > position.y)
        {
            position.y = ground + BURST_LIFT;
            if (std::fabs(ground) <= FLT_EPSILON)
                surface = "water";
        }
        kind = surface == "land" ? "ground" : surface == "water" ? "water" : std::string();
    }
    if (kind.empty())
        return;
    std::string name;
    float size = 1.0f;
    chooseExplosionSound(kind, name, size);
    if (!name.empty() && host != nullptr)
        host->createExplosion(name, position, size, Name, -1, 0.0f);
}

TLUnit* TLMissileUnit::targetInReach(std::int32_t radius, const std::string& surface) const
{
    TLUnit* target = Target;
    if (target == nullptr || surface != "land")
        return target;
    // The launch's scatter already moved the point the missile flies at, and
    // reaching that point (or the sea near it) counts as the hit.  Gone into
    // the ground away from it, the missile missed: the burst takes only what
    // stands around it.
    const float reach = static_cast<float>(radius) + target->BoundingRadius;
    return getPosition().squaredDistance(target->getPosition() + DRange) <= reach * reach ? target : nullptr;
}

void TLMissileUnit::makeDamage(std::int32_t radius, const std::string& surface, float damage)
{
    TLUnit* target = targetInReach(radius, surface);
    if (target != nullptr && damage < 0.0f)
        damage = DistExplo != 0 ? Damage : target->getHealth();
    if (damage <= 0.0f)
        damage = getMissileHitDamage(target, true);
    Ogre::Vector3 position = getPosition();
    showBurst(position, surface);
    if (theTLUnitManager != nullptr)
    {
        // An anti-aircraft warhead throws its splinters evenly over the
        // whole radius; any other loses force beyond half of it.
        const float reach = static_cast<float>(radius);
        theTLUnitManager->makeGlobalBombExplosion(position, reach, damage, AAMissile ? reach : reach * 0.5f, false,
                                                  nullptr, getPlayerId());
    }
    if (target != nullptr && !target->isDead())
        target->setHealth(target->getHealth() - damage);
    if (target != nullptr && target->getHealth() <= 0.0f)
        target->makeMeDead(target->getHealth() < SHATTERING_HEALTH, "TLMissileUnit::makeDamage", getPlayerId(),
                           MISSILE_KILL_CAUSE);
    UnitIsCrashed = true;
    setDead(true);
    Flags |= UF_REMOVE;
    hide();
}

void TLMissileUnit::detonateOrFall(std::int32_t mode)
{
    stopAttackPosition(true);
    attackUnit(nullptr, false);
    const bool explode = mode == 0 || (mode == -1 && OgreExt::Math::UnitRandom() > 0.5f);
    if (explode)
    {
        const TLUnitTemplateInfo& own = info();
        const float damage =
            combatDamage(1, own.ExploWeight, own.Weight, static_cast<std::int32_t>(own.MissileMaxSpeed));
        makeDamage(static_cast<std::int32_t>(fuzeRadius()), "air", damage);
        return;
    }
    popController();
    if (theTLUnitControllerManager != nullptr)
        setController(theTLUnitControllerManager->getController("Gravity").get());
}
