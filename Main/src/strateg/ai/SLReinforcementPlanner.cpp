#include "SLReinforcementPlanner.h"

#include "SLBase.h"
#include "SLFormation.h"
#include "SLMainAI.h"

SLReinforcementPlanner::SLReinforcementPlanner(SLBase* base)
    : mBase(base),
      mCountryName(theSLMainAI != nullptr && base != nullptr ? theSLMainAI->getPlayerName(base->getPlayerId())
                                                             : std::string())
{
    mCarriersByDestination[IDLE_DESTINATION];
}

SLReinforcementPlanner::~SLReinforcementPlanner()
{
    reset();
    mAwaitedFormations.unlinkAll();
    mRequests.clear();
    mCarriersByDestination.clear();
}

void SLReinforcementPlanner::onFormationArrived(SLFormation& formation)
{
    if (mAwaitedFormations.contains(&formation))
    {
        formation.detach(&mAwaitedFormations);
        return;
    }
    if (dropCarrier(mInboundCarriers, formation))
        return;
    for (auto it = mReturningCarriers.begin(); it != mReturningCarriers.end(); ++it)
        if ((*it)->carrier.getTarget() == &formation)
        {
            auto record = std::move(mReturningCarriers.extract(it).value());
            mCarriersByDestination[IDLE_DESTINATION].insert(std::move(record));
            return;
        }
}

bool SLReinforcementPlanner::dropCarrier(CarrierSet& records, const SLFormation& formation)
{
    for (auto it = records.begin(); it != records.end(); ++it)
        if ((*it)->carrier.getTarget() == &formation)
        {
            records.erase(it);
            return true;
        }
    return false;
}

void SLReinforcementPlanner::reset()
{
    mCarriersByDestination.clear();
    mInboundCarriers.clear();
    mReturningCarriers.clear();
    mCarriersByDestination[IDLE_DESTINATION];
}
