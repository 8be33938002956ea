#pragma once

#include "ROAMHeight.h"
#include "ROAMIndexList.h"
#include "ROAMPatchStore.h"
#include "ROAMTriNode.h"
#include "TLTerrainPiece.h"

#include <OgreAxisAlignedBox.h>
#include <OgreMatrix4.h>

#include <functional>
#include <memory>

class ROAMHeightBounds;
struct ROAMRayTarget;
class TLSimpleRenderable;

// One square patch of the height-map terrain: two root triangles refined once
// into binary triangle trees by how rough and how coastal the ground under
// them is (not by the camera), and drawn through two renderables, one for the
// triangles that reach below the sea level (queue 10) and one for those that
// reach above it (queue 30).  Owned by ROAMMesh; main thread.
class ROAMPatch
{
public:
    using LeafVisitor = std::function<void(const ROAMPoint& left, const ROAMPoint& right, const ROAMPoint& apex)>;

    ROAMPatch(const ROAMHeightMap& map, int x0, int z0, int size, float waterLevel, const Ogre::String& material);
    ~ROAMPatch();
    ROAMPatch(const ROAMPatch&) = delete;
    ROAMPatch& operator=(const ROAMPatch&) = delete;

    // Drops both trees and makes the roots each other's base neighbour; the
    // leg neighbours are linked by the mesh.
    void reset();
    static void split(ROAMTriNode* node);
    // Refines both roots when the patch is dirty.
    void tessellate();
    // Writes the vertex buffer and both index lists from the trees and lets
    // the next tessellation reuse the node pool.
    void rebuild();

    // The ray against the drawn triangles; `world` maps mesh-local to world.
    TLRayHit rayIntersect(const ROAMRayTarget& ray, const Ogre::Matrix4& world,
                          const ROAMHeightBounds& bounds) const;

    // The shading normal of a grid point, length 4, in heightmap units.
    Ogre::Vector3 normalAt(const ROAMPoint& p) const;

    // Every leaf triangle, left tree first, in drawing order (grid points).
    void visitLeaves(const LeafVisitor& visitor) const;

    ROAMTriNode& leftRoot() { return mLeftRoot; }
    ROAMTriNode& rightRoot() { return mRightRoot; }
    const ROAMPatchStore& store() const { return *mStore; }
    const ROAMIndexList& surfaceList() const { return *mSurfaceList; }
    const ROAMIndexList& underwaterList() const { return *mUnderwaterList; }
    TLSimpleRenderable* surfaceRenderable() const { return mSurfaceRenderable.get(); }
    TLSimpleRenderable* underwaterRenderable() const { return mUnderwaterRenderable.get(); }
    const Ogre::AxisAlignedBox& box() const { return mBox; }
    int x0() const { return mX0; }
    int z0() const { return mZ0; }

    bool visible = true;
    bool attached = false;
    bool dirty = true;

private:
    struct Corners
    {
        ROAMPoint left, right, apex;
    };
    Corners leftRootCorners() const;
    Corners rightRootCorners() const;
    float height(const ROAMPoint& p) const { return mHeights.at(p.x - mX0, p.z - mZ0); }
    void recursTessellate(ROAMTriNode* node, const ROAMPoint& left, const ROAMPoint& right, const ROAMPoint& apex);
    void emitVertex(const ROAMPoint& p, std::vector<float>& out) const;

    const ROAMHeightMap& mMap;
    ROAMHeightView mHeights;
    int mX0;
    int mZ0;
    int mSize;
    float mWaterLevel;
    Ogre::AxisAlignedBox mBox;
    ROAMTriNode mLeftRoot;
    ROAMTriNode mRightRoot;
    std::unique_ptr<ROAMPatchStore> mStore;
    std::unique_ptr<ROAMIndexList> mUnderwaterList;
    std::unique_ptr<ROAMIndexList> mSurfaceList;
    std::unique_ptr<TLSimpleRenderable> mUnderwaterRenderable;
    std::unique_ptr<TLSimpleRenderable> mSurfaceRenderable;
};
