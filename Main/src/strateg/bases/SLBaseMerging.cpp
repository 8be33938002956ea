#include "SLBase.h"

#include "SLFormation.h"

#include "OgreExt/Math.h"

#include <map>
#include <vector>

namespace
{
// Tanker groups of up to this many tankers are lent to combat formations.
const std::int32_t MERGE_MAX_GROUP_TANKERS = 4;
// A formation should have a tanker for every 15 ships.
const std::int32_t MERGE_SHIPS_PER_TANKER = 15;

// Keys of the small formations; equal keys keep the order of insertion.
using MergeQueue = std::multimap<std::int32_t, std::int32_t>;

std::int32_t mergeTankerCount(const SLFormation& formation)
{
    std::int32_t tankers = 0;
    std::int32_t transports = 0;
    formation.countTankersAndTransports(tankers, transports);
    return tankers;
}

bool isLoneTankerGroup(const SLFormation& formation)
{
    std::int32_t tankers = 0;
    std::int32_t transports = 0;
    formation.countTankersAndTransports(tankers, transports);
    return tankers >= 1 && tankers <= MERGE_MAX_GROUP_TANKERS && transports == 0;
}

// The join took: the other formation is gone or hangs below another now.
bool mergeJoinTook(std::int32_t otherId)
{
    const SLFormation* other = SLFormation::find(otherId);
    return other == nullptr || other->getParentFormation() != -1;
}
}

void SLBase::mergeSmallFormations(std::int32_t maxShips, std::int32_t maxAirplanes)
{
    if (mFormations.empty())
        return;
    std::vector<std::int32_t> tankerGroups;
    MergeQueue queue;
    for (SLFormation* formation : mFormations.getTargetsAs<SLFormation>())
    {
        if (formation->getParentFormation() != -1)
            continue;
        if (formation->isTransporter())
        {
            if (isLoneTankerGroup(*formation))
                tankerGroups.push_back(formation->getId());
            continue;
        }
        const std::int32_t ships = formation->getShipCount();
        const std::int32_t aircraft = formation->getAirplaneCount();
        if ((ships > 0 || aircraft > 0) && ships < maxShips && aircraft < maxAirplanes)
        {
            // The synchronised stream: every peer must merge alike.
            const auto draw = static_cast<std::int32_t>(OgreExt::Math::RangeRandom(0.0f, 10.0f));
            queue.emplace(aircraft + draw + 10 * ships, formation->getId());
        }
    }
    while (queue.size() >= 2)
    {
        const auto smallest = queue.begin();
        SLFormation* formation = SLFormation::find(smallest->second);
        if (formation == nullptr || formation->getParentFormation() != -1)
        {
            queue.erase(smallest);
            continue;
        }
        if (joinTankerGroup(*formation, tankerGroups))
            continue;
        if (!mergeIntoSmallest(*formation, queue, maxShips, maxAirplanes))
            queue.erase(smallest);
    }
}

bool SLBase::joinTankerGroup(SLFormation& formation, std::vector<std::int32_t>& tankerGroups)
{
    if (tankerGroups.empty() || mergeTankerCount(formation) >= formation.getShipCount() / MERGE_SHIPS_PER_TANKER)
        return false;
    const std::int32_t groupId = tankerGroups.front();
    tankerGroups.erase(tankerGroups.begin());
    joinFormations(&formation, SLFormation::find(groupId));
    return true;
}

// Walks the queue from the smallest key, joining what fits, until a joined
// formation vanishes; true when any joined.
bool SLBase::mergeIntoSmallest(SLFormation& formation, std::multimap<std::int32_t, std::int32_t>& queue,
                               std::int32_t maxShips, std::int32_t maxAirplanes)
{
    bool joined = false;
    for (auto entry = queue.begin(); entry != queue.end(); ++entry)
    {
        SLFormation* other = SLFormation::find(entry->second);
        if (other == nullptr || other == &formation || other->getParentFormation() != -1
            || formation.getShipCount() + other->getShipCount() >= maxShips
            || formation.getAirplaneCount() + other->getAirplaneCount() >= maxAirplanes
            || formation.checkJoin(other) != "Ok")
            continue;
        const std::int32_t otherId = other->getId();
        const std::int32_t otherKey = entry->first;
        joinFormations(&formation, other);
        if (!mergeJoinTook(otherId))
            continue;
        joined = true;
        if (SLFormation::find(otherId) == nullptr)
        {
            // Entries of that key may include this formation's own.
            queue.erase(otherKey);
            break;
        }
    }
    return joined;
}
