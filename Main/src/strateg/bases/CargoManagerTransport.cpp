/*
 * Finds transporters for the base's cargo orders, sees them through loading and sends them off to
 * unload. A formation is taken into the group of its destination, travels to the source base,
 * loads at the docks and then leaves the group for the destination, whose manager lists it until
 * unloading starts. The groups in mTransporters and the order lists share the destination base id
 * as key, and order statuses are put back to waiting when the last suitable carrier is gone. The
 * periodic update drives assignment, status upkeep and departure, in that order.
 */
#include "CargoManager.h"

#include "CargoDocks.h"
#include "GoToBaseAction.h"
#include "LoadCargoAction.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLDocker.h"
#include "SLFormation.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLStrategist.h"
#include "UnloadCargoAction.h"

#include <map>
#include <memory>
#include <vector>

namespace
{
const std::uint32_t TRANSPORT_ASSIGN_PERIOD = 800;

// Whether some formation of the group loads at a base with units of the
// kind the order needs.
bool loadingCarrierLeft(const TrackedObject* group, const CargoOrder& order)
{
    if (group == nullptr)
        return false;
    for (const SLFormation* formation : group->getTargetsAs<SLFormation>())
    {
        if (formation->getBaseId() == -1 || formation->getTask() != FT_LOADING)
            continue;
        std::vector<std::int32_t> ids;
        // The oil flag comes before the dry one in this call, and an order is always exactly one
        // of the two: an oil order passes true, false.
        SLDocker::collectTransporters(*formation, ids, order.isOil(), !order.isOil());
        if (!ids.empty())
            return true;
    }
    return false;
}
}

TrackedObject* CargoManager::getTransporters(std::int32_t destinationId) const
{
    const auto found = mTransporters.find(destinationId);
    return found != mTransporters.end() ? found->second.get() : nullptr;
}

// Does nothing while the base is in battle. New transporters are sought only when the update count
// is a multiple of 800 (0, 800, 1600), while statuses and departures are handled each time.
void CargoManager::update()
{
    if (mBase.getBattleId() != -1)
        return;
    if (theSLMainAI != nullptr && theSLMainAI->getUpdateCount() % TRANSPORT_ASSIGN_PERIOD == 0)
        assignPendingTransporters();
    refreshStatuses();
    sendLoadedTransporters();
}

void CargoManager::assignPendingTransporters()
{
    // The loop walks a copy of the map, so a change to mOrders during an assignment cannot
    // invalidate it.
    const std::map<std::int32_t, OrderListRef> lists = mOrders;
    for (const auto& [destination, list] : lists)
    {
        // One order with a status other than NO_ROOM is enough to call for a transporter; a list
        // where all orders lack room at the destination, or an empty list, gets none.
        bool waiting = false;
        for (const CargoOrder& order : *list)
            waiting = waiting || order.Status != CargoOrder::NO_ROOM;
        const TrackedObject* group = getTransporters(destination);
        // A group stays in the map after its last formation has left, so an empty group counts the
        // same as no group.
        if (waiting && (group == nullptr || group->empty()))
            assignTransporter(mBase.getId(), destination, list);
    }
}

void CargoManager::refreshStatuses()
{
    for (auto& [destination, list] : mOrders)
        for (auto order = list->begin(); order != list->end();)
        {
            if (order->Status == CargoOrder::DONE)
            {
                order = list->erase(order);
                continue;
            }
            // Room at the destination can come and go, so these two statuses are worked out afresh
            // on each pass. Orders being loaded or unloaded keep their status.
            if (order->Status == CargoOrder::WAITING || order->Status == CargoOrder::NO_ROOM)
                order->Status = isDeliverable(*order) ? CargoOrder::WAITING : CargoOrder::NO_ROOM;
            ++order;
        }
}

void CargoManager::sendLoadedTransporters()
{
    // Departing formations are collected first, because sendToDestination detaches them from the
    // very groups walked here.
    std::vector<std::pair<std::int32_t, SLFormation*>> loaded;
    for (const auto& [destination, group] : mTransporters)
        for (SLFormation* formation : group->getTargetsAs<SLFormation>())
            if (formation->getBaseId() == mBase.getId() && formation->getTask() == FT_END_LOADING)
                loaded.emplace_back(destination, formation);
    for (const auto& [destination, formation] : loaded)
        sendToDestination(*formation, destination);
}

