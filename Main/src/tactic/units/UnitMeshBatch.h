#pragma once

#include "TLStaticRenderable.h"

#include <OgreMaterial.h>
#include <OgreMatrix4.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ogre
{
class SceneNode;
}

// A unit's small fixed meshes merged into one renderable per material, so
// that dozens of rails and boats cost a few draw calls.  The first unit of a
// prototype builds the geometry and leaves its renderables in a process-wide
// cache; every later unit of that prototype draws the same geometry through
// renderables of its own.  Picture only: nothing the battle logic reads.
// Main thread.
class UnitMeshBatch
{
public:
    using Renderable = std::shared_ptr<TLStaticRenderable>;
    // Keyed by the engine's material object, which the key keeps alive.
    using Batches = std::map<Ogre::MaterialPtr, Renderable>;
    using BatchesRef = std::shared_ptr<Batches>;

    // The renderables hang on `node` (the unit's model node).
    explicit UnitMeshBatch(Ogre::SceneNode* node);
    ~UnitMeshBatch();
    UnitMeshBatch(const UnitMeshBatch&) = delete;
    UnitMeshBatch& operator=(const UnitMeshBatch&) = delete;

    // Merges every part of the mesh, placed by `transform` in the node's
    // space, into the renderable of its material.  Throws the engine's
    // exception when the mesh cannot be loaded; a part whose vertices the
    // renderable cannot take is left out with a warning.
    void addMesh(const std::string& meshName, const Ogre::Matrix4& transform);
    // The renderable of `material`, made and hung on the node when missing.
    Renderable getBatch(const Ogre::MaterialPtr& material);
    // Writes the merged index lists and leaves the batch under the
    // prototype's name in the cache (when it has any renderable).
    void finish(const std::string& prototypeName);
    // Draws the cached geometry through renderables of this batch's own;
    // only an empty batch is filled.
    void useCached(const BatchesRef& cached);

    void hide();
    void show();
    // Taken out while a cockpit is shown, and put back only when it was
    // shown before.
    void hideTemporarily();
    void restore();
    // Takes every renderable off the node and lets go of them.
    void clear();

    bool isFromCache() const { return mFromCache; }
    // Filled from the cache or finished: nothing more is merged.
    bool isComplete() const { return mFromCache || mFinished; }
    bool isVisible() const { return mVisible; }
    bool isHiddenForCockpit() const { return mHiddenForCockpit; }
    // Null when nothing was ever merged or the batch was cleared.
    const BatchesRef& getBatches() const { return mBatches; }

    // The cached batches of a prototype, or null.
    static BatchesRef getCachedBatches(const std::string& prototypeName);
    // Once per battle: no battle draws the previous battle's geometry.
    static void clearCache();

private:
    void detachAll();

    Ogre::SceneNode* mNode;
    bool mFromCache = false;
    BatchesRef mBatches;
    bool mVisible = true;
    bool mHiddenForCockpit = false;
    bool mFinished = false;
    // The merged index lists wait here until finish: no buffer stays locked
    // while the unit is being built, whatever fails on the way.
    std::map<const TLStaticRenderable*, std::vector<std::int32_t>> mPendingIndices;
};
