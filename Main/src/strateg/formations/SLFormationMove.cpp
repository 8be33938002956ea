/*
 * Sends a formation to a point on the strategic map and takes it out of a base. moveTo measures
 * everything against getFuelRange: a point beyond that range in a straight line becomes a
 * refuelling stop at a base, and any other point gets a route through grid cells that must itself
 * fit the range. A formation inside a base then departs through leaveBase, which puts it back on
 * the map at the base's position. The sight radius computed in setRanges is what releaseScouts
 * gives back to the formation's fish.
 */
#include "SLFormation.h"

#include "FuellingOnBaseAction.h"
#include "GoToBaseAction.h"
#include "Log.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLEnemyFinder.h"
#include "SLFishManager.h"
#include "SLFormationAction.h"
#include "SLFormationFish.h"
#include "SLFuelManager.h"
#include "SLGridPathFinder.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLScoutManager.h"
#include "SLStrategMap.h"
#include "SLStrategist.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "ValueText.h"

#include <algorithm>
#include <cmath>

namespace
{
const float FUEL_RANGE_UNLIMITED = 100000.0f;

SLFormation::RefuelOrders& formationRefuelOrders()
{
    // Built on first use. The pair is the trip to the base first and the fuelling second, and any
    // replacement passed to setRefuelOrders must keep that order, because moveTo relies on it.
    static SLFormation::RefuelOrders orders = [](SLFormation& formation, std::int32_t baseId) {
        return std::make_pair(std::unique_ptr<SLFormationAction>(std::make_unique<GoToBaseAction>(&formation, baseId)),
                              std::unique_ptr<SLFormationAction>(std::make_unique<FuellingOnBaseAction>(&formation)));
    };
    return orders;
}

SLStrategist* moveOwnerStrategist(std::uint8_t playerId)
{
    SLPlayer* player = theSLMainAI != nullptr ? theSLMainAI->getPlayer(playerId) : nullptr;
    return player != nullptr ? &player->getArmedForces() : nullptr;
}

// From the start through the centre of every cell between, to the goal;
// the search gives its cells goal first.
void buildPathRoute(SLRoute& route, const Ogre::Vector2& from, const Ogre::Vector2& to,
                    const std::vector<SLGridCell>& cells)
{
    route.clear();
    route.addPoint(from);
    // The first and last cells are left out because the exact start and goal stand for them. With
    // four cells the loop adds cells[2], then cells[1]; with two or fewer it adds none, and the
    // size test keeps the unsigned subtraction from wrapping round.
    for (std::size_t index = cells.size() > 1 ? cells.size() - 2 : 0; index >= 1; --index)
        route.addPoint(theSLStrategMap->gridCellToMap(cells[index]));
    route.addPoint(to);
}
}

// Gives back the orders that were in force, so a caller can restore them later. An empty function
// is accepted: makeRefuelOrders then returns two null orders and moveTo refuses the trip.
SLFormation::RefuelOrders SLFormation::setRefuelOrders(RefuelOrders orders)
{
    RefuelOrders previous = std::move(formationRefuelOrders());
    formationRefuelOrders() = std::move(orders);
    return previous;
}

std::pair<std::unique_ptr<SLFormationAction>, std::unique_ptr<SLFormationAction>>
SLFormation::makeRefuelOrders(SLFormation& formation, std::int32_t baseId)
{
    const RefuelOrders& makeOrders = formationRefuelOrders();
    if (!makeOrders)
        return {};
    return makeOrders(formation, baseId);
}

// With at least 1 of oil the group shares its fuel, so the range is total fuel plus oil over total
// consumption, times speed: 500 oil, 300 fuel, consumption 4 and speed 10 give 2000. With less
// oil, the unit that runs dry first sets the range. The result is multiplied by the map scale, to
// compare with distances between map positions.
float SLFormation::getFuelRange() const
{
    const float speed = mSpeed;
    // Written as a negation so that a NaN speed also ends here with no range.
    if (!(speed > 0.0f))
        return 0.0f;
    float fuel = 0.0f;
    float consumption = 0.0f;
    float driest = FUEL_RANGE_UNLIMITED;
    for (std::int32_t id : mAllUnitsId)
    {
        const SharedRef<SLUnit> unit = theSLUnitManager ? theSLUnitManager->getUnit(id) : SharedRef<SLUnit>();
        // Carried airplanes ride on their carriers' fuel.
        if (!unit || (unit->isAirplane() && mKind == FK_CARRIER_GROUP))
            continue;
        fuel += unit->getFuel();
        consumption += unit->getFuelConsumption();
        // A unit that cannot move or burns nothing sets no limit.
        if (unit->getSpeed() > 0.0f && unit->getFuelConsumption() > 0.0f)
        {
            // Consumption follows the cube of speed. A unit with top speed 20 in a group moving at
            // 10 has pace 0.125, so with 100 fuel and consumption 2 it reaches 10 * 100 / 0.25 =
            // 4000.
            const float pace = std::pow(speed / unit->getSpeed(), 3.0f);
            driest = std::min(driest, speed * unit->getFuel() / (pace * unit->getFuelConsumption()));
        }
    }
    const float oil = mFuelManager->getOilTotal();
    float range = driest;
    if (oil >= 1.0f)
        range = consumption > 0.0f ? (oil + fuel) / consumption * speed : FUEL_RANGE_UNLIMITED;
    const float scale = theSLStrategMap != nullptr ? theSLStrategMap->getScale() : 1.0f;
    return scale * range;
}

