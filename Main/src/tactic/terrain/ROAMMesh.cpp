/*
 * Joins a square grid of patches into one terrain that can be drawn and asked for sphere and ray
 * hits. update builds the trees and buffers on its first call, then attaches or detaches each
 * patch by its visibility. Sphere queries walk down the heightmap itself; ray queries walk down it
 * only to patch size and then ask the patches. Each of the two public ray queries has its own
 * cache, and both caches are emptied when the mesh moves.
 */
#include "ROAMMesh.h"

#include "ROAMNodeRay.h"
#include "TLSimpleRenderable.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <cmath>

namespace
{
const float EPSILON = 1.1920929e-7f;
}

ROAMMesh* ROAMMesh::create(int width, const Ogre::String& name, const Ogre::Image& image, float waterLevel,
                           const Ogre::String& materialName)
{
    // The width only selects the patch size; the number of patches follows from the image. A 512
    // map with patches of 64 has 8 per side, a 1024 map with patches of 128 also 8. Any other
    // width gives null, which the caller must expect.
    switch (width)
    {
    case 256:
    case 512:
        return new ROAMMesh(name, image, waterLevel, materialName, 64);
    case 1024:
    case 2048:
        return new ROAMMesh(name, image, waterLevel, materialName, 128);
    default:
        return nullptr;
    }
}

ROAMMesh::ROAMMesh(const Ogre::String& name, const Ogre::Image& image, float waterLevel,
                   const Ogre::String& materialName, int patchSize)
    : ROAMMeshBase(name, materialName), mPatchSize(patchSize)
{
    this->waterLevel = waterLevel;
    // The height map comes first, since the bounds and every patch are built from it.
    heightMap = SharedRef<ROAMHeightMap>(new ROAMHeightMap(image));
    const int n = heightMap->size;
    mBounds = std::make_unique<ROAMHeightBounds>(*heightMap);
    setBounds(Ogre::AxisAlignedBox(Ogre::Vector3::ZERO, Ogre::Vector3(float(n), 255.0f, float(n))));
    mPatchesPerSide = n / patchSize;
    mPatches.reserve(std::size_t(mPatchesPerSide * mPatchesPerSide));
    // Row by row with x running fastest, the order patchAt and rayPatch count on for their index.
    for (int z0 = 0; z0 < n; z0 += patchSize)
        for (int x0 = 0; x0 < n; x0 += patchSize)
            mPatches.push_back(
                std::make_unique<ROAMPatch>(*heightMap, x0, z0, patchSize, waterLevel, materialName));
}

ROAMMesh::~ROAMMesh()
{
    mPatches.clear();
    mRayCache.clear();
}

ROAMPatch* ROAMMesh::patchAt(int column, int row) const
{
    return mPatches[std::size_t(row * mPatchesPerSide + column)].get();
}

void ROAMMesh::setPosition(const Ogre::Vector3& position)
{
    ROAMMeshBase::setPosition(position);
    // Cached answers were measured at the old place.
    mRayCache.clear();
    mViewRayCache.clear();
}

void ROAMMesh::update(Ogre::Camera* camera, bool force)
{
    if (force)
        mForcedUpdates = 1;
    bool forced = false;
    if (mForcedUpdates > 0)
    {
        // A forced call sets the counter to 1 and uses it up here, so the force lasts for this
        // update only.
        --mForcedUpdates;
        forced = true;
    }
    if (camera == nullptr)
        camera = getMainCamera();
    if (camera != nullptr)
        _notifyCurrentCamera(camera);
    // Geometry goes first because a patch without vertices is not attached.
    updateGeometry(false);
    updatePatchVisibility(getParentSceneNode(), forced);
}

// With false the trees are built once and later calls return at once; with true the trees stay as
// they are and only the buffers are filled again. Both set mBuilt.
void ROAMMesh::updateGeometry(bool rebuildOnly)
{
    if (mBuilt && !rebuildOnly)
        return;
    mBuilt = true;
    if (!rebuildOnly)
    {
        resetPatches();
        tessellatePatches();
    }
    rebuildBuffers();
}

