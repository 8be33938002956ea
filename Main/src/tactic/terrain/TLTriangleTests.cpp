/*
 * Geometric tests between rays, boxes, spheres and triangles, which the terrain octree uses to
 * file triangles and to narrow its queries. Touching counts as meeting in all three yes-or-no
 * tests, so a triangle lying on the face between two cubes belongs to both. The sphere test rests
 * on closestPoint, and the box test on projections onto separating axes.
 */
#include "TLTriangleTests.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// True when the projections of the box (centre at the origin) and of the
// triangle onto `axis` are apart.  A null axis (parallel edges) separates nothing.
bool separates(const Ogre::Vector3& axis, const Ogre::Vector3& half, const Ogre::Vector3& a,
               const Ogre::Vector3& b, const Ogre::Vector3& c)
{
    const float pa = axis.dotProduct(a);
    const float pb = axis.dotProduct(b);
    const float pc = axis.dotProduct(c);
    // `reach` is half the box's extent along the axis. The axis need not have unit length, since
    // it scales both sides alike. With a half size of 10 on x and the x axis, projections of 11,
    // 12 and 15 all lie beyond 10 and are apart.
    const float reach = half.x * std::fabs(axis.x) + half.y * std::fabs(axis.y) + half.z * std::fabs(axis.z);
    return std::min({pa, pb, pc}) > reach || std::max({pa, pb, pc}) < -reach;
}

Ogre::Vector3 closestOnSegment(const Ogre::Vector3& p, const Ogre::Vector3& a, const Ogre::Vector3& b)
{
    const Ogre::Vector3 ab = b - a;
    const float length = ab.squaredLength();
    // `length` is the squared length; a segment of no length would divide by zero below.
    if (length == 0.0f)
        return a;
    // Clamping keeps the point on the segment: from (0,0,0) to (10,0,0) with p at (15,3,0), the
    // ratio 150/100 is cut to 1 and gives b.
    return a + ab * std::min(1.0f, std::max(0.0f, ab.dotProduct(p - a) / length));
}

Ogre::Vector3 nearerOf(const Ogre::Vector3& p, const Ogre::Vector3& x, const Ogre::Vector3& y)
{
    return p.squaredDistance(x) <= p.squaredDistance(y) ? x : y;
}
}

// Narrows the range of ray parameters axis by axis and misses once it is empty. If x allows 5 to 7
// and y allows 8 to 9, enter becomes 8 while leave stays 7, so the ray misses.
bool TLTriangleTests::rayMeetsBox(const Ogre::Ray& ray, const Ogre::AxisAlignedBox& box)
{
    if (box.isNull())
        return false;
    if (box.isInfinite())
        return true;
    const Ogre::Vector3& origin = ray.getOrigin();
    const Ogre::Vector3& direction = ray.getDirection();
    // Starting at 0 rules out boxes behind the origin and accepts an origin inside the box.
    float enter = 0.0f;
    float leave = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis)
    {
        const float low = box.getMinimum()[axis];
        const float high = box.getMaximum()[axis];
        // A ray parallel to these faces never crosses them, so only its origin counts. Dividing
        // would give 0/0 for an origin lying on a face.
        if (direction[axis] == 0.0f)
        {
            if (origin[axis] < low || origin[axis] > high)
                return false;
            continue;
        }
        const float t1 = (low - origin[axis]) / direction[axis];
        const float t2 = (high - origin[axis]) / direction[axis];
        enter = std::max(enter, std::min(t1, t2));
        leave = std::min(leave, std::max(t1, t2));
        if (enter > leave)
            return false;
    }
    return true;
}

// Separating axis test: the two shapes are apart exactly when one of 13 axes parts them, namely 3
// box axes, the triangle's normal and 9 cross products of box axes with edges. The cheap box axes
// come first, as they reject most distant triangles.
bool TLTriangleTests::boxMeetsTriangle(const Ogre::AxisAlignedBox& box, const Ogre::Vector3& a,
                                       const Ogre::Vector3& b, const Ogre::Vector3& c)
{
    // Both special boxes are answered first because they have no finite centre to measure from.
    if (box.isNull())
        return false;
    if (box.isInfinite())
        return true;
    const Ogre::Vector3 centre = box.getCenter();
    const Ogre::Vector3 half = box.getHalfSize();
    // Relative to the centre the box's extent along an axis is symmetric.
    const Ogre::Vector3 p[3] = {a - centre, b - centre, c - centre};
    const Ogre::Vector3 edges[3] = {p[1] - p[0], p[2] - p[1], p[0] - p[2]};
    const Ogre::Vector3 boxAxes[3] = {Ogre::Vector3::UNIT_X, Ogre::Vector3::UNIT_Y, Ogre::Vector3::UNIT_Z};
    for (const Ogre::Vector3& axis : boxAxes)
        if (separates(axis, half, p[0], p[1], p[2]))
            return false;
    if (separates(edges[0].crossProduct(edges[1]), half, p[0], p[1], p[2]))
        return false;
    for (const Ogre::Vector3& axis : boxAxes)
        for (const Ogre::Vector3& edge : edges)
            if (separates(axis.crossProduct(edge), half, p[0], p[1], p[2]))
                return false;
    return true;
}

Ogre::Vector3 TLTriangleTests::closestPoint(const Ogre::Vector3& p, const Ogre::Vector3& a, const Ogre::Vector3& b,
                                            const Ogre::Vector3& c)
{
    // Walks the Voronoi regions of the corners, then the edges, then the face.
    const Ogre::Vector3 ab = b - a;
    const Ogre::Vector3 ac = c - a;
    const Ogre::Vector3 ap = p - a;
    const float d1 = ab.dotProduct(ap);
    const float d2 = ac.dotProduct(ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return a;
    const Ogre::Vector3 bp = p - b;
    const float d3 = ab.dotProduct(bp);
    const float d4 = ac.dotProduct(bp);
    // d4 - d3 is the projection of bp onto the edge from b to c, so this holds when p lies beyond
    // b along both of its edges.
    if (d3 >= 0.0f && d4 <= d3)
        return b;
    // vc, vb and va are the unscaled weights of c, b and a; one that is not positive puts p on or
    // beyond the opposite edge. For a (0,0,0), b (4,0,0), c (0,4,0) and p (1,-1,0), vc is -64 and
    // the nearest point is (1,0,0) on ab.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return a + ab * (d1 / (d1 - d3));
    const Ogre::Vector3 cp = p - c;
    const float d5 = ab.dotProduct(cp);
    const float d6 = ac.dotProduct(cp);
    if (d6 >= 0.0f && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denominator = va + vb + vc;
    // A degenerate triangle has no face: one of its edges holds the nearest point.
    if (denominator == 0.0f)
        return nearerOf(p, closestOnSegment(p, a, b),
                        nearerOf(p, closestOnSegment(p, b, c), closestOnSegment(p, c, a)));
    // Dividing by the sum makes the three weights add up to 1. In the same triangle, p at (1,1,3)
    // gives va 128, vb 64 and vc 64, so v and w are both 0.25 and the result is (1,1,0), straight
    // below p.
    const float v = vb / denominator;
    const float w = vc / denominator;
    return a + ab * v + ac * w;
}

bool TLTriangleTests::sphereMeetsTriangle(const Ogre::Sphere& sphere, const Ogre::Vector3& a,
                                          const Ogre::Vector3& b, const Ogre::Vector3& c)
{
    const Ogre::Vector3 centre = sphere.getCenter();
    const float radius = sphere.getRadius();
    // Comparing squares avoids a square root.
    return closestPoint(centre, a, b, c).squaredDistance(centre) <= radius * radius;
}
