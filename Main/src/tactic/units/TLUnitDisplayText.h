#pragma once

#include "TextConvert.h"

#include <string>

class TLUnit;

// The short text the player reads for a unit in hints, the information
// panel and messages: the campaign's name of its template (else a fixed
// name of a few static defences, else the unit's own visible name), then
// ", " and its localised type when the tactical table has one.
// `useRecord` is handed to TLUnit::getVisibleName.
StringW getUnitDisplayText(const TLUnit& unit, bool useRecord);

// The tactical text id of the fixed name of a few static defences that
// campaigns never name ("pushka_01", ...; letter case ignored); null for
// any other template.
const char* getFixedNameTextId(const std::string& templateName);
