/*
 * Reads typed settings out of an attribute tree, with the caller's default as the answer when a
 * value cannot be read. A lookup yields the stored attribute or the null reference, and either can
 * go straight into a reader without a null test in between. The readers share one type check, so a
 * missing key falls back silently, while a key of another type also leaves a warning that names
 * the reader.
 */
#include "ConfigValues.h"

#include "AttributePath.h"
#include "Log.h"
#include "ObjectAttribute.h"

namespace
{
// Null when the attribute is missing; logged and null when it has another
// type than the caller reads.
template <class A>
const A* typed(const AttributeRef& attribute, const char* function)
{
    if (!attribute)
        return nullptr;
    if (attribute->typeCode() != A::TYPE_CODE)
    {
        logWarning(function, "configuration value '" + attribute->getName() + "' is " + attribute->typeName()
                                 + ", not " + attributeTypeName(A::TYPE_CODE) + "; the default is used");
        return nullptr;
    }
    // The equal type codes are what make this downcast valid. The pointer is borrowed and lives no
    // longer than the attribute.
    return static_cast<const A*>(attribute.get());
}
}

const AttributeRef& findConfigValue(const AttributeRef& config, const std::string& path)
{
    if (!config || config->typeCode() != ATTR_OBJECT)
        return nullAttributeRef();
    return static_cast<const ObjectAttribute*>(config.get())->findByDottedPath(path);
}

std::string getStringValue(const AttributeRef& attribute, const std::string& defaultValue)
{
    const StringAttribute* value = typed<StringAttribute>(attribute, "getStringValue");
    return value ? value->readValue() : defaultValue;
}

std::int32_t getIntValue(const AttributeRef& attribute, std::int32_t defaultValue)
{
    const IntegerAttribute* value = typed<IntegerAttribute>(attribute, "getIntValue");
    return value ? value->readValue() : defaultValue;
}

double getFloatValue(const AttributeRef& attribute, double defaultValue)
{
    const FloatAttribute* value = typed<FloatAttribute>(attribute, "getFloatValue");
    return value ? value->readValue() : defaultValue;
}

bool getBoolValue(const AttributeRef& attribute, bool defaultValue)
{
    const BooleanAttribute* value = typed<BooleanAttribute>(attribute, "getBoolValue");
    return value ? value->readValue() : defaultValue;
}

bool getSwitchValue(const AttributeRef& attribute, bool defaultValue)
{
    // Integers are picked out first, because getBoolValue would log one as the wrong type and use
    // the default. So 2 reads as true and 0 as false; the 1 passed on is not reached, as the type
    // is already known.
    if (attribute && attribute->typeCode() == ATTR_INTEGER)
        return getIntValue(attribute, 1) != 0;
    return getBoolValue(attribute, defaultValue);
}
