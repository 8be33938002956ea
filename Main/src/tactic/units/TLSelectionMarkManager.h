#pragma once

#include "SharedRef.h"

#include <OgreVector.h>

#include <map>
#include <string>
#include <vector>

class TLSelectionMark;
class TLTacticalObject;

namespace Ogre
{
class SceneNode;
}

// The battle's selection marks, one per object name, and its registry of
// tactical objects, through which objects are found by name and take names
// no other object uses.  One per battle, made when the tactical level
// activates and destroyed when it deactivates, reached through
// `theTLSelectionMarkManager`.  Main thread only.
class TLSelectionMarkManager
{
public:
    TLSelectionMarkManager();
    // Forgets the objects, then destroys the marks still held.
    ~TLSelectionMarkManager();
    TLSelectionMarkManager(const TLSelectionMarkManager&) = delete;
    TLSelectionMarkManager& operator=(const TLSelectionMarkManager&) = delete;

    // Null for a null object or one that already has a mark.  The caller
    // links the two (TLSelectionMark::setOwner).
    TLSelectionMark* addMark(TLTacticalObject* object, Ogre::SceneNode* parentNode, const std::string& materialName,
                             const Ogre::Vector3& position, float size);
    // Destroys the object's mark unless another reference holds it; a null
    // object or one without a mark is ignored.
    void removeMark(TLTacticalObject* object);
    TLSelectionMark* getMark(const std::string& objectName) const;
    // The objects that carry a mark (the editor's selection), in name order.
    std::vector<TLTacticalObject*> getMarkedObjects() const;

    // Objects file themselves under getObjectName when built and leave when
    // destroyed; only the object filed under the name is removed.
    void addObject(TLTacticalObject* object);
    void removeObject(TLTacticalObject* object);
    // By registry name, else by tactical name; null when neither matches.
    TLTacticalObject* findObject(const std::string& name) const;
    // The first object, in registry-name order, whose tactical name is `name`.
    TLTacticalObject* findObjectByName(const std::string& name) const;
    // Every filed object by registry name.
    const std::map<std::string, TLTacticalObject*>& getObjects() const { return mObjects; }
    // Called by an object whose tactical name changed from `previous`; an
    // object not filed here is ignored.
    void objectRenamed(TLTacticalObject* object, const std::string& previous);

private:
    bool isFiled(const TLTacticalObject* object) const;
    void unindex(const std::string& tacticalName, const std::string& registryName);

    std::map<std::string, SharedRef<TLSelectionMark>> mMarks;
    std::map<std::string, TLTacticalObject*> mObjects;
    // Tactical name -> registry name -> object, for the objects in mObjects:
    // every new unit checks that its name is free, and a walk over all
    // objects made each unit cost more the more units the battle holds.
    std::map<std::string, std::map<std::string, TLTacticalObject*>> mByTacticalName;
};

extern TLSelectionMarkManager* theTLSelectionMarkManager;
