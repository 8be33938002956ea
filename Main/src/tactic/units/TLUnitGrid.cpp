/*
 * Hashes units into square cells by x and z, and answers radius searches by scanning the cells
 * near a point. An entry finds its slot by cell and slot number, and the slot names the unit,
 * which holds the entry's number. Removal from these lists moves the last element into the gap, so
 * the moved element's back reference must be corrected in the same step. Searches read the
 * positions and players copied at the last filing, and findNear sorts by enrolment number because
 * cell and slot order depend on past moves.
 */
#include "TLUnitGrid.h"

#include "TLUnit.h"

#include <algorithm>
#include <cmath>

// A side of 1 or less, or NaN, becomes 1, so cellIndex never divides by zero or by a negative
// side.
TLUnitGrid::TLUnitGrid(float cellSize) : mCellSize(cellSize > 1.0f ? cellSize : 1.0f) {}

std::int32_t TLUnitGrid::cellIndex(float coordinate) const
{
    // Units far outside any battle area still get a cell of their own.
    const double index = std::floor(static_cast<double>(coordinate) / mCellSize);
    // The clamp comes before the cast because converting a double beyond the 32-bit range is
    // undefined. The bound also leaves room for the subtraction in blockIndex.
    return static_cast<std::int32_t>(std::clamp(index, -1.0e9, 1.0e9));
}

std::int64_t TLUnitGrid::cellKey(std::int32_t x, std::int32_t z)
{
    // Shifted unsigned: shifting a negative column is undefined behaviour.
    const std::uint64_t column = static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32;
    // The row passes through 32 unsigned bits first. Widened directly, row -1 would set the upper
    // half too and spoil the column.
    return static_cast<std::int64_t>(column ^ static_cast<std::uint64_t>(static_cast<std::uint32_t>(z)));
}

std::int32_t TLUnitGrid::blockIndex(std::int32_t cellIndex)
{
    // Rounded down, so that the block of cell -1 is block -1, not 0.
    return (cellIndex - (cellIndex < 0 ? BLOCK_CELLS - 1 : 0)) / BLOCK_CELLS;
}

std::int64_t TLUnitGrid::cellOf(const Ogre::Vector3& position) const
{
    return cellKey(cellIndex(position.x), cellIndex(position.z));
}

// Returns -1 for a unit this grid does not hold, which the callers take as nothing to do. It reads
// the unit itself, so the pointer must be null or a living unit.
std::int32_t TLUnitGrid::entryOf(const TLUnit* unit) const
{
    if (unit == nullptr)
        return -1;
    // The number may be stale (another grid, or one cleared since): the
    // entry must name the unit back.
    const std::int32_t entry = unit->GridEntry;
    if (entry < 0 || static_cast<std::size_t>(entry) >= mEntries.size() || mEntries[entry].unit != unit)
        return -1;
    return entry;
}

std::size_t TLUnitGrid::bucketOf(const std::vector<Bucket>& index, std::int64_t key)
{
    // Neighbouring cells differ in the low bits of either half of the key:
    // mix both halves before taking the table's bits.
    std::uint64_t h = static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    // The mask works as a remainder only because table sizes are powers of two: a table of 64
    // keeps the low six bits. The table must not be empty.
    return static_cast<std::size_t>(h) & (index.size() - 1);
}

// The loop ends only at the key or at an empty bucket, so it relies on insertBucket keeping at
// least half of the table empty.
std::size_t TLUnitGrid::probe(const std::vector<Bucket>& index, std::int64_t key)
{
    const std::size_t mask = index.size() - 1;
    std::size_t i = bucketOf(index, key);
    while (index[i].cell >= 0 && index[i].key != key)
        i = (i + 1) & mask;
    return i;
}

void TLUnitGrid::insertBucket(std::vector<Bucket>& index, std::size_t used, const Bucket& bucket)
{
    // `used` is the count before this insertion. A table of 64 accepts its 32nd key (32 * 2 = 64),
    // and the 33rd doubles it to 128. An empty table starts at 64.
    if ((used + 1) * 2 > index.size())
    {
        std::vector<Bucket> old;
        old.swap(index);
        index.assign(std::max<std::size_t>(64, old.size() * 2), Bucket{});
        // A larger table has a wider mask and so other home places, which is why each kept bucket
        // is probed again instead of copied across.
        for (const Bucket& kept : old)
            if (kept.cell >= 0)
                index[probe(index, kept.key)] = kept;
    }
    index[probe(index, bucket.key)] = bucket;
}

