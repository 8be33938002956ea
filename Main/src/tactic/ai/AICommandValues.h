/*
 * Stores vectors and quaternions in the nodes of saved commands and reads them back, along with
 * single floats. A put and a get belong together through the same child name.
 */
#pragma once

#include "ObjectAttribute.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <string>

// Vector and quaternion members of saved commands: each in an object child of
// its name, replaced whole when saved again.
namespace AICommandValues
{
// The node is used without a test, so the caller must have checked that it is not null.
inline void putVector(const ObjectAttributeRef& node, const std::string& name, const Ogre::Vector3& value)
{
    // Removed first so that saving twice into one node does not add a second child of this name.
    node->removeChild(name);
    node->addChild(writeVector3(name, value));
}

inline Ogre::Vector3 getVector(const ObjectAttributeRef& node, const std::string& name, const char* where)
{
    return readVector3(objectChild(node, name, false, where), Ogre::Vector3::ZERO);
}

inline void putQuaternion(const ObjectAttributeRef& node, const std::string& name, const Ogre::Quaternion& value)
{
    node->removeChild(name);
    node->addChild(writeQuaternion(name, value));
}

inline Ogre::Quaternion getQuaternion(const ObjectAttributeRef& node, const std::string& name, const char* where)
{
    return readQuaternion(objectChild(node, name, false, where), Ogre::Quaternion::IDENTITY);
}

// The result is narrowed to float: a fallback of 0.1 comes back as the nearest float, not as the
// double.
inline float getFloat(const ObjectAttributeRef& node, const std::string& name, double fallback, const char* where)
{
    return static_cast<float>(readChildValue<FloatAttribute>(node, name, fallback, false, where));
}
}
