#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <functional>
#include <vector>

class TLUnit;

// Units of the battle filed by where they stand, in square cells of a fixed
// side, so that a search around a point looks at a few cells instead of
// every unit.  Each unit also carries the number of its enrolment; the
// manager enrols units in the order of its update list, and every search
// answers in that order, so its result is exactly that of a walk over the
// update list: lock-step logic may rely on it.  A unit is re-filed whenever
// it moves (`file`); the manager files every unit again at the start of its
// step, so that units moved by other means are found too.  Not owning; an
// enrolled unit keeps the number of its entry (`TLUnit::GridEntry`), so that
// filing one never searches for it; a unit is thus enrolled in one grid at a
// time, the manager's.  Each place also notes the unit's player, read when
// it is filed and whenever the unit changes owner (`notePlayer`), so that a
// search for some players' units passes over the others without reading
// them.  Main thread only.
class TLUnitGrid
{
public:
    using Test = std::function<bool(const TLUnit&)>;
    // The players whose units a search takes, one bit per player 0 to 63.
    // Units of a player left out are passed over untested; units of no
    // player or of a higher number are always handed to the test.
    using Players = std::uint64_t;
    static constexpr Players ALL_PLAYERS = ~Players(0);
    static constexpr std::int32_t MASKED_PLAYERS = 64;
    static constexpr Players playerBit(std::int32_t player)
    {
        return player >= 0 && player < MASKED_PLAYERS ? Players(1) << player : Players(0);
    }

    // The side suits searches of a few hundred metres: a search of 300 m
    // around a point looks at four cells.
    explicit TLUnitGrid(float cellSize = 600.0f);

    // Gives the unit its place in the search order (the next number) and
    // files it at `position`; a unit enrolled already keeps its number.
    void enrol(TLUnit* unit, const Ogre::Vector3& position);
    // Moves an enrolled unit to the cell of `position`; others are ignored.
    void file(TLUnit* unit, const Ogre::Vector3& position);
    void remove(TLUnit* unit);
    // Notes the unit's current player in its place; others are ignored.
    void notePlayer(const TLUnit* unit);
    void clear();
    bool contains(const TLUnit* unit) const { return entryOf(unit) >= 0; }
    std::size_t size() const { return mEntries.size(); }

    // The enrolled units of `players` that pass `test` and stand within
    // `radius` of `centre` horizontally (their filed position), in enrolment
    // order.
    void findNear(const Ogre::Vector3& centre, float radius, std::vector<TLUnit*>& out, const Test& test,
                  Players players = ALL_PLAYERS) const;
    // Whether an enrolled unit of `players` within `radius` of `centre`
    // horizontally (its filed position) passes `test`.  A yes or no needs no
    // order: it stops at the first and sorts nothing.
    bool anyNear(const Ogre::Vector3& centre, float radius, const Test& test, Players players = ALL_PLAYERS) const;

private:
    // What a search reads, kept together in the cell for a quick scan; the
    // player shares the order's word so that four places still fit a cell.
    static constexpr std::uint64_t UNMASKED = 0xFF;
    struct Slot
    {
        TLUnit* unit = nullptr;
        std::uint64_t order : 56;
        // The player, or UNMASKED for none or one beyond the mask.
        std::uint64_t player : 8;
        float x = 0.0f;
        float z = 0.0f;
        bool isOf(Players players) const { return player == UNMASKED || ((players >> player) & 1u) != 0; }
    };
    static std::uint64_t playerCode(const TLUnit& unit);
    // `slot` is the unit's place in its cell, so that filing a unit that
    // stays in its cell, and taking one out of a crowded cell, scan none.
    struct Entry
    {
        TLUnit* unit = nullptr;
        std::uint64_t order = 0;
        std::int32_t cell = -1;
        std::int32_t slot = -1;
    };
    // Two cache lines: the first units of a cell sit in it, and only a
    // crowded cell sends a search on to its overflow (`mOverflow`).
    static constexpr std::int32_t INLINE_SLOTS = 4;
    // `players` gathers the bit of every player noted in the cell since it
    // was opened, and `unmasked` whether a unit without one was: never
    // less than the cell holds, so a search passes over a cell of none of
    // its players without reading a place of it.
    struct alignas(64) Cell
    {
        std::int64_t key = 0;
        std::int32_t count = 0;
        bool unmasked = false;
        Players players = 0;
        // Where the cell is listed in its block (`mBlocks`).
        std::int32_t block = -1;
        std::int32_t blockSlot = -1;
        Slot first[INLINE_SLOTS] = {};
        void note(std::uint64_t code);
        bool mayHold(Players wanted) const { return unmasked || (players & wanted) != 0; }
    };
    // The open cells of a square of BLOCK_CELLS × BLOCK_CELLS cells, so that
    // a wide search asks for a few blocks instead of hundreds of mostly
    // empty cells, and a sea of many fights still never walks every cell.
    // A block, once made, stays for the battle: fights keep to their waters.
    static constexpr std::int32_t BLOCK_CELLS = 8;
    struct BlockCell
    {
        std::int32_t x = 0;
        std::int32_t z = 0;
        std::int32_t cell = -1;
    };
    struct Block
    {
        std::vector<BlockCell> cells;
    };
    // One place of an open-addressed index: from cell keys to cells in
    // `mIndex`, from block keys to blocks in `mBlockIndex`.
    struct Bucket
    {
        std::int64_t key = 0;
        std::int32_t cell = -1;
    };

