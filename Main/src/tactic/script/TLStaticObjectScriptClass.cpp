/*
 * Binds script method names to static objects. The constructor registers each name with its
 * argument letters. A call then reaches a handler that turns the script object into a reference
 * through liveObject and forwards to it. liveObject throws instead of returning null, so the
 * handlers need no null check of their own. Moving an object adds a check of the coordinates and
 * turns the engine's refusal into a script error.
 */
#include "TLStaticObjectScriptClass.h"

#include "LuaObject.h"
#include "LuaTableReaders.h"
#include "ScriptError.h"

#include <OgreException.h>

#include <cmath>

TLStaticObjectScriptClass::TLStaticObjectScriptClass(const ScriptContextRef& context) : TLScriptClass(context)
{
    using C = TLStaticObjectScriptClass;
    // The letters describe the arguments after self and must agree with the handler's parameters:
    // "-" for none, "t" and "v" for a LuaObject, "b" for a bool.
    registerMethod("get_position", "-", &C::getPosition);
    registerMethod("set_position", "t", &C::setPosition);
    registerMethod("get_name", "-", &C::getName);
    registerMethod("get_type", "-", &C::getType);
    registerMethod("set_save_name", "v", &C::setSaveName);
    registerMethod("get_save_name", "-", &C::getSaveName);
    registerMethod("get_proto_name", "-", &C::getProtoName);
    registerMethod("is_building", "-", &C::isBuilding);
    registerMethod("set_building", "b", &C::setBuilding);
    registerMethod("is_dead", "-", &C::isDead);
}

// `method` is the name scripts use, so the error tells the script's writer which call failed.
TLStaticObject& TLStaticObjectScriptClass::liveObject(const LuaObject& self, const char* method)
{
    TLStaticObject* object = getPtr(self);
    if (object == nullptr)
        throw ScriptError(std::string(method) + ": the object is no static object");
    return *object;
}

LuaObject TLStaticObjectScriptClass::getPosition(const LuaObject& self)
{
    return pushVector3(liveObject(self, "get_position").getPosition(), getContext());
}

void TLStaticObjectScriptClass::setPosition(const LuaObject& self, const LuaObject& position)
{
    // Looked up before the table is read, so a dead object is reported first even when the
    // position is bad too.
    TLStaticObject& object = liveObject(self, "set_position");
    const Ogre::Vector3 place = readVector3FromTable(position, Ogre::Vector3::ZERO);
    // A building put nowhere would poison its cluster's bounds.
    if (!std::isfinite(place.x) || !std::isfinite(place.y) || !std::isfinite(place.z))
        throw ScriptError("set_position: x, y and z must be finite numbers");
    // Outside the editor the object refuses with the engine's exception,
    // which would otherwise end whatever ran the script (a mission's load).
    try
    {
        object.setPosition(place);
    }
    catch (const Ogre::Exception& refusal)
    {
        throw ScriptError("set_position: " + refusal.getDescription());
    }
}

// Reads the object name, a different value from the one set_save_name writes; that one comes back
// through get_save_name.
std::string TLStaticObjectScriptClass::getName(const LuaObject& self)
{
    return liveObject(self, "get_name").getObjectName();
}

std::string TLStaticObjectScriptClass::getType(const LuaObject& self)
{
    return liveObject(self, "get_type").getTypeName();
}

void TLStaticObjectScriptClass::setSaveName(const LuaObject& self, const LuaObject& name)
{
    // The lookup comes before the type check, so a dead object is an error even when the name is
    // no string.
    TLStaticObject& object = liveObject(self, "set_save_name");
    if (name.isString())
        object.setName(name.getString(), false);
}

std::string TLStaticObjectScriptClass::getSaveName(const LuaObject& self)
{
    return liveObject(self, "get_save_name").getName();
}

std::string TLStaticObjectScriptClass::getProtoName(const LuaObject& self)
{
    return liveObject(self, "get_proto_name").getPrototypeName();
}

bool TLStaticObjectScriptClass::isBuilding(const LuaObject& self)
{
    return liveObject(self, "is_building").isBuilding();
}

void TLStaticObjectScriptClass::setBuilding(const LuaObject& self, bool building)
{
    liveObject(self, "set_building").setBuilding(building);
}

// Health of exactly 0 already counts as dead; 0.5 is still alive.
bool TLStaticObjectScriptClass::isDead(const LuaObject& self)
{
    return liveObject(self, "is_dead").getHealth() <= 0.0f;
}
