/*
 * A lookup that misses returns one static string rather than a temporary, so the reference stays
 * valid after the call, and the script context is null without a manager.
 */
#include "TLScriptValues.h"

#include "ScriptManager.h"

const std::string& emptyString()
{
    static const std::string empty;
    return empty;
}

const std::string& findStringOrEmpty(const std::map<std::string, std::string>& values, const std::string& key)
{
    const auto it = values.find(key);
    return it == values.end() ? emptyString() : it->second;
}

ScriptContextRef runningScriptContext()
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    return scripts != nullptr ? scripts->getCurrentContext() : ScriptContextRef();
}
