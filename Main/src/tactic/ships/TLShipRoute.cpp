// The ship's destinations and patrol route, submarine depth, wakes and
// stopping.

#include "AICShipStop.h"
#include "AIOExecuteCommands.h"
#include "AIOrdersQueue.h"
#include "OgreExt/Math.h"
#include "TLAIPathManager.h"
#include "TLShip.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitSceneComponent.h"

#include <OgreParticleSystem.h>
#include <OgreSceneNode.h>

#include <cmath>

// The flag of the latest call decides for the whole route whether it repeats. Points are added
// behind those already there, and the place reached on the route is kept.
void TLShip::pathPointAdd(const Ogre::Vector3& point, bool cyclic)
{
    ConcretePathPoints.push_back(point);
    ConcretePathPointsCicled = cyclic;
    WaitCount = 0;
    IsNotMoving = false;
}

// The index has to go back together with the list, or a new route would begin partway along.
void TLShip::pathPointClear()
{
    ConcretePathPoints.clear();
    ConcretePathPointsCurPoint = 0;
}

// Patrol points come before the ordered destination: GlobalTargetPos is looked at only when no
// patrol point is left.
void TLShip::takeNextTarget()
{
    if (!ConcretePathPoints.empty())
    {
        // The index names the next point to take, so it equals the size once the last one has been
        // handed out. With three points, 3 goes back to 0 on a repeating route and otherwise
        // clears it.
        if (ConcretePathPointsCurPoint >= static_cast<std::int32_t>(ConcretePathPoints.size()))
        {
            if (ConcretePathPointsCicled)
                ConcretePathPointsCurPoint = 0;
            else
                pathPointClear();
        }
        // Asked again because a finished route may just have been cleared above; the ship then
        // goes on to its ordered destination.
        if (!ConcretePathPoints.empty())
        {
            CurTargetPoints.assign(1, ConcretePathPoints[static_cast<std::size_t>(ConcretePathPointsCurPoint)]);
            ++ConcretePathPointsCurPoint;
            WaitCount = 0;
            IsNotMoving = false;
            return;
        }
    }
    if (GlobalTargetPos.empty())
    {
        if (RemoveByReachTarget && mayRemoveAtLastDestination())
            setFlags(UF_REMOVE);
        // Nothing left to sail to: the ship comes to rest.
        stop(1, (Flags & UF_TURN_IN_PLACE) != 0 ? 1 : 0);
        resetFlags(UF_TURN_IN_PLACE);
        return;
    }
    CurTargetPoints.clear();
    const Ogre::Vector3 destination = GlobalTargetPos.front();
    // A ship turning in place needs no way planned, and without a path manager none can be. Both
    // take the destination as a single straight leg.
    if ((Flags & UF_TURN_IN_PLACE) != 0 || theTLAIPathManager == nullptr)
        CurTargetPoints.push_back(destination);
    else
    {
        TLAIPathManager::Route route;
        theTLAIPathManager->getPath(this, {BasePos.x, BasePos.z}, {destination.x, destination.z}, route);
        if (route.empty())
        {
            // No way now; another ship or the way round may free one later.
            WaitCount = 30;
            // The destination is still in GlobalTargetPos, so a later call can plan the way to it
            // again.
            return;
        }
        for (const TLAIPathManager::RoutePoint& point : route)
            CurTargetPoints.emplace_back(static_cast<float>(point.x), 0.0f, static_cast<float>(point.z));
        const std::size_t n = CurTargetPoints.size();
        // A last leg under 50 is dropped and the ship ends at the point before it: a way ending at
        // 1000 and then 1030 along a line stops at 1000. A way of one point is left whole.
        if (n >= 2 && CurTargetPoints[n - 1].distance(CurTargetPoints[n - 2]) < 50.0f)
            CurTargetPoints.pop_back();
    }
    // Given up only now that a way exists; from here on CurTargetPoints holds the destination.
    GlobalTargetPos.erase(GlobalTargetPos.begin());
    WaitCount = 0;
    IsNotMoving = false;
}

// In a network battle a ship its owner has selected is not marked for removal. Without a network
// client nothing holds it back.
bool TLShip::mayRemoveAtLastDestination() const
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr || !host->hasNetClient() || theTLUnitManager == nullptr)
        return true;
    // The owner's selection, not this machine's player's: every machine
    // holds the same selections, so every machine removes the ship alike.
    return theTLUnitManager->getSelection(getPlayerId()).find(getNameRef()).get() != this;
}

