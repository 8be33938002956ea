#pragma once

#include <string>

// Where globals with help texts are announced: the console's completion list.
// The console implements it and installs itself; without one, registrations
// simply have no completion entry.
class ScriptCompletionList
{
public:
    virtual ~ScriptCompletionList() = default;
    // A name already entered keeps its first help text.
    virtual void addAutocomplete(const std::string& name, const std::string& help) = 0;
    // Nothing happens for a name that is not entered.
    virtual void removeAutocomplete(const std::string& name) = 0;
};

// Not owned.
void setScriptCompletionList(ScriptCompletionList* list);
ScriptCompletionList* getScriptCompletionList();
