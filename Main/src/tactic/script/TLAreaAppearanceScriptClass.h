#pragma once

#include "TLAreaAppearance.h"
#include "TLScriptClass.h"

// Hands the look of an area to scripts.  Made by the tactical script facade
// in its fixed place among the eight classes, so that its instance number,
// and with it the names of its method globals, never depends on which
// methods exist.  The object of an appearance whose area is gone answers
// with a script error.  Main thread only.
class TLAreaAppearanceScriptClass : public TLScriptClass<TLAreaAppearanceScriptClass, TLAreaAppearance>
{
public:
    explicit TLAreaAppearanceScriptClass(const ScriptContextRef& context);

private:
    // Components from 0 to 1; the drawn area is recoloured, not rebuilt.
    void setColour(const LuaObject& self, float r, float g, float b, float a);
};
