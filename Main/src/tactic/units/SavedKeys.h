#pragma once

#include "BoundValues.h"
#include "Log.h"
#include "OgreExt/EngineUtil.h"
#include "StringUtils.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include <OgreVector.h>

#include <string>
#include <vector>

// The tactical unit's record "TLUnit" inside the node of a unit kind; null,
// logged under `function` for `what` ("aircraft 'A12'"), when it is missing.
inline ObjectAttributeRef savedUnitRecord(const ObjectAttributeRef& node, const char* function,
                                          const std::string& what)
{
    const AttributeRef unitNode = node ? node->getChild("TLUnit") : AttributeRef();
    if (unitNode && unitNode->typeCode() == ATTR_OBJECT)
        return ObjectAttributeRef(unitNode);
    logWarning(function, what + ": its node holds no tactical unit record 'TLUnit'; not loaded");
    return ObjectAttributeRef();
}

// The plain keys of one unit's saved node, bound one way or the other.  A
// saved node is outside input: a value no unit can hold is logged under the
// loading function and read as its type's empty value.
class SavedKeys
{
public:
    SavedKeys(const ObjectAttributeRef& node, bool load, const char* saveFunction, const char* loadFunction)
        : mNode(node), mLoad(load), mFunction(load ? loadFunction : saveFunction)
    {
    }

    void text(const char* key, std::string& field) const { bind<StringAttribute>(key, field); }
    void flag(const char* key, bool& field) const { bind<BooleanAttribute>(key, field); }
    template <class M>
    void whole(const char* key, M& field) const
    {
        bind<IntegerAttribute>(key, field);
    }
    void real(const char* key, float& field) const { bind<FloatAttribute>(key, field); }

    // A vector is written as a value, not bound: the node keeps its own copy.
    void vector(const char* key, Ogre::Vector3& field) const
    {
        if (!mLoad)
        {
            mNode->removeChild(key);
            mNode->addChild(writeVector3(key, field));
            return;
        }
        // A missing key reads as zero, like any other missing key.
        const ObjectAttributeRef saved = getChildObject(mNode, key, false);
        field = Ogre::Vector3::ZERO;
        if (saved && !usableVector(saved, field))
            logWarning(mFunction, "'" + std::string(key) + "' is no usable vector; read as zero");
    }

    // Lists are copied entry by entry, never bound: a bound entry would point
    // into the list's old storage once the list grows.  A list holding an
    // entry that is no vector loads empty.
    void vectors(const char* key, std::vector<Ogre::Vector3>& list) const
    {
        if (!mLoad)
        {
            const ObjectAttributeRef saved = replaceList(key);
            for (std::size_t i = 0; i < list.size(); ++i)
                saved->addChild(writeVector3(indexName(i), list[i]));
            return;
        }
        const ObjectAttributeRef saved = objectChild(mNode, key, false, mFunction);
        list.assign(saved ? saved->childCount() : 0, Ogre::Vector3::ZERO);
        for (std::size_t i = 0; i < list.size(); ++i)
            if (!usableVector(getChildObject(saved, indexName(i), false), list[i]))
            {
                logWarning(mFunction, "'" + std::string(key) + "' holds an entry " + indexName(i)
                                          + " that is no usable vector; the list is read as empty");
                list.clear();
                return;
            }
    }

    // A list of texts; an entry that is no text loads the list empty.
    void texts(const char* key, std::vector<std::string>& list) const
    {
        if (!mLoad)
        {
            const ObjectAttributeRef saved = replaceList(key);
            for (std::size_t i = 0; i < list.size(); ++i)
                writeChildValue<StringAttribute>(saved, indexName(i), list[i]);
            return;
        }
        const ObjectAttributeRef saved = objectChild(mNode, key, false, mFunction);
        list.assign(saved ? saved->childCount() : 0, std::string());
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            const AttributeRef entry = saved->getChild(indexName(i));
            if (!entry || entry->typeCode() != ATTR_STRING)
            {
                logWarning(mFunction, "'" + std::string(key) + "' holds an entry " + indexName(i)
                                          + " that is no text; the list is read as empty");
                list.clear();
                return;
            }
            list[i] = static_cast<const StringAttribute&>(*entry).readValue();
        }
    }

    // Entries of a saved list are named by their index in decimal.
    static std::string indexName(std::size_t index) { return intToString(static_cast<std::int32_t>(index)); }

    // A list as the children "0", "1", ... of a new object `name`.
    ObjectAttributeRef replaceList(const std::string& name) const
    {
        mNode->removeChild(name);
        return ObjectAttributeRef(mNode->createChild(ATTR_OBJECT, name));
    }

private:
    template <class A, class M>
    void bind(const char* key, M& field) const
    {
        bindChildValue<A>(mNode, key, field, mLoad, mFunction);
    }

    // A vector object within the world; a missing component reads as 0.
    static bool usableVector(const ObjectAttributeRef& saved, Ogre::Vector3& out)
    {
        if (!saved)
            return false;
        const Ogre::Vector3 value = readVector3(saved, Ogre::Vector3::ZERO);
        if (!OgreExt::isWithinWorld(value))
            return false;
        out = value;
        return true;
    }

    ObjectAttributeRef mNode;
    bool mLoad;
    const char* mFunction;
};
