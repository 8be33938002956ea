#pragma once

#include "TLScriptClass.h"

TL_SCRIPT_OBJECT_NOT_BUILT_YET(TLAreaAppearance);

// Hands the look of an area to scripts.  Made by the tactical script facade in
// its fixed place among the eight classes, so that its instance number, and
// with it the names of its method globals, never depends on which methods
// exist; the area-appearance method join it with their subsystem.
class TLAreaAppearanceScriptClass : public TLScriptClass<TLAreaAppearanceScriptClass, TLAreaAppearance>
{
public:
    explicit TLAreaAppearanceScriptClass(const ScriptContextRef& context);
};