void CargoManager::sendToDestination(SLFormation& formation, std::int32_t destinationId)
{
    formation.clearActions();
    formation.clearMovementRoute();
    formation.setTask(FT_NONE);
    formation.setRole(0);
    if (TrackedObject* group = getTransporters(destinationId))
        formation.detach(group);
    // By now the formation has lost its loading task and left the group, so it no longer counts as
    // a carrier. Orders still marked LOADING with no other suitable carrier go back to WAITING and
    // can call for a new transporter.
    reviewLoadingOrders(destinationId);
    formation.addAction(std::make_unique<GoToBaseAction>(&formation, destinationId), false);
    formation.addAction(std::make_unique<UnloadCargoAction>(&formation), false);
    formation.setRole(1);
    // The destination's manager keeps the formation listed as on its way; startUnloading on that
    // manager removes it again.
    if (CargoManager* destination = findCargoManager(destinationId))
        destination->mTransportersWithOrders.link(&formation);
}

// Tries idle transports of the base's owner until one is taken. When none fits, the orders stay
// unassigned for now and a new transporter may be formed for a later pass.
void CargoManager::assignTransporter(std::int32_t sourceBaseId, std::int32_t destinationId, const OrderListRef& list)
{
    if (!list)
        return;
    bool dry = false;
    bool liquid = false;
    // Picks the flag to set per order, so a list with both oil and other goods sets both.
    for (const CargoOrder& order : *list)
        (order.isOil() ? liquid : dry) = true;
    SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(mBase.getPlayerId()) : nullptr;
    if (owner == nullptr)
        return;
    // A multimap is walked by rising key and keeps equal keys, so nearer formations are tried
    // first and two at the same distance are both considered.
    std::multimap<float, SLFormation*> candidates;
    owner->getArmedForces().collectIdleTransports(mBase.getPosition(), candidates);
    for (const auto& [distance, formation] : candidates)
        if (takeCandidate(*formation, sourceBaseId, destinationId, dry, liquid))
            return;
    formTransporterAtMainBase(*owner, dry, liquid);
}

// The computer player makes what it lacks: its main base forms a
// transporter of the kind needed, which a later search then finds.
void CargoManager::formTransporterAtMainBase(const SLPlayer& owner, bool dry, bool liquid)
{
    // The main AI object is used without a null check: assignTransporter calls this only after
    // getting the owner from it. The player at this game instance forms its own transporters, so
    // nothing is made for it.
    if (theSLMainAI->getMyPlayerId() == mBase.getPlayerId())
        return;
    SLBase* mainBase = theSLBaseManager != nullptr ? theSLBaseManager->getBase(owner.getMainBaseId()) : nullptr;
    if (mainBase == nullptr)
        return;
    const char* kind = dry && liquid ? "Transport_Division" : (dry ? "Transport_Ship_Division" : "Tanker_Ship_Division");
    const std::string type = std::string(kind) + "_" + theSLMainAI->getPlayerName(mBase.getPlayerId());
    // One formation of the type at the main base is enough; without this test each search that
    // finds no candidate would form another.
    if (!mainBase->hasFormationOfType(type))
        mainBase->form(type);
}

bool CargoManager::takeCandidate(SLFormation& formation, std::int32_t sourceBaseId, std::int32_t destinationId,
                                 bool dry, bool liquid)
{
    std::vector<std::int32_t> carriers;
    SLDocker::collectTransporters(formation, carriers, liquid, dry);
    // Both tests come before any change, so a refused candidate keeps its group, task and actions.
    // The move is tried only for a formation that has fitting units.
    if (carriers.empty() || !formation.moveTo(mBase.getPosition().x, mBase.getPosition().y, true))
        return false;
    formation.clearActions();
    formation.setTask(FT_NONE);
    formation.setRole(0);
    addTransporter(&formation, destinationId);
    formation.addAction(std::make_unique<GoToBaseAction>(&formation, sourceBaseId), false);
    formation.addAction(std::make_unique<LoadCargoAction>(&formation), false);
    formation.setRole(1);
    return true;
}

