#pragma once

#include "ObjectAttribute.h"

#include <string>

// Small helpers the strategic level shares.

// The text of the child `name` of `object` whatever its type; `defaultText`
// when the object is null or has no such child.
std::string getStringAttribute(const ObjectAttributeRef& object, const std::string& name,
                               const std::string& defaultText);

// `value` truncated toward zero, plus one with the probability of its
// positive fraction: 2.25 gives 3 one time in four, −1.5 always −1.  Draws
// exactly one number from the synchronised random table, so every peer must
// call it at the same point of the game.
int randomRound(float value);

// `text`, then `fill` repeated as often as it fits whole into `width` beside
// `text` and `suffix`, then `suffix`: ("Name", "12", ".", 10) gives
// "Name....12".  An empty fill adds nothing.
std::string padString(const std::string& text, const std::string& suffix, const std::string& fill, int width);

// The number in the child `name` of `object` (a float, an integer or a
// numeric text); `defaultValue` when the object is null or has no such child.
float getFloatAttribute(const ObjectAttributeRef& object, const std::string& name, float defaultValue);
int getIntAttribute(const ObjectAttributeRef& object, const std::string& name, int defaultValue);
