#pragma once

#include "ObjectAttribute.h"
#include "TLObjectSource.h"
#include "TLSelectionHandler.h"
#include "TLStaticQuadNode.h"

#include <OgreVector.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Ogre
{
class Camera;
class Sphere;
class Entity;
class Ray;
class SceneManager;
class SceneNode;
}

class MemoryStatusSource;
class TLSelectionMark;
class TLStaticObject;
class TLStaticEditorThread;
class TLStaticGeometryLoader;
class TLStaticRenderable;

// The owner of a battle's static-object geometry: the quadtree over the
// battle area (x and z from -64,000 to 64,000) whose leaves keep the
// clusters, the entity cache of the prototypes' coarser meshes, the
// settings the objects draw by, and the two queues through which renderables
// made or freed on another thread reach the scene on the main thread.
// Reached through theTLStaticObjectManager while a battle exists; the level
// (TLUnitHost) lends it the unit root and the configuration.
//
// Main thread, except queueAttach, queueDetach and queueSync (any thread,
// each queue under its own lock, taken inside a cluster's lock and never the
// other way round), getClusters, readFreeMemory and getFrameCounter (used by
// the worker threads).  The worker threads never call the engine: what they
// leave for the buffers and the scene waits for the main thread's update.
class TLStaticObjectManager : public TLObjectSource, public TLSelectionHandler
{
public:
    static constexpr float AREA_HALF_SIZE = 64000.0f;
    static constexpr const char* PROTOTYPE_LIBRARY = "res://static_objects.xml";
    static constexpr float NO_PICK_DISTANCE = 8999999488.0f;
    static constexpr std::uint32_t VISIT_PERIOD = 5;
    static constexpr float VISIT_RADIUS = 6000.0f;
    static constexpr std::uint32_t EDITOR_VISIT_PERIOD = 50;
    static constexpr float EDITOR_VISIT_RADIUS = 3000.0f;
    static constexpr float SELECTION_RADIUS = 10000.0f;
    // Fast mode: cluster distances below which level 0, then 1, is shown.
    static constexpr float FAST_LOD_DISTANCES[2] = {2500.0f, 3500.0f};
    static constexpr float MARK_SIZE = 25.0f;
    static constexpr std::uint64_t MIN_FREE_MEMORY = 10485760;
    using ObjectRef = SharedRef<TLStaticObject>;
    using ObjectMap = std::map<std::string, ObjectRef>;
    // The distance from the ray's origin to the object's position, and the
    // object; NO_PICK_DISTANCE and null when nothing is hit.
    using Pick = std::pair<float, TLStaticObject*>;

    // Sets theTLStaticObjectManager, joins the unit manager's object sources
    // (when there is one), reads the prototype library and the settings.
    TLStaticObjectManager();
    // Leaves no entity, node or renderable of its own in the scene.
    ~TLStaticObjectManager() override;
    TLStaticObjectManager(const TLStaticObjectManager&) = delete;
    TLStaticObjectManager& operator=(const TLStaticObjectManager&) = delete;

    // The level (TLStaticObjectManagerLevel.cpp).  A map entry whose
    // "OriginalPrototype" is a prototype is taken (false) and made once;
    // a template named like a prototype is taken and made.
    bool takeMapObject(const ObjectAttributeRef& description) override;
    bool takeTemplate(const ObjectAttributeRef& templateNode) override;
    // The layout's "StaticObjects" section: read through the object cache
    // when its "UID" names one, otherwise built from its children, cached
    // and read back (outside the editor); the "UID" leaves the section.
    // The loader stops while the clusters may change and starts, at idle
    // priority, once the level's geometry is in place.
    void restoreFromObject(const ObjectAttributeRef& section);
    void createFromSavedNode(const ObjectAttributeRef& node);
    // A static object of a prototype, filed; a node of another template
    // becomes a unit of player 0 (null either way).
    ObjectRef createObjectFromNode(const ObjectAttributeRef& node, bool fromSave);
    // The editor's new object under a fresh name, built; another template
    // becomes a unit at the position (null).
    ObjectRef createStaticObject(const std::string& prototype, const Ogre::Vector3& position);
    // The section restoreFromObject reads, under a fresh "UID".
    ObjectAttributeRef save() const;
    // Every object whose centre lies within the blast's radius, measured on
    // the ground plane with heights left out, takes (1 - d² / r²) × power,
    // in name order.
    void explodeInSphere(const Ogre::Sphere& blast, float power);
    // A battle save's section: one float per object, named by the object,
    // holding its health.
    void saveHealth(const ObjectAttributeRef& section) const;
    // After the layout made the objects: each named object takes its
    // health quietly; a name without an object is skipped with a warning.
    void restoreHealth(const ObjectAttributeRef& section);
    // Deals every object a blow no building survives, in name order.
    void destroyAllStaticObjects();
    // Every object of every cluster builds its geometry.
    void prepareAllGeometry();
    // "TLevel.HaveHouses" is read once per run by each operation; tests
    // forget what was read.
    static void resetRunSettings();

