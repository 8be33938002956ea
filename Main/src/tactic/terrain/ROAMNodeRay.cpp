#include "ROAMNodeRay.h"

#include <algorithm>
#include <cmath>

namespace
{
const float EPSILON = 1.1920929e-7f;

// Which side of the edge a-b the point p lies on, seen from above.
float side(const Ogre::Vector3& a, const Ogre::Vector3& b, const Ogre::Vector3& p)
{
    return (b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x);
}

// On the same side of the edge as the opposite corner; on the edge counts.
bool inside(const Ogre::Vector3& a, const Ogre::Vector3& b, const Ogre::Vector3& opposite, const Ogre::Vector3& p)
{
    const float s = side(a, b, p);
    const float o = side(a, b, opposite);
    return s == 0.0f || (s > 0.0f) == (o > 0.0f);
}
}

TLRayHit roamNearer(const TLRayHit& first, const TLRayHit& second)
{
    if (!first.first)
        return second;
    if (!second.first)
        return first;
    return second.second <= first.second ? second : first;
}

bool roamRayMeetsSphere(const Ogre::Ray& ray, const Ogre::Vector3& centre, float radius)
{
    return ray.intersects(Ogre::Sphere(centre, radius)).first;
}

Ogre::Vector3 ROAMNodeRay::toWorld(const ROAMPoint& p) const
{
    return mWorld * Ogre::Vector3(float(p.x), mHeights.at(p.x - mX0, p.z - mZ0), float(p.z));
}

TLRayHit ROAMNodeRay::node(const ROAMTriNode* node, const ROAMPoint& left, const ROAMPoint& right,
                           const ROAMPoint& apex) const
{
    return this->node(node, left, right, apex, toWorld(left), toWorld(right), toWorld(apex));
}

TLRayHit ROAMNodeRay::node(const ROAMTriNode* node, const ROAMPoint& left, const ROAMPoint& right,
                           const ROAMPoint& apex, const Ogre::Vector3& wLeft, const Ogre::Vector3& wRight,
                           const Ogre::Vector3& wApex) const
{
    if (node->leftChild == nullptr)
    {
        const float radius = std::sqrt(std::max(wRight.squaredDistance(wApex), wLeft.squaredDistance(wApex)));
        if (!roamRayMeetsSphere(mRay, wApex, radius))
            return {false, 0.0f};
        return leaf(mRay, wLeft, wRight, wApex);
    }
    const auto local = [this](const ROAMPoint& p) {
        return Ogre::Vector3(float(p.x), mHeights.at(p.x - mX0, p.z - mZ0), float(p.z));
    };
    if (!mLocalRay.intersects(mBounds.box(local(left), local(right), local(apex))).first)
        return {false, 0.0f};
    const ROAMPoint centre = roamCentre(left, right);
    const Ogre::Vector3 wCentre = toWorld(centre);
    const TLRayHit first = this->node(node->leftChild, apex, left, centre, wApex, wLeft, wCentre);
    if (mFirstOnly && first.first)
        return first;
    return roamNearer(first, this->node(node->rightChild, right, apex, centre, wRight, wApex, wCentre));
}

TLRayHit ROAMNodeRay::leaf(const Ogre::Ray& ray, const Ogre::Vector3& left, const Ogre::Vector3& right,
                           const Ogre::Vector3& apex)
{
    const Ogre::Vector3 normal = (right - apex).crossProduct(left - apex).normalisedCopy();
    const float facing = normal.dotProduct(ray.getDirection());
    if (std::abs(facing) < EPSILON)
        return {false, 0.0f};
    const float t = -(normal.dotProduct(ray.getOrigin()) - normal.dotProduct(apex)) / facing;
    if (t < 0.0f)
        return {false, 0.0f};
    const Ogre::Vector3 p = ray.getPoint(t);
    if (inside(apex, left, right, p) && inside(left, right, apex, p) && inside(right, apex, left, p))
        return {true, t};
    return {false, 0.0f};
}