// The formation's group decides which orders it loads. It returns false when the formation is in
// no group, its destination has no orders, or the docks refuse.
bool CargoManager::startLoading(SLFormation& formation)
{
    for (const auto& [destination, group] : mTransporters)
    {
        if (!group->contains(&formation))
            continue;
        const OrderListRef list = getOrders(destination);
        CargoDocks* dock = docks();
        if (!list || list->empty() || dock == nullptr || !dock->startLoading(formation, list))
            return false;
        // The task is set only once the docks have accepted, since loadingCarrierLeft counts
        // formations by this task.
        formation.setTask(FT_LOADING);
        return true;
    }
    return false;
}

bool CargoManager::startUnloading(SLFormation& formation)
{
    formation.detach(&mTransportersWithOrders);
    CargoDocks* dock = docks();
    return dock != nullptr && dock->startUnloading(formation);
}

void CargoManager::addTransporter(SLFormation* formation, std::int32_t destinationId)
{
    if (formation == nullptr)
        return;
    // Indexing creates an empty pointer for a new destination, so the group itself is made on
    // first use.
    std::unique_ptr<TrackedObject>& group = mTransporters[destinationId];
    if (!group)
        group = std::make_unique<TrackedObject>();
    group->link(formation);
}

// Takes the formation out of the first group that holds it and then reviews that destination's
// orders, since it may have been their last carrier.
bool CargoManager::removeTransporter(SLFormation* formation)
{
    if (formation == nullptr)
        return false;
    for (const auto& [destination, group] : mTransporters)
    {
        if (!group->contains(formation))
            continue;
        formation->setRole(0);
        formation->detach(group.get());
        reviewLoadingOrders(destination);
        return true;
    }
    return false;
}

void CargoManager::onFormationDisbanded(SLFormation* formation)
{
    if (formation == nullptr)
        return;
    const CargoDocks* dock = docks();
    // A formation the docks still count keeps its place in the group.
    if (dock == nullptr || dock->getFormationCount(formation->getId()) == 0)
        removeTransporter(formation);
}

// Puts LOADING orders back to WAITING when no loading formation of the group can carry them. If
// only a dry cargo ship is still loading, an oil order returns to WAITING while a dry one stays.
void CargoManager::reviewLoadingOrders(std::int32_t destinationId)
{
    const OrderListRef list = getOrders(destinationId);
    if (!list)
        return;
    const TrackedObject* group = getTransporters(destinationId);
    for (CargoOrder& order : *list)
        if (order.Status == CargoOrder::LOADING && !loadingCarrierLeft(group, order))
            order.Status = CargoOrder::WAITING;
}

void CargoManager::freeTransporter(SLFormation& formation, bool tellDocks)
{
    formation.setRole(0);
    formation.clearActions();
    // The route is kept only for a formation standing at a base when the docks are told; in the
    // other cases it is cleared.
    if (!tellDocks || formation.getBaseId() == -1)
        formation.clearMovementRoute();
    formation.setTask(FT_NONE);
    formation.setRole(0);
    CargoDocks* dock = docks();
    if (tellDocks && dock != nullptr)
        dock->removeFormation(formation);
}

bool CargoManager::releaseTransporters(std::int32_t destinationId)
{
    const auto found = mTransporters.find(destinationId);
    if (found == mTransporters.end())
        return false;
    // The group is moved out of the map before its formations are freed, so calls made while
    // freeing them no longer find it there. It lives until the function returns.
    const std::unique_ptr<TrackedObject> group = std::move(found->second);
    mTransporters.erase(found);
    for (SLFormation* formation : group->getTargetsAs<SLFormation>())
        freeTransporter(*formation, true);
    return true;
}

// Empties the map in one swap and frees the formations from the local copy. Unlike
// releaseTransporters, it does not tell the docks.
void CargoManager::releaseAllTransporters()
{
    std::map<std::int32_t, std::unique_ptr<TrackedObject>> groups;
    groups.swap(mTransporters);
    for (const auto& [destination, group] : groups)
        for (SLFormation* formation : group->getTargetsAs<SLFormation>())
            freeTransporter(*formation, false);
}