    // The caches (TLStaticObjectCache.cpp).  Writes the objects in name
    // order, then every cluster's geometry, which is dropped.
    void writeObjectsToCache(const std::string& path);
    // A damaged file leaves the level without the objects not yet read.
    void restoreObjectsFromCache(const std::string& path);
    // Every unloaded cluster reads its geometry back while more than
    // MIN_FREE_MEMORY bytes are free.
    void loadAllClusters();
    // Not owned; null goes back to the machine's own figures.  Any thread
    // may ask readFreeMemory: the source must answer on any thread.
    void setMemoryStatusSource(MemoryStatusSource* source) { mMemorySource.store(source); }
    // Free physical memory in bytes; false when it cannot be read.
    bool readFreeMemory(std::uint64_t& available);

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
    // Any thread, under the cluster's lock: the cluster has work for the
    // main thread's next update (TLStaticCluster::applyPending).
    void queueSync(TLStaticCluster* cluster);
    // One logic step (TLStaticObjectManagerUpdate.cpp): counts it, lets
    // the clusters the worker threads left work for make their buffers,
    // detaches and attaches what was queued, each queue in its order; then
    // the visit of the mode: every fiftieth step in the editor, every fifth
    // otherwise, where the objects in view choose and write their levels of
    // detail and unloaded clusters are asked of the loader.
    void update();
    void drainAttachQueue();
    // Every cluster made so far, for the worker threads (any thread).
    std::vector<TLStaticCluster*> getClusters();
    // Null in the editor and in fast-update mode.
    TLStaticGeometryLoader* getLoader() const { return mLoader.get(); }
    // Null outside the editor.
    TLStaticEditorThread* getEditorThread() const { return mEditorThread.get(); }
    // Main thread: stops and joins the worker threads; the destructor does
    // it first.  Each ends with the cluster in hand.
    void stopThreads();

    // Objects (TLStaticObjectManagerObjects.cpp).  Files the object in its
    // cluster and by name (a name taken before is replaced there too, and
    // the replaced object's listeners are told it left the map) and gives it
    // its building record.
    void addObject(const ObjectRef& object);
    // Tells the listeners, takes the object out of its cluster and its mark;
    // an unknown name does nothing.
    void removeObject(const std::string& name);
    // Null for an unknown name.
    TLStaticObject* getObject(const std::string& name) const;
    const ObjectMap& getObjects() const { return mObjects; }
    // A copy under a fresh unique name, filed and built; null when the
    // source's prototype cannot be built any more.
    ObjectRef cloneObject(const TLStaticObject& source);
    // After an editor move: the object changes cluster when it left its own.
    void updateObjectCluster(TLStaticObject* object);
    // Every object's position, in name order.
    void getObjectPositions(std::vector<Ogre::Vector3>& positions) const;
    void markSelected(TLStaticObject* object);
    void unmarkSelected(TLStaticObject* object);
    const std::vector<TLSelectionMark*>& getSelectedMarks() const { return mSelectedMarks; }
    // The living object nearest the camera under the screen point (x and y
    // from 0 to 1); (0, null) when the point shows no world.
    Pick pickObject(const Ogre::Vector3& screenPoint);
    // The living object nearest the ray's origin whose sphere and box the
    // ray meets (of two as near, the one whose name sorts first); the
    // direction need not be normalised.
    Pick pickObjectOnRay(const Ogre::Ray& ray) const;

