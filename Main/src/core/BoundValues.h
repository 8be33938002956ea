#pragma once

#include "Log.h"
#include "ObjectAttribute.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <type_traits>

// Members bound to the leaves of a saved node: after the binding the tree
// reads and writes the member itself, so a tree written out later holds the
// member's value of that moment.  A saved tree is outside input; what it
// holds is checked before a member receives it.

namespace BoundValuesDetail
{
// Whether a value of the tree fits the member without undefined behaviour
// or a number no game value ever holds (NaN, infinity, beyond a float).
template <class M, class T>
bool fitsMember(const T& value)
{
    if constexpr (std::is_floating_point<T>::value && std::is_same<M, float>::value)
        return std::isfinite(value) && std::fabs(value) <= FLT_MAX;
    else if constexpr (std::is_floating_point<T>::value)
        return std::isfinite(value);
    else
        return true;
}
}

// Binds `member` to the child `name` of type A, made when missing.  With
// `loading` the member first takes the child's value, so a missing child
// gives the type's empty value (false, 0, 0.0, the empty text).  A child of
// another type, or a number the member cannot hold, is logged under
// `function` and replaced by a child of the empty value.
template <class A, class M>
void bindChildValue(const ObjectAttributeRef& node, const std::string& name, M& member, bool loading,
                    const char* function)
{
    AttributeRef child = node->getChild(name);
    if (child && child->typeCode() != A::TYPE_CODE)
    {
        logWarning(function, "'" + name + "' is " + child->typeName() + ", not " + attributeTypeName(A::TYPE_CODE)
                                 + "; read as empty");
        node->removeChild(name);
        child = AttributeRef();
    }
    if (!child)
        child = node->createChild(A::TYPE_CODE, name);
    A& typed = static_cast<A&>(*child);
    if (loading && !BoundValuesDetail::fitsMember<M>(typed.readValue()))
    {
        logWarning(function, "'" + name + "' holds " + typed.toString() + ", which no such value can be; read as 0");
        typed.setValue(typename A::ValueType());
    }
    typed.bind(member, loading);
}

// The object child `name`, made when missing; a child of another type is
// logged under `function` and replaced by an empty object.
inline ObjectAttributeRef boundObjectChild(const ObjectAttributeRef& node, const std::string& name,
                                           const char* function)
{
    const AttributeRef child = node->getChild(name);
    if (child && child->typeCode() == ATTR_OBJECT)
        return ObjectAttributeRef(child);
    if (child)
    {
        logWarning(function, "'" + name + "' is " + child->typeName() + ", not object; read as empty");
        node->removeChild(name);
    }
    return ObjectAttributeRef(node->createChild(ATTR_OBJECT, name));
}
