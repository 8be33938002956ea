/*
 * Works out where unit icons, arrows and their texts stand in the window and how opaque they are.
 * A matrix from screenMatrix feeds project, whose pixel point goes to classify to choose an edge;
 * point and edge then give arrowCentre, and its result gives arrowTextPosition. The same window
 * size has to be passed through the whole chain. Nothing is stored between calls.
 */
#include "TLIconScreen.h"

#include <OgreCamera.h>

#include <cmath>
#include <limits>

namespace TLIconScreen
{
Ogre::Matrix4 screenMatrix(const Ogre::Camera& camera, float width, float height)
{
    // The engine's clip w is minus the view z, positive in front of the
    // camera, and its normalised y grows upward: x keeps its sign, y turns.
    const Ogre::Matrix4 toPixels(width / 2.0f, 0.0f, 0.0f, width / 2.0f,  //
                                 0.0f, -height / 2.0f, 0.0f, height / 2.0f,  //
                                 0.0f, 0.0f, 0.0f, 0.0f,  //
                                 0.0f, 0.0f, 0.0f, 1.0f);
    // Applied from right to left: view, projection, pixels. The half sizes in the last column are
    // multiplied by w and so survive the later division: in an 800 by 600 window, normalised (0,
    // 0) becomes (400, 300) and (-1, 1) becomes (0, 0).
    return toPixels * camera.getProjectionMatrix() * camera.getViewMatrix();
}

Ogre::Vector2 project(const Ogre::Matrix4& screen, const Ogre::Vector3& point)
{
    const Ogre::Vector4 p = screen * Ogre::Vector4(point.x, point.y, point.z, 1.0f);
    // A point in the camera's own plane has no projection; the smallest w
    // of its sign keeps the numbers finite, far outside the window.
    float w = p.w;
    // signbit also tells minus zero from zero, so the side is kept even there.
    if (std::fabs(w) < std::numeric_limits<float>::epsilon())
        w = std::signbit(w) ? -std::numeric_limits<float>::epsilon() : std::numeric_limits<float>::epsilon();
    return Ogre::Vector2(p.x / w, p.y / w);
}

Edge classify(const Ogre::Vector2& p, float width, float height)
{
    // Each value is zero on one diagonal. In an 800 by 600 window the point (400, -100) gives
    // -320000 for both, above both diagonals, hence TOP. Points on a diagonal get an edge too; the
    // exact centre goes to LEFT.
    const float e1 = width * p.y - height * p.x;
    const float e2 = height * p.x + width * p.y - width * height;
    if (e1 < 0.0f)
        return e2 <= 0.0f ? Edge::TOP : Edge::RIGHT;
    return e2 > 0.0f ? Edge::BOTTOM : Edge::LEFT;
}

namespace
{
// Zero for a point with no offset along the axis, which leaves the arrow in the window's centre
// instead of dividing by zero.
float ratio(float toward, float along) { return along != 0.0f ? toward / along : 0.0f; }
}

Ogre::Vector2 arrowCentre(const Ogre::Vector2& p, Edge edge, float width, float height)
{
    const Ogre::Vector2 centre(width / 2.0f, height / 2.0f);
    const Ogre::Vector2 d = p - centre;
    float t = 0.0f;
    switch (edge)
    {
    case Edge::TOP: t = ratio(EDGE_INSET - centre.y, d.y); break;
    case Edge::RIGHT: t = ratio(width - EDGE_INSET - centre.x, d.x); break;
    case Edge::BOTTOM: t = ratio(height - EDGE_INSET - centre.y, d.y); break;
    case Edge::LEFT: t = ratio(EDGE_INSET - centre.x, d.x); break;
    }
    // One factor scales both axes, which keeps the arrow on the line to `p`. In an 800 by 600
    // window, (1400, 500) lies to the RIGHT: t is 385 / 1000, and the arrow stands at (785, 377).
    return centre + d * t;
}

Ogre::Vector2 arrowTextPosition(Edge edge, const Ogre::Vector2& arrow, const Ogre::Vector2& arrowHalf,
                                const Ogre::Vector2& text, float width, float height)
{
    const float inset = EDGE_INSET;
    // Width 800, arrow half 16 and text 100 leave 638 pixels to slide: arrow x 15 puts the text at
    // 31, 400 at 350 and 785 at 669, where it ends at 769, still inside.
    const float alongTop = ((width - 2 * inset) - 2 * arrowHalf.x - text.x) * (arrow.x - inset) / (width - 2 * inset) +
                           arrowHalf.x + inset;
    const float alongSide = ((height - 2 * inset) - 2 * arrowHalf.y - text.y) * (arrow.y - inset) /
                                (height - 2 * inset) +
                            arrowHalf.y + inset;
    switch (edge)
    {
    case Edge::TOP: return Ogre::Vector2(alongTop, arrowHalf.y + inset);
    case Edge::RIGHT: return Ogre::Vector2((width - inset - arrowHalf.x) - text.x, alongSide);
    case Edge::BOTTOM: return Ogre::Vector2(alongTop, (height - inset - arrowHalf.y) - text.y);
    // Handled by the final return, so that every path gives a value.
    case Edge::LEFT: break;
    }
    return Ogre::Vector2(arrowHalf.x + inset, alongSide);
}

float AlphaLaw::panelAlpha(float depth) const
{
    if (depth < fadeDepth)
        return nearAlphaStart + depth * (nearAlphaEnd - nearAlphaStart) / (fadeDepth - nearDepth);
    // With the default values the opacity is 1 at depth 1000, 0.5 at 3000 and 0 at 5000; beyond
    // that it turns negative.
    return nearAlphaEnd + (farAlpha - nearAlphaEnd) * (depth - fadeDepth) / (farDepth - fadeDepth);
}

float AlphaLaw::arrowAlpha(float distanceSquared) const
{
    if (distanceSquared < arrowFadeRangeSquared)
        return 1.0f;
    // Linear in the squared distance, so the fade starts slowly: by default an arrow at distance
    // 2500, halfway to the limit of 5000, still has about 0.76.
    return 1.0f - (distanceSquared - arrowFadeRangeSquared) / (arrowRangeSquared - arrowFadeRangeSquared);
}
}
