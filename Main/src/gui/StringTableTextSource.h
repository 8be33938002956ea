#pragma once

#include "StringTable.h"
#include "TextSource.h"

// A TextSource over one string table, read once at construction (merged from
// every archive that holds a copy, as the GUI's own texts are).  Main thread
// builds it; afterwards it is only read, so any thread may ask it.
class StringTableTextSource : public TextSource
{
public:
    static constexpr const char* GUI_TABLE = "res://GUI.st";

    explicit StringTableTextSource(const std::string& path = GUI_TABLE);

    StringW getText(const std::string& key) const override;

private:
    StringTable mTable;
};
