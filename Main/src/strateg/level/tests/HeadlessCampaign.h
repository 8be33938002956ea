#pragma once

// The campaign's module without a window or an application: its tables come
// from a fake resource provider, its scripts run in a script manager of the
// test's own.

#include "HeadlessEngine.h"
#include "ScriptManager.h"
#include "ScriptTestSupport.h"
#include "StrategLevelModule.h"

#include <initializer_list>
#include <memory>
#include <string>

class HeadlessCampaign
{
public:
    // A table file as the game stores it: UTF-16LE with a byte-order mark,
    // CR LF line ends, and a first line that readers skip.
    static std::string tableFile(std::initializer_list<const char*> lines)
    {
        std::string text = "; test table\r\n";
        for (const char* line : lines)
            text += std::string(line) + "\r\n";
        std::string bytes = "\xff\xfe";
        for (char c : text)
        {
            bytes += c;
            bytes += '\0';
        }
        return bytes;
    }

    // Two string tables and a text table, each with a few keys.
    void provideTables()
    {
        env.provider.resources["StrategLevel.st"] =
            tableFile({"IDS_Title", "Pacific campaign", "IDS_Empty", "", "IDS_DayShort", "d"});
        env.provider.resources["StrategLevel_Spec.st"] = tableFile({"IDS_SpecialOnly", "Message template"});
        env.provider.resources["StrategLevel.tt"] =
            tableFile({"##NEW_REC##", "IDS_OneLine", "A single line", "##TEXT_END##", "##NEW_REC##", "IDS_Block",
                       "##TEXT_BEGIN##", "First line", "Second line", "##TEXT_END##"});
    }

    StrategLevelModule& make()
    {
        module = std::make_unique<StrategLevelModule>(SharedRef<Ogre::Root>());
        return *module;
    }

    ScriptContext& context() { return *scripts.getCurrentContext(); }

    ScriptTestEnvironment env;
    HeadlessEngine engine;
    ScriptManager scripts;
    std::unique_ptr<StrategLevelModule> module;
};
