#pragma once

#include <OgreDataStream.h>
#include <OgreString.h>
#include <OgreStringVector.h>

#include <vector>

// Lookups across every resource location of every resource group: the game
// finds its data by bare resource name, wherever an archive holds it.  They
// work as soon as locations are added, before any render system exists.
// Main thread only.
namespace OgreExt
{
// The resource group all game data goes into.
extern const Ogre::String COMMON_RESOURCE_GROUP;

// Adds a location to the common group (locations keep the order of the calls).
// False, with the reason in the log, when the engine refused it.
bool addCommonArchiveEx(const Ogre::String& path, const Ogre::String& type);

// The copy held by the last location that has the resource; null when none
// has it.  Never throws, never logs (callers log).
Ogre::DataStreamPtr findCommonResourceData(const Ogre::String& name);

// Every copy of the resource, one per location holding it, in location order.
std::vector<Ogre::DataStreamPtr> findCommonResourceCopies(const Ogre::String& name);

// The names in all locations that begin with `prefix` and end with `ending`
// (letter case ignored), sorted, each once.
Ogre::StringVector getAllCommonNamesLike(const Ogre::String& prefix, const Ogre::String& ending);
}
