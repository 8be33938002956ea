#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <string>

class TLSelectionMark;
struct TLUnitTemplateInfo;

namespace Ogre
{
class SceneNode;
}

// The common face of everything on the tactical map that the player, the
// mission editor and the scripts pick, name, move or clone: units and static
// objects.  Selection marks, the editor's drag commands and the script
// classes reach them only through it.  The operations an object does not
// support keep the neutral bodies given here.  Main thread only.
class TLTacticalObject
{
public:
    TLTacticalObject() = default;
    TLTacticalObject(const TLTacticalObject&) = delete;
    TLTacticalObject& operator=(const TLTacticalObject&) = delete;
    // A mark that outlives the object (another reference holds it) forgets it.
    virtual ~TLTacticalObject();

    // Asks for the object to be selected for `player`; nothing by default.
    virtual void selectForPlayer(int player);
    // Takes `name` (numbered: name + "1") or, when another registered object
    // holds it, the first free of name_0, name_1 ... (numbered: name2,
    // name3 ...).  An object keeps a name that only it holds.
    void setName(const std::string& name, bool numbered);
    // The tactical name, unique among the registered objects.
    const std::string& getName() const { return mName; }
    virtual bool isSelectable() const;
    virtual const std::string& getTypeName() const = 0;
    // The name under which the object is registered.
    virtual const std::string& getObjectName() const = 0;
    // Null when the object has none.
    virtual const TLUnitTemplateInfo* getTemplateInfo() const = 0;
    virtual float getWeightedHealth() const = 0;
    // `value` is a share of the maximum for units.
    virtual void setHealthFraction(float value) = 0;
    virtual void remove() = 0;
    virtual void beginDrag() {}
    virtual void translate(const Ogre::Vector3&) {}
    virtual void yaw(Ogre::Real) {}
    virtual void pitch(Ogre::Real) {}
    virtual void roll(Ogre::Real) {}
    virtual void endDrag() {}
    virtual void clone(const Ogre::Vector3&) {}
    virtual const Ogre::Vector3& getPosition() const { return Ogre::Vector3::ZERO; }
    virtual void setPosition(const Ogre::Vector3&) {}
    virtual const Ogre::Quaternion& getOrientation() const { return Ogre::Quaternion::IDENTITY; }
    virtual void setOrientation(const Ogre::Quaternion&) {}
    virtual void setPositionAndOrientation(const Ogre::Vector3&, const Ogre::Quaternion&) {}
    virtual Ogre::SceneNode* getSceneNode() const { return nullptr; }
    virtual const std::string& getPrototypeName() const = 0;

    bool isBuilding() const { return mIsBuilding; }
    void setBuilding(bool building) { mIsBuilding = building; }

    // The mark that the selection code linked to the object; not owned.
    TLSelectionMark* getSelectionMark() const { return mSelectionMark; }
    void setSelectionMark(TLSelectionMark* mark) { mSelectionMark = mark; }

private:
    std::string mName;
    bool mIsBuilding = false;
    TLSelectionMark* mSelectionMark = nullptr;
};
