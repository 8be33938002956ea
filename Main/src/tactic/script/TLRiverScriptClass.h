#pragma once

#include "TLScriptClass.h"

TL_SCRIPT_OBJECT_NOT_BUILT_YET(TLRiver);

// Hands rivers to scripts.  Made by the tactical script facade in
// its fixed place among the eight classes, so that its instance number, and
// with it the names of its method globals, never depends on which methods
// exist; the river methods join it with their subsystem.
class TLRiverScriptClass : public TLScriptClass<TLRiverScriptClass, TLRiver>
{
public:
    explicit TLRiverScriptClass(const ScriptContextRef& context);
};
