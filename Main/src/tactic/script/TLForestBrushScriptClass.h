#pragma once

#include "TLScriptClass.h"

TL_SCRIPT_OBJECT_NOT_BUILT_YET(TLForest);

// Hands forest brushes to scripts.  Made by the tactical script facade in
// its fixed place among the eight classes, so that its instance number, and
// with it the names of its method globals, never depends on which methods
// exist; the forest-brush methods join it with their subsystem.
class TLForestBrushScriptClass : public TLScriptClass<TLForestBrushScriptClass, TLForest>
{
public:
    explicit TLForestBrushScriptClass(const ScriptContextRef& context);
};