// A player's order stands against orders with byUser 0 until IsUserTarget is cleared, as an
// immediate stop does. Since a user order resets UF_RETREATING, retreat() sets that flag only
// after calling this.
void TLShip::moveTo(double x, double y, double z, std::int32_t keepTarget, std::int32_t byUser)
{
    if ((IsUserTarget && byUser == 0) || IsGround)
        return;
    if (FoolCannotMove && byUser == 0)
        return;
    // A player's own order calls a retreat off.
    if (byUser != 0)
        resetFlags(UF_RETREATING);
    // A new order's line grows again from the ship.
    TLUnit::moveTo(x, y, z, keepTarget, byUser);
    const Ogre::Vector3 point(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    setGlobalTarget(point, keepTarget != 0, byUser != 0);
}

void TLShip::setGlobalTarget(const Ogre::Vector3& point, bool keepTarget, bool byUser)
{
    if ((IsUserTarget && !byUser) || IsGround)
        return;
    // A position of exactly zero is taken as not yet set. The node is updated first, so that the
    // position is read from a current transform.
    if (BasePos == Ogre::Vector3::ZERO && mRootUnitNode != nullptr)
    {
        mRootUnitNode->_update(true, false);
        BasePos = getPosition();
    }
    IsUserTarget = byUser;
    if (byUser && Target != nullptr && !keepTarget)
        setTargetUnit(nullptr);
    if ((Flags & UF_TURN_IN_PLACE) == 0)
    {
        // Small corrections would make the ship plan and turn for nothing.
        const Ogre::Vector3 from = hasRoute() ? getFinalTargetPoint() : BasePos;
        // Measured from the end of the present route, or from the ship when it has none. A point
        // 25 away from there is ignored and one 31 away is taken; squared lengths save the root.
        if (point.squaredDistance(from) <= 30.0f * 30.0f)
            return;
    }
    GlobalTargetPos.assign(1, point);
    takeNextTarget();
}

// The planned points come first because takeNextTarget has already removed their destination from
// GlobalTargetPos.
Ogre::Vector3 TLShip::getFinalTargetPoint() const
{
    if (!CurTargetPoints.empty())
        return CurTargetPoints.back();
    if (!GlobalTargetPos.empty())
        return GlobalTargetPos.front();
    return getPosition();
}

// Gives the first part of the way ahead, starting at the ship. Pass an empty list: a share below 1
// adds its points to the list, while a full share replaces what is there.
bool TLShip::getRouteSection(std::vector<Ogre::Vector3>& list, float share) const
{
    if (CurTargetPoints.empty())
        return false;
    std::vector<Ogre::Vector3> line;
    line.reserve(CurTargetPoints.size() + 1);
    line.push_back(getPosition());
    line.insert(line.end(), CurTargetPoints.begin(), CurTargetPoints.end());
    if (share >= 1.0f)
    {
        list = line;
        return true;
    }
    float length = 0.0f;
    for (std::size_t i = 1; i < line.size(); ++i)
        length += line[i].distance(line[i - 1]);
    // With legs of 100 and 200 and a share of 0.5, 150 is wanted. The first leg is passed whole,
    // and the remaining 50 puts the end point a quarter of the way along the second.
    const float wanted = share * length;
    list.push_back(line.front());
    float sum = 0.0f;
    for (std::size_t i = 1; i < line.size(); ++i)
    {
        const float segment = line[i].distance(line[i - 1]);
        if (sum + segment < wanted)
        {
            sum += segment;
            list.push_back(line[i]);
            continue;
        }
        const float rest = wanted - sum;
        // Two points at the same place give a segment of length 0, which must not be divided by.
        list.push_back(segment > 0.0f ? line[i - 1] + (line[i] - line[i - 1]) * (rest / segment) : line[i - 1]);
        break;
    }
    return true;
}

// The status is the index into the depth table, so each status up to SS_MAX_DEPTH needs its entry
// there. Any other status keeps the depth last ordered.
void TLShip::setSubmarineDepth(std::int32_t status)
{
    SubmarineStatus = status;
    static const float DEPTHS[] = {0.0f, -20.0f, -60.0f};
    if (status >= SS_SURFACE && status <= SS_MAX_DEPTH)
        CurrentNeededYForSubmarine = SubmarineUnderWaterY = DEPTHS[status];
    else
        SubmarineUnderWaterY = CurrentNeededYForSubmarine;
}

// CurrentNeededYForSubmarine is the depth ordered and SubmarineUnderWaterY the one steered for
// now. Keeping them apart lets a boat with an empty store come up to 0 and, once the store is full
// again, dive back to its ordered depth.
void TLShip::updateSubmarine()
{
    const TLUnitHost* host = TLUnitHost::get();
    // Without a host the bottom counts as 1000 down, deep enough for every depth in the table.
    const float ground = host != nullptr ? host->getTerrainHeight(BasePos.x, BasePos.z) : -1000.0f;
    if (heightOf() >= -0.5f)
    {
        SubmarineUnderWaterHydrogenPercent += 0.0005f;
        if (SubmarineUnderWaterHydrogenPercent >= 1.0f)
        {
            SubmarineUnderWaterHydrogenPercent = 1.0f;
            SubmarineUnderWaterY = CurrentNeededYForSubmarine;
        }
    }
    else
    {
        // An empty store fills in about 2000 calls at the surface. A full one lasts about 20000
        // calls below, or ten times as long with a snorkel.
        SubmarineUnderWaterHydrogenPercent -= IsSnorkel ? 0.000005f : 0.00005f;
        if (SubmarineUnderWaterHydrogenPercent <= 0.0f)
        {
            SubmarineUnderWaterHydrogenPercent = 0.0f;
            SubmarineUnderWaterY = 0.0f;
        }
    }
    if (ground < CurrentNeededYForSubmarine)
    {
        // The tolerance is wider than both steps below, 0.02 down and 0.05 up, so the boat settles
        // on the depth and does not swing about it.
        if (std::fabs(BasePos.y - SubmarineUnderWaterY) <= 0.1f)
        {
            BasePos.y = SubmarineUnderWaterY;
            // The panel shows the depth; only the picture changes, so the
            // draw comes from the table peers do not share.
            if (theTLUnitManager != nullptr && host != nullptr)
            {
                const TLUnitSelection& selection = theTLUnitManager->getSelection(host->getMyPlayerNum());
                if (selection.size() == 1 && selection.find(getNameRef()).get() == this &&
                    OgreExt::Math::UnitRandomNoNet() < 0.2f)
                    theTLUnitManager->onSelectionChanged();
            }
        }
        else if (BasePos.y > SubmarineUnderWaterY)
            BasePos.y -= 0.02f;
        else
        {
            // Only rising is checked for ships in the way; a blocked boat keeps its depth and
            // tries again on the next call.
            bool blocked = false;
            if (theTLUnitManager != nullptr)
            {
                std::vector<TLShip*> near;
                getUnitsNear(NEIGHBOUR_RANGE, near, false, true);
                for (TLShip* other : near)
                    if (theTLUnitManager->areUnitsIntersecting(this, *other, 10.0f, Ogre::Vector3::ZERO, false))
                        blocked = true;
            }
            if (!blocked)
                BasePos.y += 0.05f;
        }
    }
    else
    {
        // The bottom is too high for the ordered depth, so the dive is called off for good, not
        // just put off. The height itself is left alone here; later calls raise the boat.
        SubmarineStatus = SS_SURFACE;
        CurrentNeededYForSubmarine = 0.0f;
        SubmarineUnderWaterY = 0.0f;
    }
    if (heightOf() < -0.1f)
    {
        disableForwardTrail();
        disableBackTrail();
    }
    else
    {
        enableForwardTrail();
        enableBackTrail();
    }
}

void TLShip::setWake(bool& flag, std::vector<Ogre::ParticleSystem*>& systems, bool& gathered, const char* component,
                     bool on)
{
    // The trails are asked for on every submarine update, so an unchanged state has to cost
    // nothing.
    if (flag == on)
        return;
    flag = on;
    if (!gathered)
    {
        // Set before the search, so a ship without this component is not searched again.
        gathered = true;
        if (auto* scene = dynamic_cast<TLUnitSceneComponent*>(getComponent(component)))
            systems = scene->getParticleSystemsByPrefix(std::string());
    }
    for (Ogre::ParticleSystem* system : systems)
        system->setEmitting(on);
}

void TLShip::enableForwardTrail() { setWake(ForwardTrailOn, mForwardTrail, mForwardTrailGathered, "Forwardtrail", true); }

void TLShip::disableForwardTrail()
{
    setWake(ForwardTrailOn, mForwardTrail, mForwardTrailGathered, "Forwardtrail", false);
}

void TLShip::enableBackTrail() { setWake(BackTrailOn, mBackTrail, mBackTrailGathered, "Backtrail", true); }

void TLShip::disableBackTrail() { setWake(BackTrailOn, mBackTrail, mBackTrailGathered, "Backtrail", false); }

// An immediate stop drops the way at once and frees the ship for orders not given by the player.
// Otherwise the stop becomes an order in the queue, and the present way is not touched here.
// Neither clears the patrol points.
void TLShip::stop(std::int32_t keepTarget, std::int32_t immediately)
{
    (void)keepTarget;
    resetFlags(UF_TURN_IN_PLACE);
    if (immediately != 0)
    {
        CurTargetPoints.clear();
        GlobalTargetPos.clear();
        IsNotMoving = true;
        IsNowCombatManeur = false;
        IsUserTarget = false;
        return;
    }
    // A stop already in hand is left to run; repeated calls would otherwise start it afresh each
    // time.
    if (OrdersQueue == nullptr || OrdersQueue->getDescription() == "AIOExecuteCommands.AICShipStop")
        return;
    OrdersQueue->clear(false);
    auto* order = new AIOExecuteCommands();
    order->addCommand(new AICShipStop());
    OrdersQueue->addOrder(order, false);
}
