#pragma once

#include "TLScriptClass.h"

TL_SCRIPT_OBJECT_NOT_BUILT_YET(TLTerrainPiece);

// Hands terrain pieces to scripts.  Made by the tactical script facade in
// its fixed place among the eight classes, so that its instance number, and
// with it the names of its method globals, never depends on which methods
// exist; the terrain functions and the terrain methods join it with their subsystem.
class TLTerrainScriptClass : public TLScriptClass<TLTerrainScriptClass, TLTerrainPiece>
{
public:
    explicit TLTerrainScriptClass(const ScriptContextRef& context);
};
