#pragma once

#include <OgreVector.h>

#include <string>

class TLTacticalObject;

namespace Ogre
{
class MovableObject;
class SceneNode;
}

// The flat marker drawn on a selected or targeted tactical object: one
// billboard in a node of its own under the given parent, or the axes model
// in the mission editor.  Shared through SharedRef by the mark manager; the
// last reference destroys the node and the drawable and unlinks the owner.
// Main thread only.
class TLSelectionMark
{
public:
    TLSelectionMark(Ogre::SceneNode* parentNode, const Ogre::Vector3& position, const std::string& materialName,
                    float size);
    ~TLSelectionMark();
    TLSelectionMark(const TLSelectionMark&) = delete;
    TLSelectionMark& operator=(const TLSelectionMark&) = delete;

    // Both ignored in the editor, whose axes keep their own look.
    void setMaterial(const std::string& materialName);
    void setSize(float size);

    // Links the mark and the object both ways; a previous owner loses its link.
    void setOwner(TLTacticalObject* owner);
    TLTacticalObject* getOwner() const { return mOwner; }
    Ogre::SceneNode* getNode() const { return mNode; }
    Ogre::MovableObject* getDrawable() const { return mDrawable; }
    bool isEditorMark() const { return mEditorMark; }

private:
    Ogre::SceneNode* mParentNode;
    Ogre::SceneNode* mNode = nullptr;
    Ogre::MovableObject* mDrawable = nullptr;
    TLTacticalObject* mOwner = nullptr;
    bool mEditorMark = false;
};
