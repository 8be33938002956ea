#include "TLUnitScriptClass.h"

namespace
{
struct NumericGlobal
{
    const char* name;
    double value;
};

// Scripts pass these to the unit methods; TLCT_… are offered for the mission
// scripts' own use only.
const NumericGlobal UNIT_CONSTANTS[] = {
    {"TLCT_MESH", 0}, {"TLCT_SLOT", 1}, {"SS_SURFACE", 0}, {"SS_PERISCOPE", 1}, {"SS_MAX_DEPTH", 2},
};
}

TLUnitScriptClass::TLUnitScriptClass(const ScriptContextRef& context) : TLScriptClass(context)
{
    for (const NumericGlobal& constant : UNIT_CONSTANTS)
        context->setGlobal(constant.name, context->newNumber(constant.value));
}
