#pragma once

#include "SharedRef.h"
#include "TLTerrainPiece.h"

#include <OgreAxisAlignedBox.h>
#include <OgreRay.h>
#include <OgreSphere.h>
#include <OgreVector.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One ground triangle: three indexes into its piece's position list.  Shared
// by every leaf the triangle reaches.
struct TLTerrainTriangle
{
    std::uint32_t a, b, c;
};

// How much work a query did, for measuring how queries grow with the ground.
struct TLOctreeQueryCount
{
    std::size_t nodes = 0;
    std::size_t triangles = 0;
};

// A cube of the mesh terrain's octree.  Cubes down to LEAF_SIZE across split
// into eight on first use, so only the ground's own cells exist; leaves keep
// the triangles that touch them.  Queries walk children in a fixed octant
// order (x, then z, then y; low before high), which decides the answer of a
// first-only ray query.  Positions are the piece's: the tree keeps indexes.
class TLTerrainOctreeNode
{
public:
    // A cube at most this wide along x holds triangles instead of children.
    static constexpr float LEAF_SIZE = 500.0f;

    TLTerrainOctreeNode(const Ogre::AxisAlignedBox& box, TLTerrainOctreeNode* parent);

    // Files the triangle in every leaf it touches; one outside this cube is dropped.
    void insert(const SharedRef<TLTerrainTriangle>& triangle, const std::vector<Ogre::Vector3>& positions);
    // The nearest hit, or with firstOnly the first hit met in octant order;
    // its distance is the ray parameter.
    TLRayHit rayIntersect(const Ogre::Ray& ray, bool firstOnly, const std::vector<Ogre::Vector3>& positions,
                          TLOctreeQueryCount* count = nullptr) const;
    bool intersects(const Ogre::Sphere& sphere, const std::vector<Ogre::Vector3>& positions,
                    TLOctreeQueryCount* count = nullptr) const;

    const Ogre::AxisAlignedBox& getBox() const { return mBox; }
    const TLTerrainOctreeNode* getParent() const { return mParent; }
    bool isLeaf() const { return mLeaf; }
    // Null until split; then the eight octants in query order.
    const TLTerrainOctreeNode* getChild(int index) const { return mChildren[std::size_t(index)].get(); }
    // Null in an inner node and in a leaf that never got a triangle.
    const std::vector<SharedRef<TLTerrainTriangle>>* getTriangles() const { return mTriangles.get(); }

private:
    void split();
    // Stops at the first hit when firstOnly is set; `best` holds the answer so far.
    bool rayIntersect(const Ogre::Ray& ray, bool firstOnly, const std::vector<Ogre::Vector3>& positions,
                      TLRayHit& best, TLOctreeQueryCount* count) const;

    Ogre::AxisAlignedBox mBox;
    TLTerrainOctreeNode* mParent;
    bool mLeaf;
    std::array<std::unique_ptr<TLTerrainOctreeNode>, 8> mChildren;
    std::unique_ptr<std::vector<SharedRef<TLTerrainTriangle>>> mTriangles;
};
