#pragma once

#include "TextConvert.h"

#include <map>
#include <string>
#include <vector>

// Localised texts by key from ".tt" files: UTF-16LE text whose first line is
// skipped, then records, each "##NEW_REC##", a key line, and either one
// value line or "##TEXT_BEGIN##" and a block of lines, closed by
// "##TEXT_END##".  Read from a plain file or "res://" resources, with merge
// over every archive's copy: for one-line values the first copy read wins,
// for block texts the last.  Main thread.
class TextTable
{
public:
    TextTable() = default;
    TextTable(const std::string& path, bool merge);

    // Adds to the entries already present.  False for a file that cannot be
    // opened (not logged) or a resource that is not found (logged).
    bool readFile(const std::string& path, bool merge);
    // Parses one copy of a table's data (its UTF-16 text).  A record that is
    // not closed by "##TEXT_END##" is kept and logged; a "##NEW_REC##" that
    // closes it also starts the next record, so no record is lost.
    void parseData(const StringW& text);

    // Copies; empty when the key is absent.
    StringW getString(const std::string& key) const;
    StringW getText(const std::string& key) const;
    // Whether any record of the key was read, a one-line or a block one.
    bool hasKey(const std::string& key) const { return mBlocks.count(key) != 0; }
    // Every key in ascending order.
    std::vector<std::string> getKeys() const;
    void clear();

private:
    std::map<std::string, StringW> mOneLine;   // first value stored stays
    std::map<std::string, StringW> mBlocks;    // last record wins; empty for one-line records
};
