/*
 * Builds two particle systems from templates, varies the first emitter of each at random, and
 * hangs both on a scene node at the given position. `putOut` only hides the node; the destructor
 * dismantles node and systems.
 */
#include "TLBurningTree.h"

#include "Log.h"
#include "OgreExt/Math.h"
#include "OgreExt/ParticleSystems.h"
#include "QMCC.h"

#include <OgreException.h>
#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

namespace
{
// Keeps the drawn maximum just above a minimum that came out no lower.
constexpr float LIFE_GAP = 0.01f;
}

TLBurningTree::TLBurningTree(std::int32_t treeId, std::int32_t endStep, TLForestCell::Trees& leaf,
                             const Ogre::Vector3& position, Ogre::SceneManager& scene)
    : mTreeId(treeId), mEndStep(endStep), mLeaf(leaf), mScene(scene)
{
    // Both systems exist before the node, and either may be null, so the loop below attaches only
    // what was made.
    mFire = makeSystem(FIRE_TEMPLATE);
    mSmoke = makeSystem(SMOKE_TEMPLATE);
    mNode = scene.getRootSceneNode()->createChildSceneNode(NODE_PREFIX + QMCC::makeUniqueNumberedName(), position,
                                                           Ogre::Quaternion::IDENTITY);
    for (Ogre::ParticleSystem* system : {mFire, mSmoke})
        if (system != nullptr)
            mNode->attachObject(system);
}

TLBurningTree::~TLBurningTree()
{
    try
    {
        // The systems are detached before the node is destroyed, and destroyed only after it, so
        // the node never refers to a dead one. An exception is caught because it must not leave a
        // destructor, and the systems are still released.
        mNode->detachAllObjects();
        mScene.destroySceneNode(mNode);
    }
    catch (const Ogre::Exception& error)
    {
        logError("TLBurningTree::~TLBurningTree", "Cannot remove the fire's node: " + error.getDescription());
    }
    OgreExt::ParticleSystems::destroySystem(mFire);
    OgreExt::ParticleSystems::destroySystem(mSmoke);
}

void TLBurningTree::putOut()
{
    if (mNode != nullptr)
        mNode->setVisible(false);
}

Ogre::ParticleSystem* TLBurningTree::makeSystem(const char* templateName)
{
    Ogre::ParticleSystem* system =
        OgreExt::ParticleSystems::createSystem(QMCC::makeUniqueNumberedName(), templateName, mScene);
    randomizeEmitter(system);
    return system;
}

void TLBurningTree::randomizeEmitter(Ogre::ParticleSystem* system)
{
    if (system == nullptr || system->getNumEmitters() == 0)
        return;
    Ogre::ParticleEmitter* emitter = system->getEmitter(0);
    const float rate = emitter->getEmissionRate();
    emitter->setEmissionRate(OgreExt::Math::RangeRandomNoNet(0.7f * rate, 1.3f * rate));
    const float least = emitter->getMinTimeToLive();
    const float most = emitter->getMaxTimeToLive();
    // The two limits are drawn independently and can cross. A template of 1 to 2 draws from 0.5 to
    // 2 and from 1 to 4; if that gives 1.8 and 1.2, they are swapped and set as 1.2 and 1.81.
    const float drawnLeast = OgreExt::Math::RangeRandomNoNet(0.5f * least, 2.0f * least);
    const float drawnMost = OgreExt::Math::RangeRandomNoNet(0.5f * most, 2.0f * most);
    if (drawnLeast < drawnMost)
        emitter->setTimeToLive(drawnLeast, drawnMost);
    else
        emitter->setTimeToLive(drawnMost, drawnLeast + LIFE_GAP);
}
