#pragma once

#include <OgreStringInterface.h>

namespace OgreExt
{
// Some of the engine's parameter commands read a fixed number of values
// without counting them first ("tiling" wants three, "uv_coords" and the
// border sizes four), so a short value from a script would read past its end.
// The guard puts a command in front that refuses such a value with a warning,
// or replaces a command outright.
namespace ParameterGuard
{
// Replaces the command of `name` in the dictionary (keeping its place in the
// parameter list); nothing happens when the dictionary has no such parameter.
void requireValueCount(Ogre::ParamDictionary* dictionary, const Ogre::String& name, std::size_t count);
// Puts `command` (which must live as long as the program) in place of the
// engine's command of `name`, keeping the parameter's place in the list;
// nothing happens when the dictionary has no such parameter.
void replaceCommand(Ogre::ParamDictionary* dictionary, const Ogre::String& name, Ogre::ParamCommand* command);
}
}
