#pragma once

#include "Attribute.h"
#include "StringTable.h"
#include "TextConvert.h"

#include <set>
#include <string>

// Process-wide texts and helpers of the tactical level.  Main thread only.

// The texts of "res://TacticLevel.st", read on the first lookup that finds
// the table empty (merged over every archive's copy).
extern StringTable gTacticLevelText;
// Script-engine libraries that a battle save leaves out; see findLuaLibraryNames.
extern std::set<std::string> gLuaLibraryNames;
extern std::string gIndicatorElementName;

// The text of the key; the key itself when the table has no text for it or
// an empty one.
StringW getTacticLevelText(const std::string& key);
bool hasText(const std::string& key);

// Whether the overlay "TL/MissionInfo" exists and is shown.
bool isMissionInfoVisible();
void hideLoadingScreenIfShown();

// The attribute's value as wide text; `defaultValue` for a null reference.
StringW getWideStringValue(const AttributeRef& attribute, const StringW& defaultValue);
// Fills gLuaLibraryNames once.
void findLuaLibraryNames();
// The value as a default-formatted stream writes it ("0.5", "1e+06").
StringW floatToWideText(float value);
std::string doubleToText(double value);
