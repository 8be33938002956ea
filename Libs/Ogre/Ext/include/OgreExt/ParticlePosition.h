#pragma once

#include <OgreVector.h>

namespace Ogre
{
class ParticleSystem;
class SceneNode;
}

namespace OgreExt
{
// A particle system's own position: an offset from the node it hangs on (its
// base node).  The engine places a movable object only through its node, so
// the first offset moves the system onto a child node of its base node (the
// offset node) and later offsets move that node.  A system without an offset
// has position zero and hangs on its base node directly.  Main thread only.
class ParticlePosition
{
public:
    // Stores `offset`; when the system hangs on a node, places it there.  A
    // system that hangs on no node is placed on the first call after it does.
    static void setSystemPosition(Ogre::ParticleSystem* system, const Ogre::Vector3& offset);
    // Zero for a system that never had an offset.
    static Ogre::Vector3 systemPosition(const Ogre::ParticleSystem* system);
    // The node the offset is relative to: the system's node, or the node above
    // it when the system sits on its own offset node; null when it hangs nowhere.
    static Ogre::SceneNode* getBaseNode(const Ogre::ParticleSystem* system);
    // The offset node, or null when the system does not sit on one.
    static Ogre::SceneNode* getOffsetNode(const Ogre::ParticleSystem* system);

    // Drops the record of a system that is going (its nodes are left alone).
    static void forgetSystem(const Ogre::ParticleSystem* system);
};
}
