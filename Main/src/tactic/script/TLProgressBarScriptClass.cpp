/*
 * Lets Lua scripts drive a progress bar through six methods. The constructor ties each script name
 * to an argument shape and a handler; the handler then looks up the bar behind the calling table
 * on each call and forwards the values unchanged, so no bar pointer outlives a call.
 */
#include "TLProgressBarScriptClass.h"

#include "ProgressBar.h"

TLProgressBarScriptClass::TLProgressBarScriptClass(const ScriptContextRef& context) : TLScriptClass(context)
{
    using C = TLProgressBarScriptClass;
    // A shape's letters follow the handler's parameters after self: "n b" goes with (float value,
    // bool add), "-" with none.
    registerMethod("set_dimensions", "n n", &C::setDimensions);
    registerMethod("set_position", "n n", &C::setPosition);
    registerMethod("update_progress", "n b", &C::updateProgress);
    registerMethod("set_visible", "b", &C::setVisible);
    registerMethod("set_current_max", "n", &C::setCurrentMax);
    registerMethod("get_current_max", "-", &C::getCurrentMax);
}

void TLProgressBarScriptClass::setDimensions(const LuaObject& self, int width, int height)
{
    if (CProgressBar* bar = findPtr(self))
        bar->setDimensions(width, height);
}

void TLProgressBarScriptClass::setPosition(const LuaObject& self, float x, float y)
{
    if (CProgressBar* bar = findPtr(self))
        bar->setPosition(x, y);
}

void TLProgressBarScriptClass::updateProgress(const LuaObject& self, float value, bool add)
{
    if (CProgressBar* bar = findPtr(self))
        bar->scriptUpdateProgress(value, add);
}

void TLProgressBarScriptClass::setVisible(const LuaObject& self, bool visible)
{
    if (CProgressBar* bar = findPtr(self))
        bar->setVisible(visible);
}

void TLProgressBarScriptClass::setCurrentMax(const LuaObject& self, float scale)
{
    if (CProgressBar* bar = findPtr(self))
        bar->setCurrentMax(scale);
}

float TLProgressBarScriptClass::getCurrentMax(const LuaObject& self)
{
    const CProgressBar* bar = findPtr(self);
    // A script cannot tell this 0 from a live bar's own maximum of 0.
    return bar ? bar->getCurrentMax() : 0.0f;
}
