/*
 * Moves soldiers and engineers between a formation and the base it is in. Both ways of taking men
 * go through loadMenFromBase, which can first put the other kind ashore to free places. They
 * return the number of the wanted kind aboard afterwards, including those who were there before.
 * Men are moved one level at a time, and the base gains or loses only as many as exchangeMen
 * reports as moved.
 */
#include "SLFormation.h"

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLMen.h"

#include <algorithm>

namespace
{
constexpr int CAPTURE_SOLDIERS = 2;
constexpr int CAPTURE_ENGINEERS = 3;

SLMen menAboard(const SLFormation& formation)
{
    SLMen aboard;
    formation.collectMen(aboard);
    return aboard;
}

// One level's men of a kind in a pool of their own, with the mood given.
SLMen menOfLevel(int kind, int level, std::int32_t count, float mood)
{
    SLMen men;
    men.addMen(kind, level, count, mood);
    men.setMood(mood);
    return men;
}
}

std::int32_t SLFormation::takeEngineersFromBase(bool unloadSoldiers, std::int32_t keep)
{
    loadMenFromBase(CAPTURE_ENGINEERS, unloadSoldiers ? CAPTURE_SOLDIERS : -1, keep);
    return menAboard(*this).getKindCount(CAPTURE_ENGINEERS);
}

std::int32_t SLFormation::takeSoldiersFromBase(bool unloadEngineers)
{
    loadMenFromBase(CAPTURE_SOLDIERS, unloadEngineers ? CAPTURE_ENGINEERS : -1, 0);
    return menAboard(*this).getKindCount(CAPTURE_SOLDIERS);
}

void SLFormation::loadMenFromBase(int kind, int unloadKind, std::int32_t keep)
{
    SLBase* base = mBaseId != -1 && theSLBaseManager ? theSLBaseManager->getBase(mBaseId) : nullptr;
    if (!base)
        return;
    const std::int32_t capacity = getPassengerCapacity();
    // Tested before the unloading, so a formation already full of this kind does not put the other
    // kind ashore for nothing.
    if (menAboard(*this).getKindCount(kind) >= capacity)
        return;
    if (unloadKind != -1)
        unloadMenToBase(*base, unloadKind);
    const std::int32_t aboard = menAboard(*this).getKindCount(kind);
    SLMen& ashore = base->getMen();
    // With 50 men ashore, 20 to keep, a capacity of 40 and 15 aboard, this asks for min(30, 25) =
    // 25. Other kinds aboard are not counted here; exchangeMen settles how many find a place.
    std::int32_t wanted = std::min(std::max(ashore.getKindCount(kind) - keep, 0), capacity - aboard);
    // The highest level goes aboard first, so when places are short the lower levels stay ashore.
    for (int level = SLMen::LEVELS - 1; level >= 0 && wanted > 0; --level)
    {
        const std::int32_t count = std::min(wanted, ashore.getMen(kind, level));
        if (count <= 0)
            continue;
        SLMen moved;
        exchangeMen(menOfLevel(kind, level, count, ashore.getMood()), "add", moved);
        // Only the men who found a place aboard leave the base.
        ashore.removeMen(kind, level, moved.getMen(kind, level), true);
        // The number asked for is taken off, not the number moved, so men who found no place are
        // not replaced from a lower level.
        wanted -= count;
    }
}

void SLFormation::unloadMenToBase(SLBase& base, int kind)
{
    // The lowest level leaves first. The room is asked for again at each level, because the men
    // just landed have used some of it.
    for (int level = 0; level < SLMen::LEVELS; ++level)
    {
        const std::int32_t room = base.getFreePeopleCapacity();
        if (room <= 0)
            return;
        const std::int32_t count = std::min(room, menAboard(*this).getMen(kind, level));
        if (count <= 0)
            continue;
        SLMen moved;
        exchangeMen(menOfLevel(kind, level, count, 0.5f), "remove", moved);
        base.getMen().addMen(kind, level, moved.getMen(kind, level), moved.getMood());
    }
}
