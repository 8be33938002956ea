/*
 * Converts vectors, quaternions and colours to and from object attributes that hold one float
 * child per component. Reading and writing each go through a single helper, readComponent and
 * writeComponent, so the narrowing to float and the child type are settled in one place. The child
 * names are the storage format: a reader finds a component only under the exact name its writer
 * used.
 */
#include "ValueReaders.h"

#include <cmath>
#include <limits>

namespace
{
// Falls back per component: an object with only "Y" = 5 and a default of (1, 2, 3) reads as (1, 5,
// 3).
float readComponent(const ObjectAttributeRef& object, const char* name, float defaultValue)
{
    const SharedRef<FloatAttribute> child = getChildAttribute<FloatAttribute>(object, name, false);
    if (!child)
        return defaultValue;
    // Beyond a float the conversion is undefined; NaN and infinities pass on
    // for the caller to judge.
    const double value = child->readValue();
    // A finite 1e39 becomes positive infinity and -1e39 negative infinity, so the cast below only
    // sees values a float can represent or that are already not finite.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        return value > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

void writeComponent(const ObjectAttributeRef& object, const char* name, float value)
{
    // ATTR_FLOAT makes the child a float attribute, which the conversion to FloatAttribute relies
    // on; the two must change together.
    SharedRef<FloatAttribute>(createChildAttribute(object, ATTR_FLOAT, name))->setValue(value);
}
}

Ogre::Vector3 readVector3(const ObjectAttributeRef& object, const Ogre::Vector3& defaultValue)
{
    // A null object has to be caught here, before readComponent looks for children in it.
    if (!object)
        return defaultValue;
    return Ogre::Vector3(readComponent(object, "X", defaultValue.x), readComponent(object, "Y", defaultValue.y),
                         readComponent(object, "Z", defaultValue.z));
}

Ogre::Quaternion readQuaternion(const ObjectAttributeRef& object, const Ogre::Quaternion& defaultValue)
{
    if (!object)
        return defaultValue;
    // Ogre's quaternion constructor takes w first, so the argument order differs from the X, Y, Z,
    // W order in which writeQuaternion adds the children.
    return Ogre::Quaternion(readComponent(object, "W", defaultValue.w), readComponent(object, "X", defaultValue.x),
                            readComponent(object, "Y", defaultValue.y), readComponent(object, "Z", defaultValue.z));
}

Ogre::ColourValue readColour(const ObjectAttributeRef& object, const Ogre::ColourValue& defaultValue)
{
    if (!object)
        return defaultValue;
    return Ogre::ColourValue(readComponent(object, "R", defaultValue.r), readComponent(object, "G", defaultValue.g),
                             readComponent(object, "B", defaultValue.b), readComponent(object, "A", defaultValue.a));
}

ObjectAttributeRef writeVector3(const std::string& name, const Ogre::Vector3& value)
{
    ObjectAttributeRef object = makeObjectAttribute(name);
    writeComponent(object, "X", value.x);
    writeComponent(object, "Y", value.y);
    writeComponent(object, "Z", value.z);
    return object;
}

ObjectAttributeRef writeQuaternion(const std::string& name, const Ogre::Quaternion& value)
{
    ObjectAttributeRef object = makeObjectAttribute(name);
    writeComponent(object, "X", value.x);
    writeComponent(object, "Y", value.y);
    writeComponent(object, "Z", value.z);
    writeComponent(object, "W", value.w);
    return object;
}

ObjectAttributeRef writeColour(const std::string& name, const Ogre::ColourValue& value)
{
    ObjectAttributeRef object = makeObjectAttribute(name);
    writeComponent(object, "R", value.r);
    writeComponent(object, "G", value.g);
    writeComponent(object, "B", value.b);
    writeComponent(object, "A", value.a);
    return object;
}
