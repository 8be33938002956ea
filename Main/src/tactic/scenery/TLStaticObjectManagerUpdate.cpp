// The static-object manager's logic step and the threads' side of it: the
// queues through which worker threads hand work to the main thread, the
// visits of the three modes (normal, fast update, editor) and the threads'
// start and stop.

#include "TLStaticObjectManager.h"

#include "TLStaticEditorThread.h"
#include "TLStaticGeometryLoader.h"
#include "TLStaticObject.h"
#include "TLStaticRenderable.h"
#include "TLUnitHost.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>
#include <OgreSphere.h>

void TLStaticObjectManager::queueAttach(TLStaticRenderable* renderable)
{
    std::lock_guard<std::mutex> hold(mAttachLock);
    mAttachQueue.push_back(renderable);
}

void TLStaticObjectManager::queueDetach(TLStaticRenderable* renderable)
{
    std::lock_guard<std::mutex> hold(mDetachLock);
    mDetachQueue.push_back(renderable);
}

void TLStaticObjectManager::queueSync(TLStaticCluster* cluster)
{
    std::lock_guard<std::mutex> hold(mAttachLock);
    mSyncQueue.push_back(cluster);
}

std::size_t TLStaticObjectManager::getAttachQueueSize()
{
    std::lock_guard<std::mutex> hold(mAttachLock);
    return mAttachQueue.size();
}

std::size_t TLStaticObjectManager::getDetachQueueSize()
{
    std::lock_guard<std::mutex> hold(mDetachLock);
    return mDetachQueue.size();
}

std::size_t TLStaticObjectManager::getSyncQueueSize()
{
    std::lock_guard<std::mutex> hold(mAttachLock);
    return mSyncQueue.size();
}

std::vector<TLStaticCluster*> TLStaticObjectManager::getClusters()
{
    std::lock_guard<std::mutex> hold(mClusterListLock);
    return mClusterList;
}

void TLStaticObjectManager::forgetClusters()
{
    {
        std::lock_guard<std::mutex> hold(mClusterListLock);
        mClusterList.clear();
    }
    std::lock_guard<std::mutex> hold(mAttachLock);
    mSyncQueue.clear();
}

void TLStaticObjectManager::startLoader()
{
    if (mLoader == nullptr || !mLoader->start())
        return;
    mLoader->setPriority(Thread::PRIORITY_IDLE);
}

void TLStaticObjectManager::stopThreads()
{
    if (mLoader != nullptr)
        mLoader->terminate(0);
    if (mEditorThread != nullptr)
        mEditorThread->terminate(0);
}

void TLStaticObjectManager::update()
{
    const std::uint32_t frame = mFrameCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    buildDueRuins(frame);
    syncClusters();
    drainAttachQueue();
    detachQueued();
    const TLUnitHost* host = TLUnitHost::get();
    Ogre::Camera* camera = host != nullptr ? host->getMainCamera() : nullptr;
    if (camera == nullptr)
        return;
    if (TLUnitHost::editorModeOn())
    {
        if (frame % EDITOR_VISIT_PERIOD == 0)
            visitInEditor(*camera);
    }
    else if (frame % VISIT_PERIOD == 0)
    {
        visitInView(*camera);
    }
}

void TLStaticObjectManager::scheduleRuin(const std::string& objectName, std::uint32_t frame)
{
    mPendingRuins.emplace_back(frame, objectName);
}

void TLStaticObjectManager::buildDueRuins(std::uint32_t frame)
{
    // By name: an object removed meanwhile is simply not found.
    std::vector<std::pair<std::uint32_t, std::string>> waiting;
    for (const auto& [due, name] : mPendingRuins)
    {
        if (frame < due)
        {
            waiting.emplace_back(due, name);
            continue;
        }
        TLStaticObject* object = getObject(name);
        TLStaticCluster* cluster = object != nullptr ? object->getCluster() : nullptr;
        // Switched out of fast mode meanwhile, the ruin comes at the next visit.
        if (cluster == nullptr || !mFastUpdate)
            continue;
        std::lock_guard<std::mutex> hold(cluster->getLock());
        cluster->setBuilt(false);
        cluster->rebuild();
    }
    mPendingRuins.swap(waiting);
}

void TLStaticObjectManager::syncClusters()
{
    std::deque<TLStaticCluster*> clusters;
    {
        std::lock_guard<std::mutex> hold(mAttachLock);
        clusters.swap(mSyncQueue);
    }
    // The queue's lock is let go first: a cluster's lock comes before it.
    for (TLStaticCluster* cluster : clusters)
    {
        std::lock_guard<std::mutex> hold(cluster->getLock());
        cluster->applyPending();
        // A visit since the editor thread's mark keeps what it wrote.
        if (cluster->takeEmptyingRequest() &&
            getFrameCounter() > cluster->getLastUsedFrame() + TLStaticEditorThread::IDLE_FRAMES)
            cluster->emptyIndices();
    }
}

void TLStaticObjectManager::drainAttachQueue()
{
    Ogre::SceneNode* root = getUnitRoot();
    std::lock_guard<std::mutex> hold(mAttachLock);
    for (TLStaticRenderable* renderable : mAttachQueue)
        if (root != nullptr && !renderable->isAttached())
            root->attachObject(renderable);
    mAttachQueue.clear();
}

