/*
 * Condenses a heightmap into a pyramid of lowest and highest samples and bounds rectangles from it
 * without reading the map again. The constructor scans the samples for the finest level and folds
 * each level into the next until one block is left. box then reads a few blocks of the level that
 * suits its rectangle. The levels are not refreshed, so they hold only while the map's heights
 * stay as they were.
 */
#include "ROAMHeightBounds.h"

#include <algorithm>
#include <cmath>

namespace
{
const int FINEST_BLOCK = 8;
}

ROAMHeightBounds::ROAMHeightBounds(const ROAMHeightMap& map)
{
    Level finest;
    finest.size = FINEST_BLOCK;
    // A map smaller than one block still gets one. The halving below needs a power of two: 512
    // cells give 64 blocks, then 32, down to 1.
    finest.blocks = std::max(1, map.size / FINEST_BLOCK);
    const std::size_t count = std::size_t(finest.blocks * finest.blocks);
    finest.low.assign(count, 1e30f);
    finest.high.assign(count, -1e30f);
    for (int j = 0; j < finest.blocks; ++j)
        for (int i = 0; i < finest.blocks; ++i)
        {
            float& low = finest.low[std::size_t(j * finest.blocks + i)];
            float& high = finest.high[std::size_t(j * finest.blocks + i)];
            for (int z = j * FINEST_BLOCK; z <= std::min(map.size, (j + 1) * FINEST_BLOCK); ++z)
                for (int x = i * FINEST_BLOCK; x <= std::min(map.size, (i + 1) * FINEST_BLOCK); ++x)
                {
                    low = std::min(low, map.at(x, z));
                    high = std::max(high, map.at(x, z));
                }
        }
    mLevels.push_back(std::move(finest));
    while (mLevels.back().blocks > 1)
    {
        // This reference points into mLevels and is dead after the push_back below, which may move
        // the levels.
        const Level& fine = mLevels.back();
        Level coarse;
        coarse.size = fine.size * 2;
        coarse.blocks = fine.blocks / 2;
        coarse.low.assign(std::size_t(coarse.blocks * coarse.blocks), 1e30f);
        coarse.high.assign(std::size_t(coarse.blocks * coarse.blocks), -1e30f);
        for (int j = 0; j < fine.blocks; ++j)
            for (int i = 0; i < fine.blocks; ++i)
            {
                const std::size_t to = std::size_t((j / 2) * coarse.blocks + i / 2);
                const std::size_t from = std::size_t(j * fine.blocks + i);
                coarse.low[to] = std::min(coarse.low[to], fine.low[from]);
                coarse.high[to] = std::max(coarse.high[to], fine.high[from]);
            }
        mLevels.push_back(std::move(coarse));
    }
}

Ogre::AxisAlignedBox ROAMHeightBounds::box(const Ogre::Vector3& a, const Ogre::Vector3& b,
                                           const Ogre::Vector3& c) const
{
    const float minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const float minZ = std::min({a.z, b.z, c.z}), maxZ = std::max({a.z, b.z, c.z});
    // The finest level whose blocks are as wide as the rectangle: at most
    // two blocks along each axis.
    const float width = std::max(maxX - minX, maxZ - minZ);
    std::size_t k = 0;
    // A width of 20 passes 8 and 16 and stops at 32; one wider than the map stays on the top
    // level.
    while (k + 1 < mLevels.size() && float(mLevels[k].size) < width)
        ++k;
    const Level& level = mLevels[k];
    const auto first = [&](float v) { return std::clamp(int(std::floor(v)) / level.size, 0, level.blocks - 1); };
    const auto last = [&](float v) {
        // A rectangle ending exactly on a block's edge does not need the next block, as edges are
        // shared: 16 with blocks of 8 gives 15 / 8 = 1.
        return std::clamp((int(std::ceil(v)) - 1) / level.size, 0, level.blocks - 1);
    };
    float low = std::min({a.y, b.y, c.y});
    float high = std::max({a.y, b.y, c.y});
    // For a rectangle without width at 16, first gives 2 and last gives 1; the maximum keeps one
    // block in the loop.
    const int i0 = first(minX), i1 = std::max(i0, last(maxX));
    const int j0 = first(minZ), j1 = std::max(j0, last(maxZ));
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i)
        {
            low = std::min(low, level.low[std::size_t(j * level.blocks + i)]);
            high = std::max(high, level.high[std::size_t(j * level.blocks + i)]);
        }
    return Ogre::AxisAlignedBox(minX, low, minZ, maxX, high, maxZ);
}
