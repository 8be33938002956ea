/*
 * Carries out the orders that move goods between a base's stores and the holds of single units.
 * Orders are cut to what is there and filed in `mDOrders`; each step runs them front to back
 * through the load or unload routine, whose false result removes the order. When a unit's last
 * order ends, its status is reset, the player may hear of it, and an unloading unit is counted off
 * its formation in `mFormationCounts`. Starting to unload a formation sets that count and files
 * one order per good aboard, so the formation's task ends when the count reaches zero.
 */
#include "SLDocker.h"

#include "AbstractFormation.h"
#include "SLBase.h"
#include "SLDockerHelpers.h"
#include "SLEconomist.h"
#include "SLFormation.h"
#include "SLFuelManager.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLMessageManager.h"
#include "SLPlayer.h"

#include <algorithm>

namespace
{
// Absorbs float remainders when a step tests whether an order is used up. It lies below the two
// filing limits that follow, so a freshly filed bulk order always starts above it.
const float ORDER_EMPTY = 0.00001f;
const float SMALLEST_DOCK_ORDER = 0.001f;
const float NOTHING_AVAILABLE = 0.0001f;
const double STORE_FULL = 0.0001;
// Up to half a unit of weight may stay aboard: unloading stops at this level, and startUnloading
// skips a hold that carries no more.
const double HOLD_EMPTY = 0.5;

// Amounts are not compared, so two orders that differ only in amount count as the same job.
bool sameDockJob(const DockOrder& a, const DockOrder& b)
{
    return a.Unit == b.Unit && a.Type == b.Type && a.Cargo.mId == b.Cargo.mId;
}

// The unit shows no dock work and its formation no docking problem.
void clearDockingProblem(SLUnit& unit)
{
    unit.setStatus(STATUS_NONE);
    unit.setProblem(ProblemDocking, false);
    if (SLFormation* formation = unit.getFormation())
        formation->updateProblems(1);
}

// Units that can't be found are passed over and so never hold back the end of docking.
bool anyUnitAtDockWork(const SLFormation& formation)
{
    for (std::int32_t unitId : formation.getAllUnits())
    {
        const SharedRef<SLUnit> unit = findDockUnit(unitId);
        if (unit && isAtDockWork(*unit))
            return true;
    }
    return false;
}
}

bool SLDocker::addDockOrder(DockOrder order, std::int32_t where)
{
    if (order.Type != DockOrder::INTO_UNIT && order.Type != DockOrder::OUT_OF_UNIT)
        return false;
    CargoRecord& cargo = order.Cargo;
    const SharedRef<SLUnit> unit = findDockUnit(order.Unit);
    const bool fromStore = order.Type == DockOrder::INTO_UNIT;
    if (cargo.mIsInt)
    {
        if (cargo.mAmount <= 0)
            return false;
        // Unloading counts only what the unit's earlier orders have not claimed. With 10 pieces
        // aboard and 6 already ordered out, a new order for 8 is cut to 4; the unit must exist for
        // this. Loading is limited by the base's stock instead.
        const std::int32_t available = fromStore ? mBase.getStoredCount(cargo.mType, cargo.mId)
                                       : unit    ? getUnitFreeCount(*unit, cargo.mType, cargo.mId, order.Type)
                                                 : 0;
        if (available <= 0)
            return false;
        cargo.mAmount = std::min(cargo.mAmount, available);
        // The weight follows the cut count, because the steps test the weight to see whether the
        // order is finished.
        cargo.mWeight = static_cast<float>(cargo.mAmount) * cargo.mOneWeight;
    }
    else
    {
        if (cargo.mWeight < SMALLEST_DOCK_ORDER)
            return false;
        const std::int32_t store = cargo.mId == CargoOrder::OIL ? CargoHold::LIQUID : CargoHold::DRY;
        const float available = fromStore ? mBase.getStoredAmount(store, cargo.mType, cargo.mId)
                                : unit    ? getUnitFreeAmount(*unit, cargo.mType, cargo.mId, order.Type)
                                          : 0.0f;
        if (available < NOTHING_AVAILABLE)
            return false;
        cargo.mWeight = std::min(cargo.mWeight, available);
    }
    if (where == FRONT)
        mDOrders.insert(mDOrders.begin(), order);
    else
        mDOrders.push_back(order);
    return true;
}

