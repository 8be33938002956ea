#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <vector>

class TLTerrainPiece;
class TLUnit;

// Where the grid reads the ground's height (world units at a world x, z).
// The battle's terrain manager serves when none is lent; tests lend their own.
class TLAIPathGround
{
public:
    virtual ~TLAIPathGround() = default;
    virtual float getHeight(float x, float z) const = 0;
};

// A grid cell: x along the world's x, z along its z.
struct TLAIPathCell
{
    std::int32_t x = 0;
    std::int32_t z = 0;
    bool operator==(const TLAIPathCell& other) const { return x == other.x && z == other.z; }
    bool operator!=(const TLAIPathCell& other) const { return !(*this == other); }
};

// A registered unit and the cell it stood in at the last update.
struct PathUnitEntry
{
    TLUnit* unit = nullptr;
    std::int32_t cellX = -1;
    std::int32_t cellZ = -1;
    std::uint8_t removed = 0;
};

// The one grid map of a battle on which ships find their way and new units
// find a free place.  The rectangle covered by the terrain pieces is cut into
// W x H cells; cells over land and two cells around them are blocked, and a
// clearance grid keeps routes one cell further away.  Made at the level's
// activation, rebuilt whenever the terrain manager adds a piece, cleared when
// the terrain goes; reached through theTLAIPathManager.  Main thread only:
// every answer is lock-step logic and depends on the grids and the
// synchronised random table alone.
class TLAIPathManager
{
public:
    // A route point: world x and z.
    struct RoutePoint
    {
        double x = 0.0;
        double z = 0.0;
    };
    using Route = std::vector<RoutePoint>;

    // Cells a wave front may hold; a larger front ends the search as failed.
    static constexpr int FRONT_CAPACITY = 10000;
    // Generations after which a search gives up as too long.
    static constexpr int MAX_GENERATIONS = 8000;
    // Moves after which the free-point search gives the wanted point back.
    static constexpr int MAX_FREE_POINT_MOVES = 10000;
    static constexpr std::int16_t BLOCKED = -1;
    // The longest side a grid may have.
    static constexpr std::int32_t MAX_GRID_SIDE = 8192;

    TLAIPathManager();
    ~TLAIPathManager();
    TLAIPathManager(const TLAIPathManager&) = delete;
    TLAIPathManager& operator=(const TLAIPathManager&) = delete;

    // Null lends the battle's terrain manager (not owned).
    void setGround(const TLAIPathGround* ground) { mGround = ground; }
    // The piece must stay alive until `forgetTerrainPieces` or destruction.
    void addTerrainPiece(const TLTerrainPiece* piece);
    void forgetTerrainPieces() { mPieces.clear(); }

    // Rebuilds both grids from every piece added so far; without pieces or
    // with a size of 0 the manager is cleared, and so it is, with an error
    // logged, for a negative size or one beyond MAX_GRID_SIDE.
    void recalculate(std::int32_t width, std::int32_t height, float heightThreshold);
    // Frees the grids and forgets the units; the sizes and corners stay.
    // Until the next recalculation every point is free and no route
    // passes through the grid.
    void clear();

    bool isPointFree(const Ogre::Vector3& point) const;
    // A point near `wanted` clear of land (aircraft excepted) and of other
    // units within `radius`; `wanted` itself after 10,000 moves.  Draws two
    // synchronised numbers per move.
    Ogre::Vector3 getFreePointForAddNewUnit(const TLUnit* unit, const Ogre::Vector3& wanted, float radius) const;

    void registerUnit(TLUnit* unit);
    // False when the unit was never registered.
    bool unregisterUnit(const TLUnit* unit);
    // Once per logic step: drops the units marked gone and notes the cell
    // of every other.  A registered unit must unregister before it is deleted.
    void update();

    // Fills `route` with from, the route's points and to; returns whether
    // the route is not empty.  The unit is the asker only.
    bool getPath(const TLUnit* unit, const RoutePoint& from, const RoutePoint& to, Route& route) const;
    // The cell centres from the cell after `start` to `target`, the target's
    // centre once more at the end; false when there is no way.
    bool GetPathFromPointToPoint(const TLAIPathCell& start, const TLAIPathCell& target,
                                 std::vector<Ogre::Vector3>& path) const;
    bool isStraightPathFree(const TLAIPathCell& a, const TLAIPathCell& b) const;
    // Whether the segment meets the grid rectangle in more than one point.
    bool touchesGrid(const Ogre::Vector3& p1, const Ogre::Vector3& p2) const;
    // The start and end cells of the segment's part inside the rectangle,
    // each moved two world units inwards along the way.
    void clipToGrid(const Ogre::Vector3& p1, const Ogre::Vector3& p2, TLAIPathCell& start, TLAIPathCell& end) const;

    TLAIPathCell getCell(const Ogre::Vector3& point) const;
    Ogre::Vector3 getCellCentre(const TLAIPathCell& cell) const;
    bool isInsideGrid(const TLAIPathCell& cell) const;
    bool hasGrid() const { return !mBlockGrid.empty(); }
    // Grid values; a cell outside the grid, or no grid, reads 0.
    std::int16_t getBlockValue(const TLAIPathCell& cell) const;
    std::int16_t getClearanceValue(const TLAIPathCell& cell) const;

    std::int32_t getWidth() const { return mWidth; }
    std::int32_t getHeight() const { return mHeight; }
    float getCellWidth() const { return mCellWidth; }
    float getCellDepth() const { return mCellDepth; }
    const Ogre::Vector3& getOrigin() const { return mOrigin; }
    const Ogre::Vector3& getFarCorner() const { return mFarCorner; }
    const std::vector<PathUnitEntry>& getUnitEntries() const { return mEntries; }

private:
    bool isStrictlyInside(const Ogre::Vector3& point) const;
    bool isOpenWater(const TLAIPathCell& cell) const;
    void computeBounds();
    void blockLand();
    void computeClearance();
    float groundHeight(float x, float z) const;
    // True when the unit at `candidate` would stand on land or near another unit.
    bool isPlaceTaken(const TLUnit* unit, const Ogre::Vector3& candidate, float radius) const;
    // Moves `end` towards `start` onto open water when it lies on land.
    void pullEndOffLand(const TLAIPathCell& start, TLAIPathCell& end) const;
    // The cells of the wave walked back from the target, `start` left out.
    std::vector<TLAIPathCell> walkBack(const std::vector<std::uint16_t>& marks, const TLAIPathCell& start,
                                       const TLAIPathCell& target) const;
    bool runWave(std::vector<std::uint16_t>& marks, const TLAIPathCell& start, const TLAIPathCell& target) const;
    std::vector<TLAIPathCell> shorten(const std::vector<TLAIPathCell>& cells) const;

    std::vector<PathUnitEntry> mEntries;
    std::vector<const TLTerrainPiece*> mPieces;
    std::vector<std::int16_t> mBlockGrid;
    std::vector<std::int16_t> mClearanceGrid;
    std::int32_t mCellCount = 0;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    float mCellWidth = 1.0f;
    float mCellDepth = 1.0f;
    Ogre::Vector3 mOrigin = Ogre::Vector3::ZERO;
    Ogre::Vector3 mFarCorner = Ogre::Vector3::ZERO;
    float mHeightThreshold = 0.0f;
    const TLAIPathGround* mGround = nullptr;
};

extern TLAIPathManager* theTLAIPathManager;
