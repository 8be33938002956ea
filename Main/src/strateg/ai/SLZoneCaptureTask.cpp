/*
 * Carries out the capture of one zone by one formation, the doer. The constructor picks the doer,
 * or takes the given one, and marks it busy; each update() then runs step(), which works off the
 * subtasks, looks at who owns the zone and either keeps a FoundBaseAction queued on the doer or
 * ends the task. A step that returns true means finished, whatever the outcome, and update() then
 * releases the doer. The choice of a founder is not a pure query: testing a candidate may already
 * load men from its base.
 */
#include "SLZoneCaptureTask.h"

#include "FoundBaseAction.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLForcesAccumulationTask.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLMessageHandler.h"
#include "SLMessageManager.h"
#include "SLPlayer.h"
#include "SLStrategist.h"
#include "SLZone.h"
#include "SLZoneManager.h"

#include <limits>
#include <memory>

namespace
{
// The soldier and engineer kinds index the men in SLMen, while the air kind is compared with a
// formation's own kind; the two sets of numbers are unrelated.
constexpr int CAPTURE_SOLDIER_KIND = 2;
constexpr int CAPTURE_ENGINEER_KIND = 3;
constexpr int CAPTURE_PREPARED_LEVEL = 1;
constexpr std::int32_t CAPTURE_AIR_KIND = 1;
constexpr std::uint8_t CAPTURE_NO_OWNER = 255;
}

SLZoneCaptureTask::SLZoneCaptureTask() = default;

SLZoneCaptureTask::SLZoneCaptureTask(SLPlayer* player) : SLAITask(player) {}

SLZoneCaptureTask::SLZoneCaptureTask(SLPlayer* player, std::int32_t zoneId, const std::string& kind,
                                     SLFormation* formation)
    : SLAITask(player)
{
    setZone(zoneId);
    const std::shared_ptr<SLZone> zone = getZone();
    // Leaving early keeps the task without a doer, so its first update() reports it finished.
    if (!zone || player == nullptr)
        return;
    SLFormation* doer = formation != nullptr ? formation : chooseDoer(*zone, kind);
    if (doer == nullptr)
        return;
    // An unowned zone needs founders aboard. For a formation handed in by the caller this is the
    // only boarding, as canFound() runs just for chosen ones.
    if (zone->getPlayerId() == CAPTURE_NO_OWNER)
        doer->takeEngineersFromBase(true, FOUNDING_ENGINEERS);
    takeDoer(*doer);
    // With this subtask in place step() holds the doer back until the forces are gathered; without
    // it the first step may already send the doer to the zone.
    if (!isLocalPlayer() && kind != "attack")
        addSubtask(std::make_unique<SLForcesAccumulationTask>(player, doer, zoneId));
}

SLZoneCaptureTask::~SLZoneCaptureTask()
{
    SLStrategist* forces = getPlayer() != nullptr ? getPlayer()->findArmedForces() : nullptr;
    // A zone id of -1 means no zone was set, so there is no mark to take back.
    if (forces != nullptr && getZoneId() != -1)
        forces->removeZoneUnderCapture(getZoneId());
    setDoer(nullptr);
}

void SLZoneCaptureTask::takeDoer(SLFormation& doer)
{
    setDoer(&doer);
    doer.setTask(FT_TASK);
}

void SLZoneCaptureTask::releaseFormation(SLFormation* formation)
{
    // A formation that has since been given other work keeps it; only the mark set by takeDoer()
    // is undone.
    if (formation == nullptr || formation->getTask() != FT_TASK)
        return;
    formation->setTask(FT_NONE);
    formation->setRole(0);
}

bool SLZoneCaptureTask::isLocalPlayer() const
{
    return getPlayer() != nullptr && theSLMainAI != nullptr && theSLMainAI->getMyPlayerId() == getPlayer()->getId();
}

Ogre::Vector2 SLZoneCaptureTask::sitePosition(const SLZone& zone)
{
    Ogre::Vector2 site(AbstractFormation::NO_POSITION, AbstractFormation::NO_POSITION);
    // Set again on failure, so that the result does not depend on what the call left in its
    // argument.
    if (!zone.getBasePosition(site))
        site = Ogre::Vector2(AbstractFormation::NO_POSITION, AbstractFormation::NO_POSITION);
    return site;
}

