#pragma once

#include "ObjectAttribute.h"

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class WidePolyline;

namespace Ogre
{
class SceneNode;
}

// Reduces an angle into [0, 2π) with the engine's single-precision 2π; what
// lies within 1e-8 of either end becomes 0, so a course met from both sides
// compares equal.
float normaliseAngle(float angle);

// The way a formation still has to go: map points that it consumes as it
// advances, drawn on the board as up to three coloured pieces (the first
// ends where the formation's reach ends), and, for a patrol, a sign on the
// last point.  Its owner fills, colours, limits and advances it and saves it
// as its section "Route".  The drawing uses the lines manager's batch
// "Routes" and the level's scene; without them nothing is drawn.  Main
// thread only.
class SLRoute
{
public:
    static constexpr const char* SECTION = "Route";
    static constexpr int PIECE_COUNT = 3;
    static constexpr float NO_LIMIT = 1000000.0f;
    // The flat square of the patrol sign, which the bases' markers and the
    // base window's pictures share ("BasePict"); made once, by whoever
    // needs it first.
    static void makePictureMesh();

    SLRoute();
    ~SLRoute();
    SLRoute(const SLRoute&) = delete;
    SLRoute& operator=(const SLRoute&) = delete;

    // The length grows by the step from the last point.
    void addPoint(const Ogre::Vector2& point);
    // False for an empty route.
    bool getLastPoint(Ogre::Vector2& point) const;
    // A position past the end is ignored.
    void erasePoint(std::size_t position);
    const std::vector<Ogre::Vector2>& getPoints() const { return mPoints; }
    std::size_t getPointCount() const { return mPoints.size(); }
    void clear();
    // The heading of the first segment in radians, 0 towards -y and growing
    // clockwise on the board (+x is π/2); 0 with fewer than two points.
    float getCourse() const;
    // The sum of the steps as the points were added (or as clip left it).
    float getLength() const { return mLength; }
    // Cuts the route at `maximum` along it; the length it keeps.
    float clip(float maximum);

    // Pieces 0 and 1 can be coloured; other indices are ignored.
    void setColour(int index, const Ogre::ColourValue& colour);
    // Transparent black for the pieces that cannot be coloured.
    Ogre::ColourValue getColour(int index) const;
    // The running length at which piece 0, 1 or 2 ends.
    void setPieceLimit(int index, float limit);
    float getPieceLimit(int index) const;

    // Fewer than two points: nothing is drawn and the route is not shown.
    void draw();
    void clearLines();
    bool isShown() const { return mShown; }
    // The drawn piece, or null.
    const WidePolyline* getLine(int index) const;

    // Walks the distance of `minutes` at `speed` (map units an hour) times
    // `factor`; true when a point was passed.  0 minutes: false; no points:
    // true.  The piece limits shrink by the same distance.
    bool advance(float minutes, float speed, float factor);

    // "PatrolSign" + the formation's id on the last point; once.
    void createPatrolSign(std::int32_t formationId);
    void removeDrawing();
    Ogre::SceneNode* getPatrolSign() const { return mPatrolSign; }

    bool save(const ObjectAttributeRef& parent) const;
    // A missing section changes nothing; the length is not recomputed.
    bool load(const ObjectAttributeRef& parent);

private:
    std::vector<std::vector<Ogre::Vector3>> splitIntoPieces() const;
    void shrinkLimits(float distance);

    std::vector<Ogre::Vector2> mPoints;
    bool mShown = false;
    std::array<std::unique_ptr<WidePolyline>, PIECE_COUNT> mLines;
    std::vector<Ogre::ColourValue> mColours;
    float mLength = 0.0f;
    Ogre::SceneNode* mPatrolSign = nullptr;
    std::array<float, PIECE_COUNT> mLimits;
};
