/*
 * Picks a target for a computer formation and leaves the fighting to an AttackFormationAction.
 * execute() draws against the probability, checks that the owner is at war and asks choosePrey()
 * for a target. That search gathers candidates from the hunter's zone and its neighbours, then
 * filters them by fuel and combat advantage and keeps the nearest. Whatever the outcome, the hunt
 * itself finishes in the same turn.
 */
#include "HuntingAction.h"

#include "AttackFormationAction.h"
#include "ConfigValues.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLZone.h"
#include "SLZoneManager.h"

#include <OgreExt/Math.h>

#include <limits>
#include <memory>

namespace
{
const SLPlayer* huntingPlayer(const SLFormation& hunter)
{
    return theSLMainAI != nullptr ? theSLMainAI->getPlayer(hunter.getPlayerId()) : nullptr;
}

// The home base: the registered one while it is the owner's, else the
// owner's nearest; null for none.
const SLBase* huntersHome(const SLFormation& hunter, const Ogre::Vector2& position)
{
    if (theSLBaseManager == nullptr)
        return nullptr;
    // A registered base that has changed hands no longer counts as home, so the owner is compared
    // as well as the id.
    const SLBase* registered = theSLBaseManager->getBase(hunter.getRegBaseId());
    if (registered != nullptr && registered->getPlayerId() == hunter.getPlayerId())
        return registered;
    const SLPlayer* owner = huntingPlayer(hunter);
    return owner != nullptr ? theSLBaseManager->getBase(owner->getNearestBase(position.x, position.y)) : nullptr;
}

void addZoneCandidates(std::int32_t zoneId, const SLFormation& hunter, std::vector<SLFormation*>& candidates)
{
    const std::shared_ptr<SLZone> zone = theSLZoneManager != nullptr ? theSLZoneManager->getZone(zoneId) : nullptr;
    if (!zone)
        return;
    // Air formations and those already in a battle are left out; so are the hunter's own side and
    // thus the hunter itself.
    for (SLFormation* other : zone->getFormations().getTargetsAs<SLFormation>())
        if (other->getPlayerId() != hunter.getPlayerId() && other->getKind() != FK_AIR
            && other->getBattleId() == SLFormation::invalid_battle_id)
            candidates.push_back(other);
}

Ogre::Vector2 formationPosition(const SLFormation& formation)
{
    Ogre::Vector2 position;
    formation.getPosition(position.x, position.y);
    return position;
}
}

HuntingAction::HuntingAction() : SLFormationAction(nullptr), mAttackProbability(0.5f) {}

HuntingAction::HuntingAction(MovableFormation* actor)
    : SLFormationAction(actor),
      mAttackProbability(static_cast<float>(
          getFloatValue(SLLevelHost::get()->getConfigValue("StrategLevel.Strategist.HunterAttackProb"),
                        DEFAULT_ATTACK_PROBABILITY)))
{
}

int HuntingAction::execute(unsigned int)
{
    // The draw comes first whatever follows, so every peer draws alike.
    if (OgreExt::Math::UnitRandom() > mAttackProbability)
        return FINISHED;
    SLFormation* hunter = dynamic_cast<SLFormation*>(mActor);
    const SLPlayer* owner = hunter != nullptr ? huntingPlayer(*hunter) : nullptr;
    // Also covers a missing hunter, for which the owner stays null.
    if (owner == nullptr || !owner->isWar())
        return FINISHED;
    // Adding in front activates the attack immediately, ahead of whatever the queue still holds.
    if (SLFormation* prey = choosePrey(*hunter))
        hunter->addAction(std::make_unique<AttackFormationAction>(hunter, prey), true);
    return FINISHED;
}

std::vector<SLFormation*> HuntingAction::findCandidates(const SLFormation& hunter)
{
    std::vector<SLFormation*> candidates;
    // Zone -1 means the formation stands in no zone, so there are no neighbours to search either.
    if (hunter.getZoneId() == -1 || theSLZoneManager == nullptr)
        return candidates;
    addZoneCandidates(hunter.getZoneId(), hunter, candidates);
    if (const std::shared_ptr<SLZone> zone = theSLZoneManager->getZone(hunter.getZoneId()))
        for (std::int32_t neighbour : zone->getNeighbours())
            addZoneCandidates(neighbour, hunter, candidates);
    return candidates;
}

SLFormation* HuntingAction::choosePrey(SLFormation& hunter)
{
    // Distances here are straight lines, not routes; the factor 1.5 on the way home leaves a
    // margin for that leg.
    const Ogre::Vector2 position = formationPosition(hunter);
    const SLBase* home = huntersHome(hunter, position);
    // What fuel is left once the way home is put aside.
    const float reach =
        home != nullptr ? hunter.getFuelRange() - 1.5f * position.distance(home->getPosition()) : 0.0f;
    SLFormation* prey = nullptr;
    float nearest = std::numeric_limits<float>::max();
    for (SLFormation* candidate : findCandidates(hunter))
    {
        const float distance = position.distance(formationPosition(*candidate));
        // Twice the distance must fit into the reach. With a fuel range of 100 and home 20 away
        // the reach is 70: prey at 34 passes with 2 left, prey at 35 leaves 0 and is skipped.
        // Without a home this test is not made at all.
        if (home != nullptr && reach - 2.0f * distance <= 0.0f)
            continue;
        // An advantage of exactly 0 is still accepted, and of two candidates equally far away the
        // first one found stays.
        if (hunter.getCombatAdvantage(*candidate) < 0.0f || distance >= nearest)
            continue;
        prey = candidate;
        nearest = distance;
    }
    return prey;
}
