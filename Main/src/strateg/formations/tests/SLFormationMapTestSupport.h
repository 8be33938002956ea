#pragma once

// Formations on a small map: cells of 64 map units; the first two columns of
// cells are zone 0, the next two zone 1, the rest lies outside every zone.
// Given a number of zone bands instead, the whole map is cut into that many
// zones of equal width, west to east.

#include "SLFormationTestSupport.h"
#include "SLMapTestSupport.h"
#include "SLStrategMap.h"
#include "SLZone.h"
#include "SLZoneManager.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The small map above on `host`'s configuration, its files in `files`.
inline void makeSmallTestMap(SLFormationTestHost& host, MapFilesFolder& files, int zoneBands,
                             std::unique_ptr<SLStrategMap>& map, std::unique_ptr<SLZoneManager>& zones)
{
    for (const auto& [key, value] : std::vector<std::pair<const char*, int>>{
             {"Width", 4096}, {"Height", 2560}, {"GeoWidth", 8000}, {"GeoHeight", 5000},
             {"PassMapWidth", 64}, {"PassMapHeight", 40}})
        host.setInt(std::string("StrategLevel.StrategMap.") + key, value);
    for (const auto& [key, value] : std::vector<std::pair<const char*, float>>{
             {"left", 100.0f}, {"top", 60.0f}, {"right", -120.0f}, {"bottom", -20.0f}})
        host.setFloat(std::string("StrategLevel.StrategMap.GeographicBounds.") + key, value);
    std::vector<std::uint8_t> cells(64 * 40, 255);
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < (zoneBands > 0 ? 64 : 4); ++column)
            cells[std::size_t(row * 64 + column)] =
                std::uint8_t(zoneBands > 0 ? column * zoneBands / 64 : column / 2);
    files.writeMap("StrategPassMap.map", mapGridFile(64, 40, std::vector<std::uint8_t>(64 * 40, 0)));
    files.writeMap("ZonesMap.map", mapGridFile(64, 40, cells));
    map = std::make_unique<SLStrategMap>(nullptr, nullptr);
    const ObjectAttributeRef config = makeObjectAttribute("Zones_test");
    for (int zone = 1; zone <= std::max(zoneBands, 2); ++zone)
        writeChildValue<StringAttribute>(getChildObject(config, "Zone" + std::to_string(zone), true), "Name",
                                         "IDS_Zone" + std::to_string(zone));
    zones = std::make_unique<SLZoneManager>(config, ObjectAttributeRef());
}

struct SLFormationMapWorld : SLFormationTestWorld
{
    explicit SLFormationMapWorld(const std::string& paramsXml = SL_FORMATION_TEST_PARAMS, int zoneBands = 0)
        : SLFormationTestWorld(paramsXml)
    {
        makeSmallTestMap(host, files, zoneBands, map, zones);
    }
    ~SLFormationMapWorld()
    {
        formations.reset();
        zones.reset();
        map.reset();
    }

    // A formation of `player` standing at (x, y), in its zone's set.
    SLFormation& placed(float x, float y, std::uint8_t player = 0, const std::string& type = "Division_usa")
    {
        SLFormation& made = formation(type);
        made.setOwner(player);
        made.setPosition(x, y);
        made.updateZone();
        return made;
    }
    // Map units walked in one minute at `distance`.
    float speedFor(float distance) const { return distance * 60.0f / map->getScale(); }

    MapFilesFolder files;
    std::unique_ptr<SLStrategMap> map;
    std::unique_ptr<SLZoneManager> zones;
};