bool SLDocker::loadUnit(DockOrder& order)
{
    const SharedRef<SLUnit> unit = findDockUnit(order.Unit);
    CargoHold* hold = unit ? unit->getCargoHold() : nullptr;
    CargoHold* store = hold != nullptr ? dockStoreFor(mBase, *hold) : nullptr;
    if (store == nullptr)
        return false;
    CargoRecord& cargo = order.Cargo;
    if (cargo.mIsInt)
    {
        // The room for a whole piece is tested on each step, even while the piece is still
        // counting down, so a hold that fills up meanwhile ends the order.
        if (cargo.mOneWeight > freeWeight(*hold) || !movePieceStep(*hold, *store, *hold, cargo))
            return false;
    }
    else
    {
        // Bulk goods move at once, without a countdown: an order of 20 with a step of 7 moves 7, 7
        // and 6. A step that moves nothing, as from an exhausted store, ends the order.
        const double moved = store->transfer(*hold, cargo.mType, cargo.mId, std::min(getStepWeight(), cargo.mWeight));
        if (moved <= 0.0)
            return false;
        cargo.mWeight -= static_cast<float>(moved);
    }
    return !(cargo.mWeight <= ORDER_EMPTY || freeWeight(*hold) <= STORE_FULL);
}

// False when the piece due could not move.
bool SLDocker::movePieceStep(CargoHold& countdown, CargoHold& from, CargoHold& into, CargoRecord& cargo)
{
    // A step that only counts down is still progress, hence true. With a piece of 15 and a step of
    // 7 the countdown goes 15, 8, 1, -6, and the piece moves on the fourth step; the overshoot of
    // 6 is not credited to the next piece.
    if (!countDownPiece(countdown, cargo.mOneWeight, getStepWeight()))
        return true;
    if (from.transferCount(into, cargo.mType, cargo.mId, 1) == 0)
        return false;
    cargo.mAmount -= 1;
    // The last piece sets the weight to exactly zero, so rounding from repeated subtraction cannot
    // keep a finished order alive.
    cargo.mWeight = cargo.mAmount > 0 ? cargo.mWeight - cargo.mOneWeight : 0.0f;
    return true;
}

bool SLDocker::unloadUnit(DockOrder& order)
{
    const SharedRef<SLUnit> unit = findDockUnit(order.Unit);
    CargoHold* hold = unit ? unit->getCargoHold() : nullptr;
    CargoHold* store = hold != nullptr ? dockStoreFor(mBase, *hold) : nullptr;
    if (store == nullptr)
        return false;
    CargoRecord& cargo = order.Cargo;
    if (cargo.mIsInt)
    {
        // The countdown stays in the unit's hold in both directions; the base's store is shared by
        // many units and could not keep one for each.
        if (cargo.mOneWeight > freeWeight(*store) || !movePieceStep(*hold, *hold, *store, cargo))
            return false;
    }
    else
    {
        const float moved = unloadBulk(*hold, *store, cargo, std::min(cargo.mWeight, getStepWeight()));
        if (moved <= 0.0f)
            return false;
        cargo.mWeight -= moved;
    }
    return carriedWeight(*hold) > HOLD_EMPTY && freeWeight(*store) > STORE_FULL && cargo.mWeight >= ORDER_EMPTY;
}

// At home, resources go to the owner's economy; only oil is stored.
float SLDocker::unloadBulk(CargoHold& hold, CargoHold& store, const CargoRecord& cargo, float amount) const
{
    if (!(mBase.isMetropoly() && cargo.mType == "Resources"))
        return static_cast<float>(hold.transfer(store, cargo.mType, cargo.mId, amount));
    // Goods other than oil are taken out of the hold without entering the store. Both kinds are
    // then booked with the owner's economist, and they leave the hold even when no owner is found.
    const double moved = cargo.mId == CargoOrder::OIL ? hold.transfer(store, cargo.mType, cargo.mId, amount)
                                                      : hold.take(cargo.mType, cargo.mId, amount);
    SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(mBase.getPlayerId()) : nullptr;
    if (owner != nullptr)
        owner->getEconomist().addStatistics(cargo.mId, static_cast<float>(moved));
    return static_cast<float>(moved);
}

