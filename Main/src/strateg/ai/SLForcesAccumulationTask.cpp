/*
 * Gathers formations around a leading one, the doer, until together they outweigh the enemies in a
 * zone. Each update first lets pending subtasks run; after that it weighs both sides by unit type
 * and either recruits one more formation or, once the balance is positive, waits for the recruits
 * to arrive. Recruits are linked to the task and sent to escort the doer, and they count towards
 * its strength from that moment, wherever they are. Saving and loading carry the zone, the doer,
 * the number of unit types and the recruits' ids.
 */
#include "SLForcesAccumulationTask.h"

#include "Log.h"
#include "SLDamageWeights.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLFormationScriptClass.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLNumberedChildren.h"
#include "SLPlayer.h"
#include "SLUnitManager.h"
#include "SLStrategist.h"
#include "SLZone.h"
#include "TreeValues.h"

#include <algorithm>
#include <string>

namespace
{
const char* const FORCES_LOAD = "SLForcesAccumulationTask::load";

// Counts are indexed by type number, and the numbers need not start at 0.
std::int32_t countUnitTypes()
{
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    const ObjectAttributeRef types = params ? getChildObject(params, "UnitsType", false) : ObjectAttributeRef();
    // The highest type number plus one, not the number of types: types numbered 3 to 7 give 8, so
    // that 7 is still a valid index.
    const std::int32_t count = std::int32_t(countUnitTypeNumbers(types));
    if (count > SLForcesAccumulationTask::MAX_TYPE_COUNT)
        logWarning("SLForcesAccumulationTask::SLForcesAccumulationTask",
                   "the game parameters number unit types up to " + std::to_string(count - 1) + "; only the first "
                       + std::to_string(SLForcesAccumulationTask::MAX_TYPE_COUNT) + " are weighed");
    return std::min(count, SLForcesAccumulationTask::MAX_TYPE_COUNT);
}
}

SLForcesAccumulationTask::SLForcesAccumulationTask() = default;

SLForcesAccumulationTask::SLForcesAccumulationTask(SLPlayer* player, SLFormation* doer, std::int32_t zoneId)
    : SLAITask(player), mTypeCount(countUnitTypes())
{
    setZone(zoneId);
    setDoer(doer);
}

SLForcesAccumulationTask::~SLForcesAccumulationTask()
{
    mReinforcements.unlinkAll();
}

// Returns true when there is no doer or when the balance is positive and the recruits are close;
// otherwise the task wants further updates.
bool SLForcesAccumulationTask::update()
{
    // While subtasks remain, the balance is not weighed and nobody is recruited.
    if (!getSubtasks().empty())
    {
        updateSubtasks();
        return false;
    }
    SLFormation* doer = getDoer();
    if (doer == nullptr)
        return true;
    // Despite the name, a positive value means the own side is strong enough. Zero still leads to
    // recruiting.
    if (getDeficit(nullptr) > 0.0f)
        return haveRecruitsJoined(*doer);
    // If no formation qualifies, nothing changes and the next update tries again.
    recruit(*doer);
    return false;
}

// With no recruits the answer is true at once, so a doer strong enough alone does not wait. A
// single recruit farther away than the joining distance holds up the whole group.
bool SLForcesAccumulationTask::haveRecruitsJoined(const SLFormation& doer) const
{
    for (const SLFormation* recruit : mReinforcements.getTargetsAs<SLFormation>())
        if (!doer.isWithin(Ogre::Vector2(recruit->getPosX(), recruit->getPosY()), JOIN_DISTANCE))
            return false;
    return true;
}

bool SLForcesAccumulationTask::isRecruitable(const SLFormation& formation, const SLFormation& doer) const
{
    // A recruit already on its way is passed over: recruiting it again would
    // queue one more escort order behind the first at every step.
    return &formation != &doer && !formation.isDestroyed() && formation.getParentFormation() == -1
           && formation.getTask() == FT_NONE && formation.getRole() == 0 && !mReinforcements.contains(&formation)
           && formation.isCombatReady();
}

void SLForcesAccumulationTask::recruit(SLFormation& doer)
{
    SLPlayer* player = getPlayer();
    if (player == nullptr)
        return;
    // The first suitable formation in the player's own order is taken; distance and strength are
    // not compared.
    for (SLFormation* formation : player->getArmedForces().getFormations().getTargetsAs<SLFormation>())
    {
        if (!isRecruitable(*formation, doer))
            continue;
        // Linked before the order is given and whether or not a script class exists, so the next
        // weighing includes this formation and isRecruitable passes it over.
        mReinforcements.link(formation);
        // The script class's escort keeps the recruit's earlier orders and
        // refuses a doer that is no ally.
        if (theSLFormationScriptClass != nullptr)
            theSLFormationScriptClass->addEscortImpl(theSLFormationScriptClass->getLuaObject(formation), doer.getId());
        else
            logWarning("SLForcesAccumulationTask::update", "no script class for formations; formation "
                                                               + std::to_string(formation->getId())
                                                               + " is recruited without an escort order");
        // One recruit per call, so that the balance is weighed again before another formation is
        // drawn in.
        return;
    }
}

