#pragma once

#include "TextConvert.h"

#include <map>
#include <string>

// Localised one-line texts by key ("IDS_…"), read from ".st" files: UTF-16LE
// text whose first line is skipped, then a key line and a value line per
// entry.  Tables are read from a plain file or from "res://" resources, with
// merge from every archive that holds a copy, so that an added archive can
// supply or replace texts: a later value for a key replaces an earlier one.
// Main thread.
class StringTable
{
public:
    StringTable() = default;
    // Reads the path when it is not empty.
    StringTable(const std::string& path, bool merge);

    // Adds to the entries already present.  False for an empty path, a file
    // that cannot be opened (not logged) or a resource that is not found
    // (logged).
    bool readFile(const std::string& path, bool merge);
    // Parses one copy of a table's data (its UTF-16 text).
    void parseData(const StringW& text);

    // The text of the key; a shared empty text when the key is absent.
    const StringW& get(const std::string& key) const;
    const StringW& get(const char* key) const;
    bool has(const std::string& key) const { return mEntries.count(key) != 0; }
    std::size_t size() const { return mEntries.size(); }
    void clear() { mEntries.clear(); }

private:
    std::map<std::string, StringW> mEntries;
};
