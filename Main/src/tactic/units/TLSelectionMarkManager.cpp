/*
 * Keeps the selection marks and two indexes of tactical objects, one by registry name and one by
 * tactical name. Both indexes change together: addObject, removeObject and objectRenamed keep the
 * second in step with the first, so findObject can fall back on it. Marks are held by reference,
 * objects as plain pointers that must be removed before they die.
 */
#include "TLSelectionMarkManager.h"

#include "TLSelectionMark.h"
#include "TLTacticalObject.h"

TLSelectionMarkManager* theTLSelectionMarkManager = nullptr;

TLSelectionMarkManager::TLSelectionMarkManager() { theTLSelectionMarkManager = this; }

TLSelectionMarkManager::~TLSelectionMarkManager()
{
    mObjects.clear();
    mByTacticalName.clear();
    // Destroying a mark writes to its owner, so owners must still be alive here.
    mMarks.clear();
    if (theTLSelectionMarkManager == this)
        theTLSelectionMarkManager = nullptr;
}

TLSelectionMark* TLSelectionMarkManager::addMark(TLTacticalObject* object, Ogre::SceneNode* parentNode,
                                                 const std::string& materialName, const Ogre::Vector3& position,
                                                 float size)
{
    if (object == nullptr || object->getSelectionMark() != nullptr || parentNode == nullptr)
        return nullptr;
    SharedRef<TLSelectionMark> mark(new TLSelectionMark(parentNode, position, materialName, size));
    // Replaces a mark already held under this name. The map's reference keeps the returned pointer
    // valid.
    mMarks[object->getObjectName()] = mark;
    return mark.get();
}

void TLSelectionMarkManager::removeMark(TLTacticalObject* object)
{
    if (object != nullptr)
        mMarks.erase(object->getObjectName());
}

std::vector<TLTacticalObject*> TLSelectionMarkManager::getMarkedObjects() const
{
    std::vector<TLTacticalObject*> marked;
    for (const auto& [name, mark] : mMarks)
        if (mark->getOwner() != nullptr)
            marked.push_back(mark->getOwner());
    return marked;
}

TLSelectionMark* TLSelectionMarkManager::getMark(const std::string& objectName) const
{
    const auto found = mMarks.find(objectName);
    return found == mMarks.end() ? nullptr : found->second.get();
}

void TLSelectionMarkManager::addObject(TLTacticalObject* object)
{
    if (object == nullptr)
        return;
    const std::string& key = object->getObjectName();
    // A name not yet filed gets a null slot here, which the check below passes over.
    TLTacticalObject*& filed = mObjects[key];
    // A second object under the same registry name displaces the first, whose tactical name must
    // leave the index too.
    if (filed != nullptr && filed != object)
        unindex(filed->getName(), key);
    filed = object;
    mByTacticalName[object->getName()][key] = object;
}

void TLSelectionMarkManager::removeObject(TLTacticalObject* object)
{
    if (object == nullptr)
        return;
    const auto found = mObjects.find(object->getObjectName());
    // If A and then B were filed as "u1", A leaving finds B here and must not remove it.
    if (found == mObjects.end() || found->second != object)
        return;
    // Must come before the erase, which would destroy the key that found->first refers to.
    unindex(object->getName(), found->first);
    mObjects.erase(found);
}

TLTacticalObject* TLSelectionMarkManager::findObject(const std::string& name) const
{
    const auto found = mObjects.find(name);
    return found != mObjects.end() ? found->second : findObjectByName(name);
}

TLTacticalObject* TLSelectionMarkManager::findObjectByName(const std::string& name) const
{
    const auto found = mByTacticalName.find(name);
    return found != mByTacticalName.end() && !found->second.empty() ? found->second.begin()->second : nullptr;
}

void TLSelectionMarkManager::objectRenamed(TLTacticalObject* object, const std::string& previous)
{
    if (!isFiled(object))
        return;
    // When "u7" goes from "tank" to "tank_0", its entry under "tank" is dropped, which frees that
    // name for others.
    unindex(previous, object->getObjectName());
    mByTacticalName[object->getName()][object->getObjectName()] = object;
}

bool TLSelectionMarkManager::isFiled(const TLTacticalObject* object) const
{
    if (object == nullptr)
        return false;
    const auto found = mObjects.find(object->getObjectName());
    return found != mObjects.end() && found->second == object;
}

void TLSelectionMarkManager::unindex(const std::string& tacticalName, const std::string& registryName)
{
    const auto names = mByTacticalName.find(tacticalName);
    if (names == mByTacticalName.end())
        return;
    names->second.erase(registryName);
    // Dropping emptied names keeps the index from growing with every name once used.
    if (names->second.empty())
        mByTacticalName.erase(names);
}
