/*
 * Loads one merged string table and answers key lookups from it.
 */
#include "StringTableTextSource.h"

StringTableTextSource::StringTableTextSource(const std::string& path) : mTable(path, true)
{
}

StringW StringTableTextSource::getText(const std::string& key) const
{
    return mTable.get(key);
}
