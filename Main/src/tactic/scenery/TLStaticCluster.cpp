/*
 * Keeps a cluster's renderables, one per material name, and a second set per level of detail that
 * hangs on that level's scene node. Showing a level means putting its node under the unit root;
 * hiding it means taking it off again. Geometry is changed in two steps: freeGeometry and
 * loadGeometry only stage the work and queue the cluster with the manager, and applyPending
 * carries it out. Index filling is bracketed by openRenderable and unlockPending.
 */
#include "TLStaticCluster.h"

#include "QMCC.h"
#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>

TLStaticCluster::TLStaticCluster(TLStaticObjectManager& manager, const Ogre::Vector3& centre,
                                 const std::string& fileName)
    : mManager(manager), mFileName(fileName), mCentre(centre)
{
    // Without fast update there are no level nodes, and the methods below take a null node as
    // nothing to show or hide.
    if (manager.isFastUpdate())
        makeLodNodes();
}

TLStaticCluster::~TLStaticCluster()
{
    destroyLodNodes();
}

void TLStaticCluster::makeLodNodes()
{
    Ogre::SceneNode* root = mManager.getUnitRoot();
    if (root == nullptr)
        return;
    for (int lod = 0; lod < LOD_LEVELS; ++lod)
    {
        const std::string name =
            "TLStaticCluster_" + QMCC::makeUniqueNumberedName() + "_Lod_" + std::to_string(lod);
        // Made where the level's scenery hangs, shown only once chosen.
        mLodNodes[lod] = root->createChildSceneNode(name, Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY);
        // In Ogre removeChild only detaches: the node still belongs to its scene manager until
        // destroyLodNodes destroys it.
        root->removeChild(mLodNodes[lod]);
    }
}

void TLStaticCluster::destroyLodNodes()
{
    for (Ogre::SceneNode*& node : mLodNodes)
    {
        if (node == nullptr)
            continue;
        hideNode(node);
        // A hidden node has no parent, so its scene manager is reached through the node itself.
        node->getCreator()->destroySceneNode(node);
        node = nullptr;
    }
}

void TLStaticCluster::showNode(Ogre::SceneNode* node)
{
    Ogre::SceneNode* root = mManager.getUnitRoot();
    // Ogre's addChild expects a node without a parent, so one that already hangs under the root is
    // left alone.
    if (node != nullptr && root != nullptr && node->getParent() != root)
        root->addChild(node);
}

void TLStaticCluster::hideNode(Ogre::SceneNode* node)
{
    if (node != nullptr && node->getParent() != nullptr)
        node->getParent()->removeChild(node);
}

TLStaticRenderable* TLStaticCluster::getRenderable(const Ogre::MaterialPtr& material)
{
    if (!material)
        return nullptr;
    // The lookup adds an empty entry for a new name, filled just below. The map shares ownership,
    // so the returned pointer is good only while the renderable is kept.
    RenderableRef& renderable = mRenderables[material->getName()];
    if (!renderable)
    {
        renderable = std::make_shared<TLStaticRenderable>(material);
        // Only the main thread changes the scene; the loader makes renderables too.
        mManager.queueAttach(renderable.get());
    }
    return renderable.get();
}

TLStaticRenderable* TLStaticCluster::getLodRenderable(int lod, const Ogre::MaterialPtr& material)
{
    if (lod < 0 || lod >= LOD_LEVELS || !material)
        return nullptr;
    RenderableRef& renderable = mLodRenderables[lod][material->getName()];
    if (!renderable)
    {
        renderable = std::make_shared<TLStaticRenderable>(material);
        // Unlike getRenderable this attaches at once instead of queueing. Without a node the
        // renderable is still made, but hangs nowhere.
        if (mLodNodes[lod] != nullptr)
            mLodNodes[lod]->attachObject(renderable.get());
    }
    return renderable.get();
}

void TLStaticCluster::openRenderable(TLStaticRenderable& renderable)
{
    TLStaticRenderableImpl& impl = renderable.getImpl();
    // A renderable that is already filling is in mPending; a second entry would end its indices
    // twice.
    if (impl.isFilling())
        return;
    impl.beginIndices();
    mPending.push_back(&renderable);
}

void TLStaticCluster::unlockPending()
{
    for (TLStaticRenderable* renderable : mPending)
        renderable->getImpl().endIndices();
    mPending.clear();
}

void TLStaticCluster::setLod(int lod)
{
    if (lod == mCurrentLod)
        return;
    // Only levels below DEAD_LOD are switched, so any other value hides them all. The dead node is
    // left as it is, and attachDeadNode can show it beside the current level.
    for (int level = 0; level < DEAD_LOD; ++level)
    {
        if (level == lod)
            showNode(mLodNodes[level]);
        else
            hideNode(mLodNodes[level]);
    }
    mCurrentLod = lod;
}

void TLStaticCluster::attachDeadNode()
{
    showNode(mLodNodes[DEAD_LOD]);
}

void TLStaticCluster::rebuild()
{
    // The existing level renderables are opened before the objects fill them, so one that no
    // object writes to any more still goes through beginIndices and endIndices.
    for (const RenderableMap& level : mLodRenderables)
        for (const auto& entry : level)
            openRenderable(*entry.second);
    for (TLStaticObject* object : mObjects)
        object->fillFastLods();
    mBuilt = true;
    unlockPending();
}

void TLStaticCluster::freeGeometry()
{
    // A load that was staged but not yet applied is dropped, so load then free ends with the reset
    // alone. Free then load leaves both flags set, and applyPending resets first and fills
    // afterwards.
    mStaged = GeometryFile();
    mStagedReady = false;
    mResetPending = true;
    mManager.queueSync(this);
}

void TLStaticCluster::loadGeometry()
{
    mStaged = readGeometryFile(mFileName);
    mStagedReady = true;
    mManager.queueSync(this);
}

void TLStaticCluster::applyPending()
{
    // Detached here rather than through the detach queue: a load that
    // followed the free attaches them again in this same update.
    if (mResetPending)
    {
        for (const auto& entry : mRenderables)
        {
            if (entry.second->isAttached())
                entry.second->detachFromParent();
            entry.second->getImpl().resetVertices();
        }
        mResetPending = false;
    }
    if (!mStagedReady)
        return;
    // The staged data is moved out and the flag cleared before it is applied, so one load is
    // applied once.
    const GeometryFile staged = std::move(mStaged);
    mStaged = GeometryFile();
    mStagedReady = false;
    applyGeometry(staged, false);
}

void TLStaticCluster::requestEmptying()
{
    // Requests made before the last one was taken are merged, so the cluster is queued once for
    // them. takeEmptyingRequest clears the flag and so allows the next.
    if (mEmptyingPending)
        return;
    mEmptyingPending = true;
    mManager.queueSync(this);
}

bool TLStaticCluster::takeEmptyingRequest()
{
    const bool asked = mEmptyingPending;
    mEmptyingPending = false;
    return asked;
}

void TLStaticCluster::emptyIndices()
{
    // Only the plain renderables lose their indices; those of the levels of detail are not
    // touched.
    for (const auto& entry : mRenderables)
        entry.second->getImpl().clearIndices();
}

void TLStaticCluster::removeObject(TLStaticObject* object)
{
    // The object is only forgotten, not deleted, and the others keep their order. One that is not
    // in the list changes nothing.
    mObjects.erase(std::remove(mObjects.begin(), mObjects.end(), object), mObjects.end());
}