std::int32_t TLUnitGrid::findCell(std::int64_t key) const
{
    // Before the first insertion the table has no buckets to probe, and its size minus one would
    // wrap round.
    return mIndex.empty() ? -1 : mIndex[probe(mIndex, key)].cell;
}

std::int32_t TLUnitGrid::findBlock(std::int64_t key) const
{
    return mBlockIndex.empty() ? -1 : mBlockIndex[probe(mBlockIndex, key)].cell;
}

// Must be called only for a key that findCell does not know. It may grow mCells, so no reference
// to a cell may be held across the call.
std::int32_t TLUnitGrid::openCell(std::int64_t key)
{
    std::int32_t cell = 0;
    if (!mFreeCells.empty())
    {
        cell = mFreeCells.back();
        mFreeCells.pop_back();
    }
    else
    {
        // mCells and mOverflow grow together because one number indexes both.
        cell = static_cast<std::int32_t>(mCells.size());
        mCells.emplace_back();
        mOverflow.emplace_back();
    }
    // The key must be set before listInBlock, which derives the block from it. The count is
    // already 0, either from a new cell or from closeCell.
    mCells[cell].key = key;
    mCells[cell].players = 0;
    mCells[cell].unmasked = false;
    listInBlock(cell);
    insertBucket(mIndex, mOpenCells, Bucket{key, cell});
    ++mOpenCells;
    return cell;
}

// Expects a cell whose units are gone. The bucket is really emptied rather than marked as deleted,
// so later probes do not lengthen as cells open and close.
void TLUnitGrid::closeCell(std::int32_t cell)
{
    const std::size_t mask = mIndex.size() - 1;
    std::size_t hole = probe(mIndex, mCells[cell].key);
    // Backward shift: a later bucket moves into the hole unless its home
    // lies cyclically after the hole, so no probe sequence is cut short.
    for (std::size_t next = (hole + 1) & mask; mIndex[next].cell >= 0; next = (next + 1) & mask)
    {
        const std::size_t home = bucketOf(mIndex, mIndex[next].key);
        // With the hole at 5 and a bucket at 7, home 6 stays, while home 4 moves back to 5. The
        // second form covers the wrap: with the hole at 62 of 64 and a bucket at 1, homes 63, 0
        // and 1 stay.
        const bool homeBetween = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (homeBetween)
            continue;
        mIndex[hole] = mIndex[next];
        hole = next;
    }
    mIndex[hole] = Bucket{};
    unlistFromBlock(cell);
    // The count of 0 matters beyond reuse: visitCellsNear may walk closed cells too, and their
    // player bits remain until the cell is opened again.
    mCells[cell].count = 0;
    mOverflow[cell].clear();
    mFreeCells.push_back(cell);
    --mOpenCells;
}

void TLUnitGrid::listInBlock(std::int32_t cell)
{
    // The key holds the column in its high half and the row in its low one.
    const auto cellKeyBits = static_cast<std::uint64_t>(mCells[cell].key);
    const auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(cellKeyBits >> 32));
    const auto z = static_cast<std::int32_t>(static_cast<std::uint32_t>(cellKeyBits));
    const std::int64_t key = cellKey(blockIndex(x), blockIndex(z));
    std::int32_t block = findBlock(key);
    if (block < 0)
    {
        block = static_cast<std::int32_t>(mBlocks.size());
        // The block's number is the size before emplace_back. That size also serves as the count
        // of used buckets, since blocks are not removed singly.
        insertBucket(mBlockIndex, mBlocks.size(), Bucket{key, block});
        mBlocks.emplace_back();
    }
    std::vector<BlockCell>& listed = mBlocks[block].cells;
    mCells[cell].block = block;
    mCells[cell].blockSlot = static_cast<std::int32_t>(listed.size());
    listed.push_back(BlockCell{x, z, cell});
}

