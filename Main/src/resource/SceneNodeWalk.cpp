/*
 * Walks a scene node tree recursively, with one caller-owned list shared by every level of the
 * recursion.
 */
#include "SceneNodeWalk.h"

#include <OgreSceneNode.h>

#include <algorithm>

std::size_t collectAttachedObjects(Ogre::SceneNode* node, std::vector<Ogre::MovableObject*>* list)
{
    if (!node || !list)
        return 0;
    for (Ogre::MovableObject* object : node->getAttachedObjects())
    {
        // The search also covers objects the caller had in the list beforehand, and its cost grows
        // with the list.
        if (std::find(list->begin(), list->end(), object) == list->end())
            list->push_back(object);
    }
    // Children of a scene node are scene nodes.
    for (Ogre::Node* child : node->getChildren())
        collectAttachedObjects(static_cast<Ogre::SceneNode*>(child), list);
    return list->size();
}
