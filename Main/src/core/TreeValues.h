#pragma once

#include "Log.h"
#include "ObjectAttribute.h"

#include <string>

// Typed leaves of saved sections and profiles, taken child by child (names
// may hold "/", "+", "." and spaces, so never through a dotted path).

// The child of that type, made when missing; a child of another type is
// replaced, since the caller is about to write a value of this type.
template <class A>
SharedRef<A> writableChild(const ObjectAttributeRef& node, const std::string& name)
{
    AttributeRef child = node->getChild(name);
    if (child && child->typeCode() != A::TYPE_CODE)
    {
        node->removeChild(name);
        child = AttributeRef();
    }
    if (!child)
        child = node->createChild(A::TYPE_CODE, name);
    return SharedRef<A>(child);
}

template <class A>
void writeChildValue(const ObjectAttributeRef& node, const std::string& name, const typename A::ValueType& value)
{
    writableChild<A>(node, name)->setValue(value);
}

// The child's value.  A missing child gives `fallback` and, with `create`, is
// made with that value.  A child of another type is left alone: logged under
// `function`, and `fallback` is returned.
template <class A>
typename A::ValueType readChildValue(const ObjectAttributeRef& node, const std::string& name,
                                     const typename A::ValueType& fallback, bool create, const char* function)
{
    const AttributeRef& child = node->getChild(name);
    if (!child)
    {
        if (create)
            writeChildValue<A>(node, name, fallback);
        return fallback;
    }
    if (child->typeCode() != A::TYPE_CODE)
    {
        logWarning(function, "'" + name + "' is " + child->typeName() + ", not " + attributeTypeName(A::TYPE_CODE));
        return fallback;
    }
    return static_cast<const A*>(child.get())->readValue();
}

// The object child, made when missing; null (logged under `function`) when a
// child of that name is no object.
inline ObjectAttributeRef objectChild(const ObjectAttributeRef& node, const std::string& name, bool create,
                                      const char* function)
{
    const AttributeRef child = create ? node->getChildOrCreate(name, ATTR_OBJECT) : node->getChild(name);
    if (child && child->typeCode() != ATTR_OBJECT)
    {
        logWarning(function, "'" + name + "' is " + child->typeName() + ", not object");
        return ObjectAttributeRef();
    }
    return ObjectAttributeRef(child);
}
