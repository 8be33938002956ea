#pragma once

#include "ScriptContext.h"
#include "SharedRef.h"

#include <map>
#include <string>

// Values the tactical script functions hand out by reference when a lookup
// finds nothing, so that no caller holds a reference to a temporary.

// One empty text for the whole run.
const std::string& emptyString();

// One null reference of each type for the whole run.
template <class T>
const SharedRef<T>& nullSharedRef()
{
    static const SharedRef<T> null;
    return null;
}

// The value of `key`, or emptyString() when the map has none.
const std::string& findStringOrEmpty(const std::map<std::string, std::string>& values, const std::string& key);

// Where a function's answer table is made: the script that is running; null
// without a script manager.
ScriptContextRef runningScriptContext();
