/*
 * Loads the player's configuration tree and the list of active mods through QMCC::restoreObject,
 * accepting a file only when its root is an object attribute. The configuration falls back from
 * the saved file to the defaults, while a bad mod list or entry just shortens the result. No state
 * is kept between calls.
 */
#include "ConfigFiles.h"

#include "ConfigValues.h"
#include "Log.h"
#include "ObjectAttribute.h"
#include "QMCC.h"

#include <filesystem>
#include <system_error>

namespace
{
AttributeRef loadObjectTree(const std::string& path)
{
    AttributeRef tree = QMCC::restoreObject(path);
    // A null tree passes through without this warning; only a tree of another type is reported and
    // turned into null.
    if (tree && tree->typeCode() != ATTR_OBJECT)
    {
        logWarning("loadConfiguration", "'" + path + "' holds no object tree");
        return AttributeRef();
    }
    return tree;
}
}

AttributeRef loadConfiguration(const std::string& currentPath, const std::string& defaultPath)
{
    // A player who never saved an option has no current configuration: that
    // is the ordinary first start, not worth a warning.
    std::error_code error;
    // The error_code overload answers false instead of throwing, so a folder that can't be
    // examined leads to the defaults. The plain path goes to loadObjectTree even when only the .gz
    // file exists.
    const bool saved = std::filesystem::exists(currentPath, error) || std::filesystem::exists(currentPath + ".gz", error);
    AttributeRef config = saved ? loadObjectTree(currentPath) : AttributeRef();
    // Also reached when a saved file exists but gives no object tree.
    if (!config)
        config = loadObjectTree(defaultPath);
    return config;
}

std::vector<ModLocation> readActiveMods(const std::string& modListPath)
{
    std::vector<ModLocation> mods;
    const AttributeRef list = QMCC::restoreObject(modListPath);
    if (!list || list->typeCode() != ATTR_OBJECT)
        return mods;
    const auto* root = static_cast<const ObjectAttribute*>(list.get());
    for (auto entry = root->childrenBegin(); entry != root->childrenEnd(); ++entry)
    {
        const AttributeRef& mod = entry->second;
        if (!mod || mod->typeCode() != ATTR_OBJECT)
            continue;
        const auto* object = static_cast<const ObjectAttribute*>(mod.get());
        const AttributeRef& active = object->getChild("Active");
        if (!active || active->typeCode() != ATTR_BOOLEAN)
        {
            logWarning("readActiveMods", "mod '" + entry->first + "' has no boolean \"Active\"; left out");
            continue;
        }
        // Tested before Type and Path, so a switched-off mod with missing fields draws no warning.
        if (!getBoolValue(active, false))
            continue;
        ModLocation location{entry->first, getStringValue(object->getChild("Type"), ""),
                             getStringValue(object->getChild("Path"), "")};
        if (location.type.empty() || location.path.empty())
        {
            logWarning("readActiveMods", "mod '" + entry->first + "' has no \"Type\" or \"Path\"; left out");
            continue;
        }
        mods.push_back(location);
    }
    return mods;
}
