#pragma once

// What the engine and the process hold, taken before a battle and again
// after it, so that whatever the battle left behind shows as the names
// added in between.

#include <OgreMaterialManager.h>
#include <OgreRenderSystem.h>
#include <OgreRenderTarget.h>
#include <OgreRoot.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace leftovers
{
// Every material the engine holds, by name.
inline std::set<std::string> materialNames()
{
    std::set<std::string> names;
    auto materials = Ogre::MaterialManager::getSingleton().getResourceIterator();
    while (materials.hasMoreElements())
        names.insert(materials.getNext()->getName());
    return names;
}

// Every render target of the render system, drawing or not, by name.
inline std::set<std::string> targetNames()
{
    std::set<std::string> names;
    auto targets = Ogre::Root::getSingleton().getRenderSystem()->getRenderTargetIterator();
    while (targets.hasMoreElements())
        names.insert(targets.getNext()->getName());
    return names;
}

inline bool endsIn(const std::string& name, const std::string& suffix)
{
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The render targets whose name ends in `suffix`: a render texture's
// targets are named after it, behind a prefix the engine makes up.
inline std::vector<std::string> targetsEndingIn(const std::string& suffix)
{
    std::vector<std::string> found;
    for (const std::string& name : targetNames())
        if (endsIn(name, suffix))
            found.push_back(name);
    return found;
}

// The names of `now` that `before` lacks.
inline std::vector<std::string> namesAdded(const std::set<std::string>& before, const std::set<std::string>& now)
{
    std::vector<std::string> added;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
    return added;
}

// How many threads the process runs.
inline std::size_t threadCount()
{
    std::error_code error;
    const std::filesystem::directory_iterator tasks("/proc/self/task", error);
    return error ? 0 : std::size_t(std::distance(tasks, std::filesystem::directory_iterator()));
}
} // namespace leftovers
