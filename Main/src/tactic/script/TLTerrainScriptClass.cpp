#include "TLTerrainScriptClass.h"

TLTerrainScriptClass::TLTerrainScriptClass(const ScriptContextRef& context) : TLScriptClass(context)
{
}
