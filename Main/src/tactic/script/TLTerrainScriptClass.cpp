/*
 * Binds three script methods to terrain pieces. The two readers go through requirePiece, which
 * ends the script with an error when there is no piece. The move looks the piece up with findPtr
 * instead and returns quietly without one; a position outside the world is logged and not applied.
 */
#include "TLTerrainScriptClass.h"

#include "Log.h"
#include "LuaTableReaders.h"
#include "ScriptError.h"
#include "OgreExt/EngineUtil.h"
#include "TLRepeatedLog.h"


TLTerrainScriptClass::TLTerrainScriptClass(const ScriptContextRef& context) : TLScriptClass(context)
{
    registerMethod("get_name", "-", &TLTerrainScriptClass::getNameImpl);
    registerMethod("get_position", "-", &TLTerrainScriptClass::getPositionImpl);
    registerMethod("set_position", "t", &TLTerrainScriptClass::setPositionImpl);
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
    // Not requirePiece: a missing piece must not end the script here.
    TLTerrainPiece* piece = findPtr(self);
    // The zero default replaces the old coordinate rather than keeping it: {x = 5} asks for (5, 0,
    // 0), so a script that shifts one axis must pass all three.
    const Ogre::Vector3 place = readVector3FromTable(position, Ogre::Vector3::ZERO);
    if (piece == nullptr)
        return;
    // The engine stops the game on a node placed at NaN or so far out that
    // its bounds overflow.
    if (OgreExt::isWithinWorld(place))
        piece->setPosition(place);
    else
        TLRepeatedLog::error("TLTerrainScriptClass::set_position", std::string(),
                             "terrain '" + piece->getName() + "': a position that is no finite number or lies "
                                                              "beyond the battle's limits leaves it where it is");
}
