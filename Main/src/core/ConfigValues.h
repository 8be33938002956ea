#pragma once

#include "Attribute.h"

#include <cstdint>
#include <string>

// The configuration idiom of the whole game: the value at a key, or this
// default.  The readers do not convert: a key read with getIntValue must be an
// integer attribute.  A key of another type is a data fault: logged, and the
// default is used.

// The attribute at a dotted path below `config` ("Loader.Media.SoundFX"), the
// stored attribute itself, or the null reference.  Never creates.
const AttributeRef& findConfigValue(const AttributeRef& config, const std::string& path);

std::string getStringValue(const AttributeRef& attribute, const std::string& defaultValue);
std::int32_t getIntValue(const AttributeRef& attribute, std::int32_t defaultValue);
double getFloatValue(const AttributeRef& attribute, double defaultValue);
bool getBoolValue(const AttributeRef& attribute, bool defaultValue);
// A switch that configurations write either way: a boolean, or an integer
// where 0 is off.
bool getSwitchValue(const AttributeRef& attribute, bool defaultValue);
