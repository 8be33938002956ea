/*
 * Sets up the players from an XML resource held in memory and gives the tests short access to a
 * player's forces.
 */
#pragma once

// Two players over the formations' world: usa (0, the local player) and
// japan (1), with empty configurations.

#include "AttributePath.h"
#include "SLFormationTestSupport.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLStrategist.h"

#include <memory>

inline std::unique_ptr<SLMainAI> makeFormationTestPlayers(SLFormationTestWorld& world)
{
    world.env.provider.resources["SLPlayers.xml"] =
        "<root><object name=\"Players\"><object name=\"usa\"/><object name=\"japan\"/></object></root>";
    world.host.config->getOrCreateByPath(AttributePath("StrategLevel.PlayersConfig"), ATTR_STRING)
        ->fromString("res://SLPlayers.xml");
    // The configuration path is written before this object exists. The order of the createPlayer
    // calls fixes the indexes: USA becomes 0 and Japan 1.
    auto ai = std::make_unique<SLMainAI>();
    ai->createPlayer("USA");
    ai->createPlayer("Japan");
    ai->setMyPlayer("USA");
    return ai;
}

// The player is dereferenced unchecked, so the index must belong to a created player.
inline SLStrategist& formationTestForces(SLMainAI& ai, std::uint8_t player)
{
    return ai.getPlayer(player)->getArmedForces();
}