void TLStaticObjectManager::detachQueued()
{
    Ogre::SceneNode* root = getUnitRoot();
    std::lock_guard<std::mutex> hold(mDetachLock);
    for (TLStaticRenderable* renderable : mDetachQueue)
        if (root != nullptr && renderable->getParentSceneNode() == root)
            root->detachObject(renderable);
    mDetachQueue.clear();
}

void TLStaticObjectManager::visitInView(Ogre::Camera& camera)
{
    // The visited area lies on the ground, whatever the camera's height.
    const Ogre::Vector3 ground = camera.getDerivedPosition() * Ogre::Vector3(1.0f, 0.0f, 1.0f);
    const Ogre::Sphere area(ground, VISIT_RADIUS);
    mVisitedObjects = 0;
    mRoot->walk([&](const Ogre::AxisAlignedBox& box) { return camera.isVisible(box) && area.intersects(box); },
                [&](TLStaticCluster& cluster) { visitCluster(cluster, camera, ground); });
    // Only fast mode's clusters have level nodes to drop; elsewhere the
    // pass over the whole map would change nothing.
    if (mFastUpdate)
        dropFarLevels(ground);
}

void TLStaticObjectManager::visitCluster(TLStaticCluster& cluster, Ogre::Camera& camera, const Ogre::Vector3& ground)
{
    std::lock_guard<std::mutex> hold(cluster.getLock());
    if (mFastUpdate)
    {
        const float distanceSq = cluster.getCentre().squaredDistance(ground);
        int lod = -1;
        if (distanceSq < FAST_LOD_DISTANCES[0] * FAST_LOD_DISTANCES[0])
            lod = 0;
        else if (distanceSq < FAST_LOD_DISTANCES[1] * FAST_LOD_DISTANCES[1])
            lod = 1;
        else if (distanceSq < VISIT_RADIUS * VISIT_RADIUS)
            lod = 2;
        // The cluster's level stands for each of its objects.
        if (lod >= 0)
        {
            cluster.setLod(lod);
            mVisitedObjects += cluster.getObjects().size();
        }
        if (!cluster.isBuilt())
            cluster.rebuild();
        return;
    }
    cluster.setLastUsedFrame(getFrameCounter());
    if (cluster.getState() == TLStaticCluster::STATE_LOADED)
        visitObjects(cluster, camera);
    else if (cluster.getState() == TLStaticCluster::STATE_UNLOADED && mLoader != nullptr)
        mLoader->requestLoad(&cluster);
}

bool TLStaticObjectManager::visitObject(TLStaticObject& object, Ogre::Camera& camera)
{
    const float distanceSq = object.getPosition().squaredDistance(camera.getDerivedPosition());
    const float range = object.getVisibilityRange();
    if (distanceSq >= range * range || !camera.isVisible(object.getBoundingSphere()))
        return false;
    object.updateLod(distanceSq);
    ++mVisitedObjects;
    return true;
}

void TLStaticObjectManager::visitObjects(TLStaticCluster& cluster, Ogre::Camera& camera)
{
    std::vector<TLStaticCluster*> others;
    for (TLStaticObject* object : cluster.getObjects())
    {
        if (!visitObject(*object, camera))
            continue;
        // An object the editor moved on keeps its geometry where it was built.
        if (object->getCluster() != nullptr && object->getCluster() != &cluster)
            others.push_back(object->getCluster());
    }
    cluster.unlockPending();
    for (TLStaticCluster* other : others)
        other->unlockPending();
}

void TLStaticObjectManager::visitInEditor(Ogre::Camera& camera)
{
    const Ogre::Sphere area(camera.getDerivedPosition(), EDITOR_VISIT_RADIUS);
    mVisitedObjects = 0;
    const auto enter = [&](const Ogre::AxisAlignedBox& box) { return camera.isVisible(box) && area.intersects(box); };
    // An object the editor moved on is drawn from the cluster it was built
    // in, whose lock is taken alone: never two cluster locks at once.
    mRoot->walk(enter, [&](TLStaticCluster& cluster) {
        for (TLStaticObject* object : cluster.getObjects())
        {
            TLStaticCluster* own = object->getCluster() != nullptr ? object->getCluster() : &cluster;
            std::lock_guard<std::mutex> hold(own->getLock());
            visitObject(*object, camera);
            own->setLastUsedFrame(getFrameCounter());
        }
    });
    mRoot->walk(enter, [&](TLStaticCluster& cluster) {
        for (TLStaticObject* object : cluster.getObjects())
        {
            TLStaticCluster* own = object->getCluster() != nullptr ? object->getCluster() : &cluster;
            std::lock_guard<std::mutex> hold(own->getLock());
            own->unlockPending();
        }
    });
}

void TLStaticObjectManager::dropFarLevels(const Ogre::Vector3& ground)
{
    // No lock: level nodes belong to the main thread alone.
    mRoot->forEachCluster([&](TLStaticCluster& cluster) {
        if (cluster.getCentre().squaredDistance(ground) > VISIT_RADIUS * VISIT_RADIUS)
            cluster.setLod(-1);
    });
}
