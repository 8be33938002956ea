/*
 * Gives a particle system a position relative to the node it was attached to, by slipping a child
 * node between the two. A record per system holds the offset and that child node, and the node
 * counts only while it is still the system's parent. The lookups use the same test, so callers can
 * tell the base node from the inserted one.
 */
#include "OgreExt/ParticlePosition.h"

#include "OgreExt/LayerLog.h"
#include "ParticleSystemWatch.h"

#include <OgreParticleSystem.h>
#include <OgreSceneNode.h>

#include <map>

namespace OgreExt
{
namespace
{
struct Placement
{
    Ogre::Vector3 offset = Ogre::Vector3::ZERO;
    // Only trusted while the system's parent is this node: a node destroyed
    // behind our back detaches the system first.
    Ogre::SceneNode* offsetNode = nullptr;
};

std::map<const Ogre::ParticleSystem*, Placement>& placements()
{
    static std::map<const Ogre::ParticleSystem*, Placement> records;
    return records;
}

const Placement* findPlacement(const Ogre::ParticleSystem* system)
{
    const auto it = placements().find(system);
    return it != placements().end() ? &it->second : nullptr;
}
}

void ParticlePosition::setSystemPosition(Ogre::ParticleSystem* system, const Ogre::Vector3& offset)
{
    if (system == nullptr)
    {
        LayerLog::warning("ParticlePosition::setSystemPosition", "no particle system given");
        return;
    }
    auto& records = placements();
    auto it = records.find(system);
    // Only a system without a record may skip zero; one with a record needs it to move its node
    // back.
    if (it == records.end())
    {
        // Position zero on the base node is what a system without a record has.
        if (offset == Ogre::Vector3::ZERO)
            return;
        ParticleSystemWatch::watch(system);
        it = records.emplace(system, Placement()).first;
    }
    Placement& placement = it->second;
    placement.offset = offset;

    Ogre::SceneNode* parent = system->getParentSceneNode();
    // Without a parent only the offset is stored; no node is made until a later call finds the
    // system attached.
    if (parent == nullptr)
        return;
    // For a system on node B, offset (0, 2, 0) inserts a child of B there. A later (0, 3, 0) just
    // moves that child, where inserting again would add both offsets together.
    if (parent == placement.offsetNode)
    {
        parent->setPosition(offset);
        return;
    }
    Ogre::SceneNode* offsetNode = parent->createChildSceneNode(offset);
    // Ogre refuses to attach an object that still has a parent, so the detach must come first.
    parent->detachObject(system);
    offsetNode->attachObject(system);
    placement.offsetNode = offsetNode;
}

Ogre::Vector3 ParticlePosition::systemPosition(const Ogre::ParticleSystem* system)
{
    const Placement* placement = findPlacement(system);
    return placement != nullptr ? placement->offset : Ogre::Vector3::ZERO;
}

Ogre::SceneNode* ParticlePosition::getBaseNode(const Ogre::ParticleSystem* system)
{
    if (system == nullptr)
        return nullptr;
    Ogre::SceneNode* parent = system->getParentSceneNode();
    if (parent != nullptr && parent == getOffsetNode(system))
        return parent->getParentSceneNode();
    return parent;
}

Ogre::SceneNode* ParticlePosition::getOffsetNode(const Ogre::ParticleSystem* system)
{
    const Placement* placement = findPlacement(system);
    // A null system never gets a record, so the first test returns before the pointer is used.
    if (placement == nullptr || system->getParentSceneNode() == nullptr)
        return nullptr;
    return system->getParentSceneNode() == placement->offsetNode ? placement->offsetNode : nullptr;
}

void ParticlePosition::forgetSystem(const Ogre::ParticleSystem* system)
{
    placements().erase(system);
}
}
