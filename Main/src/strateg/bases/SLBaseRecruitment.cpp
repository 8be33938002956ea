#include "SLBase.h"

#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLRandom.h"

#include <algorithm>

namespace
{
// A kind is recruited while its share of the base's people is below the
// threshold; the number is drawn from `least` up to `least + spread - 1`.
struct RecruitRule
{
    int kind;
    float threshold;
    std::int32_t least;
    std::int32_t spread;
};

// The order of the draws: engineers, seamen, pilots, soldiers.
const RecruitRule RECRUIT_RULES[] = {
    {3, 0.15f, 200, 75},
    {0, 0.18f, 250, 125},
    {1, 0.11f, 150, 50},
    {2, 0.56f, 750, 250},
};
}

void SLBase::recruit()
{
    const std::int32_t total = mMen->getTotal();
    // No share of an empty pool is below anything.
    if (total <= 0)
        return;
    const SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(mPlayerId) : nullptr;
    const float factor = owner != nullptr && owner->getName() == "usa" ? 2.0f : 1.0f;
    const float perMan = 1.0f / static_cast<float>(total);
    float shares[SLMen::KINDS];
    for (int kind = 0; kind < SLMen::KINDS; ++kind)
        shares[kind] = static_cast<float>(mMen->getKindCount(kind)) * perMan;
    std::int32_t room = getPeopleCapacity() - total;
    for (const RecruitRule& rule : RECRUIT_RULES)
    {
        if (!(shares[rule.kind] < rule.threshold))
            continue;
        const std::int32_t drawn = rule.least + slRandom() % rule.spread;
        const std::int32_t count = std::min(static_cast<std::int32_t>(static_cast<float>(drawn) * factor), room);
        room -= count;
        if (count > 0)
            mMen->addMen(rule.kind, 0, count, mMen->getMood());
    }
}
