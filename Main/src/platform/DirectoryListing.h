#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The file attributes a listing can ask for, with the values the game's
// callers pass.
enum FileAttribute : std::uint32_t
{
    FILE_ATTR_READONLY = 0x01,    // the owner may not write
    FILE_ATTR_HIDDEN = 0x02,      // the name begins with "."
    FILE_ATTR_DIRECTORY = 0x10
};

// The names (not paths) of the entries a pattern such as "../save/*" or
// "../data/maps/*.xml" matches; "\" counts as "/".  The last path element is
// a wildcard pattern matched without regard to case, as the game's data was
// named for a case-insensitive file system; "*.*" matches every name.  "."
// and ".." are left out.  With a mask, only entries having every attribute of
// the mask remain.  Names come in case-insensitive alphabetical order.  A
// folder that does not exist, or matches nothing, gives an empty list.  The
// process's current directory is never changed.
std::vector<std::string> listDirectory(const std::string& pattern, std::uint32_t attributeMask);
