#pragma once

#include "LuaObject.h"
#include "ScriptContext.h"

#include <OgreColourValue.h>
#include <OgreVector.h>

// Vectors and colours that scripts pass as tables {x = …, y = …, z = …} and
// {r = …, g = …, b = …, a = …}.  Each field that is present replaces that
// component of the default; a missing field, a nil or non-table value keeps
// the default.  A field that is no number counts as 0.
Ogre::Vector3 readVector3FromTable(const LuaObject& table, const Ogre::Vector3& defaultValue);
Ogre::ColourValue readColourFromTable(const LuaObject& table, const Ogre::ColourValue& defaultValue);

// The other direction: a new table of the context with the number fields
// "x", "y", "z" or "r", "g", "b", "a".  Nil when there is no context.
LuaObject pushVector3(const Ogre::Vector3& vector, const ScriptContextRef& context);
LuaObject pushColour(const Ogre::ColourValue& colour, const ScriptContextRef& context);
