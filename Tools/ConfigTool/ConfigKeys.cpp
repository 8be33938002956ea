/*
 * Finds sections of the configuration tree and reads or writes single typed keys in them, then
 * converts between values and slider positions. The public read and write functions choose an
 * attribute type and pass through two templates, which share one typed lookup. A failed lookup
 * ends the call before the output or the tree is touched.
 */
#include "ConfigKeys.h"

#include <climits>
#include <cmath>

ObjectAttributeRef findConfigSection(const ObjectAttributeRef& root, const std::string& section)
{
    if (!root)
        return ObjectAttributeRef();
    // A dot decides the route: "TLevel" is looked up as a direct child, "Loader.Media" is walked
    // as a path.
    const AttributeRef found = section.find('.') == std::string::npos ? root->getChild(section)
                                                                        : root->findByPath(AttributePath(section));
    // The type is checked before the conversion below, so a plain value under the section's name
    // counts as missing.
    if (!found || found->typeCode() != ATTR_OBJECT)
        return ObjectAttributeRef();
    return ObjectAttributeRef(found);
}

namespace
{
template <class A>
SharedRef<A> findKey(const ObjectAttributeRef& section, const std::string& key)
{
    return getChildAttribute<A>(section, key, false);
}

template <class A, class T>
bool readKey(const ObjectAttributeRef& section, const std::string& key, T& value)
{
    const SharedRef<A> attribute = findKey<A>(section, key);
    if (!attribute)
        return false;
    value = attribute->readValue();
    return true;
}

template <class A, class T>
bool writeKey(const ObjectAttributeRef& section, const std::string& key, const T& value)
{
    const SharedRef<A> attribute = findKey<A>(section, key);
    if (!attribute)
        return false;
    attribute->setValue(value);
    return true;
}
}

bool readConfigBool(const ObjectAttributeRef& section, const std::string& key, bool& value)
{
    return readKey<BooleanAttribute>(section, key, value);
}

bool readConfigInt(const ObjectAttributeRef& section, const std::string& key, int& value)
{
    // The template assigns to the attribute's own width, and `value` is set only after the read
    // has succeeded.
    std::int32_t stored = 0;
    if (!readKey<IntegerAttribute>(section, key, stored))
        return false;
    value = stored;
    return true;
}

bool readConfigFloat(const ObjectAttributeRef& section, const std::string& key, double& value)
{
    return readKey<FloatAttribute>(section, key, value);
}

bool readConfigString(const ObjectAttributeRef& section, const std::string& key, std::string& value)
{
    return readKey<StringAttribute>(section, key, value);
}

bool hasConfigKey(const ObjectAttributeRef& section, const std::string& key)
{
    // The type is not checked, so this can be true for a key that a typed read refuses.
    return section && section->getChild(key);
}

bool writeConfigBool(const ObjectAttributeRef& section, const std::string& key, bool value)
{
    return writeKey<BooleanAttribute>(section, key, value);
}

bool writeConfigInt(const ObjectAttributeRef& section, const std::string& key, int value)
{
    return writeKey<IntegerAttribute>(section, key, static_cast<std::int32_t>(value));
}

bool writeConfigFloat(const ObjectAttributeRef& section, const std::string& key, double value)
{
    return writeKey<FloatAttribute>(section, key, value);
}

bool writeConfigString(const ObjectAttributeRef& section, const std::string& key, const std::string& value)
{
    return writeKey<StringAttribute>(section, key, value);
}

int sliderPositionFromValue(double value, double stepsPerUnit)
{
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    const double position = std::round(value * stepsPerUnit);
    // Tested first because NaN fails both comparisons below and would reach the cast. Infinities
    // also give 0, not an end of the range.
    if (!std::isfinite(position))
        return 0;
    // Converting a double outside int's range is undefined, so the ends are cut off first: 3e9
    // gives INT_MAX.
    if (position <= INT_MIN)
        return INT_MIN;
    if (position >= INT_MAX)
        return INT_MAX;
    return static_cast<int>(position);
}

double sliderValueFromPosition(int position, double stepsPerUnit)
{
    // The divisor is a double, so the fraction survives: position 1 at 4 steps gives 0.25.
    return position / stepsPerUnit;
}