void SLDocker::stepDockOrders()
{
    for (std::size_t index = 0; index < mDOrders.size();)
    {
        DockOrder& order = mDOrders[index];
        bool working = true;
        if (order.Type == DockOrder::INTO_UNIT)
            working = loadUnit(order);
        else if (order.Type == DockOrder::OUT_OF_UNIT)
            working = unloadUnit(order);
        if (working)
        {
            ++index;
            continue;
        }
        // The copy is needed because erasing invalidates the reference. The order must be gone
        // before endDockOrder looks for others of the same unit, and the index stays put because
        // the next order slides into its place.
        const DockOrder ended = order;
        mDOrders.erase(mDOrders.begin() + static_cast<std::ptrdiff_t>(index));
        endDockOrder(ended);
    }
}

void SLDocker::endDockOrder(const DockOrder& ended)
{
    // Orders of either direction keep the unit at work; only the end of its last one goes further.
    if (std::any_of(mDOrders.begin(), mDOrders.end(),
                    [&ended](const DockOrder& order) { return order.Unit == ended.Unit; }))
        return;
    const SharedRef<SLUnit> unit = findDockUnit(ended.Unit);
    if (!unit)
        return;
    // This must come before the announcement, which reads the unit's status and would otherwise
    // take it for still working.
    clearDockingProblem(*unit);
    if (theSLMainAI != nullptr && mBase.getPlayerId() == theSLMainAI->getMyPlayerId())
        announceEndOfDocking(*unit);
    if (ended.Type == DockOrder::OUT_OF_UNIT)
        finishUnloading(*unit);
}

// The highest formation waiting to hear of it whose units have all finished.
void SLDocker::announceEndOfDocking(const SLUnit& unit) const
{
    SLFormation* finished = nullptr;
    for (SLFormation* formation = unit.getFormation(); formation != nullptr;
         formation = SLFormation::find(formation->getParentFormation()))
    {
        // A docking problem ends the climb, so formations above it are not considered either. A
        // formation that is merely unflagged or still busy is passed over, and a higher one can
        // still be chosen.
        if ((formation->getProblems() & ProblemDocking) != 0)
            break;
        if ((formation->getProperties() & ANNOUNCE_END_OF_DOCKING) != 0 && !anyUnitAtDockWork(*formation))
            finished = formation;
        if (formation->getParentFormation() == -1)
            break;
    }
    if (finished == nullptr)
        return;
    if (theSLMessageManager != nullptr)
    {
        const SLMessageHandler handler(SLMessageHandler::KIND_BASE_STORE, 0.0f, 0.0f, mBase.getId(), -1);
        theSLMessageManager->showImportantMessages(
            theSLMessageManager->fillText("IDS_MSG_FormEndDocking", mBase.getDisplayName(),
                                          finished->getDisplayName(true), StringW(), StringW()),
            handler);
    }
    // The flag is cleared in the whole subtree, so that the formations below do not announce the
    // same docking again.
    std::vector<SLFormation*> below;
    finished->collectDescendants(below);
    below.push_back(finished);
    for (SLFormation* formation : below)
        formation->setProperties(formation->getProperties() & ~ANNOUNCE_END_OF_DOCKING);
}

void SLDocker::finishUnloading(const SLUnit& unit)
{
    const SLFormation* formation = unit.getFormation();
    if (formation == nullptr)
        return;
    const std::int32_t rootId = formation->getRootFormationId();
    const auto count = mFormationCounts.find(rootId);
    // The test itself lowers the count: with three units unloading it goes to 2 and 1 and returns,
    // and the third unit passes on to end the task. Without an entry nothing is changed.
    if (count == mFormationCounts.end() || --count->second > 0)
        return;
    mFormationCounts.erase(count);
    if (SLFormation* root = SLFormation::find(rootId))
    {
        root->setTask(FT_NONE);
        root->setRole(0);
        root->getFuelManager().updateSupplies();
    }
}