void ROAMMesh::updatePatchVisibility(Ogre::SceneNode* node, bool force)
{
    Ogre::Camera* camera = getCamera();
    // Without a camera there is nothing to cull against: only a forced
    // update changes what is attached.
    if (node == nullptr || (camera == nullptr && !force))
        return;
    Ogre::Matrix4 world;
    getWorldTransforms(&world);
    for (const std::unique_ptr<ROAMPatch>& patch : mPatches)
    {
        // A forced update takes every patch as visible and so never touches the camera, which may
        // be null in that case.
        bool visible = force;
        if (!visible)
        {
            Ogre::AxisAlignedBox box = patch->box();
            box.transform(world);
            visible = camera->isVisible(box);
        }
        // An empty patch is kept off the node, yet its visible flag below still records the result
        // of the view test.
        if (visible && patch->store().vertexCount() > 0)
        {
            // Ogre refuses an object that is already attached. Both renderables always move
            // together, so one flag covers the pair.
            if (!patch->attached)
            {
                node->attachObject(patch->surfaceRenderable());
                node->attachObject(patch->underwaterRenderable());
                patch->attached = true;
            }
        }
        else if (patch->attached)
        {
            node->detachObject(patch->surfaceRenderable());
            node->detachObject(patch->underwaterRenderable());
            patch->attached = false;
        }
        patch->visible = visible;
    }
}

void ROAMMesh::rebuildBuffers()
{
    for (const std::unique_ptr<ROAMPatch>& patch : mPatches)
        patch->rebuild();
}

void ROAMMesh::resetPatches()
{
    const int s = mPatchesPerSide;
    // All patches are reset before the first link is set, because the links point into
    // neighbouring patches.
    for (const std::unique_ptr<ROAMPatch>& patch : mPatches)
        patch->reset();
    for (int z = 0; z < s; ++z)
        for (int x = 0; x < s; ++x)
        {
            ROAMPatch* patch = patchAt(x, z);
            // The left root borders the patches at x - 1 and z - 1, the right root those at x + 1
            // and z + 1. Links come in pairs that point at each other, and a root on the map's rim
            // gets null.
            patch->leftRoot().leftNeighbour = x > 0 ? &patchAt(x - 1, z)->rightRoot() : nullptr;
            patch->rightRoot().leftNeighbour = x < s - 1 ? &patchAt(x + 1, z)->leftRoot() : nullptr;
            patch->leftRoot().rightNeighbour = z > 0 ? &patchAt(x, z - 1)->rightRoot() : nullptr;
            patch->rightRoot().rightNeighbour = z < s - 1 ? &patchAt(x, z + 1)->leftRoot() : nullptr;
        }
}

void ROAMMesh::tessellatePatches()
{
    for (const std::unique_ptr<ROAMPatch>& patch : mPatches)
        if (patch->visible)
            patch->tessellate();
}

void ROAMMesh::visitRenderables(Ogre::Renderable::Visitor* visitor, bool)
{
    for (const std::unique_ptr<ROAMPatch>& patch : mPatches)
    {
        visitor->visit(patch->surfaceRenderable(), 0, false);
        visitor->visit(patch->underwaterRenderable(), 0, false);
    }
}

Ogre::Vector3 ROAMMesh::midpoint(const Ogre::Vector3& a, const Ogre::Vector3& b) const
{
    Ogre::Vector3 m = (a + b) * 0.5f;
    // The height is the map's own sample, not the mean of the ends. From (0, 0) to (512, 512) it
    // is read at (256, 256); the ends must be far enough apart for the middle to fall on a sample.
    m.y = heightMap->at(int(m.x), int(m.z));
    return m;
}

// The map's four corners, the ends of the two root triangles' edges.
ROAMMesh::RootCorners ROAMMesh::rootCorners() const
{
    const int n = heightMap->size;
    const float fn = float(n);
    return {Ogre::Vector3(0.0f, heightMap->at(0, 0), 0.0f), Ogre::Vector3(fn, heightMap->at(n, n), fn),
            Ogre::Vector3(0.0f, heightMap->at(0, n), fn), Ogre::Vector3(fn, heightMap->at(n, 0), 0.0f)};
}

