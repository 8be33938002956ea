#pragma once

#include "Attribute.h"

#include <string>
#include <vector>

// The configuration tree: the player's saved settings, or the installation's
// defaults when there are none.  Null (with the caller reporting it) when
// neither file gives an object tree.
AttributeRef loadConfiguration(const std::string& currentPath = "../config/currentcfg.xgz",
                               const std::string& defaultPath = "../config/gamecfg.xml");

// One resource location of an active mod.
struct ModLocation
{
    std::string name;
    std::string type;   // an engine archive type
    std::string path;
};

// The active mods of the mod list, in the name order of their entries.  An
// unreadable list gives none; an entry without a usable "Active", "Type" or
// "Path" is logged and left out.
std::vector<ModLocation> readActiveMods(const std::string& modListPath = "../config/modscfg.xml");
