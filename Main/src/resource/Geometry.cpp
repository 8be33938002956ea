/*
 * Solves small crossing and angle problems in closed form, with no shared state. Both crossing
 * tests first reject a determinant too close to zero, then check the position along each line
 * before writing the result.
 */
#include "Geometry.h"

#include <OgreMath.h>

namespace
{
const float TOLERANCE = 0.001f;
}

bool intersectSegments2D(const Ogre::Vector3& a1, const Ogre::Vector3& a2,
                         const Ogre::Vector3& b1, const Ogre::Vector3& b2, Ogre::Vector3* out)
{
    // Cramer's rule for a1 + t(a2 - a1) = b1 + u(b2 - b1). For (0,0)–(2,0) and (1,-1)–(1,1), d is
    // 4, u and t are 0.5 and the point is (1,0).
    const float d = (a2.y - a1.y) * (b1.x - b2.x) - (b1.y - b2.y) * (a2.x - a1.x);
    if (d >= -TOLERANCE && d <= TOLERANCE)
        return false;
    const float u = ((a2.y - a1.y) * (b1.x - a1.x) - (a2.x - a1.x) * (b1.y - a1.y)) / d;
    const float t = ((b1.x - b2.x) * (b1.y - a1.y) - (b1.y - b2.y) * (b1.x - a1.x)) / d;
    const auto inside = [](float s) { return s > -TOLERANCE && s < 1.0f + TOLERANCE; };
    if (!inside(u) || !inside(t))
        return false;
    if (out)
    {
        out->x = a1.x + t * (a2.x - a1.x);
        out->y = a1.y + t * (a2.y - a1.y);
    }
    return true;
}

bool intersectRaySegmentXZ(const Ogre::Ray& ray, const Ogre::Vector3& a, const Ogre::Vector3& b,
                           Ogre::Vector3& out)
{
    const Ogre::Vector3& o = ray.getOrigin();
    const Ogre::Vector3& r = ray.getDirection();
    const Ogre::Vector3 e = b - a;
    const float g = r.x * e.z - r.z * e.x;
    // Written as a negated comparison so that NaN is refused too. From the origin along +x,
    // segment (2,-1)–(2,1) in x and z gives g = 2, m = 0.5 and along = 2; swapped ends give g =
    // -2, a miss.
    if (!(g > TOLERANCE))
        return false;
    const float m = (r.z * (a.x - o.x) + r.x * (o.z - a.z)) / g;
    if (!(m > 0.0f && m < 1.0f))
        return false;
    const float along = -(e.x * (a.z - o.z) + e.z * (o.x - a.x)) / g;
    if (!(along > 0.0f))
        return false;
    out = Ogre::Vector3(a.x + m * e.x, 0.0f, a.z + m * e.z);
    return true;
}

float signedAngleAboutAxis(const Ogre::Vector3& vector, int axis)
{
    if (axis < 0 || axis > 2)
        return 0.0f;
    Ogre::Vector3 projection = vector;
    projection[axis] = 0.0f;
    projection.normalise();
    // The dot product is the cosine only for a unit vector. (0.6, 0.8, 0) about axis 1 gives acos
    // 0.6, about 0.927. A vector along the axis has a zero projection, which gives a quarter turn.
    const float angle = Ogre::Math::ACos(vector.dotProduct(projection)).valueRadians();
    return angle * Ogre::Math::Sign(vector[axis]);
}

Ogre::Quaternion eulerDegreesToQuaternion(const Ogre::Vector3& angles)
{
    const Ogre::Quaternion rx(Ogre::Degree(angles.x), Ogre::Vector3::UNIT_X);
    const Ogre::Quaternion ry(Ogre::Degree(angles.y), Ogre::Vector3::UNIT_Y);
    const Ogre::Quaternion rz(Ogre::Degree(angles.z), Ogre::Vector3::UNIT_Z);
    // With angles (90, 0, 90) unit y turns to z and stays there; the reverse product would give
    // -x.
    return rz * ry * rx;
}
