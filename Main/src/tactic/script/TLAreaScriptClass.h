#pragma once

#include "TLArea.h"
#include "TLScriptClass.h"

// Hands areas of the map to scripts.  Made by the tactical script facade in
// its fixed place among the eight classes, so that its instance number, and
// with it the names of its method globals, never depends on which methods
// exist.  A method called on the object of an area that is gone, or on a
// table that is no area, ends the script with an error; the battle goes on.
// Main thread only.
class TLAreaScriptClass : public TLScriptClass<TLAreaScriptClass, TLArea>
{
public:
    explicit TLAreaScriptClass(const ScriptContextRef& context);

private:
    // The area's node goes to (x, 0, z).
    void setPosition(const LuaObject& self, float x, float z);
    // Radius and arcs of a circle, width and depth of a rectangle.
    void setDimensions(const LuaObject& self, float d1, float d2);
    // The appearance's script object; nil without an appearance class.
    LuaObject getAppearance(const LuaObject& self);

    // The live area behind the object; a script error otherwise.
    static TLArea* liveArea(const LuaObject& self, const char* method);
};
