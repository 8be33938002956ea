/*
 * Gives the campaign its texts from three tables and lets the game talk to the tutorial script.
 * The tables have to be read by loadStringResources before the getters can find anything in them.
 * The tutorial methods work on one Lua table, and only in mission mode; outside it the setters do
 * nothing and the getters return an empty object.
 */
#include "StrategLevelModule.h"

#include "ScriptContext.h"
#include "ScriptManager.h"

namespace
{
const char* const TUTORIAL_FLAGS = "sl_tutorial_flags";

// The tutorial table of the running script, nil when there is none.
LuaObject tutorialTable()
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    return scripts != nullptr ? scripts->getGlobal(TUTORIAL_FLAGS) : LuaObject();
}
}

// Stops at the first file that cannot be read, so after a failure the later tables have not been
// loaded.
bool StrategLevelModule::loadStringResources()
{
    if (!mStrings.readFile("res://StrategLevel.st", true))
        return false;
    if (!mSpecStrings.readFile("res://StrategLevel_Spec.st", true))
        return false;
    return mTexts.readFile("res://StrategLevel.tt", true);
}

StringW StrategLevelModule::getString(const std::string& key) const
{
    const StringW& text = mStrings.get(key);
    // A missing or empty text shows its key instead, which makes the gap visible on screen. The
    // special and long texts have no such fallback.
    return text.empty() ? utf8ToUtf16(key) : text;
}

StringW StrategLevelModule::getText(const char* key) const
{
    return getString(key != nullptr ? key : "");
}

StringW StrategLevelModule::getLongText(const std::string& key) const
{
    return mTexts.getText(key);
}

StringW StrategLevelModule::getSpecText(const char* key) const
{
    return key != nullptr ? mSpecStrings.get(key) : StringW();
}

bool StrategLevelModule::hasText(const std::string& key) const
{
    return !mTexts.getText(key).empty() || !mTexts.getString(key).empty();
}

StringW StrategLevelModule::getTextString(const std::string& key) const
{
    return mTexts.getString(key);
}

void StrategLevelModule::setTutorialFlag(const std::string& name, bool value)
{
    if (!mMissionMode)
        return;
    const LuaObject table = tutorialTable();
    if (table.isTable())
        table.setBoolean(name, value);
}

// Counters and handler slots must exist with their type already: the script
// decides which of them it follows.
void StrategLevelModule::setTutorialNumber(const std::string& name, std::int32_t value, bool add)
{
    if (!mMissionMode)
        return;
    const LuaObject table = tutorialTable();
    const LuaObject entry = table.getField(name);
    // With add, an entry of 3 and a value of 2 give 5; without it the entry becomes 2. An entry
    // that is not a number is left alone.
    if (entry.isNumber())
        table.setNumber(name, add ? entry.getNumber() + value : value);
}

void StrategLevelModule::setTutorialString(const std::string& name, const std::string& text)
{
    if (!mMissionMode)
        return;
    const LuaObject table = tutorialTable();
    if (table.getField(name).isString())
        table.setString(name, text);
}

LuaObject StrategLevelModule::getTutorialFlag(const std::string& name) const
{
    return mMissionMode ? tutorialTable().getField(name) : LuaObject();
}

LuaObject StrategLevelModule::getTutorialHandler(const std::string& name) const
{
    if (!mMissionMode)
        return LuaObject();
    // The lookup has two steps: the entry holds the name of a function, and the global of that
    // name is returned. An empty name means that no handler is set.
    const LuaObject entry = tutorialTable().getField(name);
    if (!entry.isString() || entry.getString().empty())
        return LuaObject();
    return ScriptManager::getSingleton().getGlobal(entry.getString());
}
