#pragma once

// What a saved battle must hold before the running battle is given up for
// it: a load menu asks first, so that a damaged or foreign file is refused
// while the player still has the battle on screen.

#include "Attribute.h"

#include <functional>
#include <string>

struct TLSavedBattleCheck
{
    static constexpr const char* SAVE_ROOT = "Quillmar";
    static constexpr const char* SECTION = "TacticLevelModule";

    // Whether the game has a map of this name.
    std::function<bool(const std::string&)> isMap;
    // Whether a file holds the unit template of this name.
    std::function<bool(const std::string&)> hasTemplate;

    // The battle section of a save file; null, with the file and its first
    // fault in `reason`, for a file that cannot be read as a data tree, one
    // without "Quillmar"."TacticLevelModule", or one `check` refuses.
    AttributeRef read(const std::string& path, std::string& reason) const;
    // False, with the first fault in `reason`, for a section that is no
    // object, names no map, or holds under "UnitManager"."Units" a unit that
    // is no object or whose "Template" no file holds.
    bool check(const AttributeRef& section, std::string& reason) const;
};