    static std::int64_t cellKey(std::int32_t x, std::int32_t z);
    static std::int32_t blockIndex(std::int32_t cellIndex);
    void listInBlock(std::int32_t cell);
    void unlistFromBlock(std::int32_t cell);
    std::int32_t cellIndex(float coordinate) const;
    std::int64_t cellOf(const Ogre::Vector3& position) const;
    std::int32_t entryOf(const TLUnit* unit) const;
    // Linear probing over a power-of-two table, at most half full: the
    // place of `key`'s bucket, or of the empty one that ends its run.
    static std::size_t probe(const std::vector<Bucket>& index, std::int64_t key);
    // Puts a key not yet in `index` into it; grows the table first when
    // one more would fill it beyond half.
    static void insertBucket(std::vector<Bucket>& index, std::size_t used, const Bucket& bucket);
    static std::size_t bucketOf(const std::vector<Bucket>& index, std::int64_t key);
    // The cell of `key`, or -1 when no unit stands in it.
    std::int32_t findCell(std::int64_t key) const;
    std::int32_t findBlock(std::int64_t key) const;
    std::int32_t openCell(std::int64_t key);
    void closeCell(std::int32_t cell);
    void place(std::int32_t entry, const Ogre::Vector3& position);
    Slot& slotAt(std::int32_t cell, std::int32_t index);
    // The entry's place in its cell; null when it has none.
    Slot* slotOf(const Entry& entry);
    // The index of the new place.
    std::int32_t addSlot(std::int32_t cell, const Slot& slot);
    void unlink(std::int32_t entry);
    // Calls `visit (cell)` for each occupied cell that may hold a unit
    // within `radius` of `centre`, until it answers true; true if one did.
    template <typename Visit>
    bool visitCellsNear(const Ogre::Vector3& centre, float radius, Visit&& visit) const;
    // The same for the cells of x0..x1 × z0..z1, through their blocks.
    template <typename Visit>
    bool visitCellsByBlock(std::int32_t x0, std::int32_t x1, std::int32_t z0, std::int32_t z1, Visit&& visit) const;
    bool cellHasMatch(std::int32_t cell, const Ogre::Vector3& centre, float radiusSq, const Test& test,
                      Players players) const;
    void collect(std::int32_t cell, const Ogre::Vector3& centre, float radiusSq, const Test& test,
                 Players players) const;


    float mCellSize;
    std::uint64_t mNextOrder = 0;
    std::vector<Entry> mEntries;
    // Cells with units in them; an emptied cell keeps its storage for the
    // next one opened.
    std::vector<Cell> mCells;
    // The units of a cell beyond its first ones, by cell.
    std::vector<std::vector<Slot>> mOverflow;
    std::vector<std::int32_t> mFreeCells;
    std::size_t mOpenCells = 0;
    std::vector<Bucket> mIndex;
    std::vector<Block> mBlocks;
    // Block keys to blocks, probed as the cell index is; never emptied but by `clear`.
    std::vector<Bucket> mBlockIndex;
    // Storage of one search, kept to spare an allocation per search.
    mutable std::vector<Slot> mFound;
};
