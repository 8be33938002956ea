#include "TLSelectionMarkManager.h"

#include "TLSelectionMark.h"
#include "TLTacticalObject.h"

TLSelectionMarkManager* theTLSelectionMarkManager = nullptr;

TLSelectionMarkManager::TLSelectionMarkManager() { theTLSelectionMarkManager = this; }

TLSelectionMarkManager::~TLSelectionMarkManager()
{
    mObjects.clear();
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
    mMarks[object->getObjectName()] = mark;
    return mark.get();
}

void TLSelectionMarkManager::removeMark(TLTacticalObject* object)
{
    if (object != nullptr)
        mMarks.erase(object->getObjectName());
}

TLSelectionMark* TLSelectionMarkManager::getMark(const std::string& objectName) const
{
    const auto found = mMarks.find(objectName);
    return found == mMarks.end() ? nullptr : found->second.get();
}

void TLSelectionMarkManager::addObject(TLTacticalObject* object)
{
    if (object != nullptr)
        mObjects[object->getObjectName()] = object;
}

void TLSelectionMarkManager::removeObject(TLTacticalObject* object)
{
    if (object == nullptr)
        return;
    const auto found = mObjects.find(object->getObjectName());
    if (found != mObjects.end() && found->second == object)
        mObjects.erase(found);
}

TLTacticalObject* TLSelectionMarkManager::findObject(const std::string& name) const
{
    const auto found = mObjects.find(name);
    return found != mObjects.end() ? found->second : findObjectByName(name);
}

TLTacticalObject* TLSelectionMarkManager::findObjectByName(const std::string& name) const
{
    for (const auto& [key, object] : mObjects)
        if (object->getName() == name)
            return object;
    return nullptr;
}
