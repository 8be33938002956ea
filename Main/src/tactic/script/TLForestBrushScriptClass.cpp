#include "TLForestBrushScriptClass.h"

TLForestBrushScriptClass::TLForestBrushScriptClass(const ScriptContextRef& context) : TLScriptClass(context)
{
}
