/*
 * Files requests for units, tracks the battalions and carriers on their way, and settles them when
 * they arrive or when the base changes hands. A carrier record moves between planners as the
 * carrier sails: the destination holds it as inbound, then home holds it as returning, and on
 * arrival there it joins the idle set. Ownership goes with the record through unique_ptr moves, so
 * it sits in one list at a time. onOwnerChanging must run while the base still reports its old
 * owner.
 */
#include "SLReinforcementPlanner.h"

#include "FuellingOnBaseAction.h"
#include "GoToBaseAction.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLHelpers.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "UnloadTransportedUnitsAction.h"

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

SLReinforcementPlanner* SLReinforcementPlanner::plannerOf(std::int32_t baseId)
{
    SLBase* base = theSLBaseManager != nullptr ? theSLBaseManager->getBase(baseId) : nullptr;
    return base != nullptr ? &base->getPlanner() : nullptr;
}

// Nothing is merged: two requests for one type stay two entries, which countRequested adds up. The
// multimap puts the lowest number first and keeps equal ones in order of arrival, so priorities
// filed as 5, 0, 5 are served as 0, the first 5, the second 5.
void SLReinforcementPlanner::addRequest(const SLBase& requestingBase, const std::string& unitType, std::int32_t count)
{
    mCountryName = theSLMainAI != nullptr ? theSLMainAI->getPlayerName(requestingBase.getPlayerId()) : std::string();
    const std::int32_t priority = getIntAttribute(requestingBase.getConfigNode(), "CapturePriority_" + mCountryName, 0);
    mRequests.emplace(priority, Request{priority, unitType, count, requestingBase.getId()});
}

std::int32_t SLReinforcementPlanner::countRequested(const std::string& unitType, std::int32_t baseId) const
{
    std::int32_t sum = 0;
    for (const auto& entry : mRequests)
        if (entry.second.unitType == unitType && entry.second.destination == baseId)
            sum += entry.second.count;
    return sum;
}

std::int32_t SLReinforcementPlanner::countAwaited(const std::string& unitType) const
{
    if (theSLUnitManager == nullptr)
        return 0;
    const std::int32_t typeNumber = getUnitsTypeNum(unitType);
    std::int32_t sum = 0;
    for (const SLFormation* formation : mAwaitedFormations.getTargetsAs<SLFormation>())
    {
        const std::vector<std::int32_t>& units = formation->getAllUnits();
        // The first unit decides for the whole battalion: four units led by a match add 4. The
        // empty check guards front().
        const SharedRef<SLUnit> first = units.empty() ? SharedRef<SLUnit>() : theSLUnitManager->getUnit(units.front());
        if (first && first->getUnitTypeNumber() == typeNumber)
            sum += static_cast<std::int32_t>(units.size());
    }
    return sum;
}

void SLReinforcementPlanner::sendTo(SLFormation& formation, std::int32_t baseId)
{
    formation.addAction(std::make_unique<FuellingOnBaseAction>(&formation), false);
    formation.addAction(std::make_unique<GoToBaseAction>(&formation, baseId), false);
}

void SLReinforcementPlanner::onFormationArrived(SLFormation& formation)
{
    // The three roles are tried in turn, and takeCarrier removes the record it finds, so one
    // arrival settles one role.
    if (mAwaitedFormations.contains(&formation))
    {
        formation.detach(&mAwaitedFormations);
        if (mBase != nullptr)
            mBase->disbandFormation(&formation, true);
    }
    else if (std::unique_ptr<CarrierRecord> record = takeCarrier(mInboundCarriers, formation))
    {
        unloadCarried(formation);
        const SLBase* home = theSLBaseManager != nullptr ? theSLBaseManager->getBase(record->homeBaseId) : nullptr;
        if (home != nullptr && mBase != nullptr && home->getPlayerId() == mBase->getPlayerId())
        {
            sendTo(formation, record->homeBaseId);
            // Handed to home's planner, whose own onFormationArrived will look for the carrier
            // among its returning ones.
            home->getPlanner().mReturningCarriers.push_back(std::move(record));
        }
    }
    else if (std::unique_ptr<CarrierRecord> record = takeCarrier(mReturningCarriers, formation))
    {
        unloadCarried(formation);
        mCarriersByDestination[IDLE_DESTINATION].push_back(std::move(record));
    }
    if (mBase != nullptr)
        for (SLFormation* registered : mBase->getRegFormations().getTargetsAs<SLFormation>())
            registered->reinforceFromBase();
}

std::unique_ptr<SLReinforcementPlanner::CarrierRecord> SLReinforcementPlanner::takeCarrier(CarrierSet& records,
                                                                                           const SLFormation& formation)
{
    for (auto it = records.begin(); it != records.end(); ++it)
        if ((*it)->carrier.getTarget() == &formation)
        {
            // Moved out before the erase, which would otherwise destroy the record; returning at
            // once keeps the erased iterator unused.
            std::unique_ptr<CarrierRecord> record = std::move(*it);
            records.erase(it);
            return record;
        }
    return nullptr;
}

void SLReinforcementPlanner::unloadCarried(const SLFormation& carrier)
{
    if (mBase != nullptr)
        UnloadTransportedUnitsAction::disbandCarried(carrier, *mBase);
}

void SLReinforcementPlanner::onOwnerChanging()
{
    // The records are moved from here, leaving null pointers in the list, so the clear below must
    // follow.
    if (mBase != nullptr)
        for (std::unique_ptr<CarrierRecord>& record : mInboundCarriers)
            turnInboundBack(std::move(record), mBase->getPlayerId());
    mInboundCarriers.clear();
    mAwaitedFormations.unlinkAll();
    mRequests.clear();
    reset();
}

// A carrier on its way here goes home when home is still the old owner's,
// else to the old owner's main or nearest base, where it unloads.
void SLReinforcementPlanner::turnInboundBack(std::unique_ptr<CarrierRecord> record, std::uint8_t oldOwner)
{
    SLFormation* carrier = record->carrier.getAs<SLFormation>();
    if (carrier == nullptr)
        return;
    carrier->stop();
    const std::int32_t homeId = record->homeBaseId;
    const SLBase* home = theSLBaseManager != nullptr ? theSLBaseManager->getBase(homeId) : nullptr;
    if (home != nullptr && home->getPlayerId() == oldOwner)
    {
        carrier->addAction(std::make_unique<GoToBaseAction>(carrier, homeId), false);
        // Home takes over the record, so the arrival there unloads the carrier and makes it idle.
        home->getPlanner().mReturningCarriers.push_back(std::move(record));
        return;
    }
    const SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(oldOwner) : nullptr;
    if (owner == nullptr)
        return;
    std::int32_t target = owner->getMainBaseId();
    if (target == -1)
    {
        // Without a main base the nearest one is measured from where the carrier is now.
        float x = 0.0f;
        float y = 0.0f;
        carrier->getPosition(x, y);
        target = owner->getNearestBase(x, y);
    }
    if (target == -1)
        return;
    // The target's planner gets no record and so would not unload the carrier on arrival; hence
    // the unloading is queued as an action of its own after the trip.
    carrier->addAction(std::make_unique<GoToBaseAction>(carrier, target), false);
    carrier->addAction(std::make_unique<UnloadTransportedUnitsAction>(carrier), false);
}

void SLReinforcementPlanner::reset()
{
    // Requests and awaited battalions are left alone, so the callers clear those themselves.
    mCarriersByDestination.clear();
    mInboundCarriers.clear();
    mReturningCarriers.clear();
    mCarriersByDestination[IDLE_DESTINATION];
}