void TLUnitGrid::unlistFromBlock(std::int32_t cell)
{
    Cell& held = mCells[cell];
    if (held.block < 0)
        return;
    std::vector<BlockCell>& listed = mBlocks[held.block].cells;
    // Taken as a copy, as pop_back destroys the original. If the cell is itself the last one
    // listed, it is written onto itself, and its slot number is reset only afterwards.
    const BlockCell last = listed.back();
    listed[held.blockSlot] = last;
    mCells[last.cell].blockSlot = held.blockSlot;
    listed.pop_back();
    held.block = -1;
    held.blockSlot = -1;
}

void TLUnitGrid::Cell::note(std::uint64_t code)
{
    // UNMASKED must be caught before the shift, since shifting a 64-bit value by 255 is undefined.
    if (code == UNMASKED)
        unmasked = true;
    else
        players |= Players(1) << code;
}

std::uint64_t TLUnitGrid::playerCode(const TLUnit& unit)
{
    const std::int32_t player = unit.getPlayerId();
    // Players 0 to 63 keep their number; -1 and 64 both become UNMASKED, so a search hands their
    // units to its test whatever its mask.
    return player >= 0 && player < MASKED_PLAYERS ? static_cast<std::uint64_t>(player) : UNMASKED;
}

// The entry must hold no slot at this point, or the old one would stay behind in its cell; file
// calls unlink first for that reason.
void TLUnitGrid::place(std::int32_t entry, const Ogre::Vector3& position)
{
    const std::int64_t key = cellOf(position);
    std::int32_t cell = findCell(key);
    if (cell < 0)
        cell = openCell(key);
    Entry& filed = mEntries[entry];
    filed.cell = cell;
    filed.slot = addSlot(cell, Slot{filed.unit, filed.order, playerCode(*filed.unit), position.x, position.z});
}

TLUnitGrid::Slot& TLUnitGrid::slotAt(std::int32_t cell, std::int32_t index)
{
    // Index 3 is the last inline slot, and index 4 is the first element of the overflow.
    return index < INLINE_SLOTS ? mCells[cell].first[index] : mOverflow[cell][index - INLINE_SLOTS];
}

TLUnitGrid::Slot* TLUnitGrid::slotOf(const Entry& entry)
{
    // Checks the range before reading and the unit after, so a slot number that no longer fits
    // yields null instead of another unit's slot.
    if (entry.cell < 0 || entry.slot < 0 || entry.slot >= mCells[entry.cell].count)
        return nullptr;
    Slot& slot = slotAt(entry.cell, entry.slot);
    return slot.unit == entry.unit ? &slot : nullptr;
}

std::int32_t TLUnitGrid::addSlot(std::int32_t cell, const Slot& slot)
{
    Cell& held = mCells[cell];
    held.note(slot.player);
    if (held.count < INLINE_SLOTS)
        held.first[held.count] = slot;
    else
        mOverflow[cell].push_back(slot);
    // Returns the count before the increase, which is the new slot's index. Overflow is used only
    // once the inline slots are full, so its size stays the count minus four.
    return held.count++;
}

void TLUnitGrid::enrol(TLUnit* unit, const Ogre::Vector3& position)
{
    if (unit == nullptr)
        return;
    if (contains(unit))
    {
        file(unit, position);
        return;
    }
    const auto entry = static_cast<std::int32_t>(mEntries.size());
    // The order number comes from a counter that clear does not reset, so units enrolled later
    // sort after earlier ones.
    mEntries.push_back(Entry{unit, mNextOrder++, -1, -1});
    unit->GridEntry = entry;
    place(entry, position);
}

void TLUnitGrid::unlink(std::int32_t entry)
{
    Entry& filed = mEntries[entry];
    const std::int32_t cell = filed.cell;
    if (cell < 0)
        return;
    Cell& held = mCells[cell];
    if (slotOf(filed) != nullptr)
    {
        // The cell's last place fills the hole, as a search of the cell
        // would have left it.
        const std::int32_t last = held.count - 1;
        // In a cell of six, taking out slot 1 copies slot 5 (overflow element 1) into it, and the
        // moved unit's entry then gets slot 1.
        if (filed.slot != last)
        {
            Slot& hole = slotAt(cell, filed.slot);
            hole = slotAt(cell, last);
            const std::int32_t moved = entryOf(hole.unit);
            if (moved >= 0)
                mEntries[moved].slot = filed.slot;
        }
        // Tested before the count drops: with five units the last slot is in the overflow, with
        // four it is inline.
        if (held.count > INLINE_SLOTS)
            mOverflow[cell].pop_back();
        --held.count;
    }
    filed.cell = -1;
    filed.slot = -1;
    if (held.count == 0)
        closeCell(cell);
}

