#pragma once

#include "TLStaticRenderable.h"

#include <OgreMaterial.h>
#include <OgreVector.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Ogre
{
class SceneNode;
}

class TLStaticObject;
class TLStaticObjectManager;

// The static objects of one 2,000 × 2,000 leaf of the manager's quadtree,
// drawn together: one renderable per material holds the world-space
// vertices of all of them, and every object writes the index list of its
// current level of detail into it when it is visited.  In fast-update mode
// the cluster instead keeps four level-of-detail nodes (3: the geometry of
// destroyed objects) and shows one of the first three by distance.
//
// The cluster's lock guards its state, objects, renderables and their
// buffers while the main thread visits it or the loader works on it; the
// level-of-detail nodes belong to the main thread alone.  Renderables the
// cluster makes reach the scene through the manager's attach queue.
class TLStaticCluster
{
public:
    enum State
    {
        STATE_LOADED = 0,
        STATE_LOADING = 1,
        STATE_UNLOADED = 2,
        STATE_FREEING = 3,
    };
    static constexpr int LOD_LEVELS = 4;
    static constexpr int DEAD_LOD = 3;
    // Shared counts: the loader thread makes and frees renderables too.
    using RenderableRef = std::shared_ptr<TLStaticRenderable>;
    // Keyed by material name: one renderable per material.
    using RenderableMap = std::map<std::string, RenderableRef>;

    // Fast-update mode (the manager's) makes the four level nodes.
    TLStaticCluster(TLStaticObjectManager& manager, const Ogre::Vector3& centre, const std::string& fileName);
    ~TLStaticCluster();
    TLStaticCluster(const TLStaticCluster&) = delete;
    TLStaticCluster& operator=(const TLStaticCluster&) = delete;

    // The renderable of the material, made on first use and handed to the
    // manager's attach queue.
    TLStaticRenderable* getRenderable(const Ogre::MaterialPtr& material);
    // Fast mode: the renderable of the material at level `lod` (0..3), made
    // on first use on that level's node.  Null for another level.
    TLStaticRenderable* getLodRenderable(int lod, const Ogre::MaterialPtr& material);

    // Opens the renderable's index fill for this visit unless it is open;
    // unlockPending closes it.
    void openRenderable(TLStaticRenderable& renderable);
    void unlockPending();

    // Fast mode: shows level `lod` (0..2; -1 or 3: none of them).
    void setLod(int lod);
    // Fast mode: the destroyed objects' node is shown from now on.
    void attachDeadNode();
    // Fast mode: refills every level's renderables.
    void rebuild();
    // Any thread, under the cluster's lock.  Gives the geometry up: at the
    // main thread's next update every renderable leaves the scene and drops
    // its vertices (buffers are the main thread's alone).  The renderables
    // stay; a load not yet applied is dropped.
    void freeGeometry();
    // The cluster's ".svb" file (TLStaticObjectCache.cpp): one block per
    // material, u32 0 at the end.  Failures are logged; a damaged file
    // leaves the cluster without the blocks not yet read.  A material the
    // resources do not know throws code 7.
    void saveGeometry();
    void restoreGeometry();
    // Any thread, under the cluster's lock: reads the file into memory; the
    // main thread's next update makes the buffers from it.  There an unknown
    // material is logged and the rest of the file left out.
    void loadGeometry();
    // Main thread, under the cluster's lock: what the worker threads left
    // for the buffers (a free, then a load).  Errors of the load are logged.
    void applyPending();
    // Any thread, under the cluster's lock: the main thread empties the
    // index lists at its next update unless the cluster is visited first.
    void requestEmptying();
    // Main thread, under the cluster's lock: whether emptying was asked,
    // forgetting the request.
    bool takeEmptyingRequest();
    // Main thread, under the cluster's lock: every renderable draws nothing
    // until an object writes into it again.
    void emptyIndices();

    // Object lists change under the cluster's lock, held by the caller.
    void addObject(TLStaticObject* object) { mObjects.push_back(object); }
    void removeObject(TLStaticObject* object);
    const std::vector<TLStaticObject*>& getObjects() const { return mObjects; }

    std::mutex& getLock() { return mLock; }
    int getState() const { return mState; }
    void setState(int state) { mState = state; }
    const std::string& getFileName() const { return mFileName; }
    std::uint32_t getLastUsedFrame() const { return mLastUsedFrame; }
    void setLastUsedFrame(std::uint32_t frame) { mLastUsedFrame = frame; }
    const std::vector<TLStaticRenderable*>& getPending() const { return mPending; }
    int getCurrentLod() const { return mCurrentLod; }
    const Ogre::Vector3& getCentre() const { return mCentre; }
    bool isBuilt() const { return mBuilt; }
    void setBuilt(bool built) { mBuilt = built; }
    const RenderableMap& getRenderables() const { return mRenderables; }
    const RenderableMap& getLodRenderables(int lod) const { return mLodRenderables[lod]; }
    // Null outside fast mode.
    Ogre::SceneNode* getLodNode(int lod) const { return mLodNodes[lod]; }

    // One material's vertices as the cluster file holds them.
    struct GeometryBlock
    {
        std::string material;
        std::size_t vertexCount = 0;
        std::string vertices;
    };
    // A cluster file read into memory: its blocks up to the end mark or the
    // first fault, and the fault's text (empty without one).
    struct GeometryFile
    {
        std::vector<GeometryBlock> blocks;
        std::string error;
    };
    // Any thread: no engine call.
    static GeometryFile readGeometryFile(const std::string& fileName);

private:
    // `fatal`: an unknown material throws code 7 rather than ending the file.
    void applyGeometry(const GeometryFile& file, bool fatal);
    void makeLodNodes();
    void destroyLodNodes();
    void showNode(Ogre::SceneNode* node);
    void hideNode(Ogre::SceneNode* node);

    TLStaticObjectManager& mManager;
    std::vector<TLStaticObject*> mObjects;
    RenderableMap mRenderables;
    std::array<RenderableMap, LOD_LEVELS> mLodRenderables;
    int mState = STATE_LOADED;
    std::string mFileName;
    std::uint32_t mLastUsedFrame = 0;
    std::vector<TLStaticRenderable*> mPending;
    std::mutex mLock;
    int mCurrentLod = -1;
    Ogre::Vector3 mCentre;
    std::array<Ogre::SceneNode*, LOD_LEVELS> mLodNodes{};
    bool mBuilt = true;
    // Left by the worker threads for the main thread (applyPending).
    GeometryFile mStaged;
    bool mStagedReady = false;
    bool mResetPending = false;
    bool mEmptyingPending = false;
};
