#pragma once

#include "TLScriptClass.h"

TL_SCRIPT_OBJECT_NOT_BUILT_YET(TLStaticObject);

// Hands static objects (and, in the editor, every tactical object) to scripts.  Made by the tactical script facade in
// its fixed place among the eight classes, so that its instance number, and
// with it the names of its method globals, never depends on which methods
// exist; the static-object methods join it with their subsystem.
class TLStaticObjectScriptClass : public TLScriptClass<TLStaticObjectScriptClass, TLStaticObject>
{
public:
    explicit TLStaticObjectScriptClass(const ScriptContextRef& context);
};
