#pragma once

#include "ObjectAttribute.h"

#include <cstdint>
#include <string>

// The records of the units of a battle the campaign handed over: under the
// battle-info tree, "Formations"."Player_<n>" holds each player's formations;
// a formation lists its units under "Units" (nodes named like the tactical
// units) and its nested formations under "Formations".  A loaded unit finds
// its record again by name here.  Main thread only.

// The unit node of that exact name in the formation or, depth first, in its
// nested formations (a formation's own units before those of the nested
// ones, each level in name order); empty when none.
ObjectAttributeRef findUnitRecord(const ObjectAttributeRef& formation, const std::string& name);

// The same search over every formation of the player in the battle-info tree
// (TLUnitHost::getInterModuleData); empty without that tree.
ObjectAttributeRef findUnitRecordOfPlayer(std::int32_t player, const std::string& name);