void SLForcesAccumulationTask::addCounts(std::vector<std::int32_t>& counts, const SLFormation& formation) const
{
    const std::vector<std::int32_t>& own = formation.getUnitTypeCounts();
    // Stops at the shorter of the two lists, so type numbers beyond the task's type count are
    // ignored instead of being written past the end.
    for (std::size_t type = 0; type < counts.size() && type < own.size(); ++type)
        counts[type] += own[type];
}

// Compares the enemies in the zone with the doer, the recruits and, if given, one extra formation,
// which allows a what-if question without linking it. The extra one must not already be among
// them, or it counts twice.
float SLForcesAccumulationTask::getDeficit(const SLFormation* extra) const
{
    const std::size_t types = std::size_t(mTypeCount);
    std::vector<std::int32_t> enemy(types, 0);
    const std::uint8_t playerId = getPlayer() != nullptr ? getPlayer()->getId() : SLMainAI::NO_PLAYER;
    bool opposed = false;
    if (const std::shared_ptr<SLZone> zone = getZone())
        for (const SLFormation* formation : zone->getFormations().getTargetsAs<SLFormation>())
            if (formation->getPlayerId() != playerId)
            {
                addCounts(enemy, *formation);
                // A separate flag, because an enemy formation may add nothing to the counts and
                // still be there.
                opposed = true;
            }
    // No zone ends here as well, as does a zone holding just the player's own formations.
    if (!opposed)
        return UNOPPOSED_DEFICIT;
    std::vector<std::int32_t> own(types, 0);
    for (const SLFormation* recruit : mReinforcements.getTargetsAs<SLFormation>())
        addCounts(own, *recruit);
    // The doer cannot also be among those recruited here, since isRecruitable excludes it, so its
    // units are added once.
    if (const SLFormation* doer = getDoer())
        addCounts(own, *doer);
    if (extra != nullptr)
        addCounts(own, *extra);
    std::vector<float> dealt;
    std::vector<float> suffered;
    // The same calculation runs twice with the sides exchanged, and the difference is summed per
    // type. With dealt 3 and 1 against suffered 2 and 1.5, the result is 1 minus 0.5, or 0.5, and
    // recruiting stops.
    computeDamageWeights(dealt, own, enemy);
    computeDamageWeights(suffered, enemy, own);
    float deficit = 0.0f;
    // Summed in type order, the same on every peer.
    for (std::size_t type = 0; type < types; ++type)
        deficit += dealt[type] - suffered[type];
    return deficit;
}

void SLForcesAccumulationTask::save(const ObjectAttributeRef& object) const
{
    SLAITask::save(object);
    saveZone(object);
    saveDoer(object);
    writeChildValue<IntegerAttribute>(object, "TypeCount", mTypeCount);
    // Without recruits the section is left out, and load reads its absence as an empty list.
    if (!mReinforcements.empty())
        saveReinforcements(getChildObject(object, "Reinforcement", true));
}

void SLForcesAccumulationTask::saveReinforcements(const ObjectAttributeRef& object) const
{
    int index = 0;
    // The children are named "0", "1", "2" and so on in link order.
    for (const SLFormation* recruit : mReinforcements.getTargetsAs<SLFormation>())
        writeChildValue<IntegerAttribute>(object, std::to_string(index++), recruit->getId());
}

void SLForcesAccumulationTask::load(const ObjectAttributeRef& object)
{
    SLAITask::load(object);
    loadZone(object);
    loadDoer(object);
    const std::int32_t types = readChildValue<IntegerAttribute>(object, "TypeCount", 0, false, FORCES_LOAD);
    // The count sizes the vectors in getDeficit, where a negative number would turn into a huge
    // size. A saved -3 becomes 0 and is logged.
    mTypeCount = std::clamp(types, 0, MAX_TYPE_COUNT);
    if (mTypeCount != types)
        logWarning(FORCES_LOAD, "'TypeCount' " + std::to_string(types) + " lies outside 0 to "
                                    + std::to_string(MAX_TYPE_COUNT) + "; " + std::to_string(mTypeCount)
                                    + " is taken");
    // Earlier recruits go first, so loading replaces the list instead of adding to it.
    mReinforcements.unlinkAll();
    if (const ObjectAttributeRef recruits = objectChild(object, "Reinforcement", false, FORCES_LOAD))
        loadReinforcements(recruits);
}

void SLForcesAccumulationTask::loadReinforcements(const ObjectAttributeRef& object)
{
    for (const AttributeRef& child : numberedChildren(object, FORCES_LOAD))
    {
        const std::int32_t id = readChildValue<IntegerAttribute>(object, child->getName(), -1, false, FORCES_LOAD);
        // Formations have to be in the manager before the task is loaded: an id it cannot resolve
        // is skipped without a message. Found ones are just linked again, with no new escort
        // order.
        SLFormation* recruit = theSLFormationManager != nullptr ? theSLFormationManager->getFormation(id) : nullptr;
        if (recruit != nullptr)
            mReinforcements.link(recruit);
    }
}
