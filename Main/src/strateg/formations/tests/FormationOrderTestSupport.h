#pragma once

// The orders' world: the small map with its two zones, both players, a base
// manager, and ships that reach 256 map units on their fuel (Transport:
// speed 10, 100 fuel, 2 an hour, at the map scale 0.512).

#include "GoToPointAction.h"
#include "SLCargoTestSupport.h"
#include "SLFormationAction.h"
#include "SLZone.h"
#include "SLZoneManager.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// An order that only has a name and the base it was made for.
class StandInOrder : public SLFormationAction
{
public:
    explicit StandInOrder(std::string name, std::int32_t baseId = -1) : mName(std::move(name)), mBaseId(baseId) {}
    int execute(unsigned int) override { return KEEP_GOING; }
    std::string getName() const override { return mName; }
    std::int32_t getBaseId() const { return mBaseId; }

private:
    std::string mName;
    std::int32_t mBaseId;
};

// Refuelling orders that name their base, installed for as long as it
// lives.
struct StandInRefuelOrders
{
    StandInRefuelOrders()
    {
        previous = SLFormation::setRefuelOrders([](SLFormation&, std::int32_t base) {
            return std::make_pair(std::unique_ptr<SLFormationAction>(new StandInOrder("GoToBase", base)),
                                  std::unique_ptr<SLFormationAction>(new StandInOrder("FuellingOnBase")));
        });
    }
    ~StandInRefuelOrders() { SLFormation::setRefuelOrders(previous); }
    StandInRefuelOrders(const StandInRefuelOrders&) = delete;
    StandInRefuelOrders& operator=(const StandInRefuelOrders&) = delete;
    SLFormation::RefuelOrders previous;
};

struct OrderWorld : CargoWorld
{
    // The base of zone `zoneId` (0 or 1) at about the point, owned by
    // `owner` through the zone, so that it counts among the owner's bases.
    SLBase& zoneBase(std::int32_t zoneId, const std::string& name, float x, float y, std::uint8_t owner = 0)
    {
        float longitude = 0.0f;
        float latitude = 0.0f;
        map->mapToGeo(Ogre::Vector2(x, y), longitude, latitude);
        const ObjectAttributeRef config = getChildObject(node("Bases"), name, true);
        writeChildValue<FloatAttribute>(config, "Longitude", longitude);
        writeChildValue<FloatAttribute>(config, "Latitude", latitude);
        const std::shared_ptr<SLZone> zone = zones->getZone(zoneId);
        writeChildValue<StringAttribute>(zone->getConfig(), "Base", name);
        zone->createBaseFromConfig();
        SLBase& made = *bases->getBase(zone->getBaseId());
        made.setOwner(owner);
        ai->getPlayer(owner)->addZone(zoneId);
        return made;
    }
    // A root of `owner` at the point with one fuelled unit of each model.
    SLFormation& ships(float x, float y, std::uint8_t owner = 0, std::vector<std::string> models = {"Ships.Transport"})
    {
        SLFormation& made = transporter(x, y, std::move(models), owner);
        made.setTransporter(false);
        return made;
    }
    static std::vector<std::string> names(const SLFormation& formation)
    {
        std::vector<std::string> found;
        for (const SLFormationAction* action : formation.getActions())
            found.push_back(action->getName());
        return found;
    }
    // The goal of the queued action at `index`; (-1, -1) for none.
    static Ogre::Vector2 goal(const SLFormation& formation, std::size_t index)
    {
        Ogre::Vector2 point(-1.0f, -1.0f);
        const std::vector<SLFormationAction*> actions = formation.getActions();
        if (index < actions.size())
            actions[index]->getGoalPosition(point);
        return point;
    }
    // The last point of the formation's movement route; (-1, -1) for none.
    static Ogre::Vector2 routeEnd(SLFormation& formation)
    {
        const std::vector<Ogre::Vector2>& points = formation.getRoute().getPoints();
        return points.empty() ? Ogre::Vector2(-1.0f, -1.0f) : points.back();
    }
};
