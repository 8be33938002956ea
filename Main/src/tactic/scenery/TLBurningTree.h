#pragma once

#include "TLForestCell.h"

#include <OgreVector.h>

#include <cstdint>

namespace Ogre
{
class ParticleSystem;
class SceneManager;
class SceneNode;
}

// A tree that a blast set alight: it keeps its look and its place in its
// leaf until its end step, while a fire and a smoke burn on a node of their
// own above it.  Its end removes the node and both systems, never the tree:
// the forest takes the tree out of the leaf.  Scenery only: the variations
// draw from the non-networked table.  Main thread only.
class TLBurningTree
{
public:
    static constexpr const char* FIRE_TEMPLATE = "TreesDamageSFX_Fire";
    static constexpr const char* SMOKE_TEMPLATE = "TreesDamageSFX_Smoke";
    static constexpr const char* NODE_PREFIX = "DamagedTreeFX_";

    // The effects at `position` under the scene's root node; a system whose
    // template the engine lacks is left out.
    TLBurningTree(std::int32_t treeId, std::int32_t endStep, TLForestCell::Trees& leaf,
                  const Ogre::Vector3& position, Ogre::SceneManager& scene);
    ~TLBurningTree();
    TLBurningTree(const TLBurningTree&) = delete;
    TLBurningTree& operator=(const TLBurningTree&) = delete;

    // Emission rate within 0.7 … 1.3 of the template's, each time to live
    // within 0.5 … 2 of its own, the minimum kept below the maximum.
    static void randomizeEmitter(Ogre::ParticleSystem* system);

    std::int32_t getTreeId() const { return mTreeId; }
    std::int32_t getEndStep() const { return mEndStep; }
    TLForestCell::Trees& getLeaf() const { return mLeaf; }
    Ogre::ParticleSystem* getFire() const { return mFire; }
    Ogre::ParticleSystem* getSmoke() const { return mSmoke; }
    Ogre::SceneNode* getNode() const { return mNode; }
    // Hides the fire and the smoke; they stay alive for whatever render
    // already holds them.
    void putOut();

private:
    Ogre::ParticleSystem* makeSystem(const char* templateName);

    std::int32_t mTreeId;
    std::int32_t mEndStep;
    TLForestCell::Trees& mLeaf;
    Ogre::SceneManager& mScene;
    Ogre::ParticleSystem* mFire = nullptr;
    Ogre::ParticleSystem* mSmoke = nullptr;
    Ogre::SceneNode* mNode = nullptr;
};
