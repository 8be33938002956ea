#include "TLRiverScriptClass.h"

TLRiverScriptClass::TLRiverScriptClass(const ScriptContextRef& context) : TLScriptClass(context)
{
}
