#pragma once

#include <string>

class TLUnit;

// Commands and orders that follow, attack or hang under another unit hold it
// by name and look it up at each use, so that they never reach a unit the
// battle has removed.
namespace AIUnitLookup
{
// The registered unit of that name; null for an empty name or none.
TLUnit* find(const std::string& name);
// The same, but null too for a unit that is dead or has left the battle.
TLUnit* findActive(const std::string& name);
// Dead or withdrawn from the battle.
bool isOut(const TLUnit& unit);
}
