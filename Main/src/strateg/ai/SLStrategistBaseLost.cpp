#include "SLStrategist.h"

#include "FoundBaseAction.h"
#include "GoToBaseAction.h"
#include "SLBase.h"
#include "SLFormation.h"
#include "SLPlayer.h"
#include "UnloadCargoAction.h"

#include <memory>

namespace
{
// The lost base may still count as its old owner's while it changes hands.
std::int32_t otherThanLost(std::int32_t baseId, const SLBase& lost)
{
    return baseId == lost.getId() ? -1 : baseId;
}
}

void SLStrategist::onBaseLost(const SLBase& base)
{
    for (SLFormation* formation : mFormations.getTargetsAs<SLFormation>())
    {
        if (formation->getParentFormation() != -1 || formation->getBaseId() != -1 || turnAwayFrom(*formation, base))
            continue;
        // The zone has its base now: there is nothing left to found.
        const auto* founding = dynamic_cast<const FoundBaseAction*>(formation->findAction(FoundBaseAction::NAME));
        if (founding != nullptr && founding->getZoneId() == base.getZoneId())
            formation->stop();
    }
}

// True when the formation was bound for the base, whether or not it found
// another to go to.
bool SLStrategist::turnAwayFrom(SLFormation& formation, const SLBase& base)
{
    const auto* going = dynamic_cast<const GoToBaseAction*>(formation.findAction(GoToBaseAction::NAME));
    if (going == nullptr || going->getBaseId() != base.getId())
        return false;
    float x = 0.0f;
    float y = 0.0f;
    formation.getPosition(x, y);
    const std::int32_t nearest = otherThanLost(mPlayer.getNearestBase(x, y), base);
    std::int32_t target = nearest;
    if (formation.isTransporter())
    {
        const std::int32_t mainBase = otherThanLost(mPlayer.getMainBaseId(), base);
        target = mainBase != -1 ? mainBase : nearest;
    }
    // With nowhere to go the formation keeps its orders.
    if (target == -1)
        return true;
    formation.clearActions();
    formation.addAction(std::make_unique<GoToBaseAction>(&formation, target), false);
    if (formation.isTransporter())
        formation.addAction(std::make_unique<UnloadCargoAction>(&formation), false);
    return true;
}
