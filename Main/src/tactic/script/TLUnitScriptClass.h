#pragma once

#include "TLScriptClass.h"
#include "TLUnit.h"

class TLScriptHost;

// Hands tactical units to mission and level scripts: the first of the eight
// script classes the facade makes.  It also offers scripts the numbers of
// the unit's submarine depths and component kinds.  Its methods join it with
// the units; each finds its unit through the checked "_ptr", so a table of a
// removed unit or a script's own table gets the method's neutral result (nil,
// -1 for the player, nothing done).  Main thread only.
class TLUnitScriptClass : public TLScriptClass<TLUnitScriptClass, TLUnit>
{
public:
    explicit TLUnitScriptClass(const ScriptContextRef& context);

    // Where the visible names' texts come from; not owned, may be null (every
    // name is then shown as given).
    void setHost(const TLScriptHost* host) { mHost = host; }

private:
    // Identity, position and orientation.
    LuaObject getName(const LuaObject& self);
    LuaObject getPrototype(const LuaObject& self);
    LuaObject getTemplateName(const LuaObject& self);
    void assignPosition(const LuaObject& self, const LuaObject& other);
    LuaObject getPosition(const LuaObject& self);
    void setPosition(const LuaObject& self, const LuaObject& position);
    LuaObject getRotation(const LuaObject& self);
    void setRotation(const LuaObject& self, const LuaObject& rotation);
    // The unit's -z axis, or its +x axis, is turned onto the direction by the
    // shortest arc; the orientation is replaced, not added to.
    void setOrientation(const LuaObject& self, float x, float y, float z);
    void setOrientByX(const LuaObject& self, float x, float y, float z);
    // Degrees, about the node's own axes.
    void yaw(const LuaObject& self, float degrees);
    void roll(const LuaObject& self, float degrees);
    void pitch(const LuaObject& self, float degrees);
    void convertToShip(const LuaObject& self);
    std::int32_t getPlayerId(const LuaObject& self);
    void resetOrientation(const LuaObject& self, bool x, bool y, bool z);
    // A text id of the tactical level's table shows its text; any other text
    // is shown as it is.
    void setVisibleName(const LuaObject& self, const char* text);

    // The unit's scene node; null for no unit or a unit without one.
    static Ogre::SceneNode* findNode(const LuaObject& self);
    void turnFrom(const char* method, const LuaObject& self, const Ogre::Vector3& axis,
                  const Ogre::Vector3& direction);

    const TLScriptHost* mHost = nullptr;
};
