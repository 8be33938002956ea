/*
 * Exposes mouse events to Lua as objects with query methods, and publishes the modifier and button
 * masks as globals. makeEventObject wraps an event together with a token for its lifetime; each
 * script method then gets the event back through eventOf, which raises a script error when there
 * is none, and reads one value from it.
 */
#include "MouseEventScriptClass.h"

#include "ScriptError.h"

MouseEventScriptClass* theMouseEventScriptClass = nullptr;

MouseEventScriptClass::MouseEventScriptClass(const ScriptContextRef& context) : ScriptClass(context)
{
    theMouseEventScriptClass = this;
    // ALT is 8: the modifier bit 4 (meta) has no script constant.
    const struct { const char* name; int mask; } masks[] = {
        {"ME_BTN_SHIFT", OgreExt::InputEvent::SHIFT_MASK},       {"ME_BTN_CTRL", OgreExt::InputEvent::CTRL_MASK},
        {"ME_BTN_ALT", OgreExt::InputEvent::ALT_MASK},           {"ME_BTN_MBUTTON0", OgreExt::InputEvent::BUTTON0_MASK},
        {"ME_BTN_MBUTTON1", OgreExt::InputEvent::BUTTON1_MASK}, {"ME_BTN_MBUTTON2", OgreExt::InputEvent::BUTTON2_MASK},
        {"ME_BTN_MBUTTON3", OgreExt::InputEvent::BUTTON3_MASK}};
    for (const auto& mask : masks)
        context->setGlobal(mask.name, context->newNumber(mask.mask));
    registerMethod("get_x", &MouseEventScriptClass::getXImpl);
    registerMethod("get_y", &MouseEventScriptClass::getYImpl);
    registerMethod("get_z", &MouseEventScriptClass::getZImpl);
    registerMethod("is_alt_down", &MouseEventScriptClass::isAltDownImpl);
    registerMethod("is_control_down", &MouseEventScriptClass::isControlDownImpl);
    registerMethod("is_shift_down", &MouseEventScriptClass::isShiftDownImpl);
    registerMethod("is_button_down", &MouseEventScriptClass::isButtonDownImpl);
}

MouseEventScriptClass::~MouseEventScriptClass()
{
    // Cleared only if it still points here: an instance constructed later has taken the pointer
    // over and must keep it.
    if (theMouseEventScriptClass == this)
        theMouseEventScriptClass = nullptr;
}

LuaObject MouseEventScriptClass::makeEventObject(OgreExt::MouseEvent* event, const std::shared_ptr<const void>& life)
{
    // getLifeToken receives only the event, so the token reaches it through this member, which is
    // set just for the wrapping. It is a weak pointer and does not prolong the event's life;
    // resetting it keeps the token from being applied to another event.
    mLife = life;
    LuaObject object = makeScriptObject(event);
    mLife.reset();
    return object;
}

OgreExt::MouseEvent* MouseEventScriptClass::eventOf(const LuaObject& self, const char* method)
{
    // The method name serves only the message, for instance "event:get_x needs a mouse-event
    // object before the colon", which also points the script writer to a call made with a dot.
    OgreExt::MouseEvent* event = getPtr(self);
    if (!event)
        throw ScriptError(std::string("event:") + method + " needs a mouse-event object before the colon");
    return event;
}

float MouseEventScriptClass::getXImpl(LuaObject self)
{
    return eventOf(self, "get_x")->getX();
}

float MouseEventScriptClass::getYImpl(LuaObject self)
{
    return eventOf(self, "get_y")->getY();
}

float MouseEventScriptClass::getZImpl(LuaObject self)
{
    return eventOf(self, "get_z")->getZ();
}

bool MouseEventScriptClass::isAltDownImpl(LuaObject self)
{
    return eventOf(self, "is_alt_down")->isAltDown();
}

bool MouseEventScriptClass::isControlDownImpl(LuaObject self)
{
    return eventOf(self, "is_control_down")->isControlDown();
}

bool MouseEventScriptClass::isShiftDownImpl(LuaObject self)
{
    return eventOf(self, "is_shift_down")->isShiftDown();
}

bool MouseEventScriptClass::isButtonDownImpl(LuaObject self, int mask)
{
    // True when at least one bit of the mask is set, so a sum of several ME_BTN_ constants asks
    // whether any of them is down, not all. A mask of 0 gives false.
    return (eventOf(self, "is_button_down")->getModifiers() & mask) != 0;
}
