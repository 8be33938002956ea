/*
 * Orders people for a base from one of its owner's main or home-country bases. orderMen picks a
 * source at random, works out how many people the base can still take and then places orders by
 * priority: engineers, soldiers, and crews for the formations stationed here. The result of each
 * order reduces the room left for the next. The configured shares are fractions of the base's
 * whole capacity, not of the free room.
 */
#include "SLBase.h"

#include "CargoManager.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMen.h"

#include <OgreExt/Math.h>

#include <algorithm>
#include <vector>

namespace
{
// These numbers are passed on as indices of people kinds, so they must match the numbering SLMen
// uses.
const int MEN_SEAMEN = 0;
const int MEN_PILOTS = 1;
const int MEN_SOLDIERS = 2;
const int MEN_ENGINEERS = 3;

// The owner's other home-country and main bases, in id order; false when any
// of them still has people on their way here, so that one round of orders
// is under way at a time.
bool collectMenSources(const SLBase& base, std::vector<SLBase*>& sources)
{
    if (theSLBaseManager == nullptr)
        return false;
    for (const auto& [id, other] : theSLBaseManager->getBases())
    {
        if (other.get() == &base || other->getPlayerId() != base.getPlayerId()
            || !(other->isMetropoly() || other->isMainBase()))
            continue;
        // A single outstanding order of any kind rejects the whole round; sources may then be
        // partly filled, and the caller does not use it.
        for (int kind = 0; kind < SLMen::KINDS; ++kind)
            if (other->getCargoManager().countOrdersTo(base.getId(), SLMen::getKindName(kind)) != 0)
                return false;
        sources.push_back(other.get());
    }
    return true;
}

// Which crews the formations on the base need: air, sea, or both for a
// carrier group.
void crewsWanted(TrackedObject& formations, bool& air, bool& sea)
{
    air = false;
    sea = false;
    for (const SLFormation* formation : formations.getTargetsAs<SLFormation>())
    {
        const std::int32_t kind = formation->getKind();
        air = air || kind == FK_AIR || kind == FK_CARRIER_GROUP;
        sea = sea || kind == FK_SEA || kind == FK_CARRIER_GROUP;
        if (air && sea)
            return;
    }
}

std::int32_t shareOfCapacity(const ObjectAttributeRef& shares, const char* kind, float byDefault, std::int32_t capacity)
{
    // The fraction is dropped: a share of 0.25 of 50 places gives 12.
    return static_cast<std::int32_t>(getFloatAttribute(shares, kind, byDefault) * static_cast<float>(capacity));
}
}

void SLBase::orderMen()
{
    std::vector<SLBase*> sources;
    if (!collectMenSources(*this, sources) || sources.empty())
        return;
    const float n = static_cast<float>(sources.size());
    // With three sources the draw lies between 0.01 and 2.99 and is cut to 0, 1 or 2; the min
    // below guards the upper end. The draw precedes the checks that follow, so it is spent even
    // when they stop the order.
    const std::size_t index = static_cast<std::size_t>(OgreExt::Math::RangeRandom(0.01f, n - 0.01f));
    SLBase& source = *sources[std::min(index, sources.size() - 1)];
    const AttributeRef node = SLLevelHost::get()->getConfigValue("StrategLevel.Misc.MenDelivery");
    if (!mCargoManager->hasNoTransportersWithOrders() || !node || node->typeCode() != ATTR_OBJECT)
        return;
    const ObjectAttributeRef shares(node);
    const std::int32_t capacity = getPeopleCapacity();
    // Also keeps the division below from dividing by zero.
    if (capacity < 1)
        return;
    std::int32_t free = capacity - mMen->getTotal();
    // A home-country base orders only while at least half empty: with 60 of 100 places taken, 0.4
    // is free and it waits.
    if (mIsMetropoly && static_cast<float>(free) / static_cast<float>(capacity) < 0.5f)
        return;
    free -= orderMenDelivery(MEN_ENGINEERS, shareOfCapacity(shares, "Engineers", 0.25f, capacity), free, source);
    // Until the base itself counts the minimum of engineers, no soldiers or crews are ordered.
    if (mMen->getKindCount(MEN_ENGINEERS) < getIntAttribute(shares, "MinEngineers", 1))
        return;
    std::int32_t left =
        free - orderMenDelivery(MEN_SOLDIERS, shareOfCapacity(shares, "Soldiers", 0.5f, capacity), free, source);
    if (left <= 0)
        return;
    bool air = false;
    bool sea = false;
    crewsWanted(mFormations, air, sea);
    if (air)
        left -= orderMenDelivery(MEN_PILOTS, shareOfCapacity(shares, "Pilots", 0.05f, capacity), left, source);
    // Seamen come last and get only what the pilots left over.
    if (sea)
        orderMenDelivery(MEN_SEAMEN, shareOfCapacity(shares, "Seamen", 0.2f, capacity), left, source);
}