void TLUnitGrid::file(TLUnit* unit, const Ogre::Vector3& position)
{
    const std::int32_t entry = entryOf(unit);
    if (entry < 0)
        return;
    const std::int32_t cell = mEntries[entry].cell;
    // A unit still in its cell is updated in place, which avoids closing and reopening a cell that
    // holds only this unit.
    if (cell >= 0 && mCells[cell].key == cellOf(position))
        if (Slot* slot = slotOf(mEntries[entry]))
        {
            slot->x = position.x;
            slot->z = position.z;
            slot->player = playerCode(*unit);
            mCells[cell].note(slot->player);
            return;
        }
    // The entry survives the move, so the unit keeps its enrolment number and its place in search
    // results.
    unlink(entry);
    place(entry, position);
}

void TLUnitGrid::notePlayer(const TLUnit* unit)
{
    const std::int32_t entry = entryOf(unit);
    if (entry < 0)
        return;
    if (Slot* slot = slotOf(mEntries[entry]))
    {
        slot->player = playerCode(*unit);
        // Only adds the new owner's bit. The former owner's bit stays until the cell is reopened,
        // which can cost a needless scan but hides no unit.
        mCells[mEntries[entry].cell].note(slot->player);
    }
}

void TLUnitGrid::remove(TLUnit* unit)
{
    const std::int32_t entry = entryOf(unit);
    if (entry < 0)
        return;
    unlink(entry);
    // The last entry takes the freed number and its unit is told so; that write needs the unit
    // alive, so units must leave the grid before they are destroyed.
    const Entry last = mEntries.back();
    mEntries.pop_back();
    if (static_cast<std::size_t>(entry) < mEntries.size())
    {
        mEntries[entry] = last;
        last.unit->GridEntry = entry;
    }
    unit->GridEntry = -1;
}

void TLUnitGrid::clear()
{
    // The units keep their old entry numbers, which entryOf rejects because the entries no longer
    // name them.
    mEntries.clear();
    mCells.clear();
    mOverflow.clear();
    mFreeCells.clear();
    mIndex.clear();
    mBlocks.clear();
    mBlockIndex.clear();
    mOpenCells = 0;
}

void TLUnitGrid::collect(std::int32_t cell, const Ogre::Vector3& centre, float radiusSq, const Test& test,
                         Players players) const
{
    const Cell& held = mCells[cell];
    if (!held.mayHold(players))
        return;
    const std::int32_t inlined = std::min(held.count, INLINE_SLOTS);
    auto take = [&](const Slot& slot) {
        const float dx = slot.x - centre.x;
        const float dz = slot.z - centre.z;
        // The test runs last, after the cheap distance and player checks, and an empty test
        // accepts every unit. It must not change the grid, whose slots are being walked, nor call
        // findNear, which would clear mFound.
        if (dx * dx + dz * dz <= radiusSq && slot.isOf(players) && (!test || test(*slot.unit)))
            mFound.push_back(slot);
    };
    for (std::int32_t i = 0; i < inlined; ++i)
        take(held.first[i]);
    if (held.count > INLINE_SLOTS)
        for (const Slot& slot : mOverflow[cell])
            take(slot);
}

