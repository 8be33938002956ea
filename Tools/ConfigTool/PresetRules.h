#pragma once

#include "ConfigPresets.h"
#include "ObjectAttribute.h"

// The quality presets applied to and recognised in a configuration tree.

// Writes the preset's value of every preset key that the tree has, in the
// table's order; missing keys and keys of another type are left alone.
void applyConfigPreset(const ObjectAttributeRef& root, ConfigPreset preset);

// Whether every key the preset is recognised by holds the preset's value
// (floats compared exactly, strings case-sensitively).  A missing key, or one
// of another type, means no match.
bool configMatchesPreset(const ObjectAttributeRef& root, ConfigPreset preset);
