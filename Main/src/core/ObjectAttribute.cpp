/*
 * Keeps named children in a map and finds or creates them by name or by path. Lookups answer with
 * a reference to the stored entry, or to one shared null reference on a miss. A path can pass only
 * through objects, while its last component may be of any type. Children are filed under their own
 * name and removed by it, so map key and attribute name have to stay equal.
 */
#include "ObjectAttribute.h"

const AttributeRef& nullAttributeRef()
{
    static const AttributeRef none;
    return none;
}

ObjectAttribute::ObjectAttribute(std::string name, AttributeMapRef map)
    : TypedAttribute(std::move(name), std::move(map))
{
}

// The copy gets a map of its own, so adding or removing children in one tree does not show in the
// other. Each child is copied through its own share, and passing the flag down detaches nested
// children too.
AttributeRef ObjectAttribute::share(const std::string* name, bool detachChildren) const
{
    auto* copy = new ObjectAttribute(name ? *name : getName());
    AttributeRef result(copy);
    for (const auto& [childName, child] : children())
    {
        AttributeRef shared = child->share(nullptr, detachChildren);
        if (detachChildren)
            shared->detach();
        copy->children().emplace(childName, shared);
    }
    return result;
}

const AttributeRef& ObjectAttribute::getChild(const std::string& name) const
{
    const AttributeMap& map = children();
    const auto it = map.find(name);
    // The result refers to the map's own entry, so copy it if the child may be removed while it is
    // in use.
    return it == map.end() ? nullAttributeRef() : it->second;
}

const AttributeRef& ObjectAttribute::findByPath(const AttributePath& path) const
{
    const ObjectAttribute* object = this;
    const AttributePath* step = &path;
    for (;;)
    {
        const AttributeRef& child = object->getChild(step->head());
        if (!child || step->isLast())
            return child;
        if (child->typeCode() != ATTR_OBJECT)
            return nullAttributeRef();
        object = static_cast<const ObjectAttribute*>(child.get());
        step = step->rest().get();
    }
}

const AttributeRef& ObjectAttribute::findByDottedPath(const std::string& path) const
{
    // For "Loader.Media" the first round reads "Loader" and moves `start` to 7, and the second
    // finds no dot and reads "Media". An empty path, a doubled dot or a trailing dot looks up a
    // child with an empty name.
    const ObjectAttribute* object = this;
    std::string head;
    for (std::size_t start = 0;;)
    {
        const std::size_t dot = path.find('.', start);
        const bool last = dot == std::string::npos;
        head.assign(path, start, last ? std::string::npos : dot - start);
        const AttributeRef& child = object->getChild(head);
        if (!child || last)
            return child;
        if (child->typeCode() != ATTR_OBJECT)
            return nullAttributeRef();
        object = static_cast<const ObjectAttribute*>(child.get());
        start = dot + 1;
    }
}

bool ObjectAttribute::addChild(const AttributeRef& child)
{
    // The null test is needed because createChild passes on null for an unknown type. emplace
    // leaves an existing entry untouched.
    return child && children().emplace(child->getName(), child).second;
}

AttributeRef ObjectAttribute::createChild(int typeCode, const std::string& name)
{
    AttributeRef child = createAttribute(typeCode, name);
    addChild(child);
    return child;
}

AttributeRef ObjectAttribute::createChildByTypeName(const std::string& typeName, const std::string& name)
{
    AttributeRef child = createAttributeByTypeName(typeName, name);
    addChild(child);
    return child;
}

AttributeRef ObjectAttribute::getChildOrCreate(const std::string& name, int typeCode)
{
    const AttributeRef& child = getChild(name);
    return child ? child : createChild(typeCode, name);
}

AttributeRef ObjectAttribute::getOrCreateByPath(const AttributePath& path, int typeCode)
{
    ObjectAttribute* object = this;
    AttributeRef keep;   // holds the current object while we descend
    const AttributePath* step = &path;
    while (!step->isLast())
    {
        // The call finishes before `keep` lets go of the previous object, so `object` stays valid
        // throughout it.
        keep = object->getChildOrCreate(step->head(), ATTR_OBJECT);
        // An attribute that blocks the way can only lie below objects that existed before, so no
        // objects have been created by then.
        if (!keep || keep->typeCode() != ATTR_OBJECT)
            return AttributeRef();
        object = static_cast<ObjectAttribute*>(keep.get());
        step = step->rest().get();
    }
    return object->getChildOrCreate(step->head(), typeCode);
}

bool ObjectAttribute::renameChild(const std::string& oldName, const std::string& newName)
{
    AttributeMap& map = children();
    const auto it = map.find(oldName);
    // Renaming a child to its present name also returns false, since that name counts as taken.
    if (it == map.end() || map.count(newName))
        return false;
    // This reference keeps the child alive between the erase and the new entry; the key cannot be
    // changed in place.
    AttributeRef child = it->second;
    map.erase(it);
    child->setName(newName);
    map.emplace(newName, child);
    return true;
}

void ObjectAttribute::removeChild(const std::string& name)
{
    children().erase(name);
}

// Matches by name, not by identity: whichever child is stored under that name goes.
void ObjectAttribute::removeChildAttribute(const AttributeRef& child)
{
    if (child)
        removeChild(child->getName());
}