bool ROAMMesh::intersects(const Ogre::Sphere& sphere)
{
    const RootCorners c = rootCorners();
    const Ogre::Vector3 &p00 = c.p00, &pNN = c.pNN, &p0N = c.p0N, &pN0 = c.pN0;
    Ogre::Matrix4 world;
    getWorldTransforms(&world);
    // The two root triangles share the diagonal from p00 to pNN and together cover the map.
    return sphereTriangle(sphere, world, p00, pNN, p0N) || sphereTriangle(sphere, world, p00, pNN, pN0);
}

// Descends the full-resolution triangle tree of the heightmap and ends on the
// bounding spheres of one-cell triangles: units touch the ground a little
// early where it sags between samples, never late.  Larger triangles are
// passed over only when the box of the ground under them is out of reach.
bool ROAMMesh::sphereTriangle(const Ogre::Sphere& sphere, const Ogre::Matrix4& world, const Ogre::Vector3& a,
                              const Ogre::Vector3& b, const Ogre::Vector3& corner) const
{
    // corner is the right angle and a to b the long side. Each halving halves the squared length
    // of the short sides, so on a 256 map 65,536 comes down to 1 after 16 steps; the small margin
    // absorbs rounding.
    const float dx = corner.x - b.x;
    const float dz = corner.z - b.z;
    if (dx * dx + dz * dz <= 1.0000001f)
    {
        const Ogre::Vector3 wCorner = world * corner;
        return sphere.intersects(Ogre::Sphere(wCorner, wCorner.distance(world * b)));
    }
    // The transformed box is again aligned to the axes, so a turned mesh can only make it larger
    // and no ground is missed.
    Ogre::AxisAlignedBox ground = mBounds->box(a, b, corner);
    ground.transform(world);
    if (!sphere.intersects(ground))
        return false;
    const Ogre::Vector3 m = midpoint(a, b);
    return sphereTriangle(sphere, world, corner, a, m) || sphereTriangle(sphere, world, b, corner, m);
}

TLRayHit ROAMMesh::rayIntersect(const Ogre::Ray& ray, bool firstOnly)
{
    return rayIntersectThrough(mRayCache, ray, firstOnly);
}

TLRayHit ROAMMesh::rayIntersectForView(const Ogre::Ray& ray, bool firstOnly)
{
    return rayIntersectThrough(mViewRayCache, ray, firstOnly);
}

TLRayHit ROAMMesh::rayIntersectThrough(ROAMRayCache& cache, const Ogre::Ray& ray, bool firstOnly) const
{
    TLRayHit result;
    if (cache.find(ray, result))
        return result;
    result = computeRayIntersect(ray, firstOnly);
    // Misses are stored as well as hits, so a repeated ray that hits nothing is cheap too.
    cache.add(ray, result);
    return result;
}

// One ray query: the ray in world and in mesh-local coordinates (the same
// parameter along both), and each patch's answer once it is known, since the
// patch-sized triangles around a patch all ask it.
struct ROAMMesh::RayQuery
{
    RayQuery(const Ogre::Ray& ray, bool firstOnly, const Ogre::Matrix4& world, std::size_t patches)
        : world(world), test(ray, firstOnly), patchHits(patches), patchDone(patches, false)
    {
        const Ogre::Matrix4 inverse = world.inverse();
        // The direction is not normalised again. On a mesh scaled by 2 it has half its length
        // here, so a distance of 10 still names the same point on both rays.
        test.local = Ogre::Ray(inverse * ray.getOrigin(), inverse.linear() * ray.getDirection());
    }
    Ogre::Matrix4 world;
    ROAMRayTarget test;
    std::vector<TLRayHit> patchHits;
    std::vector<bool> patchDone;
};

