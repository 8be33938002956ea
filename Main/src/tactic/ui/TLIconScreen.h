#pragma once

#include <OgreMatrix4.h>
#include <OgreVector.h>

namespace Ogre
{
class Camera;
}

// Where the unit icons land in the window: the world-to-pixel transform,
// the edge an off-screen unit's arrow goes to and the opacity laws.  Pixels
// count from the window's top left corner, x to the right, y downward.
namespace TLIconScreen
{
enum class Edge
{
    TOP,
    RIGHT,
    BOTTOM,
    LEFT,
};

// Arrows sit this many pixels inside the window's edge.
constexpr float EDGE_INSET = 15.0f;

// Window pixels of a world point are (M x point) divided by its w.
Ogre::Matrix4 screenMatrix(const Ogre::Camera& camera, float width, float height);
// The point's pixels; a point behind the camera lands mirrored through the
// window's centre, as the division by a negative w leaves it.
Ogre::Vector2 project(const Ogre::Matrix4& screen, const Ogre::Vector3& point);

// The edge whose triangle (between the window's diagonals) holds `p`.
Edge classify(const Ogre::Vector2& p, float width, float height);
// The arrow's centre: on the line from the window's centre to `p`,
// EDGE_INSET pixels inside `edge`.
Ogre::Vector2 arrowCentre(const Ogre::Vector2& p, Edge edge, float width, float height);
// The text's top left corner beside an arrow of half size `arrowHalf`
// centred at `arrow`, for a text of `text` size: inside the window, sliding
// along the edge in proportion to the arrow.
Ogre::Vector2 arrowTextPosition(Edge edge, const Ogre::Vector2& arrow, const Ogre::Vector2& arrowHalf,
                                const Ogre::Vector2& text, float width, float height);

// The panels' law between view depths; arrows' between squared distances.
struct AlphaLaw
{
    float nearDepth = 30.0f;
    float fadeDepth = 1000.0f;
    float farDepth = 5000.0f;
    float nearAlphaStart = 1.0f;
    float nearAlphaEnd = 1.0f;
    float farAlpha = 0.0f;
    float arrowRangeSquared = 25000000.0f;
    float arrowFadeRangeSquared = 250000.0f;

    float panelAlpha(float depth) const;
    float arrowAlpha(float distanceSquared) const;
};
}