template <typename Visit>
bool TLUnitGrid::visitCellsNear(const Ogre::Vector3& centre, float radius, Visit&& visit) const
{
    // Written as a negation so that NaN is refused along with negative radii, whose square would
    // otherwise look valid.
    if (!(radius >= 0.0f))
        return false;
    const std::int32_t x0 = cellIndex(centre.x - radius);
    const std::int32_t x1 = cellIndex(centre.x + radius);
    const std::int32_t z0 = cellIndex(centre.z - radius);
    const std::int32_t z1 = cellIndex(centre.z + radius);
    // Up to this many cells are asked for one by one; a wider search asks
    // its blocks, which list only the cells that hold units.
    constexpr double DIRECT_SPAN = 16.0;
    // Counted in double because the product of two wide ranges overflows 32 bits. With a side of
    // 600, a radius of 1500 around 0 spans cells -3 to 2, so 36 cells but only 4 blocks.
    const double span = (static_cast<double>(x1) - x0 + 1.0) * (static_cast<double>(z1) - z0 + 1.0);
    if (span > DIRECT_SPAN)
    {
        const double blocks = (static_cast<double>(blockIndex(x1)) - blockIndex(x0) + 1.0) *
                              (static_cast<double>(blockIndex(z1)) - blockIndex(z0) + 1.0);
        if (blocks < static_cast<double>(mBlocks.size()))
            return visitCellsByBlock(x0, x1, z0, z1, visit);
    }
    // A huge radius would visit empty cells without end: walk the occupied
    // cells instead once there are more cells in range than occupied ones.
    if (span > static_cast<double>(mOpenCells))
    {
        // This walk also hands over cells out of range and closed ones; the visitor's own distance
        // check and the zero count discard them.
        for (std::size_t cell = 0; cell < mCells.size(); ++cell)
            if (visit(static_cast<std::int32_t>(cell)))
                return true;
        return false;
    }
    for (std::int32_t x = x0; x <= x1; ++x)
        for (std::int32_t z = z0; z <= z1; ++z)
        {
            const std::int32_t cell = findCell(cellKey(x, z));
            if (cell >= 0 && visit(cell))
                return true;
        }
    return false;
}

template <typename Visit>
bool TLUnitGrid::visitCellsByBlock(std::int32_t x0, std::int32_t x1, std::int32_t z0, std::int32_t z1,
                                   Visit&& visit) const
{
    for (std::int32_t bx = blockIndex(x0); bx <= blockIndex(x1); ++bx)
        for (std::int32_t bz = blockIndex(z0); bz <= blockIndex(z1); ++bz)
        {
            const std::int32_t block = findBlock(cellKey(bx, bz));
            if (block < 0)
                continue;
            // Blocks at the edge reach beyond the range, so each cell is checked against it before
            // the visit.
            for (const BlockCell& listed : mBlocks[block].cells)
                if (listed.x >= x0 && listed.x <= x1 && listed.z >= z0 && listed.z <= z1 && visit(listed.cell))
                    return true;
        }
    return false;
}

// Applies the same conditions as collect. The two must stay alike, or anyNear and findNear would
// disagree.
bool TLUnitGrid::cellHasMatch(std::int32_t cell, const Ogre::Vector3& centre, float radiusSq, const Test& test,
                              Players players) const
{
    const Cell& held = mCells[cell];
    if (!held.mayHold(players))
        return false;
    const std::int32_t inlined = std::min(held.count, INLINE_SLOTS);
    auto matches = [&](const Slot& slot) {
        const float dx = slot.x - centre.x;
        const float dz = slot.z - centre.z;
        return dx * dx + dz * dz <= radiusSq && slot.isOf(players) && (!test || test(*slot.unit));
    };
    for (std::int32_t i = 0; i < inlined; ++i)
        if (matches(held.first[i]))
            return true;
    if (held.count > INLINE_SLOTS)
        for (const Slot& slot : mOverflow[cell])
            if (matches(slot))
                return true;
    return false;
}

bool TLUnitGrid::anyNear(const Ogre::Vector3& centre, float radius, const Test& test, Players players) const
{
    const float radiusSq = radius * radius;
    return visitCellsNear(
        centre, radius, [&](std::int32_t cell) { return cellHasMatch(cell, centre, radiusSq, test, players); });
}

void TLUnitGrid::findNear(const Ogre::Vector3& centre, float radius, std::vector<TLUnit*>& out,
                          const Test& test, Players players) const
{
    out.clear();
    mFound.clear();
    const float radiusSq = radius * radius;
    visitCellsNear(centre, radius, [&](std::int32_t cell) {
        collect(cell, centre, radiusSq, test, players);
        // Answering false keeps the walk going through all cells in range.
        return false;
    });
    // The cells' order varies with the path taken and with past moves. Enrolment numbers are
    // distinct, so sorting by them gives one fixed result.
    std::sort(mFound.begin(), mFound.end(), [](const Slot& a, const Slot& b) { return a.order < b.order; });
    out.reserve(mFound.size());
    for (const Slot& slot : mFound)
        out.push_back(slot.unit);
}
