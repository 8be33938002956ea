/*
 * Fills a map of texts from table data: readFile fetches the raw copies, decodes each and hands it
 * to parseData, and get looks texts up without adding entries.
 */
#include "StringTable.h"

#include "TableFileReader.h"

#include <vector>

StringTable::StringTable(const std::string& path, bool merge)
{
    if (!path.empty())
        readFile(path, merge);
}

bool StringTable::readFile(const std::string& path, bool merge)
{
    if (path.empty())
        return false;
    std::vector<std::string> copies;
    if (!readTableData(path, merge, "StringTable::readFile", copies))
        return false;
    // Parsed in the order delivered, so a later copy's value overwrites an earlier one.
    for (const std::string& bytes : copies)
        parseData(decodeTableText(bytes, "StringTable::readFile", path));
    return true;
}

void StringTable::parseData(const StringW& text)
{
    StringW line;
    std::size_t pos = readWideLine(text, 0, line);   // the first line is never data
    while (pos < text.size())
    {
        StringW key;
        StringW value;
        pos = readWideLine(text, pos, key);
        // A last key with no value line after it gets an empty text.
        if (pos < text.size())
            pos = readWideLine(text, pos, value);
        // Keys are taken whole, blanks included.
        mEntries[utf16ToUtf8(key)] = value;
    }
}

const StringW& StringTable::get(const std::string& key) const
{
    // Static, because the returned reference must outlive the call.
    static const StringW empty;
    auto found = mEntries.find(key);
    return found == mEntries.end() ? empty : found->second;
}

const StringW& StringTable::get(const char* key) const
{
    static const StringW empty;
    return key ? get(std::string(key)) : empty;
}
