#pragma once

#include "TLForest.h"
#include "TLScriptClass.h"

#include <string>

// Hands forest brushes to scripts: the mission editor plants and removes the
// trees of one kind through these methods.  Made by the tactical script
// facade in its fixed place among the eight classes, so that its instance
// number, and with it the names of its method globals, never depends on which
// methods exist.  A table whose forest went with its tree manager gets a
// script error from every method.
class TLForestBrushScriptClass : public TLScriptClass<TLForestBrushScriptClass, TLForest>
{
public:
    explicit TLForestBrushScriptClass(const ScriptContextRef& context);

    std::string getName(const LuaObject& self);
    float getBrushSize(const LuaObject& self);
    int getNumTrees(const LuaObject& self);
    float getMinDist(const LuaObject& self);
    // Trees ever planted; removals do not lower it.
    int getTreeCount(const LuaObject& self);
    // Missing fields of a point count as 0.  The geometry follows at the
    // forest's next render.
    void createTree(const LuaObject& self, const LuaObject& point);
    // The brush around the point; the geometry is rebuilt at once.
    void createTrees(const LuaObject& self, const LuaObject& point);
    // Within the brush radius of the point, heights counted.
    void removeTrees(const LuaObject& self, const LuaObject& point);

private:
    // Never null: a script error naming the method instead.
    static TLForest& liveForest(const LuaObject& self, const char* method);
};
