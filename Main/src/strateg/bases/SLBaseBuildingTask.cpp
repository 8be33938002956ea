/*
 * Picks a random building task that a base could carry out now and estimates how long it takes.
 * Each candidate kind has to be absent from the builder's queue, below its maximum count and
 * workable by the engineers present. Those that pass are collected with their times, and one of
 * them is drawn at random. When nothing qualifies the result is false and the output arguments
 * keep their values.
 */
#include "SLBase.h"

#include "Log.h"
#include "SLBaseBuilder.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMen.h"

#include <OgreExt/Math.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
const int TASK_ENGINEERS = 3;

// The kinds a task may ask for, in the order they are offered.
const char* const TASK_KINDS[] = {"Airport", "Tank", "Store", "House", "Mine", "Bunker", "Artillery", "AAGun",
                                  "ShootingRange"};

// Guns take their mounting time on top of the labour.
std::int32_t addMountingTime(const std::string& kind, std::int32_t time)
{
    // The random part is drawn anew on every call, so the same gun can be offered with different
    // times. An AAGun with a time of 12 ends up between 32 and 62.
    if (kind == "Artillery")
        return static_cast<std::int32_t>(static_cast<float>(time) + OgreExt::Math::RangeRandom(30.0f, 50.0f));
    if (kind == "AAGun")
        return static_cast<std::int32_t>(static_cast<float>(time) + OgreExt::Math::RangeRandom(20.0f, 50.0f));
    return time;
}

// The kind's node first; the game parameters' kind where the node lacks it.
std::int32_t taskMaxEngineers(const ObjectAttributeRef& kindNode, const ObjectAttributeRef& params)
{
    // Missing in both places gives 0, which the caller turns into a time of 0 and so into no
    // offer.
    return getIntAttribute(kindNode, "MaxEngineers", getIntAttribute(params, "MaxEngineers", 0));
}
}

bool SLBase::getRandomValidBuilding(std::string& kind, std::int32_t& time) const
{
    const std::int32_t engineers = mMen->getKindCount(TASK_ENGINEERS);
    if (engineers <= 0)
        return false;
    const ObjectAttributeRef buildingParams = getChildObject(SLLevelHost::get()->getGameParams(), "Buildings", false);
    std::vector<std::pair<std::string, std::int32_t>> offers;
    for (const char* name : TASK_KINDS)
    {
        if (mBuilder->countInQueue(name) != 0
            || mBuilder->getMaxBuildingCount(name) - mBuilder->getBuildingCount(name) <= 0)
            continue;
        const ObjectAttributeRef params = getChildObject(buildingParams, name, false);
        const std::int32_t labour = static_cast<std::int32_t>(getFloatAttribute(params, "Labor", 0.0f));
        const std::int32_t workers = std::min(engineers, taskMaxEngineers(mBuilder->getBuildingKind(name), params));
        // Whole-number division: labour 100 with 8 workers gives 12. Labour smaller than the crew,
        // such as 5 with 8 workers, gives 0 and the kind is dropped.
        const std::int32_t needed = workers > 0 ? labour / workers : 0;
        if (needed <= 0)
        {
            logInfo("SLBase::getRandomValidBuilding", "!!!! if (ss.Time <= 0) in getRandomValidBuilding");
            continue;
        }
        // Mounting time is added after the zero test, so a gun without usable labour is not
        // offered on mounting time alone.
        offers.emplace_back(name, addMountingTime(name, needed));
    }
    if (offers.empty())
        return false;
    const float n = static_cast<float>(offers.size());
    // Truncation turns the draw into an index: with 3 offers the range 0.001 to 2.999 yields 0, 1
    // or 2. The margins keep the upper end from reaching 3, and the min below guards the bound
    // once more.
    const std::size_t index = static_cast<std::size_t>(OgreExt::Math::RangeRandom(0.001f, n - 0.001f));
    const auto& offer = offers[std::min(index, offers.size() - 1)];
    kind = offer.first;
    time = offer.second;
    return true;
}
