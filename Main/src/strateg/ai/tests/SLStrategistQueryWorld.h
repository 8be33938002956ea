#pragma once

// The small map cut into four zones of 1024 units from west to east, with
// both players, bases, base sites and zone drawings made to order.

#include "SLCargoTestSupport.h"

#include "SLStrategist.h"
#include "SLZone.h"
#include "SLZoneDrawing.h"

#include <memory>
#include <string>
#include <vector>

// The map in four zones of 1024 units from west to east (or in `bands`
// equal zones).
struct QueryWorld : CargoWorld
{
    explicit QueryWorld(int bands = 4) : CargoWorld(bands) {}

    // A root formation of the player at the point, in its zone.
    SLFormation& at(float x, float y, std::uint8_t player)
    {
        SLFormation& made = placed(x, y, player);
        made.setPlayerId(player);
        return made;
    }
    // The zone's base site is a base configuration at the point.
    void siteAt(std::int32_t zoneId, float x, float y)
    {
        const std::string name = "Site" + std::to_string(zoneId);
        baseConfigAt(name, x, y);
        writeChildValue<StringAttribute>(zones->getZone(zoneId)->getConfig(), "Base", name);
    }
    // Zone drawings centred at the given x (all at y 100), by zone id.
    void drawCentres(const std::vector<float>& xs)
    {
        std::vector<std::shared_ptr<SLZoneDrawing>> drawings;
        for (std::size_t id = 0; id < xs.size(); ++id)
        {
            auto drawing = std::make_shared<SLZoneDrawing>(std::int32_t(id));
            const float x = xs[id];
            drawing->setOutline({Ogre::Vector3(x - 10, 0, 90), Ogre::Vector3(x + 10, 0, 90),
                                 Ogre::Vector3(x + 10, 0, 110), Ogre::Vector3(x - 10, 0, 110),
                                 Ogre::Vector3(x - 10, 0, 90)});
            drawings.push_back(drawing);
        }
        map->setZoneDrawings(drawings);
    }
    SLStrategist& usa() { return formationTestForces(*ai, 0); }
};
