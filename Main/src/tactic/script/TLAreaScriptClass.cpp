#include "TLAreaScriptClass.h"

TLAreaScriptClass::TLAreaScriptClass(const ScriptContextRef& context) : TLScriptClass(context)
{
}
