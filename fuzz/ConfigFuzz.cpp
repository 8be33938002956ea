// The configuration files: the input is the player's saved settings (plain
// or gzip), read as the configuration tree, every value looked up by its
// dotted path with each reader, and read again as the list of mods.

#include "ConfigFiles.h"
#include "ConfigValues.h"
#include "FuzzSupport.h"
#include "ObjectAttribute.h"

#include <string>

namespace
{
// The walk stops at a depth no real configuration nears.
const int MAX_DEPTH = 32;

void readEveryValue(const AttributeRef& config, const AttributeRef& node, const std::string& path, int depth)
{
    if (!path.empty())
    {
        const AttributeRef& found = findConfigValue(config, path);
        getStringValue(found, "");
        getIntValue(found, 0);
        getFloatValue(found, 0.0);
        getBoolValue(found, false);
    }
    if (depth >= MAX_DEPTH || !node || node->typeCode() != ATTR_OBJECT)
        return;
    const auto* object = static_cast<const ObjectAttribute*>(node.get());
    for (auto child = object->childrenBegin(); child != object->childrenEnd(); ++child)
        readEveryValue(config, child->second, path.empty() ? child->first : path + "." + child->first, depth + 1);
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = writeScratchFile("config/currentcfg.xgz", data, size);
    const AttributeRef config = loadConfiguration(file, scratchFolder() + "/config/missing.xml");
    readEveryValue(config, config, std::string(), 0);
    readActiveMods(file);
    return 0;
}