bool SLZoneCaptureTask::isFreeSurfaceRoot(const SLFormation& formation)
{
    return !formation.isDestroyed() && formation.getParentFormation() == -1 && formation.isIdle()
           && formation.getKind() != CAPTURE_AIR_KIND && !formation.isTransporter() && formation.isCombatReady();
}

SLFormation* SLZoneCaptureTask::chooseDoer(const SLZone& zone, const std::string& kind) const
{
    // Any kind other than "attack" is treated as a capture.
    return kind == "attack" ? nearestAttacker(zone) : firstFounder(zone);
}

SLFormation* SLZoneCaptureTask::nearestAttacker(const SLZone& zone) const
{
    const Ogre::Vector2 site = sitePosition(zone);
    SLFormation* nearest = nullptr;
    float nearestDistance = std::numeric_limits<float>::max();
    for (SLFormation* formation : getPlayer()->getArmedForces().getFormations().getTargetsAs<SLFormation>())
    {
        // Formations below level 2 are not sent to attack.
        if (!isFreeSurfaceRoot(*formation) || formation->getLevel() < 2)
            continue;
        const float distance = site.distance(Ogre::Vector2(formation->getPosX(), formation->getPosY()));
        // The strict comparison lets the first of several equally distant formations win.
        if (distance < nearestDistance)
        {
            nearest = formation;
            nearestDistance = distance;
        }
    }
    return nearest;
}

SLFormation* SLZoneCaptureTask::firstFounder(const SLZone& zone) const
{
    const bool free = zone.getPlayerId() == CAPTURE_NO_OWNER;
    // Stays null for an unowned zone, without a base manager or where the zone has no base to look
    // up; canLand() then counts no defenders.
    const SLBase* enemyBase = !free && theSLBaseManager != nullptr ? theSLBaseManager->getBase(zone.getBaseId())
                                                                    : nullptr;
    for (SLFormation* formation : getPlayer()->getArmedForces().getFormations().getTargetsAs<SLFormation>())
    {
        // Transporters carry men but cannot fight their way ashore.
        const bool candidate = formation->getParentFormation() == -1 && formation->isIdle() && !formation->isDestroyed()
                               && formation->isCombatReady() && formation->getKind() != CAPTURE_AIR_KIND
                               && (free || !formation->isTransporter());
        // The plain conditions must be tested first, because canFound() and canLand() can move
        // men. The search ends at the first formation that fits, not the nearest or strongest.
        if (candidate && (free ? canFound(*formation) : canLand(*formation, enemyBase)))
            return formation;
    }
    return nullptr;
}

bool SLZoneCaptureTask::canFound(SLFormation& candidate) const
{
    SLMen pool;
    candidate.collectMen(pool);
    // Enough engineers already aboard settles it without touching the base; a formation at no base
    // (-1) has nowhere to get more.
    if (pool.getKindCount(CAPTURE_ENGINEER_KIND) >= FOUNDING_ENGINEERS)
        return true;
    if (candidate.getBaseId() == -1)
        return false;
    // The base keeps engineers enough to found one of its own.
    if (candidate.takeEngineersFromBase(true, FOUNDING_ENGINEERS) >= FOUNDING_ENGINEERS)
        return true;
    // The candidate is turned down, so the engineers are put ashore again.
    candidate.landEngineers();
    return false;
}

bool SLZoneCaptureTask::canLand(SLFormation& candidate, const SLBase* enemyBase) const
{
    SLMen pool;
    candidate.collectMen(pool);
    candidate.takeSoldiersFromBase(true);
    const std::int32_t capacity = candidate.getPassengerCapacity();
    // A zone without a base has nobody to defend it.
    const std::int32_t defenders = enemyBase != nullptr ? enemyBase->getMen().getTotal() : 0;
    // The room aboard is compared, not the men present, since missing soldiers are made up below.
    // Equal numbers pass: 500 places against 500 defenders will do, 499 will not.
    if (capacity < defenders)
        return false;
    const std::int32_t soldiers = pool.getKindCount(CAPTURE_SOLDIER_KIND);
    if (soldiers < capacity)
    {
        // Fills the gap up to capacity: with 600 places and 450 soldiers counted, 150 of the
        // prepared level are added at the mood of the pool.
        pool.addMen(CAPTURE_SOLDIER_KIND, CAPTURE_PREPARED_LEVEL, capacity - soldiers, pool.getMood());
        SLMen moved;
        candidate.exchangeMen(pool, "add", moved);
    }
    return true;
}

