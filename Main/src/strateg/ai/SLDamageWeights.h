#pragma once

#include <cstdint>
#include <vector>

// The share of damage the attackers are expected to deal to each type of the
// targets, by unit-type number, from the game parameters' hit chances of one
// type against another ("DamageProbability", attacker "." target).  Weights
// of types the targets lack are 0; the weights are divided by the targets'
// count.  `weights` gets one entry per attacker type.
void computeDamageWeights(std::vector<float>& weights, const std::vector<std::int32_t>& attackers,
                          const std::vector<std::int32_t>& targets);
