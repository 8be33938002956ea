#pragma once

namespace Ogre
{
class MovableObject;
class SceneNode;
}

namespace OgreExt
{
// Hides and shows a node's whole subtree without touching each object's own
// visible flag, so a model that hid itself (a shadow-only model, a level of
// detail that is not in use) stays hidden after the subtree is shown again.
// Hide/Show act on the objects that are not particle systems, HideSFX/
// ShowSFX on the particle systems: a unit hides its model and its effects
// apart.  A hidden object draws in no viewport; showing it gives back the
// visibility bits it had.  Main thread only.
class NodeVisibility
{
public:
    static void Hide(Ogre::SceneNode* node);
    static void Show(Ogre::SceneNode* node);
    static void HideSFX(Ogre::SceneNode* node);
    static void ShowSFX(Ogre::SceneNode* node);

    // False while a Hide or HideSFX holds the object.
    static bool isShown(const Ogre::MovableObject* object);
};
}
