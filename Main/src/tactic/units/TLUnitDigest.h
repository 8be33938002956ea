#pragma once

#include <sstream>
#include <string>

class TLUnit;

// The unit's line of the battle digest, ended by a line break: its name,
// template, flags, player, place, health, movable sets, stores, target,
// controller and orders, floats as their exact bits.  `unit` is not
// changed, though its movable sets are asked through their save.
void writeUnitDigest(std::ostringstream& out, const std::string& name, TLUnit& unit);

// A float of the digest as its exact bits: a rounding difference is a split
// game.
void writeDigestFloat(std::ostringstream& out, float value);
