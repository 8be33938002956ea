#pragma once

#include "Attribute.h"
#include "AttributePath.h"
#include "Log.h"

// An attribute whose value is a map of named children.  Lookups never fail
// loudly: a miss is answered with a reference to the null attribute.
class ObjectAttribute final : public TypedAttribute<ObjectAttribute, AttributeMapRef, ATTR_OBJECT>
{
public:
    explicit ObjectAttribute(std::string name = std::string(), AttributeMapRef map = AttributeMapRef(new AttributeMap));
    ObjectAttribute(std::string name, const HolderRef& holder) : TypedAttribute(std::move(name), holder) {}

    std::string toString() const override { return "{...}"; }
    // An object has no text form to parse; the children are left alone.
    void fromString(const std::string&) override {}
    AttributeRef share(const std::string* name = nullptr, bool detachChildren = false) const override;

    AttributeMapRef getMap() const { return mHolder->get(); }
    AttributeMap& children() const { return *mHolder->getRef(); }
    std::size_t childCount() const { return children().size(); }
    AttributeMap::const_iterator childrenBegin() const { return children().begin(); }
    AttributeMap::const_iterator childrenEnd() const { return children().end(); }

    const AttributeRef& getChild(const std::string& name) const;
    const AttributeRef& findByPath(const AttributePath& path) const;
    // The same walk over a dotted text, cut where `AttributePath` cuts it,
    // without building the path: for lookups made every step.
    const AttributeRef& findByDottedPath(const std::string& path) const;
    // Adds under the attribute's own name; false (nothing changes) when taken.
    bool addChild(const AttributeRef& child);
    // The new attribute is returned even when the name was taken and it was not
    // added; null for an unknown type.
    AttributeRef createChild(int typeCode, const std::string& name);
    AttributeRef createChildByTypeName(const std::string& typeName, const std::string& name);
    // The existing child of that name whatever its type, else a new one.
    AttributeRef getChildOrCreate(const std::string& name, int typeCode);
    // Creates objects along the path as needed.  Null when a component on the
    // way names an attribute that is not an object.
    AttributeRef getOrCreateByPath(const AttributePath& path, int typeCode);
    bool renameChild(const std::string& oldName, const std::string& newName);
    void removeChild(const std::string& name);
    void removeChildAttribute(const AttributeRef& child);
};

using ObjectAttributeRef = SharedRef<ObjectAttribute>;

// The one null attribute reference that lookups answer with.
const AttributeRef& nullAttributeRef();

// Typed accessors.  A = Attribute accepts any type; for a concrete class an
// existing attribute of another type is a data fault: logged, and null.
namespace AttributeDetail
{
template <class A>
SharedRef<A> checked(const AttributeRef& found, const std::string& name)
{
    if constexpr (std::is_same<A, Attribute>::value)
        return found;
    else
    {
        if (found && found->typeCode() != A::TYPE_CODE)
        {
            logWarning("getChildAttribute", "attribute '" + name + "' is " + found->typeName()
                       + ", not " + attributeTypeName(A::TYPE_CODE));
            return SharedRef<A>();
        }
        return SharedRef<A>(found);
    }
}

template <class A>
constexpr int typeCodeOf()
{
    if constexpr (std::is_same<A, Attribute>::value)
        return ATTR_OBJECT;
    else
        return A::TYPE_CODE;
}
}

template <class A>
SharedRef<A> getChildAttribute(const ObjectAttributeRef& object, const std::string& name, bool create)
{
    if (!object)
        return SharedRef<A>();
    const AttributeRef found = create ? object->getChildOrCreate(name, AttributeDetail::typeCodeOf<A>())
                                      : object->getChild(name);
    return AttributeDetail::checked<A>(found, name);
}

template <class A>
SharedRef<A> getAttributeByPath(const ObjectAttributeRef& object, const AttributePath& path, bool create)
{
    if (!object)
        return SharedRef<A>();
    const AttributeRef found = create ? object->getOrCreateByPath(path, AttributeDetail::typeCodeOf<A>())
                                      : object->findByPath(path);
    return AttributeDetail::checked<A>(found, path.toString());
}

// Copies a value between `member` and the child `name` of type A (made when
// missing): loading reads the child, saving writes it.  A child of another
// type is left as it is (and logged by getChildAttribute); unlike binding,
// the child keeps no pointer to the member.
template <class A, class M>
void exchangeChildValue(const ObjectAttributeRef& object, const std::string& name, M& member, bool loading)
{
    const SharedRef<A> value = getChildAttribute<A>(object, name, true);
    if (!value)
        return;
    if (loading)
        member = static_cast<M>(value->readValue());
    else
        value->setValue(member);
}

inline ObjectAttributeRef getChildObject(const ObjectAttributeRef& object, const std::string& name, bool create)
{
    return getChildAttribute<ObjectAttribute>(object, name, create);
}

inline AttributeRef getChildOrCreate(const ObjectAttributeRef& object, const std::string& name, int typeCode)
{
    return object ? object->getChildOrCreate(name, typeCode) : AttributeRef();
}

inline AttributeRef createChildAttribute(const ObjectAttributeRef& object, int typeCode, const std::string& name)
{
    return object ? object->createChild(typeCode, name) : AttributeRef();
}

inline AttributeRef shareAttribute(const AttributeRef& attribute, const std::string* name, bool detachChildren)
{
    return attribute ? attribute->share(name, detachChildren) : AttributeRef();
}

// A new, empty, unnamed object attribute: the root of a tree.
inline ObjectAttributeRef makeObjectAttribute(const std::string& name = std::string())
{
    return ObjectAttributeRef(new ObjectAttribute(name));
}
