#pragma once

#include "ObjectAttribute.h"

#include <string>

// Reading and writing the configuration keys that the tool's pages show.  The
// tool never creates, removes or retypes a key: a key that is missing, or that
// the file holds in another type, is left as it is and reported by the result,
// so the control keeps what it shows and nothing is written for it.

// "TLevel" (a child of the root) or "Loader.Media" (a dotted path).  Null when
// the root is null, the section is missing or is not an object.
ObjectAttributeRef findConfigSection(const ObjectAttributeRef& root, const std::string& section);

bool readConfigBool(const ObjectAttributeRef& section, const std::string& key, bool& value);
bool readConfigInt(const ObjectAttributeRef& section, const std::string& key, int& value);
bool readConfigFloat(const ObjectAttributeRef& section, const std::string& key, double& value);
bool readConfigString(const ObjectAttributeRef& section, const std::string& key, std::string& value);
bool hasConfigKey(const ObjectAttributeRef& section, const std::string& key);

// False, and nothing changes, when the key is missing or of another type.
bool writeConfigBool(const ObjectAttributeRef& section, const std::string& key, bool value);
bool writeConfigInt(const ObjectAttributeRef& section, const std::string& key, int value);
bool writeConfigFloat(const ObjectAttributeRef& section, const std::string& key, double value);
bool writeConfigString(const ObjectAttributeRef& section, const std::string& key, const std::string& value);

// A float shown on a slider of `stepsPerUnit` positions per unit.  The position
// is rounded to the nearest step, not truncated: 0.57 × 10000 is 5699.99… in
// binary, and truncation would write back 0.5699 from an untouched page.
// Non-finite values give 0 (the slider then clamps to its range).
int sliderPositionFromValue(double value, double stepsPerUnit);
// The value of a position: position / stepsPerUnit, the double nearest to the
// decimal step, so 5000 on a 10000-step slider is exactly 0.5.
double sliderValueFromPosition(int position, double stepsPerUnit);
