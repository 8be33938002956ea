/*
 * Serves resources from a map of names to bytes. The destructor clears the provider instead of
 * restoring an earlier one, so lifetimes must not overlap.
 */
#pragma once

#include "ResourceProvider.h"

#include <map>
#include <string>
#include <vector>

// Trees out of a map, as the archives would give them; installed while it
// lives.
class MapResources : public ResourceProvider
{
public:
    MapResources() { setResourceProvider(this); }
    ~MapResources() override { setResourceProvider(nullptr); }
    bool readResource(const std::string& name, std::string& bytes) override
    {
        const auto found = files.find(name);
        // An unknown name leaves bytes untouched.
        if (found == files.end())
            return false;
        bytes = found->second;
        return true;
    }
    std::vector<std::string> readAllCopies(const std::string& name) override
    {
        std::string bytes;
        // A name has one copy at most; an unknown one gives an empty list.
        return readResource(name, bytes) ? std::vector<std::string>{bytes} : std::vector<std::string>();
    }
    std::map<std::string, std::string> files;
};
