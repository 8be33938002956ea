#include "TLStaticObjectManager.h"

#include "ConfigValues.h"
#include "Log.h"
#include "QMCC.h"
#include "TLSelectionMarkManager.h"
#include "TLStaticObject.h"
#include "TLStaticRenderable.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSphere.h>

#include <sstream>

TLStaticObjectManager* theTLStaticObjectManager = nullptr;

namespace
{
// Into [-limit, limit]; a value that is not a number goes to -limit.
float clampToArea(float value, float limit)
{
    if (!(value >= -limit))
        return -limit;
    return value > limit ? limit : value;
}
}

TLStaticObjectManager::TLStaticObjectManager()
{
    theTLStaticObjectManager = this;
    mRoot = std::make_unique<TLStaticQuadNode>(0, -AREA_HALF_SIZE, -AREA_HALF_SIZE, AREA_HALF_SIZE, AREA_HALF_SIZE);
    if (theTLUnitManager != nullptr)
        theTLUnitManager->addObjectSource(this);
    readPrototypes();
    readSettings();
    if (TLUnitHost::editorModeOn())
        if (TLUnitHost* host = TLUnitHost::get())
            host->addSelectionHandler(this);
}

TLStaticObjectManager::~TLStaticObjectManager()
{
    mSelectedMarks.clear();
    mObjects.clear();
    clearSharedEntities();
    if (TLUnitHost::editorModeOn())
        if (TLUnitHost* host = TLUnitHost::get())
            host->removeSelectionHandler(this);
    if (theTLUnitManager != nullptr)
        theTLUnitManager->removeObjectSource(this);
    mRoot.reset();
    mAttachQueue.clear();
    mDetachQueue.clear();
    mPrototypes = ObjectAttributeRef();
    theTLStaticObjectManager = nullptr;
}

void TLStaticObjectManager::readPrototypes()
{
    const AttributeRef library = QMCC::restoreObject(PROTOTYPE_LIBRARY);
    if (library && library->typeCode() == ATTR_OBJECT)
    {
        mPrototypes = ObjectAttributeRef(library);
        return;
    }
    // The battle goes on without buildings rather than not at all.
    logError("TLStaticObjectManager::TLStaticObjectManager",
             std::string("cannot read the static-object prototypes \"") + PROTOTYPE_LIBRARY +
                 "\"; no static object can be built");
    mPrototypes = makeObjectAttribute("StaticObjects");
}

void TLStaticObjectManager::readSettings()
{
    mLodSwitchingDisabled = !getSwitchValue(TLUnitHost::configValue("TLevel.SOLODSwitchingEnabled"), true);
    // The editor shows every object as it is placed, never a prepared level.
    mFastUpdate = !TLUnitHost::editorModeOn() && getSwitchValue(TLUnitHost::configValue("TLevel.SOFastUpdateEnabled"), false);
    const float bias = static_cast<float>(getFloatValue(TLUnitHost::configValue("TLevel.SOLODBias"), 0.0));
    mLodBiasSquared = bias * bias;
}

std::string TLStaticObjectManager::leafName(int id)
{
    static const char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (id <= 0)
        return "0";
    std::string name;
    for (; id > 0; id /= 36)
        name.insert(name.begin(), DIGITS[id % 36]);
    return name;
}

TLStaticCluster* TLStaticObjectManager::findCluster(const Ogre::Vector3& position, const std::string& objectName)
{
    const Ogre::Vector3 ground(clampToArea(position.x, AREA_HALF_SIZE), 0.0f,
                               clampToArea(position.z, AREA_HALF_SIZE));
    if (ground.x != position.x || ground.z != position.z)
    {
        std::ostringstream text;
        text << "the position (" << position.x << ", " << position.y << ", " << position.z << ") of '"
             << objectName << "' lies outside the static-object area; it is filed at the border";
        logWarning("TLStaticObjectManager::findCluster", text.str());
    }
    TLStaticQuadNode* leaf = mRoot->findLeaf(ground);
    if (leaf->getCluster() == nullptr)
    {
        const Ogre::Vector3 centre = leaf->getBox().getCenter() * Ogre::Vector3(1.0f, 0.0f, 1.0f);
        const std::string fileName = mCacheStem + "_" + leafName(leaf->getId()) + ".svb";
        leaf->setCluster(std::make_unique<TLStaticCluster>(*this, centre, fileName));
    }
    return leaf->getCluster();
}

Ogre::SceneNode* TLStaticObjectManager::getUnitRoot() const
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getUnitRoot() : nullptr;
}

