#include "TLStaticObjectScriptClass.h"

TLStaticObjectScriptClass::TLStaticObjectScriptClass(const ScriptContextRef& context) : TLScriptClass(context)
{
}
