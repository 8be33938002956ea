#include "SLFormationScriptClass.h"

SLFormationScriptClass::SLFormationScriptClass(const ScriptContextRef& context) : ScriptClass<SLFormation>(context) {}