bool SLDocker::startUnloading(SLFormation& formation)
{
    if (!mBase.isMetropoly())
        unloadMen(formation);
    std::vector<std::int32_t> ids;
    collectTransporters(formation, ids, true, true);
    if (ids.empty())
        return false;
    std::int32_t unloading = 0;
    for (std::int32_t unitId : ids)
    {
        const SharedRef<SLUnit> unit = findDockUnit(unitId);
        CargoHold* hold = unit ? unit->getCargoHold() : nullptr;
        if (hold == nullptr || carriedWeight(*hold) <= HOLD_EMPTY)
            continue;
        bool ordered = false;
        for (const std::string& kind : hold->getKinds())
            for (const auto& [name, record] : *hold->findKind(kind))
                ordered = addDockOrder(DockOrder{DockOrder::OUT_OF_UNIT, unitId, record}, BACK) || ordered;
        // A unit whose goods all refused an order would keep its formation
        // unloading for ever.
        if (!ordered)
            continue;
        // A countdown left from earlier work would otherwise shorten or lengthen the wait for the
        // first piece.
        hold->setDockerDalay(NO_PIECE_UNDER_WAY);
        unit->setStatus(AbstractFormation::getTaskName(FT_UNLOADING));
        ++unloading;
    }
    if (unloading > 0)
    {
        mFormationCounts[formation.getId()] = unloading;
        formation.setTask(FT_UNLOADING);
        return true;
    }
    // With nothing to unload, no dock order will ever end and reset the task, so it is reset here;
    // the result is still true because the formation does have carriers.
    formation.setTask(FT_NONE);
    formation.setRole(0);
    return true;
}

void SLDocker::unloadMen(SLFormation& formation)
{
    std::int32_t room = mBase.getFreePeopleCapacity();
    if (room <= 0 || formation.getAllUnits().empty())
        return;
    // People from all units gather here and join the base in one go at the end, while `room` keeps
    // the running limit.
    SLMen pool;
    for (std::int32_t unitId : formation.getAllUnits())
    {
        const SharedRef<SLUnit> unit = findDockUnit(unitId);
        if (!unit)
            continue;
        SLMen& men = unit->getMen();
        // The minimum crew stays aboard, held back from kind 0 on ships and from kind 1 on
        // aircraft. A ship with 30 of kind 0 and a minimum of 25 spares 5; an undermanned unit
        // gives a negative number, which the loop skips.
        const std::int32_t seamen = men.getKindCount(0) - (unit->isAirplane() ? 0 : unit->getMinCrew());
        const std::int32_t pilots = men.getKindCount(1) - (unit->isAirplane() ? unit->getMinCrew() : 0);
        // The order decides who lands when room is short: kinds 3 and 2 go first and may leave
        // completely, then the spare crew.
        const std::pair<int, std::int32_t> ashore[] = {
            {3, men.getKindCount(3)}, {2, men.getKindCount(2)}, {0, seamen}, {1, pilots}};
        for (const auto& [kind, count] : ashore)
            if (room > 0 && count > 0)
                room -= pool.transfer(men, kind, std::min(count, room));
        unit->updateCrewFlag();
        if (room <= 0)
            break;
    }
    mBase.getMen().add(pool);
}

void SLDocker::removeDockOrder(const DockOrder& order)
{
    const auto found = std::find_if(mDOrders.begin(), mDOrders.end(),
                                    [&order](const DockOrder& held) { return sameDockJob(held, order); });
    if (found == mDOrders.end())
        return;
    mDOrders.erase(found);
    const SharedRef<SLUnit> unit = findDockUnit(order.Unit);
    if (!unit)
        return;
    // Asked after the erase, so the key reflects only the orders that remain.
    const std::string key = getUnitStatusKey(order.Unit);
    unit->setStatus(STATUS_NONE);
    unit->setStatus(key);
    if (key == STATUS_NONE)
        clearDockingProblem(*unit);
}

void SLDocker::removeUnitDockOrders(std::int32_t unitId)
{
    const auto kept = std::remove_if(mDOrders.begin(), mDOrders.end(),
                                     [unitId](const DockOrder& order) { return order.Unit == unitId; });
    // A unit without dock orders keeps its status, which other work may have set.
    if (kept == mDOrders.end())
        return;
    mDOrders.erase(kept, mDOrders.end());
    if (const SharedRef<SLUnit> unit = findDockUnit(unitId))
        clearDockingProblem(*unit);
}

void SLDocker::removeFormationDockOrders(const SLFormation& formation)
{
    for (std::int32_t unitId : formation.getAllUnits())
        removeUnitDockOrders(unitId);
}
