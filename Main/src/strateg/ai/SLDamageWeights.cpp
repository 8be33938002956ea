/*
 * Sums, for a target type that is present, hit chance times attackers over targets, then divides
 * by the number of targets of all types counted. With 10 attackers at chance 0.5 against 5 targets
 * of a single type, the weight is 10 * 0.5 / 5 = 1, then 1 / 5 = 0.2.
 */
#include "SLDamageWeights.h"

#include "AttributePath.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "TreeValues.h"

#include <string>

namespace
{
float damageProbability(const ObjectAttributeRef& table, std::size_t attacker, std::size_t target)
{
    const ObjectAttributeRef row = getChildObject(table, std::to_string(attacker), false);
    return getFloatAttribute(row, std::to_string(target), 0.0f);
}
}

void computeDamageWeights(std::vector<float>& weights, const std::vector<std::int32_t>& attackers,
                          const std::vector<std::int32_t>& targets)
{
    const std::size_t types = attackers.size();
    weights.assign(types, 0.0f);
    const ObjectAttributeRef table = getChildObject(SLLevelHost::get()->getGameParams(), "DamageProbability", false);
    float total = 0.0f;
    for (std::size_t target = 0; target < types && target < targets.size(); ++target)
    {
        // An absent type keeps its weight of 0, and its zero count never becomes a divisor below.
        if (targets[target] == 0)
            continue;
        for (std::size_t attacker = 0; attacker < types; ++attacker)
            if (attackers[attacker] != 0)
                weights[target] += damageProbability(table, attacker, target) * static_cast<float>(attackers[attacker]) /
                                   static_cast<float>(targets[target]);
        total += static_cast<float>(targets[target]);
    }
    // Without targets the weights stay 0 instead of turning into NaN.
    if (total != 0.0f)
        for (float& weight : weights)
            weight /= total;
}
