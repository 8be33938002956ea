#pragma once

#include <cstddef>
#include <vector>

namespace Ogre
{
class MovableObject;
class SceneNode;
}

// Appends every movable object attached to the node and, depth first, to its
// descendants, skipping objects already in the list.  Returns the list's
// size; 0 for a null node or list.
std::size_t collectAttachedObjects(Ogre::SceneNode* node, std::vector<Ogre::MovableObject*>* list);
