/*
 * Lets scripts move and resize an area and reach its appearance. Each method first gets the area
 * through liveArea, and the setters then test their numbers, so a refused call changes nothing.
 */
#include "TLAreaScriptClass.h"

#include "ScriptError.h"
#include "TLAreaAppearanceScriptClass.h"

#include <cmath>

TLAreaScriptClass::TLAreaScriptClass(const ScriptContextRef& context) : TLScriptClass(context)
{
    using C = TLAreaScriptClass;
    registerMethod("set_position", "nn", &C::setPosition);
    registerMethod("set_dimensions", "nn", &C::setDimensions);
    registerMethod("get_appearance", "-", &C::getAppearance);
}

TLArea* TLAreaScriptClass::liveArea(const LuaObject& self, const char* method)
{
    TLArea* area = getPtr(self);
    if (area == nullptr)
        throw ScriptError(std::string(method) + ": the object is no area");
    return area;
}

void TLAreaScriptClass::setPosition(const LuaObject& self, float x, float z)
{
    TLArea* area = liveArea(self, "set_position");
    // A node put nowhere would hide the area and poison every question
    // asked of it.
    if (!std::isfinite(x) || !std::isfinite(z))
        throw ScriptError("set_position: x and z must be finite numbers");
    // The script's second number is z, not height: set_position(10, 20) gives (10, 0, 20).
    area->setPosition(Ogre::Vector3(x, 0.0f, z));
}

void TLAreaScriptClass::setDimensions(const LuaObject& self, float d1, float d2)
{
    TLArea* area = liveArea(self, "set_dimensions");
    if (!std::isfinite(d1) || !std::isfinite(d2))
        throw ScriptError("set_dimensions: both dimensions must be finite numbers");
    area->setDimensions(d1, d2);
}

LuaObject TLAreaScriptClass::getAppearance(const LuaObject& self)
{
    TLArea* area = liveArea(self, "get_appearance");
    // The object must come from the appearance class, since that class registers the methods a
    // script will call on it.
    const TLAreaAppearanceScriptClass* looks = TLAreaAppearanceScriptClass::getSingletonPtr();
    // Nil covers both a missing class object and an area that has no appearance.
    if (looks == nullptr || area->getAppearance() == nullptr)
        return LuaObject();
    return looks->getLuaObject(area->getAppearance());
}
