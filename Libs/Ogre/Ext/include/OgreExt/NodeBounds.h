#pragma once

#include <OgreSceneNode.h>
#include <OgreVector.h>

namespace OgreExt
{
// The game fixes the bounding box of some scene nodes by hand: nodes whose
// objects draw from shared buffers or move their own vertices (line sets,
// effects, rings) and would otherwise be culled by a box that is empty or
// stale.  This engine computes a node's box from its attached objects only, and
// nodes are made by the scene manager (no node subclass), so a fixed box is an
// invisible object attached to the node that carries that box and draws
// nothing.  The object belongs to the node: it goes when the box is released or
// the node is destroyed.  Main thread only.
class NodeBounds
{
public:
    // The movable type of the box object; scene queries never see it.
    static const Ogre::String MOVABLE_TYPE;

    // `fixed` true: the node is culled by at least the box [min, max] in its own
    // space (replacing a box fixed before); false: back to the box of the
    // node's other objects (`min` and `max` are not read).  A null node is
    // ignored.
    static void setAABB(Ogre::SceneNode* node, bool fixed, const Ogre::Vector3& min, const Ogre::Vector3& max);
    // The node's fixed box, or a null box when it has none.
    static Ogre::AxisAlignedBox getFixedAABB(const Ogre::SceneNode* node);

    // The game's engine could skip nodes unchanged since the last frame; this
    // engine updates what changed by itself, so there is nothing to switch.
    static void setUseUpdateCounter(Ogre::SceneNode* node, bool use);
};
}
