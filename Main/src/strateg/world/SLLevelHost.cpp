/*
 * Gives the answers a host falls back on when no module overrides them: lookups return null, empty
 * or nil, and the tutorial setters drop their values. Callers reach a host through get(), and the
 * calls are virtual, so an installed module answers in place of these bodies. Some bodies build on
 * other virtual calls: getText on getString, hasText on the two text readers, getSoundName on
 * getConfigValue. Overriding the inner call is therefore enough to change the outer one.
 */
#include "SLLevelHost.h"

#include "ConfigValues.h"
#include "Log.h"

#include <algorithm>

AttributeRef SLLevelHost::getConfigValue(const std::string& path) const
{
    (void)path;
    return AttributeRef();
}

ObjectAttributeRef SLLevelHost::getGameParams() const
{
    return ObjectAttributeRef();
}

StringW SLLevelHost::getString(const std::string& key) const
{
    return utf8ToUtf16(key);
}

StringW SLLevelHost::getText(const char* key) const
{
    return getString(key != nullptr ? key : "");
}

StringW SLLevelHost::getLongText(const std::string& key) const
{
    (void)key;
    return StringW();
}

StringW SLLevelHost::getSpecText(const char* key) const
{
    (void)key;
    return StringW();
}

bool SLLevelHost::hasText(const std::string& key) const
{
    return !getLongText(key).empty() || !getTextString(key).empty();
}

StringW SLLevelHost::getTextString(const std::string& key) const
{
    (void)key;
    return StringW();
}

void SLLevelHost::setTutorialFlag(const std::string& name, bool value)
{
    (void)name;
    (void)value;
}

void SLLevelHost::setTutorialNumber(const std::string& name, std::int32_t value, bool add)
{
    (void)name;
    (void)value;
    (void)add;
}

void SLLevelHost::setTutorialString(const std::string& name, const std::string& text)
{
    (void)name;
    (void)text;
}

LuaObject SLLevelHost::getTutorialFlag(const std::string& name) const
{
    (void)name;
    return LuaObject();
}

LuaObject SLLevelHost::getTutorialHandler(const std::string& name) const
{
    (void)name;
    return LuaObject();
}

std::string SLLevelHost::getSoundName(const std::string& event) const
{
    // The event completes a fixed path: "BaseClick" reads
    // Loader.Media.SoundFX.StrategLevel.BaseClick.
    return getStringValue(getConfigValue("Loader.Media.SoundFX.StrategLevel." + event), "");
}

bool SLLevelHost::firstTelling(const std::string& fault)
{
    // Faults match by their exact text, so the same fault worded with another value counts as a
    // new one.
    if (std::find(mToldFaults.begin(), mToldFaults.end(), fault) != mToldFaults.end())
        return false;
    mToldFaults.push_back(fault);
    return true;
}

SLLevelHost* SLLevelHost::get()
{
    // Built on the first call and kept until the program ends, so faults told to the neutral host
    // stay told across campaigns.
    static SLLevelHost neutral;
    return msHost != nullptr ? msHost : &neutral;
}

void SLLevelHost::logMessage(const std::string& text)
{
    if (LogSink* sink = getLogSink())
        sink->write(text, 3);
}

void SLLevelHost::showMessageBox(const StringW& text)
{
    logMessage("message box: " + utf16ToUtf8(text));
}
