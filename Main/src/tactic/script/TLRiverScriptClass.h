#pragma once

#include "TLRiver.h"
#include "TLScriptClass.h"

#include <string>

class SelectionRectangle;

// Hands rivers to scripts: the mission editor lays and shapes them through
// these methods.  Made by the tactical script facade in its fixed place among
// the eight classes, so that its instance number, and with it the names of
// its method globals, never depends on which methods exist.  A table whose
// river the manager removed gets a script error from every method.
class TLRiverScriptClass : public TLScriptClass<TLRiverScriptClass, TLRiver>
{
public:
    // `frame` (not owned, may be null) is the selection frame that
    // "select_by_rect" selects control points with.
    TLRiverScriptClass(const ScriptContextRef& context, const SelectionRectangle* frame);

    std::string getName(const LuaObject& self);
    int getNumPoints(const LuaObject& self);
    // Missing fields count as 0.
    void addPoint(const LuaObject& self, const LuaObject& point);
    void removeLastPoint(const LuaObject& self);
    float getDefaultWidth(const LuaObject& self);
    void setDefaultWidth(const LuaObject& self, float width);
    float getWidth(const LuaObject& self, int index);
    // A negative index stands for every selected control point.
    void setWidth(const LuaObject& self, int index, float width);
    void changeWidth(const LuaObject& self, int index, float delta);
    float getSegmentLength(const LuaObject& self);
    // Lengths not above 0 are refused: the strip divides by them.
    void setSegmentLength(const LuaObject& self, float length);
    void select(const LuaObject& self);
    void unselect(const LuaObject& self);
    void selectByRect(const LuaObject& self, bool add);
    void moveSelectionBy(const LuaObject& self, const LuaObject& offset);
    void alignToTerrain(const LuaObject& self, int index, float height);

private:
    // Never null: a script error naming the method instead.
    static TLRiver& liveRiver(const LuaObject& self, const char* method);

    const SelectionRectangle* mFrame;
};
