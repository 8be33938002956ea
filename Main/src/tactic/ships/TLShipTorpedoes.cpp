// How ready a ship's torpedo tubes are, for the information panel.

#include "TLShip.h"

#include "TLCannonUnit.h"
#include "TLUnitAmmo.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{
// The living guns mounted directly on the ship that launch torpedoes.
std::vector<TLCannonUnit*> torpedoTubes(const std::vector<TLUnit*>& subUnits)
{
    std::vector<TLCannonUnit*> tubes;
    for (TLUnit* sub : subUnits)
    {
        // Null entries, other units and dead guns all end as a null pointer here, so the check
        // below covers them together with a failed cast.
        auto* gun = sub != nullptr && sub->isCannon() && !sub->isDead() ? dynamic_cast<TLCannonUnit*>(sub) : nullptr;
        if (gun != nullptr && gun->canLaunchAmmo())
            tubes.push_back(gun);
    }
    return tubes;
}

// An empty result is normal. Readiness then counts the tube as one barrel, while the store count
// asks the tube itself, but only if it has no sub-units at all.
std::vector<TLUnit*> launchingParts(const TLUnit& tube)
{
    std::vector<TLUnit*> parts;
    for (TLUnit* sub : tube.SubUnits)
        if (sub != nullptr && sub->canLaunchAmmo())
            parts.push_back(sub);
    return parts;
}
}

bool TLShip::isAttackingTarget() const
{
    for (const TLUnit* sub : SubUnits)
    {
        if (sub == nullptr || !sub->isCannon() || sub->isDead())
            continue;
        const TLUnit* target = sub->Target.get();
        if (target != nullptr && !target->isDead())
            return true;
    }
    return false;
}

// Returns the number of barrels. For two tubes of three launching parts, one loaded and one with
// 15 of 60 left, `ready` is 3, `progress` is (1 + 0.75) / 2 = 0.875 and 6 is returned.
std::int32_t TLShip::getTorpedoReadiness(std::int32_t& ready, float& progress, float& range)
{
    ready = 0;
    progress = 0.0f;
    range = 0.0f;
    std::int32_t barrels = 0;
    const std::vector<TLCannonUnit*> tubes = torpedoTubes(SubUnits);
    for (TLCannonUnit* tube : tubes)
    {
        range = std::max(range, tube->getFireRange());
        const std::int32_t own = std::max<std::int32_t>(1, static_cast<std::int32_t>(launchingParts(*tube).size()));
        barrels += own;
        // The division below is reached only when 0 < remaining <= reload, so it never divides by
        // zero. A longer wait adds nothing to the progress.
        const float reload = tube->getTimeToReloadBombMax();
        const float remaining = static_cast<float>(tube->TimeToReloadTorpedo);
        if (remaining <= 0.0f)
        {
            ready += own;
            progress += 1.0f;
        }
        else if (remaining <= reload)
            progress += 1.0f - remaining / reload;
    }
    if (!tubes.empty())
        progress /= static_cast<float>(tubes.size());
    // Loaded barrels beyond the torpedoes in store do not count as ready.
    ready = std::min(ready, countTorpedoesInStore());
    return barrels;
}

std::int32_t TLShip::countTorpedoesInStore()
{
    std::int32_t count = 0;
    // Tubes sharing an ammunition name draw on one count: two tubes naming a torpedo with 8
    // available give 8, not 16.
    std::set<std::string> counted;
    for (TLCannonUnit* tube : torpedoTubes(SubUnits))
    {
        std::vector<TLUnit*> holders = launchingParts(*tube);
        if (tube->SubUnits.empty())
            holders.push_back(tube);
        for (TLUnit* holder : holders)
        {
            TLUnitAmmo* ammo = holder->getAmmo();
            const std::string name = ammo->getGunAmmoName();
            if (!name.empty() && counted.insert(name).second)
                count += ammo->getAvailableCount(name);
        }
    }
    return count;
}