TLRayHit ROAMMesh::computeRayIntersect(const Ogre::Ray& ray, bool firstOnly) const
{
    const RootCorners c = rootCorners();
    const Ogre::Vector3 &p00 = c.p00, &pNN = c.pNN, &p0N = c.p0N, &pN0 = c.pN0;
    Ogre::Matrix4 world;
    getWorldTransforms(&world);
    RayQuery query(ray, firstOnly, world, mPatches.size());
    const TLRayHit first = rayMapTriangle(query, p0N, p00, pNN);
    if (firstOnly && first.first)
        return first;
    // Either half of the map may hold the nearer hit, so both are asked unless any hit will do.
    const TLRayHit result = roamNearer(first, rayMapTriangle(query, pN0, p00, pNN));
    return result.first ? result : TLRayHit(false, 0.0f);
}

// Halves the map's triangles down to patch size, then follows the drawn trees
// of the patch under the triangle and, since such a triangle overlaps its
// neighbours, of the eight patches around it.
TLRayHit ROAMMesh::rayMapTriangle(RayQuery& query, const Ogre::Vector3& corner, const Ogre::Vector3& a,
                                  const Ogre::Vector3& b) const
{
    if (!query.test.local.intersects(mBounds->box(corner, a, b)).first)
        return {false, 0.0f};
    const float reach = float(mPatchSize) + EPSILON;
    // On a 512 map with patches of 64 this stops where corner and b differ by 64 on both axes. The
    // long side is then 128, for example from (0, 0) to (0, 128) with the corner at (64, 64), so
    // the triangle spans two patches.
    if (std::abs(corner.x - b.x) <= reach && std::abs(corner.z - b.z) <= reach)
    {
        const int n = heightMap->size;
        // Multiplying before dividing keeps whole numbers exact: a smallest x of 192 on a 512 map
        // with 8 patches per side gives column 3.
        const int column = int(std::min({corner.x, a.x, b.x})) * mPatchesPerSide / n;
        const int row = int(std::min({corner.z, a.z, b.z})) * mPatchesPerSide / n;
        return rayPatchAround(query, column, row);
    }
    const Ogre::Vector3 m = midpoint(a, b);
    // The midpoint of the long side becomes the right angle of both halves, which keeps the
    // argument order valid on the way down.
    const TLRayHit first = rayMapTriangle(query, m, corner, a);
    if (query.test.firstOnly && first.first)
        return first;
    return roamNearer(first, rayMapTriangle(query, m, b, corner));
}

TLRayHit ROAMMesh::rayPatch(RayQuery& query, int column, int row) const
{
    const std::size_t index = std::size_t(row * mPatchesPerSide + column);
    // A separate flag is needed because a miss is also an answer; without it, patches that were
    // missed would be asked again by each triangle near them.
    if (!query.patchDone[index])
    {
        query.patchHits[index] = mPatches[index]->rayIntersect(query.test, query.world, *mBounds);
        query.patchDone[index] = true;
    }
    return query.patchHits[index];
}

TLRayHit ROAMMesh::rayPatchAround(RayQuery& query, int column, int row) const
{
    const int s = mPatchesPerSide;
    const bool firstOnly = query.test.firstOnly;
    TLRayHit best(false, 0.0f);
    if (column >= 0 && column < s && row >= 0 && row < s)
    {
        // The triangle's own patch goes first, so a query content with any hit can end before its
        // neighbours are asked.
        best = rayPatch(query, column, row);
        if (best.first && firstOnly)
            return best;
    }
    // The triangle overlaps the patches around its own; a ray that crosses
    // several of them must get the nearest hit, not the first patch's.
    for (int dc = -1; dc <= 1; ++dc)
        for (int dr = -1; dr <= 1; ++dr)
        {
            const int c = column + dc;
            const int r = row + dr;
            // Skips the patch already asked and places off the map; a patch in the map's corner
            // has three neighbours left.
            if ((dc == 0 && dr == 0) || c < 0 || c >= s || r < 0 || r >= s)
                continue;
            best = roamNearer(best, rayPatch(query, c, r));
            if (best.first && firstOnly)
                return best;
        }
    return best;
}
