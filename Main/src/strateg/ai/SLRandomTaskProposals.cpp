#include "SLRandomTaskManager.h"

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLEconomist.h"
#include "SLHelpers.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLTechnology.h"
#include "ScriptManager.h"

#include <OgreExt/Math.h>

#include <algorithm>

// Tasks the campaign's scripts may set next.  Every draw comes from the
// synchronised random numbers, in base order, so all machines of a network
// game propose the same task.

namespace
{
// The days a task of longer work would run are more than a campaign can
// wait for.
const std::int32_t TOO_LONG = 300;

std::uint8_t localPlayerId()
{
    return theSLMainAI != nullptr ? theSLMainAI->getMyPlayerId() : SLMainAI::NO_PLAYER;
}

// One of `count` candidates; the margin keeps the draw off the upper bound.
std::size_t pickOne(std::size_t count, float margin)
{
    const float drawn = OgreExt::Math::RangeRandom(margin, static_cast<float>(count) - margin);
    return std::min(static_cast<std::size_t>(drawn), count - 1);
}

std::string baseName(const SLBase& base)
{
    return base.getConfigNode() ? base.getConfigNode()->getName() : std::string();
}

SLRandomTaskProposal noProposal()
{
    SLRandomTaskProposal none;
    none.have = false;
    return none;
}

SLRandomTaskProposal pickProposal(const std::vector<SLRandomTaskProposal>& candidates)
{
    return candidates.empty() ? noProposal() : candidates[pickOne(candidates.size(), 0.001f)];
}

// Only ever called from a script, so there is a current context.
LuaObject proposalTable(const SLRandomTaskProposal& proposal, const char* subjectKey, bool withBase)
{
    const LuaObject table = ScriptManager::getSingleton().getCurrentContext()->newTable();
    table.setBoolean("have", proposal.have);
    if (withBase)
        table.setString("base", proposal.base);
    table.setNumber("time", proposal.time);
    table.setString(subjectKey, proposal.subject);
    return table;
}
}

SLRandomTaskProposal SLRandomTaskManager::getParamsForMakeBuildingOnBase()
{
    std::vector<SLRandomTaskProposal> candidates;
    const std::uint8_t me = localPlayerId();
    if (theSLBaseManager != nullptr)
        for (const auto& [id, base] : theSLBaseManager->getBases())
        {
            SLRandomTaskProposal candidate;
            if (base->getPlayerId() == me && base->getRandomValidBuilding(candidate.subject, candidate.time)
                && candidate.time < TOO_LONG)
            {
                candidate.base = baseName(*base);
                candidates.push_back(candidate);
            }
        }
    if (candidates.empty())
        return noProposal();
    SLRandomTaskProposal chosen = pickProposal(candidates);
    chosen.time = static_cast<std::int32_t>(OgreExt::Math::RangeRandom(4.0f, 10.0f) + static_cast<float>(chosen.time));
    return chosen;
}

SLRandomTaskProposal SLRandomTaskManager::getParamsForDestroyBuilding()
{
    std::vector<SLRandomTaskProposal> candidates;
    const std::uint8_t me = localPlayerId();
    if (theSLBaseManager != nullptr)
        for (const auto& [id, base] : theSLBaseManager->getBases())
        {
            if (base->getPlayerId() == me)
                continue;
            const float days = OgreExt::Math::RangeRandom(30.0f, 65.0f);
            SLRandomTaskProposal candidate;
            if (base->getRandomBuildingKind(candidate.subject))
            {
                candidate.base = baseName(*base);
                candidate.time = static_cast<std::int32_t>(days);
                candidates.push_back(candidate);
            }
        }
    return pickProposal(candidates);
}

SLRandomTaskProposal SLRandomTaskManager::getParamsForMakeUpgrade()
{
    SLRandomTaskProposal proposal = noProposal();
    const SLPlayer* player = theSLMainAI != nullptr ? theSLMainAI->getPlayer(localPlayerId()) : nullptr;
    if (player == nullptr)
        return proposal;
    std::vector<ObjectAttributeRef> available;
    player->getEconomist().getTechnology().collectAvailable(available);
    if (available.empty())
        return proposal;
    // Each try may draw a technology too long to research; after ten the
    // last one tried stands, without "have".
    for (int tries = 0; tries < 10 && !proposal.have; ++tries)
    {
        const ObjectAttributeRef& technology = available[pickOne(available.size(), 0.01f)];
        proposal.time = getIntAttribute(technology, "MinTime", 0);
        proposal.subject = technology->getName();
        proposal.have = proposal.time < TOO_LONG;
    }
    return proposal;
}

LuaObject SLRandomTaskManager::proposeBuildingOnBaseImpl()
{
    return proposalTable(getParamsForMakeBuildingOnBase(), "building", true);
}

LuaObject SLRandomTaskManager::proposeUpgradeImpl()
{
    return proposalTable(getParamsForMakeUpgrade(), "upgrade", false);
}

LuaObject SLRandomTaskManager::proposeDestroyBuildingImpl()
{
    return proposalTable(getParamsForDestroyBuilding(), "building", true);
}
