#pragma once

#include "ROAMHeightBounds.h"
#include "ROAMMeshBase.h"
#include "ROAMPatch.h"
#include "ROAMRayCache.h"

#include <OgreImage.h>

#include <memory>
#include <vector>

// The height-map terrain piece: its heightmap cut into S x S square patches of
// P cells (256: 64 x 4; 512: 64 x 8; 1024: 128 x 8; 2048: 128 x 16), refined
// once at the first update and kept; each update after that only culls whole
// patches against the camera.  Owned by the terrain manager's entry; main
// thread only.
class ROAMMesh : public ROAMMeshBase
{
public:
    // Null for a width other than 256, 512, 1024 or 2048.  Throws
    // OgreExt::Exception 4 for a missing material or a heightmap that is not
    // square 8-bit grayscale.
    static ROAMMesh* create(int width, const Ogre::String& name, const Ogre::Image& image, float waterLevel,
                            const Ogre::String& materialName);
    ~ROAMMesh() override;

    // TLTerrainPiece
    void setPosition(const Ogre::Vector3& position) override;
    bool intersects(const Ogre::Sphere& sphere) override;
    TLRayHit rayIntersect(const Ogre::Ray& ray, bool firstOnly) override;
    TLRayHit rayIntersectForView(const Ogre::Ray& ray, bool firstOnly) override;
    void update(Ogre::Camera* camera, bool force) override;
    void visitRenderables(Ogre::Renderable::Visitor* visitor, bool debugRenderables = false) override;

    // Attaches the patches the camera sees (every patch with geometry when
    // forced) to `node`, and detaches the others.
    virtual void updatePatchVisibility(Ogre::SceneNode* node, bool force);
    // The first call refines the patches; later calls do nothing unless
    // `rebuildOnly`, which writes the buffers again from the kept trees.
    virtual void updateGeometry(bool rebuildOnly);
    virtual void rebuildBuffers();

    // The ray without the cache, as a first-time query computes it.
    TLRayHit computeRayIntersect(const Ogre::Ray& ray, bool firstOnly) const;
    struct RootCorners
    {
        Ogre::Vector3 p00, pNN, p0N, pN0;
    };
    RootCorners rootCorners() const;

    // Drops and links the trees of every patch, then refines them.
    void resetPatches();
    void tessellatePatches();

    int getPatchSize() const { return mPatchSize; }
    int getPatchesPerSide() const { return mPatchesPerSide; }
    const std::vector<std::unique_ptr<ROAMPatch>>& getPatches() const { return mPatches; }
    const ROAMRayCache& getRayCache() const { return mRayCache; }
    const ROAMRayCache& getViewRayCache() const { return mViewRayCache; }

protected:
    ROAMMesh(const Ogre::String& name, const Ogre::Image& image, float waterLevel, const Ogre::String& materialName,
             int patchSize);

private:

    ROAMPatch* patchAt(int column, int row) const;
    bool sphereTriangle(const Ogre::Sphere& sphere, const Ogre::Matrix4& world, const Ogre::Vector3& a,
                        const Ogre::Vector3& b, const Ogre::Vector3& corner) const;
    struct RayQuery;
    TLRayHit rayMapTriangle(RayQuery& query, const Ogre::Vector3& corner, const Ogre::Vector3& a,
                            const Ogre::Vector3& b) const;
    TLRayHit rayPatchAround(RayQuery& query, int column, int row) const;
    TLRayHit rayPatch(RayQuery& query, int column, int row) const;
    TLRayHit rayIntersectThrough(ROAMRayCache& cache, const Ogre::Ray& ray, bool firstOnly) const;
    Ogre::Vector3 midpoint(const Ogre::Vector3& a, const Ogre::Vector3& b) const;

    int mPatchSize;
    int mPatchesPerSide;
    std::unique_ptr<ROAMHeightBounds> mBounds;
    std::vector<std::unique_ptr<ROAMPatch>> mPatches;
    ROAMRayCache mRayCache;
    ROAMRayCache mViewRayCache;
};
