/*
 * Plans a turn, a straight and a second turn between two headings. For a variant, plan sets a
 * circle beside the start and one beside the target, finds their tangent in a frame where the
 * first centre is the origin and the second lies on +z, then turns the tangent points back and
 * adds up the two arcs and the straight. shortestVariant does this for all four variants and
 * shortestOf picks among them. Nothing is kept between calls.
 */
#include "AITurnPlanner.h"

#include <OgreMath.h>

#include <cmath>

namespace
{
constexpr float PLANNER_NO_PATH = 100000.0f;

// Sides in the aircraft's own frame, where the nose looks along +x and up is +y.
const Ogre::Vector3 PLANNER_LEFT(0.0f, 0.0f, -1.0f);
const Ogre::Vector3 PLANNER_RIGHT(0.0f, 0.0f, 1.0f);

// Radians of a point around a centre, from +z towards +x.
float plannerBearing(const Ogre::Vector3& centre, const Ogre::Vector3& point)
{
    return std::atan2(point.x - centre.x, point.z - centre.z);
}

// The arc flown from `from` to `to` around `centre`: a left turn runs the
// bearing up, a right turn down.
float plannerArc(const Ogre::Vector3& centre, float radius, const Ogre::Vector3& from, const Ogre::Vector3& to,
                 bool left)
{
    float turn = plannerBearing(centre, to) - plannerBearing(centre, from);
    if (!left)
        turn = -turn;
    // Bearings run from -π to π, so the difference can be negative: a left turn from 3.0 to -3.0
    // gives -6.0, which becomes about 0.283, the short way across the seam.
    while (turn < 0.0f)
        turn += Ogre::Math::TWO_PI;
    // Rounding just short of a full circle is no turn at all.
    if (turn >= Ogre::Math::TWO_PI - 1e-4f)
        turn = 0.0f;
    return radius * turn;
}

struct PlannerTangent
{
    float r = 0.0f;
    float b = 0.0f;
};

// The line x = −(r·z + b) in the frame with the first centre at the origin
// and the second at (0, 0, d); false when the crossing tangent is missing.
bool plannerTangent(int variant, float radius, float d, PlannerTangent& line)
{
    const bool crossing = variant == 2 || variant == 3;
    // At d equal to twice the radius the root below is zero and the slope would divide by zero;
    // any closer, the root is of a negative number.
    if (crossing && d <= 2.0f * radius)
        return false;
    // The slope puts the line one radius from both centres, on opposite sides. With radius 3 and d
    // 10 the root is 8 and the slope 0.75, so variant 2 gets b = -3 · 1.25 = -3.75 and crosses the
    // axis at z = 5, halfway.
    const float slope = crossing ? 2.0f * radius / std::sqrt(d * d - 4.0f * radius * radius) : 0.0f;
    switch (variant)
    {
    case 1:
        line = {0.0f, radius};
        break;
    case 4:
        line = {0.0f, -radius};
        break;
    case 2:
        line = {slope, -radius * std::sqrt(slope * slope + 1.0f)};
        break;
    case 3:
        line = {-slope, radius * std::sqrt(slope * slope + 1.0f)};
        break;
    default:
        line = {0.0f, 0.0f};
        break;
    }
    return true;
}
}

namespace AITurnPlanner
{
Plan plan(int variant, const Ogre::Vector3& position, const Ogre::Quaternion& orientation, bool upsideDown,
          float radius, const Ogre::Vector3& target, const Ogre::Quaternion& targetOrientation)
{
    const bool firstRight = variant == 2 || variant == 4;
    const bool secondRight = variant == 3 || variant == 4;
    Ogre::Vector3 a = orientation * (firstRight ? PLANNER_RIGHT : PLANNER_LEFT);
    // Flattened and brought back to unit length, so that a banked aircraft still gets a level
    // circle of the full radius. Rolled onto its back, its own right points to the other side,
    // hence the sign change.
    a.y = 0.0f;
    a.normalise();
    if (upsideDown)
        a = -a;
    const Ogre::Vector3 c1 = position + radius * a;
    const Ogre::Vector3 c2 = target + radius * (targetOrientation * (secondRight ? PLANNER_RIGHT : PLANNER_LEFT));
    // angleBetween gives 0 to π without a side, so the sign comes from x. A second centre straight
    // along +x has phi = 90°, and turning by -phi brings it onto +z.
    float phi = (c2 - c1).normalisedCopy().angleBetween(Ogre::Vector3::UNIT_Z).valueRadians();
    if (c2.x < c1.x)
        phi = -phi;
    const Ogre::Quaternion toFrame(Ogre::Radian(-phi), Ogre::Vector3::UNIT_Y);
    const float d = (toFrame * (c2 - c1)).z;
    Plan result;
    PlannerTangent line;
    const bool exists = plannerTangent(variant, radius, d, line);
    const float r = line.r;
    const float b = line.b;
    // z1 and z2 are the feet of the perpendiculars from the two centres onto the line, which is
    // where it touches the circles. With radius 3, d 10 and variant 2 they are 1.8 and 8.2, with x
    // at 2.4 and -2.4.
    const float z1 = -2.0f * b * r / (2.0f * (r * r + 1.0f));
    const float z2 = (2.0f * d - 2.0f * b * r) / (2.0f * (r * r + 1.0f));
    const Ogre::Quaternion fromFrame = toFrame.Inverse();
    result.leave = fromFrame * Ogre::Vector3(-(r * z1 + b), 0.0f, z1) + c1;
    result.meet = fromFrame * Ogre::Vector3(-(r * z2 + b), 0.0f, z2) + c1;
    // Without a tangent the line is still r = 0, b = 0, so leave and meet hold the two centres, at
    // the first one's height, and only hasLength tells that there is no path.
    if (!exists)
        return result;
    result.hasLength = true;
    result.length = plannerArc(c1, radius, position, result.leave, !firstRight)
                    + plannerArc(c2, radius, result.meet, target, !secondRight) + result.leave.distance(result.meet);
    return result;
}

int shortestOf(const Plan (&plans)[4])
{
    int best = 0;
    float bestLength = PLANNER_NO_PATH;
    for (int variant = 1; variant <= 4; ++variant)
    {
        const Plan& candidate = plans[variant - 1];
        // The strict comparison keeps the earlier of equal plans: lengths 500, 320, none and 320
        // give variant 2.
        if (candidate.hasLength && candidate.length < bestLength)
        {
            best = variant;
            bestLength = candidate.length;
        }
    }
    return best;
}

int shortestVariant(const Ogre::Vector3& position, const Ogre::Quaternion& orientation, bool upsideDown,
                    float radius, const Ogre::Vector3& target, const Ogre::Quaternion& targetOrientation)
{
    Plan plans[4];
    for (int variant = 1; variant <= 4; ++variant)
        plans[variant - 1] = plan(variant, position, orientation, upsideDown, radius, target, targetOrientation);
    return shortestOf(plans);
}
}