bool SLZoneCaptureTask::update()
{
    const bool finished = step();
    // The doer is read after the step, since a step may have changed it; releaseFormation()
    // accepts null.
    if (finished)
        releaseFormation(getDoer());
    return finished;
}

bool SLZoneCaptureTask::step()
{
    SLFormation* doer = getDoer();
    if (doer == nullptr)
        return true;
    if (!getSubtasks().empty())
    {
        updateSubtasks();
        // Checked again after the update, so the step in which the last subtask ends goes straight
        // on to the zone. Until then neither the zone's owner nor the doer's readiness is looked
        // at here.
        if (!getSubtasks().empty())
            return false;
    }
    const std::shared_ptr<SLZone> zone = getZone();
    if (!zone || getPlayer() == nullptr || zone->getPlayerId() == getPlayer()->getId())
        return true;
    // An unowned zone may be taken in peace as well; one that belongs to another player only in
    // war.
    if (zone->getPlayerId() == CAPTURE_NO_OWNER || getPlayer()->isWar())
        return stepAgainstZone(*doer, *zone);
    return giveUpInPeace(*doer, *zone);
}

bool SLZoneCaptureTask::givesUpUnready(const SLZone& zone) const
{
    // For an unowned zone, or for the local player, an unready doer is kept and the task goes on.
    return zone.getPlayerId() != CAPTURE_NO_OWNER && !isLocalPlayer();
}

bool SLZoneCaptureTask::stepAgainstZone(SLFormation& doer, SLZone& zone)
{
    if (givesUpUnready(zone) && !doer.isCombatReady())
        return true;
    if ((doer.getProperties() & FOUGHT_AT_BASE) != 0)
    {
        // Only this bit is cleared, for example 13 becomes 5. Left set, it would end the
        // formation's next capture task at its first step against a zone.
        doer.setProperties(doer.getProperties() & ~FOUGHT_AT_BASE);
        return true;
    }
    // One order at a time: while the doer still has actions the task just waits. If they run out
    // and the zone is still not the player's, a later step queues a new FoundBaseAction.
    if (doer.getActionCount() != 0)
        return false;
    // A doer that joined another formation lands with it; the task
    // follows the tree from then on.
    if (doer.getParentFormation() != -1)
    {
        // If no root can be found the task loses its doer, and the next step ends it.
        const std::int32_t rootId = doer.getRootFormationId();
        setDoer(rootId != -1 && theSLFormationManager != nullptr ? theSLFormationManager->getFormation(rootId)
                                                                 : nullptr);
    }
    doer.addAction(std::make_unique<FoundBaseAction>(&doer, zone.getId()), false);
    return false;
}

bool SLZoneCaptureTask::giveUpInPeace(SLFormation& doer, const SLZone& zone)
{
    // Runs for every player, so the doer drops its orders before update() frees it; the message
    // after it is for the local player's formations only.
    doer.clearActions();
    if (theSLMainAI == nullptr || doer.getPlayerId() != theSLMainAI->getMyPlayerId() || theSLMessageManager == nullptr)
        return true;
    theSLMessageManager->setHandler(
        SLMessageHandler(SLMessageHandler::KIND_POINT, doer.getPosX(), doer.getPosY(), 0, -1));
    theSLMessageManager->postMessage("IDS_MSG_OnZoneAlreadyCapturedByEnemy", zone.getName(), doer.getDisplayName(true));
    return true;
}

void SLZoneCaptureTask::save(const ObjectAttributeRef& object) const
{
    SLAITask::save(object);
    saveZone(object);
    saveDoer(object);
}

void SLZoneCaptureTask::load(const ObjectAttributeRef& object)
{
    SLAITask::load(object);
    loadZone(object);
    loadDoer(object);
    // The zones under capture are not saved: the tasks name them again.
    if (getPlayer() != nullptr && getZoneId() != -1)
        getPlayer()->getArmedForces().addZoneUnderCapture(getZoneId());
}