Ogre::SceneManager* TLStaticObjectManager::getSceneManager() const
{
    Ogre::SceneNode* root = getUnitRoot();
    return root != nullptr ? root->getCreator() : nullptr;
}

Ogre::Entity* TLStaticObjectManager::getSharedEntity(const std::string& meshName)
{
    const auto cached = mSharedEntities.find(meshName);
    if (cached != mSharedEntities.end())
        return cached->second;
    Ogre::SceneManager* scene = getSceneManager();
    if (scene == nullptr)
        return nullptr;
    try
    {
        Ogre::Entity* entity = scene->createEntity(meshName + QMCC::makeUniqueNumberedName(), meshName);
        mSharedEntities[meshName] = entity;
        return entity;
    }
    catch (const Ogre::Exception& exception)
    {
        logError("TLStaticObjectManager::getSharedEntity",
                 "cannot make an entity of the mesh '" + meshName + "': " + exception.getDescription());
        return nullptr;
    }
}

void TLStaticObjectManager::clearSharedEntities()
{
    for (const auto& entry : mSharedEntities)
        entry.second->_getManager()->destroyEntity(entry.second);
    mSharedEntities.clear();
}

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

void TLStaticObjectManager::update()
{
    const std::uint32_t frame = mFrameCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    drainAttachQueue();
    detachQueued();
    if (TLUnitHost::editorModeOn() || frame % VISIT_PERIOD != 0)
        return;
    const TLUnitHost* host = TLUnitHost::get();
    if (Ogre::Camera* camera = host != nullptr ? host->getMainCamera() : nullptr)
        visitInView(*camera);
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

void TLStaticObjectManager::visitInView(Ogre::Camera& camera)
{
    // The visited area lies on the ground, whatever the camera's height.
    const Ogre::Vector3 ground = camera.getDerivedPosition() * Ogre::Vector3(1.0f, 0.0f, 1.0f);
    const Ogre::Sphere area(ground, VISIT_RADIUS);
    mRoot->walk([&](const Ogre::AxisAlignedBox& box) { return camera.isVisible(box) && area.intersects(box); },
                [&](TLStaticCluster& cluster) { visitCluster(cluster, camera, ground); });
    dropFarLevels(ground);
}

void TLStaticObjectManager::visitCluster(TLStaticCluster& cluster, Ogre::Camera& camera, const Ogre::Vector3& ground)
{
    std::lock_guard<std::mutex> hold(cluster.getLock());
    if (mFastUpdate)
    {
        const float distanceSq = cluster.getCentre().squaredDistance(ground);
        if (distanceSq < FAST_LOD_DISTANCES[0] * FAST_LOD_DISTANCES[0])
            cluster.setLod(0);
        else if (distanceSq < FAST_LOD_DISTANCES[1] * FAST_LOD_DISTANCES[1])
            cluster.setLod(1);
        else if (distanceSq < VISIT_RADIUS * VISIT_RADIUS)
            cluster.setLod(2);
        if (!cluster.isBuilt())
            cluster.rebuild();
        return;
    }
    cluster.setLastUsedFrame(getFrameCounter());
    // An unloaded cluster waits for the loader, which asks for it itself.
    if (cluster.getState() == TLStaticCluster::STATE_LOADED)
        visitObjects(cluster, camera);
}

void TLStaticObjectManager::visitObjects(TLStaticCluster& cluster, Ogre::Camera& camera)
{
    const Ogre::Vector3& eye = camera.getDerivedPosition();
    std::vector<TLStaticCluster*> others;
    for (TLStaticObject* object : cluster.getObjects())
    {
        const float distanceSq = object->getPosition().squaredDistance(eye);
        const float range = object->getVisibilityRange();
        if (distanceSq >= range * range || !camera.isVisible(object->getBoundingSphere()))
            continue;
        object->updateLod(distanceSq);
        // An object the editor moved on keeps its geometry where it was built.
        if (object->getCluster() != nullptr && object->getCluster() != &cluster)
            others.push_back(object->getCluster());
    }
    cluster.unlockPending();
    for (TLStaticCluster* other : others)
        other->unlockPending();
}

void TLStaticObjectManager::dropFarLevels(const Ogre::Vector3& ground)
{
    mRoot->forEachCluster([&](TLStaticCluster& cluster) {
        if (cluster.getCentre().squaredDistance(ground) <= VISIT_RADIUS * VISIT_RADIUS)
            return;
        if (mFastUpdate)
        {
            cluster.setLod(-1);
            return;
        }
        std::lock_guard<std::mutex> hold(cluster.getLock());
        cluster.setLod(-1);
    });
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