    // The objects a unit at `point` whose bounding sphere has `radius` has
    // run into: the point lies inside the object's sphere and the unit's
    // sphere meets its box.  By name, so that the damage's draws come in the
    // same order on every machine.
    std::vector<std::string> findObjectsHitAt(const Ogre::Vector3& point, float radius) const;
    // A burst of fire: every object nearer than `maxDistance` to the ray's
    // origin whose sphere and box the ray meets takes UnitRandom × `damage`,
    // one draw each, in name order.
    void damageAlongRay(const Ogre::Ray& ray, float damage, float maxDistance);
    // The square a node's walk covers: its buildings stand on hills and
    // reach above it, so every height counts.
    static Ogre::AxisAlignedBox columnOf(const Ogre::AxisAlignedBox& box);
    // One line per object, in name order: its name and its health's exact
    // bits, which every machine of a battle must share.
    void writeDigest(std::ostream& out) const;
    void setDestroyScript(const std::string& script) { mDestroyScript = script; }
    std::string getDestroyScript() const { return mDestroyScript; }

    // Rectangle selection; the player and the flags do not matter to
    // buildings.
    void selectByRect(std::int32_t player, const OgreExt::ScreenRect& rect, std::uint32_t flagMask) override;
    void unselectByRect(std::int32_t player, const OgreExt::ScreenRect& rect, std::uint32_t flagMask) override;
    void unselectAll(std::int32_t player) override;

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
    // Fast mode: the named object's cluster is built again with its ruin at
    // the first update of `frame` or later.
    void scheduleRuin(const std::string& objectName, std::uint32_t frame);
    std::size_t getSharedEntityCount() const { return mSharedEntities.size(); }
    std::size_t getAttachQueueSize();
    std::size_t getDetachQueueSize();
    std::size_t getSyncQueueSize();
    // The objects that chose their level of detail in the last visit; in
    // fast mode those of the clusters that were given a level.
    std::size_t getVisitedObjectCount() const { return mVisitedObjects; }

    // "x" of a leaf's cache file: its id in base 36, lower-case digits.
    static std::string leafName(int id);

private:
    bool isPrototype(const std::string& name) const;
    static bool housesEnabledForRestore();
    void prepareObject(TLStaticObject& object);
    void reloadFromCache(const std::string& cache);
    bool hasMemoryForCluster();
    void readPrototypes();
    void readSettings();
    Ogre::SceneManager* getSceneManager() const;
    void detachQueued();
    void syncClusters();
    void startLoader();
    void forgetClusters();
    void visitInView(Ogre::Camera& camera);
    void visitInEditor(Ogre::Camera& camera);
    bool visitObject(TLStaticObject& object, Ogre::Camera& camera);
    void visitCluster(TLStaticCluster& cluster, Ogre::Camera& camera, const Ogre::Vector3& ground);
    void visitObjects(TLStaticCluster& cluster, Ogre::Camera& camera);
    void dropFarLevels(const Ogre::Vector3& ground);
    void forObjectsInRect(const OgreExt::ScreenRect& rect, void (TLStaticObjectManager::*apply)(TLStaticObject*));

    std::unique_ptr<TLStaticEditorThread> mEditorThread;
    std::unique_ptr<TLStaticQuadNode> mRoot;
    std::unique_ptr<TLStaticGeometryLoader> mLoader;
    ObjectAttributeRef mPrototypes;
    std::map<std::string, Ogre::Entity*> mSharedEntities;
    std::atomic<std::uint32_t> mFrameCounter{0};
    std::string mCacheStem;
    std::mutex mAttachLock;
    std::deque<TLStaticRenderable*> mAttachQueue;
    std::mutex mDetachLock;
    std::deque<TLStaticRenderable*> mDetachQueue;
    // Frame and object name of the ruins fast mode still waits for.
    std::vector<std::pair<std::uint32_t, std::string>> mPendingRuins;
    void buildDueRuins(std::uint32_t frame);
    // Beside the attach queue, under its lock: clusters whose buffers wait
    // for the main thread.
    std::deque<TLStaticCluster*> mSyncQueue;
    std::mutex mClusterListLock;
    std::vector<TLStaticCluster*> mClusterList;
    bool mLodSwitchingDisabled = false;
    float mLodBiasSquared = 0.0f;
    bool mFastUpdate = false;
    ObjectMap mObjects;
    std::vector<TLSelectionMark*> mSelectedMarks;
    std::string mDestroyScript;
    std::atomic<MemoryStatusSource*> mMemorySource{nullptr};
    std::size_t mVisitedObjects = 0;
};

extern TLStaticObjectManager* theTLStaticObjectManager;
