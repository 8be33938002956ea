#pragma once

#include "TLScriptClass.h"
#include "TLUnit.h"

// Hands tactical units to mission and level scripts: the first of the eight
// script classes the facade makes.  It also offers scripts the numbers of
// the unit's submarine depths and component kinds.  Its methods join it with
// the units; each finds its unit through the checked "_ptr", so a table of a
// removed unit or a script's own table gets the method's neutral result.
class TLUnitScriptClass : public TLScriptClass<TLUnitScriptClass, TLUnit>
{
public:
    explicit TLUnitScriptClass(const ScriptContextRef& context);
};
