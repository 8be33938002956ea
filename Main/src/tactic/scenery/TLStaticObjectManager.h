#pragma once

#include "ObjectAttribute.h"
#include "TLObjectSource.h"
#include "TLStaticQuadNode.h"

#include <OgreVector.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Ogre
{
class Entity;
class SceneManager;
class SceneNode;
}

class TLStaticRenderable;

// The owner of a battle's static-object geometry: the quadtree over the
// battle area (x and z from -64,000 to 64,000) whose leaves keep the
// clusters, the entity cache of the prototypes' coarser meshes, the
// settings the objects draw by, and the two queues through which renderables
// made or freed on another thread reach the scene on the main thread.
// Reached through theTLStaticObjectManager while a battle exists; the level
// (TLUnitHost) lends it the unit root and the configuration.
//
// Main thread, except queueAttach and queueDetach (any thread, each queue
// under its own lock, taken inside a cluster's lock and never the other way
// round) and getFrameCounter (read by the worker threads).
class TLStaticObjectManager : public TLObjectSource
{
public:
    static constexpr float AREA_HALF_SIZE = 64000.0f;
    static constexpr const char* PROTOTYPE_LIBRARY = "res://static_objects.xml";

    // Sets theTLStaticObjectManager, joins the unit manager's object sources
    // (when there is one), reads the prototype library and the settings.
    TLStaticObjectManager();
    // Leaves no entity, node or renderable of its own in the scene.
    ~TLStaticObjectManager() override;
    TLStaticObjectManager(const TLStaticObjectManager&) = delete;
    TLStaticObjectManager& operator=(const TLStaticObjectManager&) = delete;

    // Nothing is taken: every description goes on to the unit manager.
    bool takeMapObject(const ObjectAttributeRef& description) override;
    bool takeTemplate(const ObjectAttributeRef& templateNode) override;

    // The cluster of the leaf under (x, z), made on first use.  A position
    // outside the area is filed in the nearest border leaf, with a warning
    // naming `objectName`.
    TLStaticCluster* findCluster(const Ogre::Vector3& position, const std::string& objectName = std::string());

    // One entity per mesh, made by the level's scene manager on first use;
    // null, logged, when the mesh cannot be loaded or there is no battle.
    Ogre::Entity* getSharedEntity(const std::string& meshName);
    void clearSharedEntities();

    // Any thread: the renderable joins (or leaves) the unit root at the next
    // update.  It must live until then.
    void queueAttach(TLStaticRenderable* renderable);
    void queueDetach(TLStaticRenderable* renderable);
    // One logic step: counts it, then attaches and detaches what was queued,
    // each queue in its order.
    void update();

    TLStaticQuadNode& getRoot() const { return *mRoot; }
    Ogre::SceneNode* getUnitRoot() const;
    std::uint32_t getFrameCounter() const { return mFrameCounter.load(std::memory_order_relaxed); }
    const std::string& getCacheStem() const { return mCacheStem; }
    void setCacheStem(const std::string& stem) { mCacheStem = stem; }
    // Empty, never null, when the library could not be read.
    const ObjectAttributeRef& getPrototypes() const { return mPrototypes; }
    bool isLodSwitchingDisabled() const { return mLodSwitchingDisabled; }
    float getLodBiasSquared() const { return mLodBiasSquared; }
    bool isFastUpdate() const { return mFastUpdate; }
    std::size_t getSharedEntityCount() const { return mSharedEntities.size(); }
    std::size_t getAttachQueueSize();
    std::size_t getDetachQueueSize();

    // "x" of a leaf's cache file: its id in base 36, lower-case digits.
    static std::string leafName(int id);

private:
    void readPrototypes();
    void readSettings();
    Ogre::SceneManager* getSceneManager() const;
    void attachQueued();
    void detachQueued();

    std::unique_ptr<TLStaticQuadNode> mRoot;
    ObjectAttributeRef mPrototypes;
    std::map<std::string, Ogre::Entity*> mSharedEntities;
    std::atomic<std::uint32_t> mFrameCounter{0};
    std::string mCacheStem;
    std::mutex mAttachLock;
    std::deque<TLStaticRenderable*> mAttachQueue;
    std::mutex mDetachLock;
    std::deque<TLStaticRenderable*> mDetachQueue;
    bool mLodSwitchingDisabled = false;
    float mLodBiasSquared = 0.0f;
    bool mFastUpdate = false;
};

extern TLStaticObjectManager* theTLStaticObjectManager;
