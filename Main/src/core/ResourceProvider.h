#pragma once

#include <string>
#include <vector>

// Reads "res://" names out of the game's resource archives.  The core library
// knows no engine: the game installs a provider over the engine's resource
// groups; without one a "res://" name is simply not found.
class ResourceProvider
{
public:
    virtual ~ResourceProvider() = default;
    // The bytes of the named resource from the last archive that holds it;
    // false when no archive does.  Never throws, never logs (callers log).
    virtual bool readResource(const std::string& name, std::string& bytes) = 0;
    // Every copy of the resource, in archive order (later copies win a merge).
    virtual std::vector<std::string> readAllCopies(const std::string& name) = 0;
};

// Not owned.
void setResourceProvider(ResourceProvider* provider);
ResourceProvider* getResourceProvider();

// "res://GUI.st" → "GUI.st"; false for a name without the prefix.
bool stripResourcePrefix(const std::string& name, std::string& resourceName);

// True when a resource name (without the prefix) stays inside the archives:
// neither absolute nor stepping up through "..", with "\" read as "/".  Names
// from data files and peers pass this before anything is read under them.
bool isResourceNameInsideArchives(const std::string& resourceName);
