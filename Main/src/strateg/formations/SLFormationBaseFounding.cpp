/*
 * Tells whether a formation may found a base in a zone, as a key that names the first obstacle or
 * says that it can. The tests run in a fixed order, the zone, the formation's kind, the engineers
 * aboard and last the money, so later obstacles stay untold until the earlier ones are gone.
 * Nothing is spent or changed here.
 */
#include "SLFormation.h"

#include "ConfigValues.h"
#include "Log.h"
#include "SLEconomicResources.h"
#include "SLEconomist.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLZone.h"

namespace
{
constexpr int FOUNDING_ENGINEERS = 3;
constexpr std::int32_t ENGINEERS_TO_FOUND = 10;

// A missing price would let bases be founded for nothing; it is told, and
// counts as free so that the campaign goes on.
float baseFoundingCost(bool usa)
{
    const char* key = usa ? "StrategLevel.SLUsaBaseCreateMoney" : "StrategLevel.SLJapanBaseCreateMoney";
    const AttributeRef value = SLLevelHost::get()->getConfigValue(key);
    if (!value)
    {
        logWarning("SLFormation::getBaseFoundingCost", std::string("the configuration has no '") + key + "'");
        return 0.0f;
    }
    return static_cast<float>(getFloatValue(value, 0.0));
}

// An unknown player counts as having no money, so a price above zero stops him.
float ownerMoney(std::uint8_t playerId)
{
    const SLPlayer* player = theSLMainAI ? theSLMainAI->getPlayer(playerId) : nullptr;
    return player ? player->getEconomist().getResources().getResource("Money") : 0.0f;
}
}

std::string SLFormation::checkBaseFoundation(const SLZone* zone) const
{
    // Without a zone both zone tests are skipped and the answer speaks of the formation alone.
    if (zone && zone->getBaseId() != -1)
        return "BaseAlreadyExist";
    if (zone && !zone->hasBaseConfig())
        return "NoBase";
    if (mKind == FK_AIR)
        return "PlaneFoundation";
    SLMen aboard;
    collectMen(aboard);
    if (aboard.getKindCount(FOUNDING_ENGINEERS) < ENGINEERS_TO_FOUND)
        return "NeedEngineers";
    // In mission mode the price is not looked at. Elsewhere, owning exactly the price is enough.
    if (!SLLevelHost::get()->isMissionMode())
    {
        const bool usa = theSLMainAI && theSLMainAI->getPlayerName(mPlayerId) == "usa";
        if (getBaseFoundingCost() > ownerMoney(mPlayerId))
            return usa ? "NeedMoneyUsa" : "NeedMoneyJap";
    }
    return "CanFoundBase";
}

float SLFormation::getBaseFoundingCost() const
{
    return baseFoundingCost(theSLMainAI && theSLMainAI->getPlayerName(mPlayerId) == "usa");
}
