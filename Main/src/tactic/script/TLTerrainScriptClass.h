#pragma once

#include "TLScriptClass.h"
#include "TLTerrainPiece.h"

// Hands terrain pieces to mission scripts: their name and position, and a
// move.  Made by the tactical script facade in its fixed place among the
// eight classes, so that its instance number, and with it the names of its
// method globals, never depends on which methods exist.  A table whose piece
// is gone, or that is no terrain object, gets a script error from the
// readers and is left alone by "set_position".
class TLTerrainScriptClass : public TLScriptClass<TLTerrainScriptClass, TLTerrainPiece>
{
public:
    explicit TLTerrainScriptClass(const ScriptContextRef& context);

    std::string getNameImpl(const LuaObject& self);
    // A vector table {x, y, z}.
    LuaObject getPositionImpl(const LuaObject& self);
    // Missing fields, or a missing table, count as 0.
    void setPositionImpl(const LuaObject& self, const LuaObject& position);

private:
    // Never null: a script error instead.
    static TLTerrainPiece& requirePiece(const LuaObject& self);
};
