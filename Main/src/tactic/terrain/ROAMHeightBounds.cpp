#include "ROAMHeightBounds.h"

#include <algorithm>
#include <cmath>

ROAMHeightBounds::ROAMHeightBounds(const ROAMHeightMap& map) : mBlocks(std::max(1, map.size / BLOCK))
{
    mLow.assign(std::size_t(mBlocks * mBlocks), 1e30f);
    mHigh.assign(std::size_t(mBlocks * mBlocks), -1e30f);
    // Block (i, j) holds samples i*8 .. i*8+8 inclusive: neighbouring blocks
    // share their edge, and the last one reaches sample N.
    for (int j = 0; j < mBlocks; ++j)
        for (int i = 0; i < mBlocks; ++i)
        {
            float low = 1e30f, high = -1e30f;
            for (int z = j * BLOCK; z <= std::min(map.size, (j + 1) * BLOCK); ++z)
                for (int x = i * BLOCK; x <= std::min(map.size, (i + 1) * BLOCK); ++x)
                {
                    low = std::min(low, map.at(x, z));
                    high = std::max(high, map.at(x, z));
                }
            mLow[std::size_t(j * mBlocks + i)] = low;
            mHigh[std::size_t(j * mBlocks + i)] = high;
        }
}

Ogre::AxisAlignedBox ROAMHeightBounds::box(const Ogre::Vector3& a, const Ogre::Vector3& b,
                                           const Ogre::Vector3& c) const
{
    const float minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const float minZ = std::min({a.z, b.z, c.z}), maxZ = std::max({a.z, b.z, c.z});
    const auto block = [this](float v) { return std::clamp(int(std::floor(v)) / BLOCK, 0, mBlocks - 1); };
    const auto lastBlock = [this](float v) {
        return std::clamp((int(std::ceil(v)) - 1) / BLOCK, 0, mBlocks - 1);
    };
    float low = std::min({a.y, b.y, c.y});
    float high = std::max({a.y, b.y, c.y});
    const int i0 = block(minX), i1 = std::max(i0, lastBlock(maxX));
    const int j0 = block(minZ), j1 = std::max(j0, lastBlock(maxZ));
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i)
        {
            low = std::min(low, mLow[std::size_t(j * mBlocks + i)]);
            high = std::max(high, mHigh[std::size_t(j * mBlocks + i)]);
        }
    return Ogre::AxisAlignedBox(minX, low, minZ, maxX, high, maxZ);
}
