#include "TLAreaAppearanceScriptClass.h"

TLAreaAppearanceScriptClass::TLAreaAppearanceScriptClass(const ScriptContextRef& context) : TLScriptClass(context)
{
}
