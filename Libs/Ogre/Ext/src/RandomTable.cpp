#include "OgreExt/RandomTable.h"

namespace OgreExt
{
RandomTable::RandomTable(std::uint32_t seed)
    : mValues(SIZE, 0.0f)
{
    build(seed);
}

void RandomTable::build(std::uint32_t seed)
{
    mSeed = seed;
    // xorshift32; a zero state would stay zero for ever, so it is replaced.
    std::uint32_t state = seed != 0 ? seed : 0x9E3779B9u;
    for (float& value : mValues)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The top 24 bits over 2^24 are exact in single precision and stay below 1.
        value = static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
    }
    mPosition = 0;
}
}
