#include "PluginPins.h"

#include <dlfcn.h>

#include <fstream>

namespace
{
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The engine's own reading of the file: "PluginFolder=" once, "Plugin=" per
// library, "#" comments; a name without ".so" gets it.
std::vector<std::string> pluginPaths(const std::string& pluginsConfig)
{
    std::ifstream in(pluginsConfig);
    std::string folder = ".";
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line))
    {
        line = trimmed(line);
        const std::size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        if (key == "PluginFolder" && !value.empty())
            folder = value;
        else if (key == "Plugin" && !value.empty())
            names.push_back(value);
    }
    std::vector<std::string> paths;
    for (std::string& name : names)
    {
        if (name.size() < 3 || name.compare(name.size() - 3, 3, ".so") != 0)
            name += ".so";
        paths.push_back(folder + "/" + name);
    }
    return paths;
}
}

PluginPins::PluginPins(const std::string& pluginsConfig)
{
    // The engine's loader flags, so that the library is the same object with
    // the same symbol scope.  The libraries stay mapped to the end of the
    // process: a plug-in that failed to start cannot be told to let go of
    // what it made, and unmapping it would orphan that.
    for (const std::string& path : pluginPaths(pluginsConfig))
        if (void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_GLOBAL | RTLD_NODELETE))
            mHandles.push_back(handle);
}

PluginPins::~PluginPins()
{
    for (auto it = mHandles.rbegin(); it != mHandles.rend(); ++it)
        ::dlclose(*it);
}
