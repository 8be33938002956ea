#pragma once

#include <OgreNode.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

// Where a scene node stands by the transforms its chain holds now.  The
// engine caches each node's place in the world and refreshes a node below
// one that moved only when the scene is brought up to date for a drawn
// frame, so logic reading the cache would depend on when each machine last
// drew.  Composed as the engine composes it, so a drawn frame agrees.
struct TLNodePlace
{
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Quaternion orientation = Ogre::Quaternion::IDENTITY;
    Ogre::Vector3 scale = Ogre::Vector3::UNIT_SCALE;

    // The place of a node with the child's own transforms hung below this one.
    TLNodePlace below(const Ogre::Node& child) const
    {
        TLNodePlace place;
        place.orientation =
            child.getInheritOrientation() ? orientation * child.getOrientation() : child.getOrientation();
        place.scale = child.getInheritScale() ? scale * child.getScale() : child.getScale();
        place.position = orientation * (scale * child.getPosition());
        place.position += position;
        return place;
    }
    // A node's own transforms, as if it hung from nothing.
    static TLNodePlace localTo(const Ogre::Node& node)
    {
        TLNodePlace place;
        place.position = node.getPosition();
        place.orientation = node.getOrientation();
        place.scale = node.getScale();
        return place;
    }
    // Through every parent up to the one that hangs from nothing.
    static TLNodePlace current(const Ogre::Node& node)
    {
        const Ogre::Node* parent = node.getParent();
        return parent == nullptr ? localTo(node) : current(*parent).below(node);
    }
};
