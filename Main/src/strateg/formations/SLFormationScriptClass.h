#pragma once

#include "ScriptClass.h"
#include "SLFormation.h"

// Formations for scripts: a formation's script object is a table holding the
// formation in "_ptr"; once the formation is gone the object finds nothing.
// Owned by the formation manager, made on the script context current then.
class SLFormationScriptClass : public ScriptClass<SLFormation>
{
public:
    explicit SLFormationScriptClass(const ScriptContextRef& context);
    ~SLFormationScriptClass() override = default;
};
