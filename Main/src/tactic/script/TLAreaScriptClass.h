#pragma once

#include "TLScriptClass.h"

TL_SCRIPT_OBJECT_NOT_BUILT_YET(TLArea);

// Hands areas of the map to scripts.  Made by the tactical script facade in
// its fixed place among the eight classes, so that its instance number, and
// with it the names of its method globals, never depends on which methods
// exist; the area methods join it with their subsystem.
class TLAreaScriptClass : public TLScriptClass<TLAreaScriptClass, TLArea>
{
public:
    explicit TLAreaScriptClass(const ScriptContextRef& context);
};
