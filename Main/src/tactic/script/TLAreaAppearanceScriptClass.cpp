/*
 * Gives scripts one method, which recolours a live area appearance once its arguments have passed.
 */
#include "TLAreaAppearanceScriptClass.h"

#include "ScriptError.h"

#include <cmath>

TLAreaAppearanceScriptClass::TLAreaAppearanceScriptClass(const ScriptContextRef& context) : TLScriptClass(context)
{
    registerMethod("set_colour", "nnnn", &TLAreaAppearanceScriptClass::setColour);
}

void TLAreaAppearanceScriptClass::setColour(const LuaObject& self, float r, float g, float b, float a)
{
    TLAreaAppearance* appearance = getPtr(self);
    if (appearance == nullptr)
        throw ScriptError("set_colour: the object is no area appearance");
    // All four are tested before the colour is set, so a NaN in the last one leaves the old colour
    // untouched.
    for (const float component : {r, g, b, a})
        if (!std::isfinite(component))
            throw ScriptError("set_colour: every component must be a finite number");
    appearance->setColour(Ogre::ColourValue(r, g, b, a));
}
