#pragma once

#include "ObjectAttribute.h"

#include <OgreColourValue.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

// The engine's value types in data trees: an object with one float child per
// component ("X", "Y", "Z"; "W", "X", "Y", "Z"; "R", "G", "B", "A").  Readers
// take each missing component (or the whole value, for a null object) from the
// default; components are stored as doubles and become 32-bit floats here.
Ogre::Vector3 readVector3(const ObjectAttributeRef& object, const Ogre::Vector3& defaultValue);
Ogre::Quaternion readQuaternion(const ObjectAttributeRef& object, const Ogre::Quaternion& defaultValue);
Ogre::ColourValue readColour(const ObjectAttributeRef& object, const Ogre::ColourValue& defaultValue);

// A new object attribute holding the value, not yet added to any tree.
ObjectAttributeRef writeVector3(const std::string& name, const Ogre::Vector3& value);
ObjectAttributeRef writeQuaternion(const std::string& name, const Ogre::Quaternion& value);
ObjectAttributeRef writeColour(const std::string& name, const Ogre::ColourValue& value);
