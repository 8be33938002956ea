#pragma once

#include "SLLevelHost.h"
#include "StringTable.h"
#include "TextTable.h"

#include <string>

// The strategic level's texts as the program's strategic level reads them:
// its string table (ranks, places) and its text table (names of persons and
// buildings).  The staged game runs the tactical level alone; made after the
// game, so that the installation's resources are found.
class StrategicTextTables : public SLLevelHost
{
public:
    StrategicTextTables()
    {
        mStrings.readFile("res://StrategLevel.st", true);
        mTexts.readFile("res://StrategLevel.tt", true);
        SLLevelHost::install(this);
    }
    ~StrategicTextTables() override { SLLevelHost::install(nullptr); }
    StrategicTextTables(const StrategicTextTables&) = delete;
    StrategicTextTables& operator=(const StrategicTextTables&) = delete;
    StringW getString(const std::string& key) const override
    {
        const StringW& text = mStrings.get(key);
        return text.empty() ? utf8ToUtf16(key) : text;
    }
    StringW getTextString(const std::string& key) const override { return mTexts.getString(key); }

private:
    StringTable mStrings;
    TextTable mTexts;
};
