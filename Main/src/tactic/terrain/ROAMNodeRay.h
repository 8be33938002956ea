#pragma once

#include "ROAMHeight.h"
#include "ROAMHeightBounds.h"
#include "ROAMTriNode.h"
#include "TLTerrainPiece.h"

#include <OgreMatrix4.h>
#include <OgreRay.h>

// A ray as the terrain descents use it: in world coordinates for the exact
// triangle tests and in mesh-local ones (same parameter) for the pruning.
struct ROAMRayTarget
{
    ROAMRayTarget(const Ogre::Ray& ray, bool firstOnly) : world(ray), local(ray), firstOnly(firstOnly) {}
    Ogre::Ray world;
    Ogre::Ray local;
    bool firstOnly;
};

// The nearer of two ray hits; on equal distances the second.
TLRayHit roamNearer(const TLRayHit& first, const TLRayHit& second);
// Whether the ray meets the sphere (an origin inside counts).
bool roamRayMeetsSphere(const Ogre::Ray& ray, const Ogre::Vector3& centre, float radius);

// The ray against one patch's triangle trees: a node is passed over when the
// ray misses the box of the ground under it, a leaf when it misses the sphere
// around its right-angle corner; a leaf is hit where the ray meets its plane
// inside its outline seen from above.
// Points are grid points; `world` maps mesh-local to world.
class ROAMNodeRay
{
public:
    ROAMNodeRay(const ROAMRayTarget& target, const Ogre::Matrix4& world, const ROAMHeightView& heights, int x0,
                int z0, const ROAMHeightBounds& bounds)
        : mRay(target.world),
          mLocalRay(target.local),
          mFirstOnly(target.firstOnly),
          mWorld(world),
          mHeights(heights),
          mX0(x0),
          mZ0(z0),
          mBounds(bounds)
    {
    }

    TLRayHit node(const ROAMTriNode* node, const ROAMPoint& left, const ROAMPoint& right,
                  const ROAMPoint& apex) const;

    // The leaf test on world corners.
    static TLRayHit leaf(const Ogre::Ray& ray, const Ogre::Vector3& left, const Ogre::Vector3& right,
                         const Ogre::Vector3& apex);

private:
    Ogre::Vector3 toWorld(const ROAMPoint& p) const;
    TLRayHit node(const ROAMTriNode* node, const ROAMPoint& left, const ROAMPoint& right, const ROAMPoint& apex,
                  const Ogre::Vector3& wLeft, const Ogre::Vector3& wRight, const Ogre::Vector3& wApex) const;

    const Ogre::Ray& mRay;
    const Ogre::Ray& mLocalRay;
    bool mFirstOnly;
    const Ogre::Matrix4& mWorld;
    ROAMHeightView mHeights;
    int mX0;
    int mZ0;
    const ROAMHeightBounds& mBounds;
};
