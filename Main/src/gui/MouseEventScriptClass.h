#pragma once

#include "ScriptClass.h"

#include <OgreExt/MouseEvent.h>

#include <memory>

// Hands the engine's mouse events to script handlers: position, wheel,
// modifier keys and buttons.  An event exists only while it is delivered, so
// its script object works only while the handler that received it runs;
// afterwards its methods raise a Lua error.  Also sets the "ME_BTN_" mask
// globals in its context.  Owned by the GUI script manager; sets
// theMouseEventScriptClass.  Main thread only.
class MouseEventScriptClass : public ScriptClass<OgreExt::MouseEvent>
{
public:
    explicit MouseEventScriptClass(const ScriptContextRef& context);
    ~MouseEventScriptClass() override;   // clears theMouseEventScriptClass

    // A script object of the event that works while `life` exists.
    LuaObject makeEventObject(OgreExt::MouseEvent* event, const std::shared_ptr<const void>& life);

protected:
    std::weak_ptr<const void> getLifeToken(OgreExt::MouseEvent*) const override { return mLife; }

private:
    static OgreExt::MouseEvent* eventOf(const LuaObject& self, const char* method);
    float getXImpl(LuaObject self);
    float getYImpl(LuaObject self);
    float getZImpl(LuaObject self);
    bool isAltDownImpl(LuaObject self);
    bool isControlDownImpl(LuaObject self);
    bool isShiftDownImpl(LuaObject self);
    bool isButtonDownImpl(LuaObject self, int mask);

    std::weak_ptr<const void> mLife;   // of the event being wrapped
};

extern MouseEventScriptClass* theMouseEventScriptClass;
