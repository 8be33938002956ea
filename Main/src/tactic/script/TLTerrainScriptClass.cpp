#include "TLTerrainScriptClass.h"

#include "LuaTableReaders.h"
#include "ScriptError.h"

TLTerrainScriptClass::TLTerrainScriptClass(const ScriptContextRef& context) : TLScriptClass(context)
{
    registerMethod("get_name", &TLTerrainScriptClass::getNameImpl);
    registerMethod("get_position", &TLTerrainScriptClass::getPositionImpl);
    registerMethod("set_position", &TLTerrainScriptClass::setPositionImpl);
}

TLTerrainPiece& TLTerrainScriptClass::requirePiece(const LuaObject& self)
{
    TLTerrainPiece* piece = getPtr(self);
    if (piece == nullptr)
        throw ScriptError("no terrain piece");
    return *piece;
}

std::string TLTerrainScriptClass::getNameImpl(const LuaObject& self)
{
    return requirePiece(self).getName();
}

LuaObject TLTerrainScriptClass::getPositionImpl(const LuaObject& self)
{
    return pushVector3(requirePiece(self).getPosition(), getContext());
}

void TLTerrainScriptClass::setPositionImpl(const LuaObject& self, const LuaObject& position)
{
    if (TLTerrainPiece* piece = findPtr(self))
        piece->setPosition(readVector3FromTable(position, Ogre::Vector3::ZERO));
}
