// What a torpedo senses of the units the collision check shows it, and the
// blast of its magnetic fuze.  The blast's one damage roll comes from the
// synchronised table, in the check's order of units.

#include "TLTorpedoUnit.h"

#include "TLMissileUnit.h"
#include "TLShip.h"
#include "TLUnitComponent.h"
#include "TLUnitHost.h"

#include <algorithm>

namespace
{
// The blast does its full damage within this of the nearest part, and
// nothing at the fuze's range.
constexpr float FULL_BLAST = 3.0f;
constexpr float BLAST_FALL_OFF = 0.083333336f;
constexpr float NO_PART = 1000000.0f;
constexpr std::int32_t CAUSE_TORPEDO = 4;

TLUnitComponent* nearestPart(const TLUnit& unit, const Ogre::Vector3& at, float& distance)
{
    TLUnitComponent* nearest = nullptr;
    distance = NO_PART;
    for (auto part = unit.componentsBegin(); part != unit.componentsEnd(); ++part)
    {
        if ((*part)->mPortKind != TLUnitComponent::PORT_MESH)
            continue;
        const float d = (*part)->distanceToBubbles(at);
        if (d < distance)
        {
            distance = d;
            nearest = *part;
        }
    }
    return nearest;
}
}

bool TLTorpedoUnit::sense(TLUnit& unit, float distance, bool close)
{
    if (isHoming())
        acquireTarget(&unit, distance);
    if (!hasMagneticFuze())
        return false;
    float fuzeDistance = distance;
    if (close)
    {
        float partDistance = 0.0f;
        if (nearestPart(unit, getPosition(), partDistance) != nullptr)
            fuzeDistance = std::min(fuzeDistance, partDistance);
    }
    if (!checkMagneticFuze(fuzeDistance, &unit))
        return false;
    fuzeBlast(unit);
    return true;
}

void TLTorpedoUnit::fuzeBlast(TLUnit& unit)
{
    float distance = 0.0f;
    TLUnitComponent* part = nearestPart(unit, getPosition(), distance);
    float damage = TLMissileUnit::getTorpedoHitDamage(&unit, this);
    if (distance > FULL_BLAST)
        damage *= std::max(0.0f, 1.0f - (distance - FULL_BLAST) * BLAST_FALL_OFF);
    if (part != nullptr)
        part->setHealth(part->mHealth - damage);
    if (auto* ship = dynamic_cast<TLShip*>(&unit))
        ship->setHealthByTorpedo(unit.getHealth() - damage);
    else
        unit.setHealth(unit.getHealth() - damage);
    if ((part != nullptr && part->mHealth <= 0.0) || unit.getHealth() <= 0.0f)
        unit.makeMeDead(true, "TLUnitManager::checkUnitIntersection - magnetic fuze", -1, CAUSE_TORPEDO);
    if (TLUnitHost* host = TLUnitHost::get())
        host->createExplosion("ComponentsDeadUnderWater", getPosition(), 1.0f, std::string(), -1, 0.0f);
    Flags |= UF_REMOVE;
}
