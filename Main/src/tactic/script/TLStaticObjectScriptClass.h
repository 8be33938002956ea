#pragma once

#include "TLScriptClass.h"
#include "TLStaticObject.h"

#include <string>

// Hands static objects (and, in the editor, every tactical object) to
// scripts: their place, names, prototype, building flag and whether they are
// destroyed.  Made by the tactical script facade in its fixed place among the
// eight classes, so that its instance number, and with it the names of its
// method globals, never depends on which methods exist.  A method called on
// the object of a static object that is gone, or on a table that is none,
// ends the script with an error; the battle goes on.  Main thread only.
class TLStaticObjectScriptClass : public TLScriptClass<TLStaticObjectScriptClass, TLStaticObject>
{
public:
    explicit TLStaticObjectScriptClass(const ScriptContextRef& context);

private:
    LuaObject getPosition(const LuaObject& self);
    // Missing fields are 0.  The object moves only in editor mode; elsewhere
    // its refusal becomes the script's error.
    void setPosition(const LuaObject& self, const LuaObject& position);
    std::string getName(const LuaObject& self);
    std::string getType(const LuaObject& self);
    // Anything but a string changes nothing.
    void setSaveName(const LuaObject& self, const LuaObject& name);
    std::string getSaveName(const LuaObject& self);
    std::string getProtoName(const LuaObject& self);
    bool isBuilding(const LuaObject& self);
    void setBuilding(const LuaObject& self, bool building);
    bool isDead(const LuaObject& self);

    // The live static object behind the script object; a script error otherwise.
    static TLStaticObject& liveObject(const LuaObject& self, const char* method);
};