bool SLFormation::needsFuelStopFor(const Ogre::Vector2& point) const
{
    Ogre::Vector2 from;
    getPosition(from.x, from.y);
    // The straight line is the shortest a route can be, so true rules out a direct trip, while
    // false still leaves moveTo to check the real route.
    return from.distance(point) > getFuelRange();
}

bool SLFormation::moveTo(float x, float y, bool onlyTest)
{
    if (mBaseId != -1 && mProblems != 0)
        return false;
    const float range = getFuelRange();
    Ogre::Vector2 from;
    getPosition(from.x, from.y);
    const Ogre::Vector2 to(x, y);
    if (needsFuelStopFor(to))
    {
        SLStrategist* strategist = moveOwnerStrategist(mPlayerId);
        const std::int32_t base = strategist != nullptr ? strategist->findRefuelBase(*this, range, from, to) : -1;
        // The base the formation already lies in is no stop on the way, so it counts as finding
        // none.
        if (base == -1 || base == mBaseId)
            return false;
        // A test must leave the formation as it was.
        if (onlyTest)
            return true;
        auto orders = makeRefuelOrders(*this, base);
        if (!orders.first || !orders.second)
        {
            logWarning("SLFormation::moveTo", "formation " + formatInt(mId) + " cannot be sent to base "
                                                  + formatInt(base) + " for fuel");
            return false;
        }
        // Both orders were checked above, so one is never queued without the other. True from this
        // branch means that a refuelling stop was ordered; no route to the requested point has
        // been set.
        addAction(std::move(orders.second), true);
        addAction(std::move(orders.first), true);
        return true;
    }
    std::vector<SLGridCell> cells;
    if (!findPathCells(from, to, cells))
        return false;
    if (onlyTest)
    {
        SLRoute trial;
        buildPathRoute(trial, from, to, cells);
        return trial.getLength() <= range;
    }
    mRoute.clearLines();
    buildPathRoute(mRoute, from, to, cells);
    // The path through the cells can be longer than the straight line tested earlier. A route that
    // is too long is emptied again before mTask or the base are touched.
    if (mRoute.getLength() > range)
    {
        mRoute.clear();
        return false;
    }
    mTask = FT_MARCH;
    // leaveBase updates the course itself, once the formation has left.
    if (mBaseId == -1)
        updateCourse();
    else
        leaveBase();
    if (mSelected)
        showRoute();
    return true;
}

bool SLFormation::leaveBase()
{
    if (mBaseId == -1)
        return false;
    // Done while mBaseId still names the base, since the call is given no base of its own.
    supplyFromBase();
    SLBase* base = theSLBaseManager != nullptr ? theSLBaseManager->getBase(mBaseId) : nullptr;
    if (base != nullptr)
        base->removeFormation(mId);
    mBaseId = -1;
    const bool local = theSLMainAI != nullptr && theSLMainAI->getMyPlayerId() == mPlayerId;
    if (local || mIsVisibleForEnemy != 0)
        show();
    if (base != nullptr)
    {
        setPosition(base->getPosition().x, base->getPosition().y);
        // The qualified call runs SLFish's own setPosition, not an override in SLFormationFish.
        if (SLFormationFish* fish = getFish())
            fish->SLFish::setPosition(base->getPosition());
    }
    updateCourse();
    // Ends what was started in the base, such as the rest and training from updateOnBase, and
    // blanks the units' status with it.
    clearParallelActions();
    setUnitsStatus("", false);
    return true;
}

void SLFormation::setRanges(float visualRange, float radarRange)
{
    if (theSLStrategMap != nullptr)
        mSightRadius = theSLStrategMap->getScale() * std::max(visualRange, radarRange);
    mVisualRange = visualRange;
    mRadarRange = radarRange;
    if (theSLFishManager != nullptr)
        if (SLFormationFish* fish = getFish())
            fish->setVisibleRange(mSightRadius);
}

void SLFormation::releaseScouts()
{
    // In a base the scouts are held by the base's scout manager, so only this formation's are
    // removed there.
    if (mBaseId != -1)
    {
        if (SLBase* base = theSLBaseManager != nullptr ? theSLBaseManager->getBase(mBaseId) : nullptr)
            base->getScoutManager().removeScouts(*this);
        return;
    }
    mScoutManager->clearScouts();
    if (SLFormationFish* fish = getFish())
        fish->setVisibleRange(mSightRadius);
}

TrackedObject& SLFormation::getEnemies() const
{
    return mEnemyFinder->getFound();
}
