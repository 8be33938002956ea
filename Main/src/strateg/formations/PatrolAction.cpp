/*
 * Keeps a formation touring by turning its queue of marches round each time. Building the action
 * records the formation's position and its march goals; activation queues those points in reverse,
 * then builds a successor that records the marches just queued. The two are linked only through
 * the formation's queue, so the marches must be in it before the successor is built.
 */
#include "PatrolAction.h"

#include "Attribute.h"
#include "GoToPointAction.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "ValueText.h"

#include <memory>

namespace
{
// A formation that marches within this of a point has reached it.
constexpr float PATROL_ARRIVAL = 1.0f;

Ogre::Vector2 patrolPosition(const MovableFormation& actor)
{
    Ogre::Vector2 position(actor.getPosX(), actor.getPosY());
    if (const auto* formation = dynamic_cast<const SLFormation*>(&actor))
        formation->getPosition(position.x, position.y);
    return position;
}

// The position of the owner's base nearest to the point; false for none.
bool nearestOwnBase(const MovableFormation& actor, const Ogre::Vector2& point, std::int32_t& baseId,
                    Ogre::Vector2& position)
{
    const SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(actor.getPlayerId()) : nullptr;
    baseId = owner != nullptr ? owner->getNearestBase(point.x, point.y) : -1;
    const SLBase* base = baseId != -1 && theSLBaseManager != nullptr ? theSLBaseManager->getBase(baseId) : nullptr;
    if (base == nullptr)
        return false;
    position = base->getPosition();
    return true;
}
}

PatrolAction::PatrolAction() : SLFormationAction(nullptr) {}

PatrolAction::PatrolAction(MovableFormation* actor) : SLFormationAction(actor)
{
    if (actor == nullptr)
        return;
    addPoint(patrolPosition(*actor));
    Ogre::Vector2 goal;
    for (const SLFormationAction* action : actor->getActions())
        if (action->getName() == GoToPointAction::NAME && action->getGoalPosition(goal))
            addPoint(goal);
}

// Only the previous point is compared, so a tour may pass one place twice: (0,0), (5,0), (0,0)
// keeps all three, while (0,0), (0.5,0) keeps one.
void PatrolAction::addPoint(const Ogre::Vector2& point)
{
    // Each loop starts where the last one ended; keeping that point twice
    // would make every loop one march longer than the one before.
    if (!mPoints.empty() && mPoints.back().distance(point) < PATROL_ARRIVAL)
        return;
    mPoints.push_back(point);
}

void PatrolAction::activate()
{
    // The queue activates an action again when it is back at the front, as after a refuelling
    // detour; the guard keeps the marches from being queued twice.
    if (mIsActivated || mActor == nullptr)
        return;
    mIsActivated = true;
    const float range = mActor->getFuelRange();
    const float loop = queueMarches();
    mActor->addAction(std::make_unique<PatrolAction>(mActor), false);
    if (SLFormation* formation = dynamic_cast<SLFormation*>(mActor); formation != nullptr && !mPoints.empty())
        refuelBeforeLongLoop(*formation, mPoints.front(), loop, range);
}

float PatrolAction::queueMarches()
{
    // With points (0,0), (10,0), (10,5) and the formation at (10,5), the total is 0 + 5 + 10 = 15.
    Ogre::Vector2 last = patrolPosition(*mActor);
    float total = 0.0f;
    for (auto point = mPoints.rbegin(); point != mPoints.rend(); ++point)
    {
        mActor->addAction(std::make_unique<GoToPointAction>(mActor, *point, 1), false);
        total += last.distance(*point);
        last = *point;
    }
    return total;
}

void PatrolAction::refuelBeforeLongLoop(SLFormation& formation, const Ogre::Vector2& first, float loop,
                                        float range) const
{
    std::int32_t baseId = -1;
    Ogre::Vector2 base;
    // The loop ends at `first`, so the way from there to a base counts too: with range 1000 and
    // loop 700, a base 150 away gives 850 and no detour, one 250 away gives 950 and a detour.
    if (!nearestOwnBase(formation, first, baseId, base) || first.distance(base) + loop < 0.9f * range)
        return;
    // Overwrites both results: the base near the loop's end served only the sum above.
    if (!nearestOwnBase(formation, patrolPosition(formation), baseId, base))
        return;
    auto orders = SLFormation::makeRefuelOrders(formation, baseId);
    if (!orders.first || !orders.second)
        return;
    // Pushed to the front in reverse, so the pair's first order runs before its second, and both
    // before the marches.
    formation.addAction(std::move(orders.second), true);
    formation.addAction(std::move(orders.first), true);
}

bool PatrolAction::save(const ObjectAttributeRef& node) const
{
    SLFormationAction::save(node);
    std::string points;
    for (const Ogre::Vector2& point : mPoints)
        points += formatFloatExact(point.x) + "_" + formatFloatExact(point.y) + "_";
    exchangeChildValue<StringAttribute>(node, "Points", points, false);
    return true;
}

bool PatrolAction::load(const ObjectAttributeRef& node)
{
    SLFormationAction::load(node);
    const SharedRef<StringAttribute> saved = getChildAttribute<StringAttribute>(node, "Points", false);
    if (!saved)
        return true;
    // Points are appended as saved, without the distance check of addPoint.
    const std::vector<std::string> pieces = splitList(saved->readValue(), '_');
    // A lone coordinate at the end names no point.
    for (std::size_t index = 0; index + 1 < pieces.size(); index += 2)
        mPoints.emplace_back(static_cast<float>(parseFloat(pieces[index])),
                             static_cast<float>(parseFloat(pieces[index + 1])));
    return true;
}
