/*
 * Supplies the world and the order nodes that the production tests share. ProductionTestWorld
 * writes its price settings into the host, then builds the players over it, and its accessors lead
 * from a player to the economist, production and stock. productionOrderNode makes the nodes to
 * queue, and productionQueueNames turns the queue back into names to compare.
 */
#pragma once

// Two players over the formations' world with the economy's price
// settings, and order nodes that the production step can fund.

#include "SLEconomist.h"
#include "SLFormationPlayersTestSupport.h"
#include "SLFormationTestSupport.h"
#include "SLHelpers.h"
#include "SLPlayer.h"
#include "SLProduction.h"
#include "SLProductionOrder.h"
#include "TreeValues.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ProductionTestWorld
{
    // The settings go in before the players are created, so that construction already finds them.
    ProductionTestWorld()
    {
        // Paying twice the price halves the time.
        world.host.setFloat("StrategLevel.Economics.K_MaxCost", 2.0);
        world.host.setFloat("StrategLevel.Economics.K_MinTime", 0.5);
        ai = makeFormationTestPlayers(world);
    }
    SLEconomist& economist(std::uint8_t player = 0) { return ai->getPlayer(player)->getEconomist(); }
    SLProduction& production(std::uint8_t player = 0) { return economist(player).getProduction(); }
    // Returns a reference into player 0's resources, so a test can set the stock and later read
    // what a step left of it.
    float& stock(const char* resource) { return economist().getResources().getResource(resource); }
    // An entry of the player's modifications table.
    ObjectAttributeRef modification(const std::string& path)
    {
        // Creates the entry when the path is absent, so a test can write below it at once; param
        // does the same in the host's parameters.
        return ObjectAttributeRef(economist().getModifications()->getOrCreateByPath(AttributePath(path), ATTR_OBJECT));
    }
    ObjectAttributeRef param(const std::string& path)
    {
        return ObjectAttributeRef(world.host.params->getOrCreateByPath(AttributePath(path), ATTR_OBJECT));
    }

    // Declared before `ai`, so the world is built first and destroyed last; the players are made
    // over it.
    SLFormationTestWorld world;
    std::unique_ptr<SLMainAI> ai;
};

// An order the step can fund: `totalCost` money over `minTime` days.
inline ObjectAttributeRef productionOrderNode(const std::string& product, float priority = 100.0f,
                                              std::int32_t quantity = 1, float totalCost = 100.0f,
                                              float minTime = 1.0f, const std::string& resources = std::string(),
                                              float progress = 0.0f)
{
    const ObjectAttributeRef order = makeObjectAttribute(product);
    writeChildValue<FloatAttribute>(order, "MinTime", minTime);
    writeChildValue<FloatAttribute>(order, "TotalCost", totalCost);
    writeChildValue<FloatAttribute>(order, "Progress", progress);
    // A list of name and amount pairs, each part closed by an underscore, such as
    // "Iron_80_Money_160_". Empty means money alone.
    writeChildValue<StringAttribute>(order, "Resources", resources);
    writeChildValue<FloatAttribute>(order, "Priority", priority);
    writeChildValue<IntegerAttribute>(order, "Quantity", quantity);
    return order;
}

inline std::vector<std::string> productionQueueNames(const SLProduction& production)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < production.getOrderCount(); ++i)
        names.push_back(production.getOrder(std::int64_t(i))->getProductName());
    return names;
}
