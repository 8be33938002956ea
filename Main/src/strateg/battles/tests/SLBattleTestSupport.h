#pragma once

// The shipped campaign data with both players and a base manager on the
// small map of 64-unit cells, with helpers that put units of a player into
// formations.

#include "SLBaseSampleWorld.h"
#include "SLBattle.h"
#include "SLFormationMapTestSupport.h"
#include "SLFormation.h"
#include "SLUnit.h"

#include <initializer_list>
#include <stdexcept>
#include <string>

// A ship model of the shipped parameters.
inline constexpr const char* CRUISER = "Ships.SampleCruiser";

struct SLBattleWorld : SLBaseSampleWorld
{
    static constexpr std::uint8_t FIRST = 0;
    static constexpr std::uint8_t SECOND = 1;

    SLBattleWorld() { makeSmallTestMap(host, files, 0, map, zones); }
    ~SLBattleWorld()
    {
        formations.reset();
        bases.reset();
        zones.reset();
        map.reset();
    }
    SLBattleWorld(const SLBattleWorld&) = delete;
    SLBattleWorld& operator=(const SLBattleWorld&) = delete;

    // A unit of the model ("Ships.SampleCruiser") owned by the player.
    std::int32_t owned(std::uint8_t player, const std::string& model)
    {
        const std::int32_t id = unit(model);
        const SharedRef<SLUnit> made = get(id);
        // A model missing from the test world's parameters fails the test that
        // asked for it instead of bringing the whole program down.
        if (!made)
            throw std::invalid_argument("the test world has no unit model " + model);
        made->setOwner(player);
        return id;
    }
    // A formation of the player holding one unit of each model.
    SLFormation& force(std::uint8_t player, std::initializer_list<const char*> models)
    {
        SLFormation& made = formation("Division_usa");
        made.setOwner(player);
        for (const char* model : models)
            made.addUnit(owned(player, model), false);
        return made;
    }
    std::int32_t unitsCount(const SLBattle& battle, std::uint8_t player) const
    {
        const auto found = battle.UnitsCount.find(player);
        return found == battle.UnitsCount.end() ? 0 : found->second;
    }
    bool logged(const std::string& part) const { return env.log.contains(part); }
    // The guns of the type the battle recorded for the unit; -1 when the unit
    // has no entry at all.
    static std::int32_t gunCount(const SLBattle& battle, std::int32_t unitId, const std::string& gun)
    {
        const ObjectAttributeRef unit(battle.UnitsGuns->getChild(std::to_string(unitId)));
        if (!unit)
            return -1;
        const AttributeRef& count = unit->getChild(gun);
        return count ? std::stoi(count->toString()) : 0;
    }

    MapFilesFolder files;
    std::unique_ptr<SLStrategMap> map;
    std::unique_ptr<SLZoneManager> zones;
};
